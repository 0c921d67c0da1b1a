#!/usr/bin/env python3
"""Reads the texts of an html page back as headless Chromium holds them, and prints them as
JSON: what a reader is shown, and the data that a script reads from the page.

Usage: page_texts.py PAGE

Printed: the document's title, the heading, the facts (term and text), the table of
merged backups, and for each chart its heading, the title of its SVG and the data-value
and label of each tick of its value axis; the summary's first column; the data table's
head and rows. The texts are the DOM's own (textContent, getAttribute), so a CR or any
other character arrives as the page's parser read it.
"""
import json
import os
import pathlib
import sys
import tempfile

import devtools
from page_in_browser import chromium_command

TEXTS_SCRIPT = """
(() => {
  const texts = list => [...list].map(node => node.textContent);
  return {
    title: document.title,
    heading: document.querySelector('h1').textContent,
    facts: [...document.querySelectorAll('dl.facts dt')].map(term => [term.textContent, term.nextElementSibling.textContent]),
    backups: [...document.querySelectorAll('table.sources tbody tr')].map(row => texts(row.cells)),
    charts: [...document.querySelectorAll('figure.chart')].map(figure => ({
      heading: figure.querySelector('h2').textContent,
      svgTitle: figure.querySelector('svg > title').textContent,
      ticks: [...figure.querySelectorAll('g.value-axis g.tick')].map(tick =>
        [tick.getAttribute('data-value'), tick.querySelector('text').textContent]),
    })),
    summary: [...document.querySelectorAll('table.summary tbody tr')].map(row => row.cells[0].textContent),
    columns: texts(document.querySelectorAll('details.data thead th')),
    rows: [...document.querySelectorAll('details.data tbody tr')].map(row => texts(row.cells)),
  };
})()
"""


def main():
    page = pathlib.Path(sys.argv[1]).resolve().as_uri()
    with tempfile.TemporaryDirectory() as work:
        browser = devtools.Browser(chromium_command(os.path.join(work, "profile")))
        try:
            texts = browser.evaluate(browser.open(page), TEXTS_SCRIPT)
        finally:
            browser.close()
    print(json.dumps(texts, ensure_ascii=True))
    return 0


if __name__ == "__main__":
    sys.exit(main())

#!/usr/bin/env python3
"""The page of a damaged database in headless Chromium: the block that says what is
missing is shown, before the summary, on a wide and a narrow screen and in print.

Usage: damage_in_browser.py MAVRIX_CLI DATABASE

DATABASE (a sound one, the sample) is cut to two thirds of its bytes, which leaves records
out and cuts one short. Checked in each medium: the block is laid out and visible, within
the page's width, above the summary, and names both losses; the cut record's row carries
its mark, the text "(cut short)" (in print, once the folded data table is opened). Printed to PDF on A4 and Letter, the block's heading and
the summary are on page 1, the block's first. Exit status 0 when all hold.
"""
import os
import subprocess
import sys
import tempfile

import devtools
import page_layout
from page_in_browser import chromium_command

BLOCK_SCRIPT = """
(() => {
  const block = document.querySelector('section.damage');
  if (!block) return null;
  const box = block.getBoundingClientRect();
  const style = getComputedStyle(block);
  const row = document.querySelector('details.data tr.cut');
  const mark = row ? getComputedStyle(row.cells[0], '::after') : null;
  return {height: box.height, left: box.left, right: box.right, bottom: box.bottom + window.scrollY,
          summaryTop: document.querySelector('section.summary').getBoundingClientRect().top + window.scrollY,
          pageWidth: document.documentElement.clientWidth, overflows: block.scrollWidth > block.clientWidth,
          shown: style.display !== 'none' && style.visibility === 'visible' && parseFloat(style.opacity) === 1
                 && block.checkVisibility(),
          text: block.innerText, border: style.borderLeftColor, cutMark: mark ? mark.content : null,
          cutMarkShown: row ? row.getBoundingClientRect().height > 0 : false};
})()
"""

# The colour of the page's .failure, which the block shares.
FAILURE_BORDER = "rgb(213, 94, 0)"


def check_block(block, media, failures):
    if block is None:
        failures.append(f"{media}: no damage block")
        return
    if not block["shown"] or block["height"] <= 0:
        failures.append(f"{media}: the damage block is not visible: {block}")
    if block["left"] < 0 or block["right"] > block["pageWidth"] + 0.5 or block["overflows"]:
        failures.append(f"{media}: the damage block does not fit the page's width: {block}")
    if block["bottom"] > block["summaryTop"]:
        failures.append(f"{media}: the damage block is not above the summary: {block}")
    for words in ("missing from the file are left out", "is cut short", "The summary and the charts are made from"):
        if words not in block["text"]:
            failures.append(f"{media}: the damage block does not say {words!r}: {block['text']!r}")
    if block["border"] != FAILURE_BORDER:
        failures.append(f"{media}: the damage block's border is {block['border']}")
    if block["cutMark"] != '" (cut short)"' or not block["cutMarkShown"]:
        failures.append(f"{media}: the cut record's row is not marked: {block['cutMark']!r}")


def main():
    cli, database = sys.argv[1], sys.argv[2]
    failures = []
    with tempfile.TemporaryDirectory() as work:
        damaged = os.path.join(work, "CorvelDB.pdb")
        with open(database, "rb") as sound, open(damaged, "wb") as out:
            data = sound.read()
            out.write(data[: len(data) * 2 // 3])
        page = os.path.join(work, "page.html")
        # A damaged copy is written whole, with status 1 for what it lost.
        written = subprocess.run([cli, "export", "--format=html", damaged, page], stderr=subprocess.DEVNULL)
        if written.returncode != 1 or not os.path.exists(page):
            print(f"export of the damaged copy: status {written.returncode}, page written: {os.path.exists(page)}")
            return 1
        browser = devtools.Browser(chromium_command(os.path.join(work, "profile"), "--window-size=1000,1600"))
        try:
            tab = browser.open("file://" + page)
            check_block(browser.evaluate(tab, BLOCK_SCRIPT), "screen", failures)
            browser.send("Emulation.setDeviceMetricsOverride", tab, width=360, height=740, deviceScaleFactor=2, mobile=True)
            check_block(browser.evaluate(tab, BLOCK_SCRIPT), "narrow screen", failures)
            browser.send("Emulation.clearDeviceMetricsOverride", tab)
            browser.evaluate(tab, "document.querySelector('details.data').open = true")  # printed only when opened
            browser.send("Emulation.setEmulatedMedia", tab, media="print")
            check_block(browser.evaluate(tab, BLOCK_SCRIPT), "print", failures)
            browser.send("Emulation.setEmulatedMedia", tab, media="")
            for paper, size in page_layout.PAPERS.items():
                _, entries = page_layout.pdf_outline(browser.print_to_pdf(tab, *size))
                titles = [title for title, _ in entries]
                where = dict(entries)
                if (where.get("Damaged database") != 0 or where.get("Summary") != 0
                        or titles.index("Damaged database") > titles.index("Summary")):
                    failures.append(f"{paper}: the damage block and the summary are not on page 1 in order: {entries}")
        finally:
            browser.close()
    for failure in failures:
        print(failure)
    if not failures:
        print("ok: the damage block is shown before the summary on screen, on a narrow screen and in print")
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())

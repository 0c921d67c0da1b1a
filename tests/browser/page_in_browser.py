#!/usr/bin/env python3
"""Renders the html export of a database in headless Chromium and checks what it shows.

Usage: page_in_browser.py MAVRIX_CLI DATABASE FORMATS_MD

The page is opened from disk with a fresh profile and a network log, and taken as a
screenshot. Checked: no request
leaves the page (every URL in the log is the file itself); one chart per track, titled
with the track's key; as many marks in each chart as the track has recorded values (the
json export of the same database says which); date labels on every date axis, in order;
one table row per data record; every data mark (point, pixel column, bar) carries a
<title> of its own. Then, laid out (page_layout.py): the summary's figures against the
json export, no label outside its chart's box on screen or in print; at each screen width
from 360 to 1920 px no sideways scrolling, chart text of at least 9 CSS pixels and, on a
narrow screen, the summary stacked; printed, at each sheet's width, no box past the sheet
and no label touching another, for the page and for one of a period, labels and captions
of at least 8 pt, and the data table printed only once opened on screen (or always with
--print-table); and the page printed to PDF on A4 and on Letter: the summary on page 1, at
least two charts to a page but the last, and the number
of sheets that FORMATS_MD (docs/formats.md) gives. Exit status 0 when all hold.
"""
import datetime
import json
import os
import shutil
import subprocess
import sys
import tempfile
from html.parser import HTMLParser

import devtools
import page_layout


def chromium_command(profile, *arguments):
    browser = shutil.which("chromium") or shutil.which("chromium-browser")
    if browser is None:
        sys.exit("chromium is not installed (tools/install-deps.sh native installs it)")
    command = [browser, "--headless", "--disable-gpu", "--no-first-run", "--disable-background-networking",
               "--disable-component-update", "--disable-sync", "--disable-quic", "--user-data-dir=" + profile]
    if hasattr(os, "geteuid") and os.geteuid() == 0:
        command.append("--no-sandbox")  # Chromium will not start as root without it
    return command + list(arguments)


def render(work, page):
    """The DOM of `page` as Chromium shows it, and the URLs that the page itself asked for:
    requests that a page starts carry its origin ("null" for a file) as initiator, those
    of the browser's own services none ("not an origin")."""
    profile = tempfile.mkdtemp(dir=work)
    netlog = os.path.join(profile, "net.json")
    rendered = subprocess.run(chromium_command(os.path.join(profile, "profile"), "--log-net-log=" + netlog,
                                               "--dump-dom", "file://" + page),
                              capture_output=True, text=True, timeout=120)
    if rendered.returncode != 0:
        sys.exit("chromium failed: " + rendered.stderr[-2000:])
    with open(netlog, encoding="utf-8") as log:
        document = json.load(log)
    start = document["constants"]["logEventTypes"]["URL_REQUEST_START_JOB"]
    requests = set()
    for event in document.get("events", []):
        params = event.get("params", {})
        if event["type"] == start and "url" in params and params.get("initiator") != "not an origin":
            requests.add(params["url"])
    return rendered.stdout, requests


class Page(HTMLParser):
    """The charts, their marks and date labels, and the table rows of a rendered page."""

    def __init__(self):
        super().__init__()
        self.charts = []  # each: {"title": str, "marks": int, "dates": [str], "tick_dates": [str], "untitled": int}
        self.rows = 0
        self.stack = []
        self.groups = []  # the classes of the open <g> elements
        self.text_target = None
        self.open_mark = None  # a data mark whose <title> is due as its first child

    def handle_starttag(self, tag, attributes):
        attributes = dict(attributes)
        classes = (attributes.get("class") or "").split()
        if self.open_mark is not None and tag != "title":
            self.charts[-1]["untitled"] += 1
        self.open_mark = None
        if self.charts and (tag == "rect" or (tag == "circle" and "mark" in classes) or (tag == "path" and "range" in classes)):
            self.open_mark = tag
        if tag == "figure" and "chart" in classes:
            self.charts.append({"title": "", "marks": 0, "dates": [], "tick_dates": [], "untitled": 0})
        elif self.charts and tag == "title" and not self.charts[-1]["title"]:
            self.text_target = "title"
        elif self.charts and tag == "circle" and "mark" in classes:
            self.charts[-1]["marks"] += 1
        elif self.charts and tag == "g" and "tick" in classes and any("date-axis" in group for group in self.groups):
            self.charts[-1]["tick_dates"].append(datetime.date.fromisoformat(attributes["data-value"]))
        elif self.charts and tag == "text" and "date-label" in classes:
            self.charts[-1]["dates"].append("")
            self.text_target = "date"
        elif tag == "tr" and self.stack and self.stack[-1] == "tbody" and "summary" not in self.stack:
            self.rows += 1  # of the data table
        if tag in ("tbody", "table"):
            self.stack.append("summary" if "summary" in classes else tag)
        if tag == "g":
            self.groups.append(classes)

    def handle_endtag(self, tag):
        if tag == "g" and self.groups:
            self.groups.pop()
        if self.open_mark == tag:
            self.charts[-1]["untitled"] += 1
            self.open_mark = None
        if tag in ("tbody", "table") and self.stack:
            self.stack.pop()
        if tag in ("title", "text"):
            self.text_target = None

    def handle_data(self, data):
        if self.text_target == "title":
            self.charts[-1]["title"] += data
        elif self.text_target == "date":
            self.charts[-1]["dates"][-1] += data


def printed_table(browser, tab, opened):
    """The data table as printed, after it was opened on screen or left folded."""
    browser.evaluate(tab, f"document.querySelector('details.data').open = {'true' if opened else 'false'}")
    browser.send("Emulation.setEmulatedMedia", tab, media="print")
    table = browser.evaluate(tab, page_layout.TABLE_SCRIPT)
    browser.send("Emulation.setEmulatedMedia", tab, media="")
    browser.evaluate(tab, "document.querySelector('details.data').open = false")
    return table


def check_layout(work, page, table_page, period_page, exported, formats_md, failures):
    """The page as laid out, on screen and for print, and printed on A4 and Letter;
    `table_page` is the same page written with --print-table, `period_page` one of a period
    (its summary compares it with the period before), laid out for print."""
    browser = devtools.Browser(chromium_command(tempfile.mkdtemp(dir=work), "--window-size=1000,1600"))
    try:
        tab = browser.open("file://" + page)
        page_layout.check_summary(browser.evaluate(tab, page_layout.SUMMARY_SCRIPT), exported, failures)
        page_layout.check_labels(browser.evaluate(tab, page_layout.LABELS_SCRIPT), "screen", failures)
        page_layout.check_widths(browser, tab, failures)
        browser.send("Emulation.setEmulatedMedia", tab, media="print")
        printed = browser.evaluate(tab, page_layout.LABELS_SCRIPT)
        page_layout.check_labels(printed, "print", failures)
        page_layout.check_printed_sizes(printed, failures)
        browser.send("Emulation.setEmulatedMedia", tab, media="")
        page_layout.check_printed_layout(browser, tab, failures)
        page_layout.check_printed_layout(browser, browser.open("file://" + period_page), failures, "the page of a period")
        records = len(exported["records"])
        with_table = browser.open("file://" + table_page)
        for name, shown, opened, printed in (("folded", tab, False, False), ("opened", tab, True, True),
                                              ("--print-table, folded", with_table, False, True)):
            table = printed_table(browser, shown, opened)
            if (table["height"] > 0 and table["rows"] == records) != printed:
                failures.append(f"the data table {name}: printed {table}, where it should{'' if printed else ' not'} be")
        pdfs = {paper: browser.print_to_pdf(tab, *size) for paper, size in page_layout.PAPERS.items()}
        for paper, pdf in pdfs.items():
            with open(os.path.join(work, f"page-{paper}.pdf"), "wb") as out:
                out.write(pdf)
        page_layout.check_print(pdfs, exported, page_layout.documented_pages(formats_md), failures)
    finally:
        browser.close()


def main():
    cli, database, formats_md = sys.argv[1], sys.argv[2], sys.argv[3]
    failures = []
    with tempfile.TemporaryDirectory() as work:
        page = os.path.join(work, "page.html")
        subprocess.run([cli, "export", "--format=html", database, page], check=True)
        table_page = os.path.join(work, "table.html")
        subprocess.run([cli, "export", "--format=html", "--print-table", database, table_page], check=True)
        exported = json.loads(subprocess.run([cli, "export", "--format=json", database, "-"], check=True,
                                             capture_output=True).stdout)
        # The last 30 days of records: the summary gains the columns of the 30 days before.
        last = max(datetime.date.fromisoformat(record["date"][:10]) for record in exported["records"] if record["date"])
        period_page = os.path.join(work, "period.html")
        subprocess.run([cli, "export", "--format=html", f"--from={last - datetime.timedelta(days=29)}", f"--to={last}",
                        database, period_page], check=True)
        # A page that asks for something: the log must show it, or it shows nothing at all.
        canary = os.path.join(work, "canary.html")
        with open(canary, "w", encoding="utf-8") as out:
            out.write('<!DOCTYPE html><img src="http://canary.invalid/a.png">')
        if "http://canary.invalid/a.png" not in render(work, canary)[1]:
            sys.exit("the network log of this chromium does not show a page's requests")
        dom, requests = render(work, page)
        picture = os.path.join(work, "page.png")
        subprocess.run(chromium_command(tempfile.mkdtemp(dir=work), "--screenshot=" + picture, "--window-size=1000,1600",
                                        "file://" + page), capture_output=True, timeout=120, check=True)
        with open(picture, "rb") as png:
            if png.read(8) != b"\x89PNG\r\n\x1a\n" or os.path.getsize(picture) < 10000:
                failures.append("the screenshot of the page is not a picture of it")
        for request in sorted(requests):
            failures.append(f"the page asked for {request}")

        shown = Page()
        shown.feed(dom)
        tracks = exported["tracks"]
        if len(shown.charts) != len(tracks):
            failures.append(f"{len(shown.charts)} charts for {len(tracks)} tracks")
        for chart, track in zip(shown.charts, tracks):
            if chart["title"] != track["key"]:
                failures.append(f"a chart titled {chart['title']!r} where {track['key']!r} was due")
            recorded = sum(1 for record in exported["records"] if record.get(track["key"]) is not None)
            if chart["marks"] != recorded:
                failures.append(f"{track['key']}: {chart['marks']} marks for {recorded} recorded values")
            if chart["untitled"]:
                failures.append(f"{track['key']}: {chart['untitled']} marks without a title")
            if (not chart["dates"] or "" in chart["dates"] or len(chart["tick_dates"]) != len(chart["dates"])
                    or chart["tick_dates"] != sorted(chart["tick_dates"])):
                failures.append(f"{track['key']}: date labels {chart['dates']} at {chart['tick_dates']}")
        if shown.rows != len(exported["records"]):
            failures.append(f"{shown.rows} table rows for {len(exported['records'])} records")
        check_layout(work, page, table_page, period_page, exported, formats_md, failures)
    for failure in failures:
        print(failure)
    if not failures:
        print(f"ok: {len(shown.charts)} charts, {shown.rows} rows, no request")
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())

#!/usr/bin/env python3
"""Takes a picture of each printed sheet of an html export: the page laid out for print on
A4 (its width less the page's 12 mm margins) in headless Chromium, each sheet from where
the print to PDF starts it to where it starts the next, on a white sheet with the margins
around it.

Usage: printed_page.py CHROMIUM_FLAGS_JSON PAGE.html OUTPUT.png...
(CHROMIUM_FLAGS_JSON: the browser and its flags, as a JSON list; one OUTPUT a sheet, from
the first)
"""
import base64
import json
import os
import sys

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "tests", "browser"))
import devtools  # noqa: E402
import page_layout  # noqa: E402

CSS_PIXELS_PER_MM = 96 / 25.4


def main():
    command, page, outputs = json.loads(sys.argv[1]), sys.argv[2], sys.argv[3:]
    width_in, height_in = page_layout.PAPERS["A4"]
    margin = page_layout.PAGE_MARGIN_MM * CSS_PIXELS_PER_MM
    sheet_width, sheet_height = width_in * 96, height_in * 96
    browser = devtools.Browser(command)
    try:
        tab = browser.open("file://" + page)
        _, entries = page_layout.pdf_outline(browser.print_to_pdf(tab, width_in, height_in))
        browser.send("Emulation.setEmulatedMedia", tab, media="print")
        browser.send("Emulation.setDeviceMetricsOverride", tab, width=round(sheet_width), height=round(sheet_height),
                     deviceScaleFactor=1, mobile=False)
        # The sheet's margins drawn around the content, as the printer leaves them.
        browser.evaluate(tab, f"document.body.style.padding = '{margin}px'; document.body.style.boxSizing = 'border-box'")
        height = browser.evaluate(tab, "document.documentElement.scrollHeight")

        def top_of(title):
            """Where the block of a heading begins, on the page laid out as one sheet."""
            return browser.evaluate(tab, "[...document.querySelectorAll('h2')].find(h => h.textContent === "
                                         + json.dumps(title) + ").closest('figure, section').getBoundingClientRect().top"
                                         " + window.scrollY")

        # Each sheet begins with the first heading that the PDF puts on it (the first at 0).
        starts = [0.0]
        for sheet in range(1, len(outputs) + 1):
            first = next((title for title, index in entries if index == sheet), None)
            starts.append(top_of(first) - margin if first is not None else height)
        browser.send("Emulation.setDeviceMetricsOverride", tab, width=round(sheet_width), height=round(height + sheet_height),
                     deviceScaleFactor=1, mobile=False)
        for sheet, output in enumerate(outputs):
            start, end = starts[sheet], min(starts[sheet + 1], starts[sheet] + sheet_height)
            # The rest of the sheet, below its content, is blank paper.
            browser.evaluate(tab, f"""(() => {{ document.getElementById('blank-paper')?.remove();
                const cover = document.createElement('div'); cover.id = 'blank-paper';
                cover.style.cssText = 'position:absolute;left:0;right:0;top:{end}px;height:{sheet_height * 2}px;background:#fff';
                document.body.appendChild(cover); }})()""")
            shot = browser.send("Page.captureScreenshot", tab, format="png",
                                clip={"x": 0, "y": start, "width": sheet_width, "height": sheet_height, "scale": 1})
            with open(output, "wb") as out:
                out.write(base64.b64decode(shot["data"]))
    finally:
        browser.close()


if __name__ == "__main__":
    main()

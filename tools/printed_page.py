#!/usr/bin/env python3
"""Takes a picture of the first printed page of an html export: the page laid out for
print on A4 (its width less the page's 12 mm margins) in headless Chromium, down to where
the print to PDF starts its second page, on a white sheet with the margins around it.

Usage: printed_page.py CHROMIUM_FLAGS_JSON PAGE.html OUTPUT.png
(CHROMIUM_FLAGS_JSON: the browser and its flags, as a JSON list)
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
    command, page, output = json.loads(sys.argv[1]), sys.argv[2], sys.argv[3]
    width_in, height_in = page_layout.PAPERS["A4"]
    margin = page_layout.PAGE_MARGIN_MM * CSS_PIXELS_PER_MM
    sheet_width, sheet_height = width_in * 96, height_in * 96
    browser = devtools.Browser(command)
    try:
        tab = browser.open("file://" + os.path.abspath(page))
        _, entries = page_layout.pdf_outline(browser.print_to_pdf(tab, width_in, height_in))
        second = next((title for title, page_index in entries if page_index == 1), None)
        browser.send("Emulation.setEmulatedMedia", tab, media="print")
        browser.send("Emulation.setDeviceMetricsOverride", tab, width=round(sheet_width), height=round(sheet_height),
                     deviceScaleFactor=1, mobile=False)
        # The sheet's margins drawn around the content, as the printer leaves them.
        browser.evaluate(tab, f"document.body.style.padding = '{margin}px'; document.body.style.boxSizing = 'border-box'")
        end = sheet_height
        if second is not None:
            top = browser.evaluate(tab, "[...document.querySelectorAll('h2')].find(h => h.textContent === "
                                        + json.dumps(second) + ").closest('figure, section').getBoundingClientRect().top")
            end = min(sheet_height, top)
        # Below the first page's content, the rest of the sheet is blank paper.
        browser.evaluate(tab, f"""(() => {{ const cover = document.createElement('div');
            cover.style.cssText = 'position:absolute;left:0;right:0;top:{end}px;height:{sheet_height * 3}px;background:#fff';
            document.body.appendChild(cover); }})()""")
        shot = browser.send("Page.captureScreenshot", tab, format="png",
                            clip={"x": 0, "y": 0, "width": sheet_width, "height": sheet_height, "scale": 1})
        with open(output, "wb") as out:
            out.write(base64.b64decode(shot["data"]))
    finally:
        browser.close()


if __name__ == "__main__":
    main()

"""What the page looks like once Chromium has laid it out, on screen and printed: the
summary's figures against the json export, every label inside its chart's box, the page
at each screen width (no sideways scrolling, chart text of at least 9 CSS pixels, the
summary stacked on a narrow screen), the printed layout at each sheet's width (no box past the sheet, no
label touching another), the printed text sizes, and the A4 and Letter PDFs (the summary on
page 1, the charts to a page, the number of pages that docs/formats.md gives for the
sample). Each check appends what it finds wrong to `failures`."""
import datetime
import re
import statistics
import struct

MM = 72 / 25.4  # points in a millimetre
PAPERS = {"A4": (210 / 25.4, 297 / 25.4), "Letter": (8.5, 11.0)}
PAGE_MARGIN_MM = 12  # the page's @page margin
SCREEN_WIDTHS = (360, 390, 768, 1024, 1280, 1920)  # CSS pixels, from a phone to a wide screen
NARROW = 600  # the widest screen on which the summary stacks

SUMMARY_SCRIPT = """
[...document.querySelectorAll('table.summary tbody tr')].map(row => {
  const cells = [...row.cells].map(cell => cell.textContent);
  const figures = {};
  for (const span of row.querySelectorAll('span[class]')) (figures[span.className] ??= []).push(span.textContent);
  return {cells, figures};
})
"""

# Each text of each chart against the box of its <svg>, in CSS pixels (half a pixel allowed
# for rounding), with what a printed check needs: the viewBox width and the labels' sizes.
LABELS_SCRIPT = """
[...document.querySelectorAll('figure.chart svg')].map(svg => {
  const box = svg.getBoundingClientRect();
  const outside = [...svg.querySelectorAll('text')].filter(text => {
    const r = text.getBoundingClientRect();
    return (r.width > 0 || r.height > 0) && (r.left < box.left - 0.5 || r.right > box.right + 0.5 || r.top < box.top - 0.5 || r.bottom > box.bottom + 0.5);
  }).map(text => text.textContent);
  const label = svg.querySelector('text.date-label, text.value-label');
  return {outside, viewBoxWidth: svg.viewBox.baseVal.width,
          labelUnits: label ? parseFloat(getComputedStyle(label).fontSize) : 0,
          captionPixels: parseFloat(getComputedStyle(svg.closest('figure').querySelector('figcaption')).fontSize)};
})
"""

# The page at the width it is shown: whether it scrolls sideways (with every <details> shut
# and then open), the smallest size at which a chart's text is drawn (its computed size
# times the least of its scales across and down, from its box on screen against its own
# box in the drawing), and for each summary row whether its figures come below its track.
WIDTH_SCRIPT = """
(() => {
  const root = document.documentElement;
  const folds = [...document.querySelectorAll('details')];
  const sideways = [];
  for (const open of [false, true]) {
    folds.forEach(fold => { fold.open = open; });
    if (root.scrollWidth > root.clientWidth) sideways.push({open, scrollWidth: root.scrollWidth, clientWidth: root.clientWidth});
  }
  folds.forEach(fold => { fold.open = false; });
  let smallest = Infinity, smallestText = '';
  for (const text of document.querySelectorAll('figure.chart svg text')) {
    const own = text.getBBox(), shown = text.getBoundingClientRect();
    if (own.width === 0 || own.height === 0) continue;
    const size = parseFloat(getComputedStyle(text).fontSize) * Math.min(shown.width / own.width, shown.height / own.height);
    if (size < smallest) { smallest = size; smallestText = text.textContent; }
  }
  const unstacked = [...document.querySelectorAll('table.summary tbody tr')].filter(row => {
    const track = row.cells[0].getBoundingClientRect(), figures = row.cells[row.cells.length - 1].getBoundingClientRect();
    return figures.top < track.bottom - 0.5;
  }).map(row => row.cells[0].textContent);
  return {sideways, smallest, smallestText, unstacked};
})()
"""

# Each text of each chart that leaves its <svg> or touches another text of it (a text that
# draws nothing, of blanks alone, does neither).
TOUCH_SCRIPT = """
[...document.querySelectorAll('figure.chart svg')].map(svg => {
  const box = svg.getBoundingClientRect();
  const texts = [...svg.querySelectorAll('text')].map(text => ({text: text.textContent, box: text.getBoundingClientRect()}))
                                                 .filter(text => text.box.width > 0 || text.box.height > 0);
  const wrong = [];
  texts.forEach((a, i) => {
    const r = a.box;
    if (r.left < box.left - 0.5 || r.right > box.right + 0.5 || r.top < box.top - 0.5 || r.bottom > box.bottom + 0.5)
      wrong.push(`${a.text} leaves the chart`);
    for (const b of texts.slice(i + 1)) {
      const q = b.box;
      if (r.left <= q.right && q.left <= r.right && r.top <= q.bottom && q.top <= r.bottom) wrong.push(`${a.text} touches ${b.text}`);
    }
  });
  return wrong;
})
"""

# The boxes of the page that reach past its right edge, each named by its tag, class and text.
SHEET_SCRIPT = """
(() => {
  const edge = document.documentElement.clientWidth + 0.5;
  return [...document.body.querySelectorAll('*')].filter(element => {
    const r = element.getBoundingClientRect();
    return (r.width > 0 || r.height > 0) && r.right > edge;
  }).map(element => `${element.tagName.toLowerCase()}.${element.getAttribute('class') || ''} ` +
                    `(${element.textContent.replace(/\\s+/g, ' ').trim().slice(0, 30)}) to ${Math.round(element.getBoundingClientRect().right)} px`);
})()
"""

TABLE_SCRIPT = """
(() => { const table = document.querySelector('details.data table');
         return {height: table.getBoundingClientRect().height, rows: table.tBodies[0].rows.length}; })()
"""


def number(text):
    return float(text.replace("\u2212", "-"))


def single(value):
    """The single-precision float nearest `value`, as a Python float."""
    return struct.unpack("<f", struct.pack("<f", value))[0]


def decimals(text):
    return len(text.split(".")[1]) if "." in text else 0


def minutes(text):
    hours, mins = text.split(":")
    return int(hours) * 60 + int(mins)


# The summary's words for the json's types (a number with a unit has none: profile_in_browser.py).
TYPE_WORDS = {"integer": "whole number", "real": "number", "yesno": "yes/no", "time": "time", "choice": "choice",
              "unknown": "unknown"}


def check_summary(rows, exported, failures):
    tracks = exported["tracks"]
    if len(rows) != len(tracks):
        failures.append(f"the summary has {len(rows)} rows for {len(tracks)} tracks")
        return
    for row, track in zip(rows, tracks):
        key = track["key"]
        cells, figures = row["cells"], row["figures"]
        dated = sorted((r["date"], i, r[key]) for i, r in enumerate(exported["records"]) if r.get(key) is not None)
        values = [value for _, _, value in dated]
        wrong = []
        if cells[0] != key or cells[1] != TYPE_WORDS[track["type"]] or int(cells[2]) != len(values):
            wrong.append(f"key, type or count {cells[:3]}")
        if values and (cells[3] != dated[0][0] or cells[4] != dated[-1][0]):
            wrong.append(f"dates {cells[3:5]}")
        one = {name: texts[0] for name, texts in figures.items()}
        if values and track["type"] in ("integer", "real"):
            # The first and last value: of the earliest and the latest day, the first and the
            # last record of that day.
            first = [v for d, _, v in dated if d == dated[0][0]][0]
            last = [v for d, _, v in dated if d == dated[-1][0]][-1]
            mean_text = one["mean"]
            for name, expected in (("first", first), ("last", last), ("lowest", min(values)), ("highest", max(values))):
                if number(one[name]) != expected:
                    wrong.append(f"{name} {one[name]} for {expected}")
            # The change and the mean of the values as the database stores them: a real is a
            # single, which json writes as its shortest decimal.
            as_stored = single if track["type"] == "real" else (lambda value: value)
            stored = [as_stored(v) for v in values]
            change = as_stored(last) - as_stored(first)
            if abs(number(one["change"]) - change) > 0.5 * 10 ** -decimals(one["change"]) + 1e-9:
                wrong.append(f"change {one['change']} for {change}")
            if abs(number(mean_text) - statistics.fmean(stored)) > 0.5 * 10 ** -decimals(mean_text) + 1e-9:
                wrong.append(f"mean {mean_text} for {statistics.fmean(stored)}")
        elif values and track["type"] == "yesno":
            share = round(100 * sum(values) / len(values))
            if one["yes"] != f"{share} %":
                wrong.append(f"yes {one['yes']} for {share} %")
        elif values and track["type"] == "time":
            times = sorted(minutes(v) for v in values)
            middle = (times[(len(times) - 1) // 2] + times[len(times) // 2]) // 2
            for name, expected in (("median", middle), ("earliest", times[0]), ("latest", times[-1])):
                if minutes(one[name]) != expected:
                    wrong.append(f"{name} {one[name]} for {expected}")
        elif values and track["type"] == "choice":
            counts = {}
            for value in values:
                counts[value] = counts.get(value, 0) + 1
            shown = dict(zip(figures.get("choice", []), (int(c) for c in figures.get("count", []))))
            if {(c or "(empty)"): n for c, n in counts.items()} != shown:
                wrong.append(f"counts {shown} for {counts}")
            most = max(counts.values())
            firsts = [c for c in track["choices"] if counts.get(c) == most]
            if one["most"] != (firsts[0] or "(empty)"):
                wrong.append(f"most {one['most']} for {firsts[0]}")
        if wrong:
            failures.append(f"summary of {key}: " + "; ".join(wrong))


def check_widths(browser, tab, failures):
    """The page on a screen of each width of SCREEN_WIDTHS."""
    for width in SCREEN_WIDTHS:
        browser.send("Emulation.setDeviceMetricsOverride", tab, width=width, height=900, deviceScaleFactor=1,
                     mobile=width < 800)
        shown = browser.evaluate(tab, WIDTH_SCRIPT)
        if shown["sideways"]:
            failures.append(f"{width} px: the page scrolls sideways: {shown['sideways']}")
        if shown["smallest"] < 9:
            failures.append(f"{width} px: chart text of {shown['smallest']:.1f} px ({shown['smallestText']!r})")
        if width <= NARROW and shown["unstacked"]:
            failures.append(f"{width} px: the summary's figures beside their track: {shown['unstacked']}")
        check_labels(browser.evaluate(tab, LABELS_SCRIPT), f"{width} px", failures)
    browser.send("Emulation.clearDeviceMetricsOverride", tab)


def check_printed_layout(browser, tab, failures, page="the page"):
    """`page` laid out for print at the width of each sheet within its margins: no box
    reaches past the sheet, and no label of a chart leaves it or touches another."""
    browser.send("Emulation.setEmulatedMedia", tab, media="print")
    for paper, (width, _) in PAPERS.items():
        pixels = round((width * 25.4 - 2 * PAGE_MARGIN_MM) * 96 / 25.4)
        browser.send("Emulation.setDeviceMetricsOverride", tab, width=pixels, height=1000, deviceScaleFactor=1, mobile=False)
        past = browser.evaluate(tab, SHEET_SCRIPT)
        if past:
            failures.append(f"{page} on {paper} ({pixels} px): past the sheet: " + "; ".join(past[:5]))
        for index, wrong in enumerate(browser.evaluate(tab, TOUCH_SCRIPT)):
            if wrong:
                failures.append(f"{page} on {paper}: chart {index + 1}: " + "; ".join(wrong))
    browser.send("Emulation.clearDeviceMetricsOverride", tab)
    browser.send("Emulation.setEmulatedMedia", tab, media="")


def check_labels(charts, media, failures):
    for index, chart in enumerate(charts):
        if chart["outside"]:
            failures.append(f"{media}: chart {index + 1} has labels outside its box: {chart['outside']}")


def check_printed_sizes(charts, failures):
    """Tick labels and captions of at least 8 pt on the narrower paper, A4."""
    width_points = PAPERS["A4"][0] * 72 - 2 * PAGE_MARGIN_MM * MM
    for index, chart in enumerate(charts):
        label_points = chart["labelUnits"] * width_points / chart["viewBoxWidth"]
        caption_points = chart["captionPixels"] * 0.75
        if label_points < 8 or caption_points < 8:
            failures.append(f"printed chart {index + 1}: labels {label_points:.1f} pt, caption {caption_points:.1f} pt")


def pdf_string(raw):
    """A PDF text string: (literal) or <hex>, the latter UTF-16BE after its byte order mark."""
    if raw.startswith(b"<"):
        data = bytes.fromhex(raw[1:-1].decode())
        return data[2:].decode("utf-16-be") if data.startswith(b"\xfe\xff") else data.decode("latin-1")
    text = raw[1:-1]
    text = re.sub(rb"\\([0-7]{1,3})", lambda m: bytes([int(m.group(1), 8)]), text)
    text = re.sub(rb"\\(.)", rb"\1", text)
    return text.decode("latin-1")


def pdf_outline(pdf):
    """The number of pages, and each outline entry (a heading of the page) with the index of
    its page."""
    kids = re.search(rb"/Type /Pages\s*/Count (\d+)\s*/Kids \[([^\]]*)\]", pdf)
    pages = [int(n) for n in re.findall(rb"(\d+) 0 R", kids.group(2))]
    entries = []
    for match in re.finditer(rb"<</Title (\((?:[^()\\]|\\.)*\)|<[0-9A-Fa-f]*>)\s*/Dest \[(\d+) 0 R", pdf):
        entries.append((pdf_string(match.group(1)), pages.index(int(match.group(2)))))
    return int(kids.group(1)), entries


def check_print(pdfs, exported, documented, failures):
    """`pdfs`: paper name to PDF bytes; `documented`: paper name to the pages that
    docs/formats.md gives for the sample."""
    keys = [track["key"] for track in exported["tracks"]]
    for paper, pdf in pdfs.items():
        pages, entries = pdf_outline(pdf)
        print(f"{paper}: {pages} pages; headings on pages {entries}")
        where = dict(entries)
        if where.get("Summary") != 0:
            failures.append(f"{paper}: the summary is not on page 1 ({entries})")
        charts_on = {}
        for key in keys:
            if key not in where:
                failures.append(f"{paper}: no heading of chart {key!r} in the outline")
            else:
                charts_on[where[key]] = charts_on.get(where[key], 0) + 1
        chart_pages = sorted(charts_on)
        for page in chart_pages[1:-1]:  # the first page holds the head and the summary too
            if charts_on[page] < 2:
                failures.append(f"{paper}: page {page + 1} holds {charts_on[page]} chart")
        if pages != documented.get(paper):
            failures.append(f"{paper}: {pages} pages where docs/formats.md says {documented.get(paper)}")


def documented_pages(formats_md):
    """The pages that docs/formats.md gives for the printed sample."""
    with open(formats_md, encoding="utf-8") as text:
        match = re.search(r"The sample prints on (\d+) sheets of A4\s+and (\d+) of Letter", text.read())
    return {"A4": int(match.group(1)), "Letter": int(match.group(2))} if match else {}

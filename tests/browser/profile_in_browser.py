#!/usr/bin/env python3
"""The page of a database with a track profile, as headless Chromium lays it out: the units
and the target bands read back against the profile and the json export.

Usage: profile_in_browser.py MAVRIX_CLI DATABASE

`mavrix-cli export --profile=FILE` writes the page of DATABASE (the sample) with a profile
that gives its first number track a unit, a target from low to high and one decimal, and
its second a target open above and no unit. Checked as laid out: each chart's heading and title; every
value label of the first ends in its unit; each band's top and bottom, in CSS pixels,
where the value axis's ticks put its ends (an open end at the axis's end), and the band
across the plot; every mark's title and every figure of the summary at the profile's
decimals against the json export, with the unit after it; "in target on N of M records
(p %)" as the json's values give it (a real compared as its single); "no unit recorded"
for the second track; no label outside its chart, on screen and in print. Exit status 0
when all hold.
"""
import json
import os
import re
import struct
import subprocess
import sys
import tempfile
from decimal import ROUND_HALF_UP, Decimal

import devtools
import page_layout
from page_in_browser import chromium_command

# Per chart: its heading, its drawing's title, the ticks of its value axis (data-value,
# label, the y of the line on screen), the band (its ends and box) and the plot's box (the
# ticks' lines span it), the marks' titles, the caption.
CHARTS_SCRIPT = """
[...document.querySelectorAll('figure.chart')].map(figure => {
  const box = element => { const r = element.getBoundingClientRect(); return {left: r.left, right: r.right, top: r.top, bottom: r.bottom}; };
  const ticks = [...figure.querySelectorAll('g.value-axis g.tick')].map(tick =>
    ({value: tick.getAttribute('data-value'), label: tick.querySelector('text').textContent, line: box(tick.querySelector('line'))}));
  const band = figure.querySelector('rect.target');
  return {
    heading: figure.querySelector('h2').textContent,
    title: figure.querySelector('svg > title').textContent,
    ticks,
    band: band && {low: band.getAttribute('data-low'), high: band.getAttribute('data-high'), box: box(band),
                   title: band.querySelector('title').textContent},
    marks: [...figure.querySelectorAll('circle.mark > title')].map(title => title.textContent),
    caption: figure.querySelector('figcaption').textContent,
  };
})
"""

TRACKS = {"Weight": {"unit": "kg", "target": {"low": 83, "high": 86.5}, "decimals": 1},
          "Steps": {"target": {"low": 8000}}}


def single(value):
    return struct.unpack("<f", struct.pack("<f", value))[0]


def rounded(value, decimals):
    """`value`'s decimal text rounded half away from zero, as the page rounds it."""
    return str(Decimal(repr(value)).quantize(Decimal(1).scaleb(-decimals), rounding=ROUND_HALF_UP))


def check_band(chart, target, failures):
    key = chart["heading"]
    band = chart["band"]
    if band is None:
        failures.append(f"{key}: no target band")
        return
    ticks = sorted((t["line"]["top"], float(t["value"])) for t in chart["ticks"])
    (y0, v0), (y1, v1) = ticks[0], ticks[-1]  # the highest value at the top

    def y(value):
        return y0 + (value - v0) * (y1 - y0) / (v1 - v0)

    top = y(target["high"]) if "high" in target else y0
    bottom = y(target["low"]) if "low" in target else y1
    if abs(band["box"]["top"] - top) > 0.5 or abs(band["box"]["bottom"] - bottom) > 0.5:
        failures.append(f"{key}: the band spans {band['box']['top']:.1f} to {band['box']['bottom']:.1f} px, "
                        f"the target {top:.1f} to {bottom:.1f} px")
    plot = chart["ticks"][0]["line"]
    if abs(band["box"]["left"] - plot["left"]) > 0.5 or abs(band["box"]["right"] - plot["right"]) > 0.5:
        failures.append(f"{key}: the band is not across the plot: {band['box']} against {plot}")
    for end in ("low", "high"):
        if (band[end] is None) != (end not in target) or (band[end] is not None and float(band[end]) != target[end]):
            failures.append(f"{key}: the band's {end} {band[end]} for {target.get(end)}")


def check_summary(row, key, values, facts, unit, failures):
    """The figures of `row` (page_layout.SUMMARY_SCRIPT's) at the profile's decimals."""
    text = row["cells"][5]
    figures = {name: texts[0] for name, texts in row["figures"].items()}
    decimals = facts.get("decimals")
    expected = {"first": values[0], "last": values[-1], "lowest": min(values), "highest": max(values)}
    for name, value in expected.items():
        shown = figures.get(name, "")
        if decimals is not None and shown != rounded(value, decimals):
            failures.append(f"summary of {key}: {name} {shown} for {value} at {decimals} decimals")
        if unit and f"{shown} {unit}" not in text:
            failures.append(f"summary of {key}: no unit after {name} in {text!r}")
    target = facts["target"]
    as_stored = [single(v) for v in values] if key == "Weight" else values
    low = single(target["low"]) if "low" in target and key == "Weight" else target.get("low", float("-inf"))
    high = single(target["high"]) if "high" in target and key == "Weight" else target.get("high", float("inf"))
    within = sum(1 for v in as_stored if low <= v <= high)
    share = (within * 100 + len(values) // 2) // len(values)
    wanted = f"in target on {within} of {len(values)} records ({share} %)"
    if wanted not in text or figures.get("in-target") != str(within):
        failures.append(f"summary of {key}: {text!r} where {wanted!r} was due")
    if not unit and "no unit recorded" not in text:
        failures.append(f"summary of {key}: {text!r} does not say that no unit is recorded")


def main():
    cli, database = sys.argv[1], sys.argv[2]
    failures = []
    with tempfile.TemporaryDirectory() as work:
        profile = os.path.join(work, "tracks.json")
        with open(profile, "w", encoding="utf-8") as out:
            json.dump({"tracks": TRACKS}, out, indent=2)
        page = os.path.join(work, "page.html")
        subprocess.run([cli, "export", "--profile=" + profile, database, page], check=True)
        exported = json.loads(subprocess.run([cli, "export", "--format=json", database, "-"], check=True,
                                             capture_output=True).stdout)
        browser = devtools.Browser(chromium_command(os.path.join(work, "profile"), "--window-size=1000,1600"))
        try:
            tab = browser.open("file://" + page)
            charts = {chart["title"]: chart for chart in browser.evaluate(tab, CHARTS_SCRIPT)}
            rows = {row["cells"][0]: row for row in browser.evaluate(tab, page_layout.SUMMARY_SCRIPT)}
            page_layout.check_labels(browser.evaluate(tab, page_layout.LABELS_SCRIPT), "screen", failures)
            browser.send("Emulation.setEmulatedMedia", tab, media="print")
            page_layout.check_labels(browser.evaluate(tab, page_layout.LABELS_SCRIPT), "print", failures)
        finally:
            browser.close()

    for key, facts in TRACKS.items():
        unit = facts.get("unit", "")
        title = f"{key} ({unit})" if unit else key
        chart = charts.get(title)
        if chart is None or chart["heading"] != title:
            failures.append(f"no chart headed and titled {title!r} among {sorted(charts)}")
            continue
        dated = sorted((r["date"], i, r[key]) for i, r in enumerate(exported["records"]) if r.get(key) is not None)
        values = [v for _, _, v in dated]
        if unit and not all(t["label"] == f"{t['value']} {unit}" for t in chart["ticks"]):
            failures.append(f"{key}: value labels {[t['label'] for t in chart['ticks']]} without the unit {unit}")
        decimals = facts.get("decimals")
        shown = (lambda v: rounded(v, decimals)) if decimals is not None else str
        marks = sorted(chart["marks"])
        due = sorted(f"{d}: {shown(v)}" + (f" {unit}" if unit else "") for d, _, v in dated)
        if marks != due:
            failures.append(f"{key}: marks' titles {marks[:3]}... for {due[:3]}...")
        caption = chart["caption"]
        if unit:
            numbers = re.findall(r"(?:Lowest|highest|mean|last) ([-\d.]+)( [^ ,;]+)?", caption.split(";")[0])
            if len(numbers) != 4 or any(u != " " + unit for _, u in numbers):
                failures.append(f"{key}: the caption {caption!r} does not give the unit after each figure")
        elif "No unit recorded." not in caption:
            failures.append(f"{key}: the caption {caption!r} does not say that no unit is recorded")
        check_band(chart, facts["target"], failures)
        check_summary(rows[key], key, values, facts, unit, failures)

    for failure in failures:
        print(failure)
    if not failures:
        print(f"ok: {len(TRACKS)} charts with their units and target bands")
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())

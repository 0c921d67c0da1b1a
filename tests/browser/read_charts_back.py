#!/usr/bin/env python3
"""Reads the charts of a database's html page back from their SVG, as docs/formats.md
describes it, and compares what they draw with the json export of the same database.

Usage: read_charts_back.py MAVRIX_CLI DATABASE

Read by their class names alone: the date scale from the date axis's ticks (their
data-value and the x of their line), the value scale from the value axis's ticks (the y
of their line), each mark's date and value from its place, the trend's points, and each
bar of the share of yes from its place and height against the share axis's ticks. The
positions are written to a tenth of a unit, which is what the comparison allows. Exit
status 0 when every chart draws what the json export holds.
"""
import datetime
import json
import re
import subprocess
import sys
from html.parser import HTMLParser

EPOCH = datetime.date(1970, 1, 1)


def day_of(text):
    return (datetime.date.fromisoformat(text) - EPOCH).days


def minutes_of(text):
    hours, minutes = text.split(":")
    return int(hours) * 60 + int(minutes)


class Charts(HTMLParser):
    """Each chart's ticks by axis, marks, trend path and share bars."""

    def __init__(self):
        super().__init__()
        self.charts = []
        self.groups = []  # the classes of the open <g> elements
        self.tick = None
        self.title_of = None  # the element whose <title> text is being read

    def handle_starttag(self, tag, attributes):
        attributes = dict(attributes)
        classes = (attributes.get("class") or "").split()
        if tag == "figure" and "chart" in classes:
            self.charts.append({"key": None, "ticks": {}, "marks": [], "trend": None, "bars": [], "line": None})
            return
        if not self.charts:
            return
        chart = self.charts[-1]
        if tag == "title" and chart["key"] is None and "id" in attributes:
            self.title_of = chart
            chart["key"] = ""
            return
        if tag == "g":
            self.groups.append(classes)
            if "tick" in classes:
                axis = next((c for group in self.groups for c in group if c.endswith("-axis")), None)
                self.tick = {"value": attributes["data-value"]}
                chart["ticks"].setdefault(axis, []).append(self.tick)
        elif tag == "line" and self.tick is not None and "at" not in self.tick:
            self.tick["at"] = (float(attributes["x1"]), float(attributes["y1"]))
        elif tag == "circle" and "mark" in classes:
            chart["marks"].append({"x": float(attributes["cx"]), "y": float(attributes["cy"]), "classes": classes})
        elif tag == "path" and "trend" in classes:
            chart["trend"] = attributes["d"]
        elif tag == "path" and "line" in classes:
            chart["line"] = attributes["d"]
        elif tag == "rect" and any("share" in group for group in self.groups):
            chart["bars"].append({"x": float(attributes["x"]), "y": float(attributes["y"]),
                                  "width": float(attributes["width"]), "height": float(attributes["height"]),
                                  "zero": "zero" in classes})

    def handle_endtag(self, tag):
        if tag == "g" and self.groups:
            if "tick" in self.groups.pop():
                self.tick = None
        if tag == "title":
            self.title_of = None

    def handle_data(self, data):
        if self.title_of is not None:
            self.title_of["key"] += data


def linear(points):
    """The line through (position, value) pairs: value = a + b * position."""
    (p0, v0), (p1, v1) = points[0], points[-1]
    if p1 == p0:
        return lambda position: v0
    slope = (v1 - v0) / (p1 - p0)
    return lambda position: v0 + (position - p0) * slope


def path_points(d):
    return [(float(x), float(y)) for x, y in re.findall(r"[ML](-?[\d.]+) (-?[\d.]+)", d)]


def trend_means(values):
    """At each day with a value, the mean of every value of the 7 days ending on it."""
    by_day = {}
    for day, value in values:
        by_day.setdefault(day, []).append(value)
    days = sorted(by_day)
    means = []
    for day in days:
        window = [v for d in days if day - 7 < d <= day for v in by_day[d]]
        means.append((day, sum(window) / len(window)))
    return means


def compare(chart, track, records, failures):
    key = track["key"]
    kind = track["type"]
    values = sorted((day_of(r["date"]), r[key]) for r in records if r.get(key) is not None)
    date_ticks = [(t["at"][0], day_of(t["value"])) for t in chart["ticks"].get("date-axis", [])]
    if not date_ticks:
        failures.append(f"{key}: no date ticks")
        return
    date_at = linear(sorted(date_ticks))
    value_ticks = chart["ticks"].get("value-axis", [])

    def drawn(read_value):
        return sorted((round(date_at(m["x"])), read_value(m)) for m in chart["marks"])

    if kind in ("integer", "real", "time"):
        to_value = minutes_of if kind == "time" else float
        ticks = sorted((t["at"][1], to_value(t["value"])) for t in value_ticks)
        value_at = linear(ticks)
        unit = abs(ticks[-1][1] - ticks[0][1]) / abs(ticks[-1][0] - ticks[0][0])  # a value per SVG unit
        expected = [(day, minutes_of(v) if kind == "time" else v) for day, v in values]
        got = drawn(lambda m: value_at(m["y"]))
        if len(got) != len(expected) or any(gd != ed or abs(gv - ev) > 0.06 * unit for (gd, gv), (ed, ev) in zip(got, expected)):
            failures.append(f"{key}: the marks read back differ from the json export")
        if kind != "time" and len(values) > 14:
            if chart["trend"] is None:
                failures.append(f"{key}: no trend line")
            else:
                trend = [(round(date_at(x)), value_at(y)) for x, y in path_points(chart["trend"])]
                means = trend_means(expected)
                if len(trend) != len(means) or any(td != md or abs(tv - mv) > 0.06 * unit
                                                   for (td, tv), (md, mv) in zip(trend, means)):
                    failures.append(f"{key}: the trend read back differs from the 7-day means")
    elif kind == "yesno":
        rows = {t["value"]: t["at"][1] for t in value_ticks}
        got = drawn(lambda m: abs(m["y"] - rows["true"]) < abs(m["y"] - rows["false"]))
        if got != values:
            failures.append(f"{key}: the yes/no marks read back differ from the json export")
        if any(("yes" in m["classes"]) != (abs(m["y"] - rows["true"]) < 1) for m in chart["marks"]):
            failures.append(f"{key}: a mark's class and row disagree")
        share_ticks = {t["value"]: t["at"][1] for t in chart["ticks"].get("share-axis", [])}
        bottom, top = share_ticks["0"], share_ticks["100"]
        months = {}
        for day, yes in values:
            month = (EPOCH + datetime.timedelta(days=day)).strftime("%Y-%m")
            counts = months.setdefault(month, [0, 0])
            counts[0] += yes
            counts[1] += 1
        read = {}
        for bar in chart["bars"]:
            month = (EPOCH + datetime.timedelta(days=round(date_at(bar["x"] + 0.05)))).strftime("%Y-%m")
            read[month] = 0.0 if bar["zero"] else (bottom - bar["y"]) / (bottom - top) * 100
        if set(read) != set(months) or any(abs(read[m] - 100 * c[0] / c[1]) > 0.1 for m, c in months.items()):
            failures.append(f"{key}: the bars read back {read} differ from the monthly shares")
    elif kind == "choice":
        rows = [(t["at"][1], t["value"]) for t in value_ticks]
        got = drawn(lambda m: min(rows, key=lambda row: abs(row[0] - m["y"]))[1])
        if got != values:
            failures.append(f"{key}: the choice marks read back differ from the json export")
    elif chart["marks"]:
        failures.append(f"{key}: marks on a track that holds no values")


def main():
    cli, database = sys.argv[1], sys.argv[2]
    page = subprocess.run([cli, "export", "--format=html", database, "-"], check=True, capture_output=True).stdout
    exported = json.loads(subprocess.run([cli, "export", "--format=json", database, "-"], check=True,
                                         capture_output=True).stdout)
    charts = Charts()
    charts.feed(page.decode("utf-8"))
    failures = []
    if len(charts.charts) != len(exported["tracks"]):
        failures.append(f"{len(charts.charts)} charts for {len(exported['tracks'])} tracks")
    for chart, track in zip(charts.charts, exported["tracks"]):
        if chart["key"] != track["key"]:
            failures.append(f"a chart titled {chart['key']!r} where {track['key']!r} was due")
            continue
        compare(chart, track, exported["records"], failures)
    for failure in failures:
        print(failure)
    if not failures:
        marks = sum(len(chart["marks"]) for chart in charts.charts)
        print(f"ok: {len(charts.charts)} charts, {marks} marks read back as the json export holds them")
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())

#!/usr/bin/env python3
"""Reads the charts of a database's html page back from their SVG, as docs/formats.md
describes it, and compares what they draw with the json export of the same database.

Usage: read_charts_back.py MAVRIX_CLI DATABASE

Read by their class names alone: the date scale from the date axis's ticks (their
data-value and the x of their line), the value scale from the value axis's ticks (the y
of their line), each mark's date and value from its place, the trend's points, each bar
of the share of yes from its place and height against the share axis's ticks, and a time
chart's marks of the days without a time. The positions are written to a tenth of a unit,
which is what the comparison allows. Then the summary's figures of whether there is
enough data (the days with a value, the longest gap) and, of the page of the last 30 days
of records, its columns of the 30 days before them. Exit status 0 when every chart and
figure says what the json export holds.
"""
import datetime
import json
import re
import statistics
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
        elif tag == "rect" and "no-time" in classes:
            chart.setdefault("no_time", []).append({"from": day_of(attributes["data-from"]), "to": day_of(attributes["data-to"]),
                                                    "days": int(attributes["data-days"]), "x": float(attributes["x"]),
                                                    "width": float(attributes["width"])})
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
        if kind == "time":
            span = [day_of(r["date"]) for r in records if r["date"]]
            compare_time_axis(key, ticks, expected, (min(span), max(span)), chart.get("no_time", []), date_at, failures)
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


def compare_time_axis(key, ticks, times, span, no_time, date_at, failures):
    """Whole hours around the earliest and latest time, at most six steps; a mark of each run of
    days of the chart's dates (`span`, the first and last) without a time, under its days."""
    hours = [value for _, value in sorted(ticks, key=lambda tick: tick[1])]
    minutes = [value for _, value in times]
    if minutes and (hours[0] > min(minutes) or hours[-1] < max(minutes) or any(h % 60 for h in hours)
                    or len(hours) > 7 or hours[1] - hours[0] <= min(minutes) - hours[0]
                    or hours[-1] - hours[-2] <= hours[-1] - max(minutes)):
        failures.append(f"{key}: the time axis {hours} does not span the times from {min(minutes)} to {max(minutes)}")
    days = {day for day, _ in times}
    without = sum(1 for day in range(span[0], span[1] + 1) if day not in days)
    if sum(mark["days"] for mark in no_time) != without:
        failures.append(f"{key}: the marks of the days without a time count {sum(m['days'] for m in no_time)}, not {without}")
    for mark in no_time:
        marked = [day for day in range(mark["from"], mark["to"] + 1) if day not in days]
        if len(marked) != mark["days"] or mark["from"] in days or mark["to"] in days:
            failures.append(f"{key}: a mark of the days without a time holds a day with one: {mark}")
        if round(date_at(mark["x"] + mark["width"] / 2)) != round((mark["from"] + mark["to"]) / 2) and mark["to"] - mark["from"] < 2:
            failures.append(f"{key}: a mark of the days without a time is not under its days: {mark}")


class Summary(HTMLParser):
    """Each row of the summary: its cells' texts and the texts of its spans by class."""

    def __init__(self):
        super().__init__()
        self.rows = []
        self.head = []
        self.inside = None  # "head", "body"
        self.cell = None
        self.span = None

    def handle_starttag(self, tag, attributes):
        attributes = dict(attributes)
        if tag == "table" and attributes.get("class") == "summary":
            self.inside = "table"
        elif self.inside and tag in ("thead", "tbody"):
            self.inside = tag
        elif self.inside == "tbody" and tag == "tr":
            self.rows.append({"cells": [], "spans": {}})
        elif self.inside in ("thead", "tbody") and tag in ("td", "th"):
            self.cell = ""
        elif self.inside == "tbody" and tag == "span":
            self.span = attributes.get("class")
            self.rows[-1]["spans"][self.span] = ""

    def handle_endtag(self, tag):
        if tag == "table":
            self.inside = None
        elif tag in ("td", "th") and self.cell is not None:
            (self.head if self.inside == "thead" else self.rows[-1]["cells"]).append(self.cell)
            self.cell = None
        elif tag == "span":
            self.span = None

    def handle_data(self, data):
        if self.cell is not None:
            self.cell += data
        if self.span is not None:
            self.rows[-1]["spans"][self.span] += data


def iso(day):
    return (EPOCH + datetime.timedelta(days=day)).isoformat()


def compare_coverage(row, key, days, first, last, failures):
    """The days of the period with a value of the track, and its longest run without one."""
    spans = row["spans"]
    held = sorted(day for day in days if first <= day <= last)
    if int(spans.get("days", -1)) != len(held) or int(spans.get("period-days", -1)) != last - first + 1:
        failures.append(f"summary of {key}: days {spans.get('days')} of {spans.get('period-days')}, "
                        f"not {len(held)} of {last - first + 1}")
    gaps = []
    edge = [first - 1] + held + [last + 1]
    for before, after in zip(edge, edge[1:]):
        if after - before > 1:
            gaps.append((before + 1, after - 1))
    longest = max(gaps, key=lambda gap: (gap[1] - gap[0], -gap[0]), default=None)
    if longest is None:
        shown = None if "gap-from" not in spans else spans["gap-from"]
        if shown is not None:
            failures.append(f"summary of {key}: a gap {shown} where every day holds a value")
        return
    read = (spans.get("gap-from"), spans.get("gap-to", spans.get("gap-from")), spans.get("gap-days"))
    if read != (iso(longest[0]), iso(longest[1]), str(longest[1] - longest[0] + 1)):
        failures.append(f"summary of {key}: longest gap {read}, not {longest}")


def compare_before(row, key, kind, now, before, failures):
    """The columns of the period before: its records, mean, share, median or most frequent
    choice, and the change to the period's; empty without values."""
    spans = row["spans"]
    if not before:
        if any(name.startswith("before-") or name.startswith("change-") for name in spans):
            failures.append(f"summary of {key}: figures of the period before, which holds no value: {spans}")
        return
    if spans.get("before-records") != str(len(before)):
        failures.append(f"summary of {key}: {spans.get('before-records')} records before, not {len(before)}")
    if kind in ("integer", "real"):
        mean_then, mean_now = statistics.fmean(before), statistics.fmean(now)
        shown = spans["before-mean"]
        if abs(float(shown) - mean_then) > 0.5 * 10 ** -decimals(shown) + 1e-9:
            failures.append(f"summary of {key}: mean before {shown}, not {mean_then}")
        change = spans["change-mean"]
        if abs(float(change) - (mean_now - mean_then)) > 10 ** -decimals(change) + 1e-9:
            failures.append(f"summary of {key}: change of the mean {change}, not {mean_now - mean_then}")
    elif kind == "yesno":
        share_then, share_now = round(100 * sum(before) / len(before)), round(100 * sum(now) / len(now))
        if spans["before-yes"] != f"{share_then} %" or int(spans["change-yes"]) != share_now - share_then:
            failures.append(f"summary of {key}: yes before {spans['before-yes']}, change {spans['change-yes']}")
    elif kind == "time":
        def median(values):
            times = sorted(minutes_of(v) for v in values)
            return (times[(len(times) - 1) // 2] + times[len(times) // 2]) // 2
        if minutes_of(spans["before-median"]) != median(before) or int(spans["change-median"]) != median(now) - median(before):
            failures.append(f"summary of {key}: median before {spans['before-median']}, change {spans['change-median']}")
    elif kind == "choice":
        counts = {}
        for value in before:
            counts[value] = counts.get(value, 0) + 1
        most = max(counts.values())
        if counts.get(spans["before-most"]) != most:
            failures.append(f"summary of {key}: most often before {spans['before-most']}, not of {most} records")


def decimals(text):
    return len(text.split(".")[1]) if "." in text else 0


def export(cli, database, format, *options):
    return subprocess.run([cli, "export", f"--format={format}", *options, database, "-"], check=True,
                          capture_output=True).stdout


def compare_summary(page, exported, whole, period, failures):
    """The summary's figures of the days against the json export: `exported` the page's
    records, `whole` every record; `period` the first and last day given, or None."""
    summary = Summary()
    summary.feed(page)
    dated = [r for r in exported["records"] if r["date"]]
    first = period[0] if period else min(day_of(r["date"]) for r in dated)
    last = period[1] if period else max(day_of(r["date"]) for r in dated)
    length = last - first + 1
    if period and "Records before" not in summary.head:
        failures.append(f"no columns of the period before: {summary.head}")
    for row, track in zip(summary.rows, exported["tracks"]):
        key, kind = track["key"], track["type"]
        days = {day_of(r["date"]) for r in dated if r.get(key) is not None}
        compare_coverage(row, key, days, first, last, failures)
        if period:
            now = [r[key] for r in dated if r.get(key) is not None]
            before = [r[key] for r in whole["records"]
                      if r.get(key) is not None and first - length <= day_of(r["date"]) < first]
            compare_before(row, key, kind, now, before, failures)


def main():
    cli, database = sys.argv[1], sys.argv[2]
    page = export(cli, database, "html")
    exported = json.loads(export(cli, database, "json"))
    charts = Charts()
    charts.feed(page.decode("utf-8"))
    failures = []
    compare_summary(page.decode("utf-8"), exported, exported, None, failures)
    # The last 30 days of records, against the 30 before them.
    last = max(day_of(r["date"]) for r in exported["records"] if r["date"])
    period = (last - 29, last)
    dates = [f"--from={iso(period[0])}", f"--to={iso(period[1])}"]
    compare_summary(export(cli, database, "html", *dates).decode("utf-8"), json.loads(export(cli, database, "json", *dates)),
                    exported, period, failures)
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

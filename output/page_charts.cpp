/*
 * Turns the values of a track into an HTML figure: an SVG chart with its caption. DayRange is
 * filled first, since the pixel columns and the month bars of TrackChart::Add are worked out from
 * it. That range has to be complete before the first value is added and the same one has to reach
 * Figure. Add updates the statistics behind the caption and keeps single points until Binned()
 * holds, then folds them into one entry per pixel column. Figure builds the caption from the
 * statistics and the plot from the points or the columns, with a drawing routine for each kind of
 * track.
 */
#include "output/page_charts.h"

#include <algorithm>
#include <charconv>
#include <chrono>
#include <cmath>
#include <functional>
#include <limits>
#include <numeric>
#include <tuple>

#include "decode/exact_values.h"
#include "output/html_text.h"

namespace {

using namespace std::chrono;

// The drawing's geometry, in SVG units: a plot of kPlotWidth from kPlotLeft.
constexpr double kPlotLeft = 70;
constexpr double kWidth = kPlotLeft + kPlotWidth + 30;
constexpr double kTop = 15;
constexpr double kRowHeight = 20;  // a row of a choice chart
constexpr std::uint32_t kLongestGap = 7;  // days a line may bridge
// The months a bar of the share of yes may span, in calendar periods: the first that gives
// at most kPlotWidth bars is taken; a hundred years gives 81 over the whole calendar.
constexpr int kMonthsPerBar[] = {1, 2, 3, 4, 6, 12, 24, 60, 120, 240, 600, 1200};

// A coordinate, with one decimal at most: drawn at a tenth of a pixel, which is finer than
// any screen or printer shows. Written from whole tenths, which is faster than
// std::to_chars in fixed notation and the same for these sizes.
std::string Number(double value) {
    // Rounds to the nearest tenth, halves away from zero: 12.34 becomes 123 tenths and is written
    // "12.3", and 70 becomes 700 and is written "70".
    const long tenths = std::lround(value * 10);
    std::string text = std::to_string(tenths / 10);
    // Division drops the sign when the whole part is 0: -0.5 is -5 tenths, and -5 / 10 gives 0, so
    // the minus is put back here.
    if (tenths < 0 && tenths > -10) text.insert(0, "-");
    if (tenths % 10 != 0) text += "." + std::to_string(std::labs(tenths % 10));
    return text;
}


// A figure for people: six significant digits at most.
std::string Significant(double value) {
    // std::to_chars writes no terminating null, so the string is built from the start and the
    // returned end. Six digits with sign, point and exponent stay far below 64 characters.
    char text[64];
    return std::string(text, std::to_chars(text, text + sizeof text, value, std::chars_format::general, 6).ptr);
}

// Takes minutes since midnight: 0 to 1439 for a median, and also 1440 for the top tick of the time
// axis.
std::string ClockText(int minutes) {
    char text[8];
    return std::string(text, exact_text::WriteClock(text, static_cast<unsigned>(minutes)));
}

// The day number is made signed before the subtraction, because a day before 1970 gives a negative
// count that an unsigned type would wrap.
year_month_day Calendar(std::uint32_t day) {
    return year_month_day{sys_days{days{static_cast<std::int64_t>(day) - kDayNumberOf1970}}};
}

// Months counted from the year 0: year * 12 + month - 1.
int MonthIndex(std::uint32_t day) {
    // March 2024 gives 2024 * 12 + 3 - 1 = 24290. MonthStart undoes this: 24290 / 12 is 2024, and
    // the remainder 2 plus 1 is month 3.
    const year_month_day date = Calendar(day);
    return static_cast<int>(date.year()) * 12 + static_cast<int>(static_cast<unsigned>(date.month())) - 1;
}

// A whole number from `low` to `high`; false for NaN. The cast is within range once the
// bounds hold.
bool IsWhole(double value, double low, double high) {
    // The comparisons come first, so a NaN or a value out of bounds never reaches the cast. The
    // cast cuts off the fraction: 2.5 comes back as 2 and is refused.
    return value >= low && value <= high && static_cast<double>(static_cast<std::int64_t>(value)) == value;
}

// The first day of a month counted from the year 0.
year_month_day MonthStart(int month) { return year{month / 12} / static_cast<unsigned>(month % 12 + 1) / 1; }

// The period of a bar, as the caption names it.
std::string BarPeriod(int monthsPerBar) {
    // The entries of kMonthsPerBar above 12 are multiples of 12, so the last division leaves no
    // remainder: 24 gives "2 years". A new entry such as 18 would be named wrongly.
    if (monthsPerBar == 1) return "month";
    if (monthsPerBar < 12) return std::to_string(monthsPerBar) + " months";
    if (monthsPerBar == 12) return "year";
    return std::to_string(monthsPerBar / 12) + " years";
}

// Signed: the calendar's first month starts a day before day number 0.
std::int64_t DayOf(const year_month_day& date) { return sys_days{date}.time_since_epoch().count() + kDayNumberOf1970; }

// Puts the first day on the left edge of the plot and the last on the right edge. A range of one
// day would divide by zero and goes to the middle instead. `day` must not lie before range.first,
// as the unsigned difference would wrap.
double X(std::uint32_t day, const DayRange& range) {
    if (range.last == range.first) return kPlotLeft + kPlotWidth / 2.0;
    return kPlotLeft + static_cast<double>(day - range.first) / static_cast<double>(range.last - range.first) * kPlotWidth;
}

// The date axis: a tick at each calendar boundary of a step that gives at most eight.
struct DateTick {
    // From range.first on, as X needs it.
    std::uint32_t day;
    std::string label;
};

// Picks the unit by the length of the range: days up to 56, then months up to about 48, then
// years. An empty range gives no ticks, since its first and last mean nothing yet.
std::vector<DateTick> DateTicks(const DayRange& range) {
    std::vector<DateTick> ticks;
    if (!range.any) return ticks;
    const std::uint32_t span = range.last - range.first;
    if (span <= 56) {  // days or weeks, labelled with the date
        // A span of 30 days takes step 7 and gets ticks 0, 7, 14, 21 and 28 days after the first.
        // These ticks count from the start of the range, while the month and year ticks below
        // stand on calendar boundaries.
        const std::uint32_t step = span <= 8 ? 1 : span <= 28 ? 4 : 7;
        for (std::uint32_t day = range.first; day <= range.last; day += step) ticks.push_back({day, CalendarDate(day)});
        return ticks;
    }
    const year_month_day first = Calendar(range.first);
    // Uses the mean length of a month, which is enough to choose a step: 300 days are about 9.9
    // months and take step 2.
    const double months = span / 30.44;
    if (months <= 8 * 6) {  // months, labelled YYYY-MM
        // The loop below moves on to a month whose number leaves 1 when divided by the step, so
        // step 3 gives January, April, July and October, and step 6 January and July. For step 1
        // both sides are 0 and nothing is skipped.
        const int step = months <= 8 ? 1 : months <= 16 ? 2 : months <= 24 ? 3 : 6;
        year_month_day at = first.year() / first.month() / 1;
        // The first of the month usually lies before the range, where X would wrap, so the ticks
        // then begin with the next month.
        if (DayOf(at) < range.first) at = year_month_day{at.year() / at.month() / 1} + std::chrono::months{1};
        while (static_cast<unsigned>(at.month()) % step != 1 % step) at += std::chrono::months{1};
        // The date stays on day 1, which every month has, so adding months always gives a valid
        // date.
        for (; DayOf(at) <= range.last; at += std::chrono::months{step}) {
            const auto day = static_cast<std::uint32_t>(DayOf(at));  // from range.first on
            ticks.push_back({day, CalendarDate(day).substr(0, 7)});
        }
        return ticks;
    }
    // The step grows until at most eight of them fit the span, with `scale` holding the power of
    // ten. For 100 years it passes 1, 2, 5 and 10 (still ten steps) and stops at 20.
    int step = 1;  // years: 1, 2, 5, 10, 20, 50, ...
    for (int scale = 1; (span / 365.25) / step > 8;) {
        if (step == scale) step = 2 * scale;
        else if (step == 2 * scale) step = 5 * scale;
        else scale *= 10, step = scale;
    }
    // Starts with the year after the first, so that no tick falls before the range, then rounds up
    // to a multiple of the step: from 1988 with step 5, (5 - 3) % 5 adds 2 and gives 1990. A year
    // that is already a multiple stays, thanks to the outer remainder.
    int year = static_cast<int>(first.year()) + 1;
    year += (step - year % step) % step;
    for (;; year += step) {
        const auto day = static_cast<std::uint32_t>(DayOf(std::chrono::year{year} / January / 1));  // after the first year
        if (day > range.last) break;
        ticks.push_back({day, std::to_string(year)});
    }
    return ticks;
}

// Round ticks over [low, high]: steps of 1, 2 or 5 times a power of ten, some five of them.
struct ValueAxis {
    // `low` is drawn at the bottom and `high` at the top; the two must differ, because Y divides
    // by their distance.
    double low;
    double high;
    std::vector<double> ticks;

    double Y(double value, double top, double bottom) const {
        // In halves: the span of two far-apart singles overflows a double's range less often.
        const double share = (value * 0.5 - low * 0.5) / (high * 0.5 - low * 0.5);
        // SVG's y grows downwards, so a share of 0 gives `bottom` and a share of 1 gives `top`. On
        // an axis from 0 to 1440 between 15 and 185, the value 720 has share 0.5 and y 100.
        return bottom - share * (bottom - top);
    }
};

// Takes the smallest round step that is at least a fifth of the span, then widens both ends to
// multiples of it. For 3 to 47 a fifth is 8.8, the step becomes 10 and the axis runs from 0 to 50
// with six ticks.
ValueAxis NumberAxis(double low, double high) {
    // Equal bounds leave no span to divide by, so the axis is opened around the value: 0 gives -1
    // to 1, and 8 gives 4 to 12.
    if (low == high) {
        const double pad = low == 0 ? 1 : std::fabs(low) / 2;
        low -= pad;
        high += pad;
    }
    const double span = high * 0.5 - low * 0.5;  // half the span
    // An infinite or NaN bound has no usable logarithm or step; the axis then has just its two
    // bounds as ticks.
    if (!std::isfinite(span) || span <= 0) return {low, high, {low, high}};
    const double rough = 2 * span / 5;
    const double power = std::pow(10.0, std::floor(std::log10(rough)));
    double step = power;
    for (const double factor : {1.0, 2.0, 5.0, 10.0}) {
        step = factor * power;
        if (step >= rough) break;
    }
    ValueAxis axis{std::floor(low / step) * step, std::ceil(high / step) * step, {}};
    // Rounding outwards can leave the range of a double; the bounds are then used as they came.
    if (!std::isfinite(axis.low) || !std::isfinite(axis.high)) return {low, high, {low, high}};
    // Repeated addition gathers rounding errors, so half a step of tolerance keeps the last tick.
    // A regular axis has seven ticks at most; the limit of 12 ends the loop even if a step were
    // too small to change `tick`.
    for (double tick = axis.low; tick <= axis.high + step / 2 && axis.ticks.size() < 12; tick += step) {
        // Adding steps from a negative start can miss zero by something like 1e-17, which the
        // label would show as such; it is set to 0 exactly.
        axis.ticks.push_back(std::fabs(tick) < step * 1e-9 ? 0 : tick);
    }
    return axis;
}

// The frame of every chart: the SVG with its text alternative, the date axis at `axisY`.
std::string SvgStart(int index, double height, const std::string& name, const std::string& description) {
    // The index makes the ids of title and desc unique within the page, so each figure needs its
    // own; aria-labelledby refers to both. Name and description are passed unescaped, as they are
    // escaped here.
    const std::string id = std::to_string(index);
    return "<svg viewBox=\"0 0 " + Number(kWidth) + " " + Number(height) + "\" role=\"img\" aria-labelledby=\"t" +
           id + " d" + id + "\"><title id=\"t" + id + "\">" + HtmlEscaped(name) + "</title><desc id=\"d" + id + "\">" +
           HtmlEscaped(description) + "</desc>\n";
}

// Draws a grid line from `top` to `axisY` for each tick, with its label 16 units below. The
// chart's height has to leave room for that label.
std::string DateAxis(const DayRange& range, double top, double axisY) {
    std::string svg = "<g class=\"date-axis\">";
    for (const DateTick& tick : DateTicks(range)) {
        const std::string x = Number(X(tick.day, range));
        svg += "<line class=\"grid\" x1=\"" + x + "\" y1=\"" + Number(top) + "\" x2=\"" + x + "\" y2=\"" +
               Number(axisY) + "\"/><text class=\"date-label\" x=\"" + x + "\" y=\"" + Number(axisY + 16) +
               "\">" + tick.label + "</text>";
    }
    return svg + "</g>\n";
}

// `label` is a plain function pointer, so only a function or a lambda without captures fits. Its
// text goes into the SVG without escaping and must hold no markup characters. The 4 units added to
// y lower the baseline so that the text stands level with its line.
std::string ValueTicks(const ValueAxis& axis, double top, double bottom, std::string (*label)(double)) {
    std::string svg = "<g class=\"value-axis\">";
    for (const double tick : axis.ticks) {
        const std::string y = Number(axis.Y(tick, top, bottom));
        svg += "<line class=\"grid\" x1=\"" + Number(kPlotLeft) + "\" y1=\"" + y + "\" x2=\"" +
               Number(kPlotLeft + kPlotWidth) + "\" y2=\"" + y + "\"/><text class=\"value-label\" x=\"" +
               Number(kPlotLeft - 6) + "\" y=\"" + Number(axis.Y(tick, top, bottom) + 4) + "\">" + label(tick) +
               "</text>";
    }
    return svg + "</g>\n";
}

// A step of a path's data: "M", "L" and the point, appended.
void PathStep(std::string& path, char command, double x, double y) {
    // The command letter also separates this step from the one before, so none is written between
    // them: "M70 100L71.5 98".
    path += command;
    path += Number(x);
    path += ' ';
    path += Number(y);
}

// The middle of a pixel column.
double ColumnX(std::size_t column) { return kPlotLeft + static_cast<double>(column) + 0.5; }

std::string Mark(double x, double y, const char* kind) {
    return "<circle class=\"mark " + std::string(kind) + "\" cx=\"" + Number(x) + "\" cy=\"" + Number(y) +
           "\" r=\"2.5\"/>";
}

}  // namespace

// Codes 0 and 1 share a chart but not their handling: Add takes only whole numbers within 32 bits
// for 0, and Caption writes 0 as an integer and 1 as a real. A code not listed gives a chart that
// refuses every value and draws a note.
ChartKind ChartKindOf(std::uint8_t typeCode) {
    switch (typeCode) {
        case 0:
        case 1:
            return ChartKind::number;
        case 2:
            return ChartKind::yesNo;
        case 3:
            return ChartKind::timeOfDay;
        case 4:
        case 5:
            return ChartKind::choice;
        default:
            return ChartKind::none;
    }
}

// Gives each day an equal part of the width, counting the last day too, unlike X, which puts the
// last day on the right edge. With twice as many days as columns, the first two days share column
// 0. A day outside the range lands in the nearest edge column, so the result is always a valid
// index.
int DayRange::Column(std::uint32_t day) const {
    const double perDay = kPlotWidth / (static_cast<double>(last - first) + 1);
    const double offset = (static_cast<double>(day) - static_cast<double>(first)) * perDay;
    return static_cast<int>(std::clamp(offset, 0.0, kPlotWidth - 1.0));  // clamped first: a cast out of int's range is undefined
}

// Bars follow the calendar, not the first day: with 3 months per bar, February 2024 (24289) is in
// period 8096 and November 2024 (24298) in 8099, which makes 4 bars. When no entry gives few
// enough bars, the last one stays.
MonthBars DayRange::Bars() const {
    const int firstMonth = MonthIndex(first), lastMonth = MonthIndex(last);
    MonthBars bars;
    for (const int months : kMonthsPerBar) {
        bars = {months, firstMonth / months, lastMonth / months - firstMonth / months + 1};
        if (bars.count <= kPlotWidth) break;
    }
    return bars;
}

// Gives 0 for the bar holding the range's first day and a negative number for days before that
// bar.
int MonthBars::Of(std::uint32_t day) const { return MonthIndex(day) / monthsPerBar - first; }

// `first` and `last` mean nothing until `any` is set, so the first day sets both. Days may come in
// any order.
void DayRange::Add(std::uint32_t day) {
    if (!any) {
        first = last = day;
        any = true;
    }
    first = std::min(first, day);
    last = std::max(last, day);
}

TrackChart::TrackChart(const KeyedTrack& track, const CorvelDefinitions& definitions)
    : m_track(track), m_kind(ChartKindOf(track.track.typeCode)) {
    // For a choice track whose list is not held, m_choices stays empty. Add then refuses its
    // values and ChoicePlot writes a note instead of rows.
    if (m_kind == ChartKind::choice && track.track.ninerIndex < static_cast<std::uint32_t>(definitions.ninerCount)) {
        for (std::uint32_t choice = 0; choice < kChoiceCount; ++choice) {
            m_choices.push_back(Utf8(definitions.ChoiceText(track.track.ninerIndex, choice)));
        }
    }
}

// `place` must hold the column and bar of `day` worked out from the same `days`: the counters are
// sized from that range and the column is used as an index unchecked. A refused value returns
// before anything is counted, so the totals and the counters agree.
void TrackChart::Add(std::uint32_t day, const DayPlace& place, double value, const DayRange& days) {
    // Each kind takes what ChartValue gives for a track of its type. A value of another
    // type (a database rewritten between the walks changes the types) would index past
    // the counters, and a choice of a list that is not held is never recorded.
    switch (m_kind) {
        case ChartKind::number:  // a whole number's caption converts it back
            if (m_track.track.typeCode == 0 &&
                !IsWhole(value, std::numeric_limits<std::int32_t>::min(), std::numeric_limits<std::int32_t>::max())) {
                return;
            }
            break;
        case ChartKind::yesNo: {
            if (value != 0 && value != 1) return;
            if (m_shares.empty()) m_shares.resize(static_cast<std::size_t>(days.Bars().count));
            const auto bar = static_cast<std::size_t>(place.bar);  // a negative one wraps past the end
            if (bar >= m_shares.size()) return;
            ++m_shares[bar].all;
            if (value != 0) ++m_shares[bar].yes, ++m_yes;
            break;
        }
        case ChartKind::timeOfDay:
            if (!IsWhole(value, 0, 24 * 60 - 1)) return;
            // One counter per minute of the day lets Caption find the median without sorting, even
            // after the single points have been given up.
            if (m_minutes.empty()) m_minutes.assign(24 * 60, 0);
            ++m_minutes[static_cast<std::size_t>(value)];
            break;
        case ChartKind::choice:
            if (m_choices.empty() || !IsWhole(value, 0, kChoiceCount - 1)) return;
            ++m_choiceCounts[static_cast<std::size_t>(value)];
            break;
        case ChartKind::none:
            return;
    }
    // On equal values the first one added keeps its day, for the lowest as for the highest.
    if (m_count == 0 || value < m_low) m_low = value, m_lowDay = day;
    if (m_count == 0 || value > m_high) m_high = value, m_highDay = day;
    // Values need not come in order of day, so the day decides which is last; of several on the
    // same day, the one added last wins.
    if (m_count == 0 || day >= m_lastDay) m_last = value, m_lastDay = day;
    ++m_count;
    m_sum += value;
    if (!Binned()) {
        m_points.push_back({day, value});
        return;
    }
    if (m_columns.empty()) {  // one value more than the plot has pixels: from now on by column
        m_columns.resize(kPlotWidth);
        // The points kept so far are moved into their columns before the current value joins them;
        // from here on the plots read m_columns and no longer m_points.
        for (const Point& point : m_points) Bin(days.Column(point.day), point.value);
        m_points = {};
    }
    Bin(place.column, value);
}

// Needs a column within m_columns and, for yes/no and choice tracks, a value that Add has checked,
// because it becomes a shift count.
void TrackChart::Bin(int column, double value) {
    Column& c = m_columns[static_cast<std::size_t>(column)];
    // Without branches: the values of a column come in no order a predictor could learn.
    c.low = std::min(c.low, value);
    c.high = std::max(c.high, value);
    // One bit for each value seen: choice 5 sets 1 << 5 = 32. A column can so hold several
    // choices, which lowest and highest alone could not tell.
    if (m_kind == ChartKind::yesNo || m_kind == ChartKind::choice) c.seen |= static_cast<std::uint16_t>(1u << static_cast<int>(value));
    c.any = true;
}

// The text serves both as the visible caption and as the SVG's description. Each kind deals with a
// count of 0 first, which also keeps the divisions below from dividing by zero.
std::string TrackChart::Caption(const DayRange& days) const {
    const auto valueText = [this](double value) {
        // The cast loses nothing, since Add let only whole 32-bit numbers through for type code 0.
        if (m_track.track.typeCode == 0) return std::to_string(static_cast<std::int64_t>(value));
        char text[kMaxExactValueSize];
        return std::string(text, WriteRealExactly(text, static_cast<float>(value)));
    };
    const std::string count = std::to_string(m_count);
    switch (m_kind) {
        case ChartKind::number: {
            if (m_count == 0) return "No values recorded.";
            std::string text = "Lowest " + valueText(m_low) + " on " + CalendarDate(m_lowDay) + ", highest " +
                               valueText(m_high) + " on " + CalendarDate(m_highDay) + ", mean " +
                               Significant(m_sum / static_cast<double>(m_count)) + ", last " + valueText(m_last) + " on " +
                               CalendarDate(m_lastDay) + "; " + count + (m_count == 1 ? " value." : " values.");
            if (Binned()) text += " Each pixel column shows the lowest and the highest value of its days.";
            return text;
        }
        case ChartKind::yesNo: {
            if (m_count == 0) return "No days recorded.";
            // Rounds the percentage to the nearest whole number in integers by adding half the
            // divisor: 2 of 3 gives (200 + 1) / 3 = 67.
            std::string text = "Yes on " + std::to_string(m_yes) + " of " + count + " days (" +
                               std::to_string((m_yes * 100 + m_count / 2) / m_count) + " %); the bars show the share of yes per " +
                               BarPeriod(days.Bars().monthsPerBar) + ".";
            if (Binned()) text += " Each pixel column shows whether its days hold a yes, a no or both.";
            return text;
        }
        case ChartKind::timeOfDay: {
            if (m_count == 0) return "No times recorded.";
            // Adds up the minutes from midnight until they hold at least half of the values. With
            // an even count this is the lower middle one: of 60, 70, 80 and 90 it stops at 70,
            // where 2 * 2 is no longer below 4.
            std::size_t seen = 0, minute = 0;
            while (minute < m_minutes.size() && (seen += m_minutes[minute]) * 2 < m_count) ++minute;
            std::string text = "Median " + ClockText(static_cast<int>(minute)) + " of " + count +
                               (m_count == 1 ? " recorded time" : " recorded times") + "; unset times are left out.";
            if (Binned()) text += " Each pixel column shows the earliest and the latest time of its days.";
            return text;
        }
        case ChartKind::choice: {
            if (m_count == 0) return "No choices recorded.";
            std::string text;
            for (std::size_t choice = 0; choice < m_choiceCounts.size(); ++choice) {
                if (m_choiceCounts[choice] == 0) continue;
                if (!text.empty()) text += ", ";
                // A count above 0 proves that the list is held, so the index is within m_choices.
                const std::string& name = m_choices[choice];
                text += (name.empty() ? "(empty)" : name) + " " + std::to_string(m_choiceCounts[choice]);
            }
            text += " (" + count + (m_count == 1 ? " day)." : " days).");
            if (Binned()) text += " Each pixel column shows which choices its days hold.";
            return text;
        }
        case ChartKind::none:
            break;
    }
    return "Type code " + std::to_string(m_track.track.typeCode) + ": this track holds no values.";
}

// The figure's id counts from 1 and the ids inside the SVG from 0: index 0 gives "track-1" with
// "t0" and "d0". The caption stays unescaped until each of its two places escapes it.
std::string TrackChart::Figure(int index, const DayRange& days) const {
    const std::string caption = Caption(days);
    return "<figure class=\"chart\" id=\"track-" + std::to_string(index + 1) + "\"><h2>" + HtmlEscaped(m_track.name) +
           "</h2>\n" + SvgStart(index, Height(), m_track.name, caption) + Plot(days) + "</svg>\n<figcaption>" +
           HtmlEscaped(caption) + "</figcaption></figure>\n";
}

std::string TrackChart::Plot(const DayRange& days) const {
    switch (m_kind) {
        case ChartKind::number:
            return NumberPlot(days);
        case ChartKind::timeOfDay:
            return TimePlot(days);
        case ChartKind::yesNo:
            return YesNoPlot(days);
        case ChartKind::choice:
            return ChoicePlot(days);
        case ChartKind::none:
            break;
    }
    return "<text class=\"note\" x=\"" + Number(kPlotLeft + kPlotWidth / 2.0) + "\" y=\"110\">No values</text>\n";
}

double TrackChart::Height() const {
    // Has to match the `bottom` in ChoicePlot; the 40 units below it hold the date labels. Three
    // rows give 15 + 60 + 40 = 115. The other kinds end their plot at 185 within 220.
    if (m_kind == ChartKind::choice) return kTop + ChoiceRows() * kRowHeight + 40;
    return 220;
}

std::vector<int> TrackChart::ChoiceRowList() const {
    // Each choice that has a text or was recorded; the slots a list leaves empty would be
    // rows that never hold a mark.
    std::vector<int> rows;
    for (std::size_t choice = 0; choice < m_choices.size(); ++choice) {
        if (!m_choices[choice].empty() || m_choiceCounts[choice] != 0) rows.push_back(static_cast<int>(choice));
    }
    return rows;
}

// At least one row, so that a chart without a list still has height for its note.
std::size_t TrackChart::ChoiceRows() const { return std::max<std::size_t>(1, ChoiceRowList().size()); }

// Draws number and time charts alike; `y` turns a value into its height in the drawing.
std::string TrackChart::Series(const DayRange& days, const std::function<double(double)>& y) const {
    std::string svg;
    if (Binned()) {
        svg = "<path class=\"range\" d=\"";
        for (std::size_t column = 0; column < m_columns.size(); ++column) {
            const Column& c = m_columns[column];
            if (!c.any) continue;
            // A vertical stroke from the column's highest value down to its lowest; columns
            // without values are skipped and leave a gap.
            PathStep(svg, 'M', ColumnX(column), y(c.high));
            svg += 'V';
            svg += Number(y(c.low));
        }
        return svg + "\"/>\n";
    }
    // Sorted in a copy, as this method is const and Add takes days in any order. The unsigned
    // difference of neighbouring days below relies on the order; the stable sort keeps values of
    // one day as they were added.
    std::vector<Point> points = m_points;
    std::stable_sort(points.begin(), points.end(), [](const Point& a, const Point& b) { return a.day < b.day; });
    // The line, broken where more than a week passes without a value.
    svg = "<path class=\"line\" d=\"";
    for (std::size_t i = 0; i < points.size(); ++i) {
        // Seven days apart are still joined; eight start a new piece of the line.
        const bool joined = i > 0 && points[i].day - points[i - 1].day <= kLongestGap;
        PathStep(svg, joined ? 'L' : 'M', X(points[i].day, days), y(points[i].value));
    }
    svg += "\"/>\n";
    // Drawn after the line and so on top of it. A value with no neighbour near enough shows only
    // through its mark, as a lone "M" draws nothing.
    for (const Point& point : points) svg += Mark(X(point.day, days), y(point.value), "value");
    return svg + "\n";
}

std::string TrackChart::NumberPlot(const DayRange& days) const {
    constexpr double top = kTop, bottom = 185;
    const ValueAxis axis = NumberAxis(m_low, m_high);
    const auto y = [&](double value) { return axis.Y(value, top, bottom); };
    return ValueTicks(axis, top, bottom, [](double tick) { return Significant(tick); }) + DateAxis(days, top, bottom) +
           (m_count != 0 ? Series(days, y) : std::string());
}

std::string TrackChart::TimePlot(const DayRange& days) const {
    constexpr double top = kTop, bottom = 185;
    // A fixed axis from 0 to 24 hours with a tick every six, whatever times were recorded, so the
    // time charts of a page share one scale.
    const ValueAxis axis{0, 1440, {0, 360, 720, 1080, 1440}};
    const auto y = [&](double minutes) { return axis.Y(minutes, top, bottom); };
    return ValueTicks(axis, top, bottom, [](double tick) { return ClockText(static_cast<int>(tick)); }) +
           DateAxis(days, top, bottom) + (m_count != 0 ? Series(days, y) : std::string());
}

std::string TrackChart::YesNoPlot(const DayRange& days) const {
    // From top to bottom: the yes row at 25, the no row at 50, then the bars between 75 and 185,
    // where the full 110 units mean 100 %.
    constexpr double yesRow = kTop + 10, noRow = kTop + 35, barTop = kTop + 60, bottom = 185;
    std::string svg = "<text class=\"value-label\" x=\"" + Number(kPlotLeft - 6) + "\" y=\"" + Number(yesRow + 4) +
                      "\">yes</text><text class=\"value-label\" x=\"" + Number(kPlotLeft - 6) + "\" y=\"" +
                      Number(noRow + 4) + "\">no</text><text class=\"value-label\" x=\"" + Number(kPlotLeft - 6) +
                      "\" y=\"" + Number(barTop + 8) + "\">100 %</text><text class=\"value-label\" x=\"" +
                      Number(kPlotLeft - 6) + "\" y=\"" + Number(bottom) + "\">0 %</text>\n" +
                      DateAxis(days, kTop, bottom);
    // The share of yes per bar, across the bar's days.
    svg += "<g class=\"share\">";
    // Must give the same bars as when Add sized m_shares, which holds as long as `days` has not
    // changed since.
    const MonthBars bars = days.Bars();
    for (std::size_t offset = 0; offset < m_shares.size(); ++offset) {
        const Share& share = m_shares[offset];
        if (share.all == 0) continue;
        // The reverse of MonthBars::Of: with 3 months per bar and first 8096, offset 1 gives 8097
        // * 3 = 24291, which is April 2024.
        const year_month_day start = MonthStart((bars.first + static_cast<int>(offset)) * bars.monthsPerBar);
        // The first and last bar may reach beyond the recorded days and are cut to them, since X
        // cannot take a day before the range. The comparison is signed because a month can start
        // before day number 0.
        const auto first = static_cast<std::uint32_t>(std::max<std::int64_t>(DayOf(start), days.first));
        const auto last = static_cast<std::uint32_t>(std::min<std::int64_t>(DayOf(start + months{bars.monthsPerBar}) - 1, days.last));
        // A bar that covers a single day would have no width, so it gets at least one unit.
        const double left = X(first, days), right = std::max(X(last, days), left + 1);
        // Multiplied as a double before the division, so the share keeps its fraction: 3 of 4
        // gives 110 * 3 / 4 = 82.5.
        const double height = (bottom - barTop) * share.yes / share.all;
        svg += "<rect x=\"" + Number(left) + "\" y=\"" + Number(bottom - height) + "\" width=\"" +
               Number(right - left) + "\" height=\"" + Number(height) + "\"/>";
    }
    svg += "</g>\n";
    if (Binned()) {
        // The bits are those Bin sets: bit 1 for yes and bit 0 for no. A column holding both gets
        // a stroke in each row.
        for (const auto& [bit, row, kind] : {std::tuple{1, yesRow, "yes"}, std::tuple{0, noRow, "no"}}) {
            svg += "<path class=\"range " + std::string(kind) + "\" d=\"";
            for (std::size_t column = 0; column < m_columns.size(); ++column) {
                if (!(m_columns[column].seen & (1u << bit))) continue;
                PathStep(svg, 'M', ColumnX(column), row - 4);
                // A relative step: 8 units down from 4 above the row's middle, so the stroke is
                // centred on the row.
                svg += "v8";
            }
            svg += "\"/>\n";
        }
        return svg;
    }
    for (const Point& point : m_points) {
        svg += Mark(X(point.day, days), point.value != 0 ? yesRow : noRow, point.value != 0 ? "yes" : "no");
    }
    return svg + "\n";
}

std::string TrackChart::ChoicePlot(const DayRange& days) const {
    const std::vector<int> shown = ChoiceRowList();
    std::array<int, kChoiceCount> rowOf{};
    // Maps a choice to its row among those shown: if 0, 2 and 5 are shown, choice 5 is in row 2
    // and its middle lies at 15 + 10 + 2 * 20 = 65. Choices not shown keep 0, which is never read,
    // as every recorded choice is shown.
    for (std::size_t row = 0; row < shown.size(); ++row) rowOf[static_cast<std::size_t>(shown[row])] = static_cast<int>(row);
    const double bottom = kTop + static_cast<double>(ChoiceRows()) * kRowHeight;
    const auto rowY = [&rowOf](double choice) {
        return kTop + kRowHeight / 2 + rowOf[static_cast<std::size_t>(choice)] * kRowHeight;
    };
    std::string svg;
    for (const int choice : shown) {
        const std::string& name = m_choices[static_cast<std::size_t>(choice)];
        svg += "<text class=\"value-label\" x=\"" + Number(kPlotLeft - 6) + "\" y=\"" + Number(rowY(choice) + 4) +
               "\">" + HtmlEscaped(name.empty() ? "(empty)" : name) + "</text>";
    }
    // Without a list no value was recorded either, so the note has the single empty row to itself.
    if (m_choices.empty()) {
        svg += "<text class=\"note\" x=\"" + Number(kPlotLeft + kPlotWidth / 2.0) + "\" y=\"" + Number(kTop + 14) +
               "\">The list of this track is not in the database</text>";
    }
    svg += "\n" + DateAxis(days, kTop, bottom);
    if (Binned()) {
        svg += "<path class=\"range\" d=\"";
        for (std::size_t column = 0; column < m_columns.size(); ++column) {
            // Each choice is tested on its own, so a column gets a stroke in the row of every
            // choice its days hold.
            for (const int choice : shown) {
                if (!(m_columns[column].seen & (1u << choice))) continue;
                PathStep(svg, 'M', ColumnX(column), rowY(choice) - 4);
                svg += "v8";
            }
        }
        return svg + "\"/>\n";
    }
    // No sorting is needed here, as the marks are not joined by a line.
    for (const Point& point : m_points) svg += Mark(X(point.day, days), rowY(point.value), "value");
    return svg + "\n";
}

// The drawing of a track's chart: its figures as an inline SVG, with the date axis, the
// value axis and the series or bars of its kind.
#include <algorithm>
#include <array>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <functional>
#include <string>
#include <tuple>
#include <vector>

#include "decode/exact_values.h"
#include "output/page/chart_days.h"
#include "output/page/chart_texts.h"
#include "output/page/html_text.h"
#include "output/page/page_charts.h"

namespace {

using namespace std::chrono;

// The drawing's geometry, in SVG units: a plot of kPlotWidth from kPlotLeft.
constexpr double kPlotLeft = 70;
constexpr double kWidth = kPlotLeft + kPlotWidth + 30;
constexpr double kTop = 15;
// The value labels end left of the plot. A character of the labels is taken to be this
// wide: that of the 15px text of the printed page (11px on screen), for digits and most
// letters, so that labels stay inside the drawing on paper too.
constexpr double kLabelEnd = kPlotLeft - 6;
constexpr double kCharWidth = 9;
constexpr std::size_t kLongestLabel = 12;  // characters of a choice label (up to 16); a longer one is cut

constexpr double kRowHeight = 20;  // a row of a choice chart
constexpr std::uint32_t kLongestGap = 7;  // days a line may bridge
constexpr double kZeroBar = 1.5;          // the height of a bar of 0 % yes

// A coordinate, with one decimal at most: drawn at a tenth of a pixel, which is finer than
// any screen or printer shows. Written from whole tenths, which is faster than
// std::to_chars in fixed notation and the same for these sizes.
std::string Number(double value) {
    const long tenths = std::lround(value * 10);
    std::string text = std::to_string(tenths / 10);
    if (tenths < 0 && tenths > -10) text.insert(0, "-");
    if (tenths % 10 != 0) text += "." + std::to_string(std::labs(tenths % 10));
    return text;
}

// Where a day lies across the plot.
double X(std::uint32_t day, const DayRange& range) {
    if (range.last == range.first) return kPlotLeft + kPlotWidth / 2.0;
    return kPlotLeft + static_cast<double>(day - range.first) / static_cast<double>(range.last - range.first) * kPlotWidth;
}

// The date axis: a tick at each calendar boundary of a step that gives at most eight.
struct DateTick {
    std::uint32_t day;
    std::string label;
};

constexpr const char* kMonthNames[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun", "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};

// "Jun 2026" or "Jun" (and "2 Jun 2026" or "2 Jun" for a tick of days): the year where it
// starts to count, at the first tick and at the first of each new year.
std::string TickLabel(std::uint32_t day, bool withDay, bool withYear) {
    const year_month_day date = Calendar(day);
    std::string label = kMonthNames[static_cast<unsigned>(date.month()) - 1];
    if (withDay) label = std::to_string(static_cast<unsigned>(date.day())) + " " + label;
    if (withYear) label += " " + std::to_string(static_cast<int>(date.year()));
    return label;
}

void AddDatedTick(std::vector<DateTick>& ticks, std::uint32_t day, bool withDay) {
    const bool newYear = ticks.empty() || Calendar(ticks.back().day).year() != Calendar(day).year();
    ticks.push_back({day, TickLabel(day, withDay, newYear)});
}

std::vector<DateTick> DateTicks(const DayRange& range) {
    std::vector<DateTick> ticks;
    if (!range.any) return ticks;
    const std::uint32_t span = range.last - range.first;
    if (span <= 56) {  // days or weeks, labelled with the day and month
        const std::uint32_t step = span <= 8 ? 1 : span <= 28 ? 4 : 7;
        for (std::uint32_t day = range.first; day <= range.last; day += step) AddDatedTick(ticks, day, true);
        return ticks;
    }
    const year_month_day first = Calendar(range.first);
    const double months = span / 30.44;
    if (months <= 8 * 6) {  // months, labelled with their names
        const int step = months <= 8 ? 1 : months <= 16 ? 2 : months <= 24 ? 3 : 6;
        year_month_day at = first.year() / first.month() / 1;
        if (DayOf(at) < range.first) at = year_month_day{at.year() / at.month() / 1} + std::chrono::months{1};
        while (static_cast<unsigned>(at.month()) % step != 1 % step) at += std::chrono::months{1};
        for (; DayOf(at) <= range.last; at += std::chrono::months{step}) {
            AddDatedTick(ticks, static_cast<std::uint32_t>(DayOf(at)), false);  // from range.first on
        }
        return ticks;
    }
    int step = 1;  // years: 1, 2, 5, 10, 20, 50, ...
    for (int scale = 1; (span / 365.25) / step > 8;) {
        if (step == scale) step = 2 * scale;
        else if (step == 2 * scale) step = 5 * scale;
        else scale *= 10, step = scale;
    }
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
    double low;
    double high;
    std::vector<double> ticks;
    int decimals = kMostDecimals;  // of the tick labels: those of the step

    double Y(double value, double top, double bottom) const {
        // In halves: the span of two far-apart singles overflows a double's range less often.
        const double share = (value * 0.5 - low * 0.5) / (high * 0.5 - low * 0.5);
        return bottom - share * (bottom - top);
    }
};

ValueAxis NumberAxis(double low, double high) {
    if (low == high) {
        const double pad = low == 0 ? 1 : std::fabs(low) / 2;
        low -= pad;
        high += pad;
    }
    const double span = high * 0.5 - low * 0.5;  // half the span
    if (!std::isfinite(span) || span <= 0) return {low, high, {low, high}};
    const double rough = 2 * span / 5;
    const double power = std::pow(10.0, std::floor(std::log10(rough)));
    double step = power;
    for (const double factor : {1.0, 2.0, 5.0, 10.0}) {
        step = factor * power;
        if (step >= rough) break;
    }
    ValueAxis axis{std::floor(low / step) * step, std::ceil(high / step) * step, {},
                   static_cast<int>(std::max(0.0, -std::floor(std::log10(power))))};
    if (!std::isfinite(axis.low) || !std::isfinite(axis.high)) return {low, high, {low, high}};
    for (double tick = axis.low; tick <= axis.high + step / 2 && axis.ticks.size() < 12; tick += step) {
        axis.ticks.push_back(std::fabs(tick) < step * 1e-9 ? 0 : tick);
    }
    return axis;
}

// The frame of every chart: the SVG with its text alternative, the date axis at `axisY`.
// The room for longer labels widens the drawing to the left of 0.
std::string SvgStart(int index, double height, double labelRoom, const std::string& name, const std::string& description) {
    const std::string id = std::to_string(index);
    return "<svg viewBox=\"" + Number(-labelRoom) + " 0 " + Number(kWidth + labelRoom) + " " + Number(height) +
           "\" role=\"img\" aria-labelledby=\"t" +
           id + " d" + id + "\"><title id=\"t" + id + "\">" + HtmlEscaped(name) + "</title><desc id=\"d" + id + "\">" +
           HtmlEscaped(description) + "</desc>\n";
}

// Each tick is a <g class="tick"> whose data-value is the tick's value as the json export
// writes it; its line is at the tick's place (x for a date, y for a value), and its label
// follows.
std::string DateAxis(const DayRange& range, double top, double axisY) {
    std::string svg = "<g class=\"date-axis\">";
    for (const DateTick& tick : DateTicks(range)) {
        const double at = X(tick.day, range);
        const std::string x = Number(at);
        // Centred on its tick unless that carries it past the right edge: then ended there.
        const bool end = at + static_cast<double>(CodePoints(tick.label)) * kCharWidth / 2 > kWidth;
        svg += "<g class=\"tick\" data-value=\"" + CalendarDate(tick.day) + "\"><line class=\"grid\" x1=\"" + x +
               "\" y1=\"" + Number(top) + "\" x2=\"" + x + "\" y2=\"" + Number(axisY) +
               (end ? "\"/><text class=\"date-label end\" x=\"" : "\"/><text class=\"date-label\" x=\"") + x + "\" y=\"" +
               Number(axisY + 16) + "\">" + tick.label + "</text></g>";
    }
    return svg + "</g>\n";
}

// A tick of a value axis at `y`: its grid line across the plot and its label, `value` and
// `label` already escaped. `labelBelow` is how far the label's baseline lies below the line.
std::string ValueTick(double y, const std::string& value, const std::string& label, double labelBelow = 4) {
    const std::string at = Number(y);
    return "<g class=\"tick\" data-value=\"" + value + "\"><line class=\"grid\" x1=\"" + Number(kPlotLeft) + "\" y1=\"" +
           at + "\" x2=\"" + Number(kPlotLeft + kPlotWidth) + "\" y2=\"" + at + "\"/><text class=\"value-label\" x=\"" +
           Number(kLabelEnd) + "\" y=\"" + Number(y + labelBelow) + "\">" + label + "</text></g>";
}

std::string ValueTicks(const ValueAxis& axis, double top, double bottom, const std::function<std::string(double)>& label) {
    std::string svg = "<g class=\"value-axis\">";
    for (const double tick : axis.ticks) {
        const std::string text = label(tick);
        svg += ValueTick(axis.Y(tick, top, bottom), text, text);
    }
    return svg + "</g>\n";
}

// A step of a path's data: "M", "L" and the point, appended.
void PathStep(std::string& path, char command, double x, double y) {
    path += command;
    path += Number(x);
    path += ' ';
    path += Number(y);
}

// The middle of a pixel column.
double ColumnX(std::size_t column) { return kPlotLeft + static_cast<double>(column) + 0.5; }

// A mark's <title>, which a browser shows on hover: no script needed.
std::string Title(const std::string& text) { return "<title>" + HtmlEscaped(text) + "</title>"; }

std::string Mark(double x, double y, const char* kind, const std::string& title) {
    return "<circle class=\"mark " + std::string(kind) + "\" cx=\"" + Number(x) + "\" cy=\"" + Number(y) +
           "\" r=\"2.5\">" + Title(title) + "</circle>";
}

// The calendar months of a bar: "YYYY-MM", or "YYYY-MM to YYYY-MM".
std::string BarMonths(const year_month_day& start, int monthsPerBar) {
    const auto month = [](const year_month_day& date) {
        const auto day = DayOf(date);  // the calendar's first month starts a day before day 0
        return CalendarDate(static_cast<std::uint32_t>(std::max<std::int64_t>(day, 0))).substr(0, 7);
    };
    if (monthsPerBar == 1) return month(start);
    return month(start) + " to " + month(start + months{monthsPerBar - 1});
}

}  // namespace

std::string TrackChart::ColumnTitle(const Column& column, const std::string& what) {
    std::string dates = CalendarDate(column.firstDay);
    if (column.lastDay != column.firstDay) dates += " to " + CalendarDate(column.lastDay);
    return dates + ": " + what;
}

namespace {

}  // namespace

double TrackChart::LabelRoom() const {
    std::size_t longest = 0;
    for (const int choice : ChoiceRowList()) {
        longest = std::max(longest, std::min(kLongestLabel, CodePoints(m_choices[static_cast<std::size_t>(choice)])));
    }
    return std::max(0.0, static_cast<double>(longest) * kCharWidth + 4 - kLabelEnd);
}

std::string TrackChart::Figure(int index, const DayRange& days, double labelRoom) const {
    const std::string caption = Caption(days);
    return "<figure class=\"chart\" id=\"track-" + std::to_string(index + 1) + "\"><h2>" + HtmlEscaped(m_key) +
           "</h2>\n" + SvgStart(index, Height(), labelRoom, m_key, caption) + Plot(days) + "</svg>\n<figcaption>" +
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

std::size_t TrackChart::ChoiceRows() const { return std::max<std::size_t>(1, ChoiceRowList().size()); }

std::string TrackChart::Series(const DayRange& days, const std::function<double(double)>& y) const {
    std::string svg;
    if (Binned()) {
        // A path a column, to carry the column's title.
        for (std::size_t column = 0; column < m_columns.size(); ++column) {
            const Column& c = m_columns[column];
            if (!c.any) continue;
            svg += "<path class=\"range\" d=\"";
            PathStep(svg, 'M', ColumnX(column), y(c.high));
            svg += 'V';
            svg += Number(y(c.low));
            const std::string range = c.low == c.high ? ValueText(c.low) : ValueText(c.low) + " to " + ValueText(c.high);
            svg += "\">" + Title(ColumnTitle(c, range)) + "</path>";
        }
        return svg + "\n" + TrendLine(days, y);
    }
    std::vector<Point> points = m_points;
    std::stable_sort(points.begin(), points.end(), [](const Point& a, const Point& b) { return a.day < b.day; });
    // Numbers: the line, broken where more than a week passes without a value. Times stay
    // points: a line would draw times on days without one and cut across midnight.
    if (m_kind == ChartKind::number) {
        svg = "<path class=\"line\" d=\"";
        for (std::size_t i = 0; i < points.size(); ++i) {
            const bool joined = i > 0 && points[i].day - points[i - 1].day <= kLongestGap;
            PathStep(svg, joined ? 'L' : 'M', X(points[i].day, days), y(points[i].value));
        }
        svg += "\"/>\n" + TrendLine(days, y);
    }
    for (const Point& point : points) {
        svg += Mark(X(point.day, days), y(point.value), "value", CalendarDate(point.day) + ": " + ValueText(point.value));
    }
    return svg + "\n";
}

std::string TrackChart::TrendLine(const DayRange& days, const std::function<double(double)>& y) const {
    if (!HasTrend()) return {};
    const std::vector<TrendPoint> trend = TrendMeans(m_dayValues);
    // Styled here: the page's style sheet is not the drawing's to change. Lighter and
    // thinner than the value line, and broken where it is.
    std::string svg = "<path class=\"trend\" fill=\"none\" stroke=\"#56B4E9\" stroke-width=\"0.8\" d=\"";
    if (!Binned()) {
        for (std::size_t i = 0; i < trend.size(); ++i) {
            const bool joined = i > 0 && trend[i].day - trend[i - 1].day <= kLongestGap;
            PathStep(svg, joined ? 'L' : 'M', X(trend[i].day, days), y(trend[i].mean));
        }
        return svg + "\"/>\n";
    }
    // A point a pixel column: the mean of its days' means, joined to the column before
    // unless more than a week passes between their days.
    struct Bin {
        double sum = 0;
        std::uint32_t count = 0, firstDay = 0, lastDay = 0;
    };
    std::vector<Bin> bins(kPlotWidth);
    for (const TrendPoint& point : trend) {
        Bin& bin = bins[static_cast<std::size_t>(days.Column(point.day))];
        if (bin.count++ == 0) bin.firstDay = point.day;
        bin.sum += point.mean;
        bin.lastDay = point.day;  // the days come in order
    }
    const Bin* before = nullptr;
    for (std::size_t column = 0; column < bins.size(); ++column) {
        const Bin& bin = bins[column];
        if (bin.count == 0) continue;
        const bool joined = before != nullptr && bin.firstDay - before->lastDay <= kLongestGap;
        PathStep(svg, joined ? 'L' : 'M', ColumnX(column), y(bin.sum / bin.count));
        before = &bin;
    }
    return svg + "\"/>\n";
}

std::string TrackChart::NumberPlot(const DayRange& days) const {
    constexpr double top = kTop, bottom = 185;
    const ValueAxis axis = NumberAxis(m_low, m_high);
    const auto y = [&](double value) { return axis.Y(value, top, bottom); };
    return ValueTicks(axis, top, bottom, [&axis](double tick) { return DecimalText(tick, axis.decimals); }) +
           DateAxis(days, top, bottom) +
           (m_count != 0 ? Series(days, y) : std::string());
}

std::string TrackChart::TimePlot(const DayRange& days) const {
    constexpr double top = kTop, bottom = 185;
    const ValueAxis axis{0, 1440, {0, 360, 720, 1080, 1440}};
    const auto y = [&](double minutes) { return axis.Y(minutes, top, bottom); };
    return ValueTicks(axis, top, bottom, [](double tick) { return ClockText(static_cast<int>(tick)); }) +
           DateAxis(days, top, bottom) + (m_count != 0 ? Series(days, y) : std::string());
}

std::string TrackChart::YesNoPlot(const DayRange& days) const {
    constexpr double yesRow = kTop + 10, noRow = kTop + 35, barTop = kTop + 60, bottom = 185;
    // Two axes: the rows of yes and no, and the share of yes from 0 % to 100 %.
    std::string svg = "<g class=\"value-axis\">" + ValueTick(yesRow, "true", "yes") + ValueTick(noRow, "false", "no") +
                      "</g>\n<g class=\"share-axis\">" + ValueTick(barTop, "100", "100 %", 8) +
                      ValueTick(bottom, "0", "0 %", 0) + "</g>\n" + DateAxis(days, kTop, bottom);
    // The share of yes per bar, across the bar's days.
    svg += "<g class=\"share\">";
    const MonthBars bars = days.Bars();
    for (std::size_t offset = 0; offset < m_shares.size(); ++offset) {
        const Share& share = m_shares[offset];
        if (share.all == 0) continue;
        const year_month_day start = MonthStart((bars.first + static_cast<int>(offset)) * bars.monthsPerBar);
        const auto first = static_cast<std::uint32_t>(std::max<std::int64_t>(DayOf(start), days.first));
        const auto last = static_cast<std::uint32_t>(std::min<std::int64_t>(DayOf(start + months{bars.monthsPerBar}) - 1, days.last));
        const double left = X(first, days), right = std::max(X(last, days), left + 1);
        // A month of no yes gets a thin mark at the baseline: drawn at its height it would
        // look like a month without records.
        const bool zero = share.yes == 0;
        const double height = zero ? kZeroBar : (bottom - barTop) * share.yes / share.all;
        svg += std::string(zero ? "<rect class=\"zero\" x=\"" : "<rect x=\"") + Number(left) + "\" y=\"" +
               Number(bottom - height) + "\" width=\"" + Number(right - left) + "\" height=\"" + Number(height) + "\">" +
               Title(BarMonths(start, bars.monthsPerBar) + ": " + std::to_string(Percent(share.yes, share.all)) +
                     " % yes, " + std::to_string(share.yes) + " of " + std::to_string(share.all) +
                     (share.all == 1 ? " record" : " records")) +
               "</rect>";
    }
    svg += "</g>\n";
    if (Binned()) {
        for (const auto& [bit, row, kind] : {std::tuple{1, yesRow, "yes"}, std::tuple{0, noRow, "no"}}) {
            for (std::size_t column = 0; column < m_columns.size(); ++column) {
                if (!(m_columns[column].seen & (1u << bit))) continue;
                svg += "<path class=\"range " + std::string(kind) + "\" d=\"";
                PathStep(svg, 'M', ColumnX(column), row - 4);
                svg += "v8\">" + Title(ColumnTitle(m_columns[column], ValueText(bit))) + "</path>";
            }
            svg += "\n";
        }
        return svg;
    }
    for (const Point& point : m_points) {
        svg += Mark(X(point.day, days), point.value != 0 ? yesRow : noRow, point.value != 0 ? "yes" : "no",
                    CalendarDate(point.day) + ": " + ValueText(point.value));
    }
    return svg + "\n";
}

std::string TrackChart::ChoicePlot(const DayRange& days) const {
    const std::vector<int> shown = ChoiceRowList();
    std::array<int, kChoiceCount> rowOf{};
    for (std::size_t row = 0; row < shown.size(); ++row) rowOf[static_cast<std::size_t>(shown[row])] = static_cast<int>(row);
    const double bottom = kTop + static_cast<double>(ChoiceRows()) * kRowHeight;
    const auto rowY = [&rowOf](double choice) {
        return kTop + kRowHeight / 2 + rowOf[static_cast<std::size_t>(choice)] * kRowHeight;
    };
    std::string svg = "<g class=\"value-axis\">";
    for (const int choice : shown) {
        const std::string& name = m_choices[static_cast<std::size_t>(choice)];
        const std::string label = name.empty() ? "(empty)" : name;
        const std::string shown = Shortened(label, kLongestLabel);
        svg += ValueTick(rowY(choice), HtmlEscapedExactly(name),
                         (shown.size() != label.size() ? "<title>" + HtmlEscaped(label) + "</title>" : std::string()) +
                             HtmlEscaped(shown));
    }
    svg += "</g>";
    if (m_choices.empty()) {
        svg += "<text class=\"note\" x=\"" + Number(kPlotLeft + kPlotWidth / 2.0) + "\" y=\"" + Number(kTop + 14) +
               "\">The list of this track is not in the database</text>";
    }
    svg += "\n" + DateAxis(days, kTop, bottom);
    if (Binned()) {
        // A path a column, its title the choices that its days hold.
        for (std::size_t column = 0; column < m_columns.size(); ++column) {
            if (!m_columns[column].any) continue;
            std::string held;
            svg += "<path class=\"range\" d=\"";
            for (const int choice : shown) {
                if (!(m_columns[column].seen & (1u << choice))) continue;
                PathStep(svg, 'M', ColumnX(column), rowY(choice) - 4);
                svg += "v8";
                held += (held.empty() ? "" : ", ") + ValueText(choice);
            }
            svg += "\">" + Title(ColumnTitle(m_columns[column], held)) + "</path>";
        }
        return svg + "\n";
    }
    for (const Point& point : m_points) {
        svg += Mark(X(point.day, days), rowY(point.value), "value", CalendarDate(point.day) + ": " + ValueText(point.value));
    }
    return svg + "\n";
}

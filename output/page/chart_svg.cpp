// The drawing of a track's chart: its figures as an inline SVG, with the date axis, the
// value axis and the series or bars of its kind.
#include <algorithm>
#include <array>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <tuple>
#include <vector>

#include "decode/exact_values.h"
#include "output/count_text.h"
#include "output/page/chart_date_ticks.h"
#include "output/page/chart_days.h"
#include "output/page/chart_texts.h"
#include "output/page/html_text.h"
#include "output/page/page_charts.h"
#include "output/page/page_text.h"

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
// A character of the date labels on the narrowest screen, where the page draws them back
// to their 11 CSS pixels across a drawing of some 2.7 times their box's width.
constexpr double kNarrowCharWidth = 19;
constexpr std::size_t kLongestLabel = 12;  // characters of a choice label (up to 16); a longer one is cut

constexpr double kRowHeight = 20;  // a row of a choice chart
constexpr std::uint32_t kLongestGap = 7;  // days a line may bridge
constexpr double kZeroBar = 1.5;          // the height of a bar of 0 % yes
constexpr const char* kNoTimeLabel = "no time";  // the row of a time chart's days without a time

// Where a day lies across the plot.
double X(std::uint32_t day, const DayRange& range) { return kPlotLeft + range.Columns().Offset(day); }

// Round ticks over [low, high]: steps of 1, 2 or 5 times a power of ten, some five of them.
struct ValueAxis {
    double low;
    double high;
    std::vector<double> ticks;
    int stepPower = -kMostFixedDecimals;  // of the step: 10^stepPower times 1, 2 or 5
    // The labels in scientific notation: a step below 10^-9, or a tick from 10^15.
    bool scientific = false;

    // A tick's label, at the precision of the step: in fixed notation, or scientific
    // ("2.5e-20", "1.0000002e+15") where fixed would be a row of zeros or too long.
    std::string Label(double tick) const {
        if (tick == 0) return "0";
        if (!scientific) return DecimalText(tick, -stepPower);
        return ScientificText(tick, static_cast<int>(std::floor(std::log10(std::fabs(tick)))) - stepPower + 1);
    }
    void FindNotation() {
        scientific = stepPower < -kMostFixedDecimals ||
                     std::any_of(ticks.begin(), ticks.end(), [](double tick) { return !(std::fabs(tick) < 1e15); });
    }

    double Y(double value, double top, double bottom) const {
        // In halves: the span of two far-apart singles overflows a double's range less often.
        const double share = (value * 0.5 - low * 0.5) / (high * 0.5 - low * 0.5);
        return bottom - share * (bottom - top);
    }
};

// An axis of its ends alone, where no round step fits in a double's range: its labels of
// six significant digits.
ValueAxis EndsAxis(double low, double high) {
    const double largest = std::max(std::fabs(low), std::fabs(high));
    ValueAxis axis{low, high, {low, high}, static_cast<int>(std::floor(std::log10(largest))) - 5};
    axis.FindNotation();
    return axis;
}

ValueAxis NumberAxis(double low, double high) {
    if (low == high) {
        const double pad = low == 0 ? 1 : std::fabs(low) / 2;
        low -= pad;
        high += pad;
    }
    const double span = high * 0.5 - low * 0.5;  // half the span
    if (!std::isfinite(span) || span <= 0) return EndsAxis(low, high);
    const double rough = 2 * span / 5;
    const double power = std::pow(10.0, std::floor(std::log10(rough)));
    double step = power;
    for (const double factor : {1.0, 2.0, 5.0, 10.0}) {
        step = factor * power;
        if (step >= rough) break;
    }
    ValueAxis axis{std::floor(low / step) * step, std::ceil(high / step) * step, {},
                   static_cast<int>(std::floor(std::log10(power)))};
    if (!std::isfinite(axis.low) || !std::isfinite(axis.high)) return EndsAxis(low, high);
    for (double tick = axis.low; tick <= axis.high + step / 2 && axis.ticks.size() < 12; tick += step) {
        axis.ticks.push_back(std::fabs(tick) < step * 1e-9 ? 0 : tick);
    }
    axis.FindNotation();
    return axis;
}

// A time chart's axis: whole hours around its earliest and latest time, at a step of 1, 2,
// 3, 4 or 6 hours that gives at most six steps; the whole day where there are no times.
ValueAxis TimeAxis(std::optional<std::pair<double, double>> times) {
    constexpr int kMostSteps = 6;
    const auto [earliest, latest] = times.value_or(std::pair{0.0, 24.0 * 60});
    ValueAxis axis{0, 24 * 60, {}};
    for (const int hours : {1, 2, 3, 4, 6}) {  // 6 always fits: 24 hours
        const int step = hours * 60;
        const int low = static_cast<int>(std::floor(earliest / step)) * step;
        int high = static_cast<int>(std::ceil(latest / step)) * step;
        if (high == low) high += step;  // a time on the hour alone
        if ((high - low) / step > kMostSteps) continue;
        axis.low = low;
        axis.high = high;
        for (int tick = low; tick <= high; tick += step) axis.ticks.push_back(tick);
        break;
    }
    return axis;
}

// The frame of every chart: the SVG with its text alternative, the date axis at `axisY`.
// The room for longer labels widens the drawing to the left of 0. Its height in CSS
// pixels and preserveAspectRatio="none" let a narrow screen stretch it to its box across
// alone, the page's style keeping its text and marks unstretched; elsewhere the style
// scales it whole.
void SvgStart(PageText& out, int index, double height, double labelRoom, std::string_view name, std::string_view description) {
    out << "<svg viewBox=\"" << Coordinate{-labelRoom} << " 0 " << Coordinate{TrackChart::DrawingWidth(labelRoom)} << ' '
        << Coordinate{height} << "\" height=\"" << Coordinate{height} << "\" preserveAspectRatio=\"none\" role=\"img\" aria-labelledby=\"t" << index << " d" << index << "\"><title id=\"t" << index << "\">"
        << EscapedText{name} << "</title><desc id=\"d" << index << "\">" << EscapedText{description} << "</desc>\n";
}

// Each tick is a <g class="tick"> whose data-value is the tick's value as the json export
// writes it; its line is at the tick's place (x for a date, y for a value), and its label
// follows.
void DateAxis(PageText& out, const DayRange& range, double top, double axisY) {
    out << "<g class=\"date-axis\">";
    for (const DateTick& tick : DateTicks(range)) {
        const double at = X(tick.day, range);
        const Coordinate x{at};
        // Centred on its tick unless that carries it past the right edge: then ended there;
        // or past the left edge: then begun there.
        const double half = static_cast<double>(CodePoints(tick.label)) * kNarrowCharWidth / 2;
        const char* const label = at + half > kWidth   ? "\"/><text class=\"date-label end\" x=\""
                                  : at - half < 0      ? "\"/><text class=\"date-label start\" x=\""
                                                       : "\"/><text class=\"date-label\" x=\"";
        out << "<g class=\"tick\" data-value=\"" << DateOf{tick.day} << "\"><line class=\"grid\" x1=\"" << x << "\" y1=\""
            << Coordinate{top} << "\" x2=\"" << x << "\" y2=\"" << Coordinate{axisY} << label << x << "\" y=\""
            << Coordinate{axisY + 16} << "\">" << tick.label << "</text></g>";
    }
    out << "</g>\n";
}

// A tick of a value axis at `y`: its grid line across the plot and its label, `value` and
// `label` already escaped. `labelBelow` is how far the label's baseline lies below the line.
void ValueTick(PageText& out, double y, std::string_view value, std::string_view label, double labelBelow = 4) {
    const Coordinate at{y};
    out << "<g class=\"tick\" data-value=\"" << value << "\"><line class=\"grid\" x1=\"" << Coordinate{kPlotLeft} << "\" y1=\""
        << at << "\" x2=\"" << Coordinate{kPlotLeft + kPlotWidth} << "\" y2=\"" << at << "\"/><text class=\"value-label\" x=\""
        << Coordinate{kLabelEnd} << "\" y=\"" << Coordinate{y + labelBelow} << "\">" << label << "</text></g>";
}

// `unit`, already escaped, follows each label.
void ValueTicks(PageText& out, const ValueAxis& axis, double top, double bottom, const std::function<std::string(double)>& label,
                std::string_view unit = {}) {
    out << "<g class=\"value-axis\">";
    for (const double tick : axis.ticks) {
        const std::string text = label(tick);
        ValueTick(out, axis.Y(tick, top, bottom), text, unit.empty() ? text : text + std::string(unit));
    }
    out << "</g>\n";
}

// A step of a path's data: "M", "L" and the point.
void PathStep(PageText& out, char command, double x, double y) { out << command << Coordinate{x} << ' ' << Coordinate{y}; }

// The middle of a pixel column.
double ColumnX(std::size_t column) { return kPlotLeft + static_cast<double>(column) + 0.5; }

// The calendar month of a date, "YYYY-MM".
void WriteMonth(PageText& out, const year_month_day& date) {
    const auto day = DayOf(date);  // the calendar's first month starts a day before day 0
    out.Write(16, [day](char* at) {
        char* end = WriteCalendarDate(at, static_cast<std::uint32_t>(std::max<std::int64_t>(day, 0)));
        return end != nullptr ? at + 7 : at;
    });
}

// The calendar months of a bar: "YYYY-MM", or "YYYY-MM to YYYY-MM".
void WriteBarMonths(PageText& out, const year_month_day& start, int monthsPerBar) {
    WriteMonth(out, start);
    if (monthsPerBar == 1) return;
    out << " to ";
    WriteMonth(out, start + months{monthsPerBar - 1});
}

}  // namespace

// A mark's <title>, which a browser shows on hover (no script needed), begins with the
// dates of its pixel column.
void TrackChart::WriteColumnDates(PageText& out, const Column& column) {
    out << DateOf{column.firstDay};
    if (column.lastDay != column.firstDay) out << " to " << DateOf{column.lastDay};
    out << ": ";
}

void TrackChart::WriteValueText(PageText& out, double value) const {
    switch (m_kind) {
        case ChartKind::yesNo:
            out << (value != 0 ? "Yes" : "No");
            return;
        case ChartKind::timeOfDay:
            out.Write(8, [value](char* at) { return exact_text::WriteClock(at, static_cast<unsigned>(static_cast<int>(value))); });
            return;
        case ChartKind::choice: {  // a value that Add took: a choice of the list
            const std::string& name = m_choices[static_cast<std::size_t>(value)];
            out << EscapedText{name.empty() ? std::string_view("(empty)") : std::string_view(name)};
            return;
        }
        case ChartKind::number:
        case ChartKind::none:
            break;
    }
    if (m_shownDecimals) {
        out << NumberText(value);
    } else if (m_type == TrackType::integer) {
        out << static_cast<std::int64_t>(value);
    } else {
        out.Write(kMaxExactValueSize, [value](char* at) { return WriteRealExactly(at, static_cast<float>(value)); });
    }
}

void TrackChart::WriteUnit(PageText& out) const {
    if (!m_unit.empty()) out << ' ' << EscapedText{m_unit};
}

void TrackChart::WriteMark(PageText& out, double x, double y, const char* kind, const Point& point) const {
    out << "<circle class=\"mark " << kind << "\" cx=\"" << Coordinate{x} << "\" cy=\"" << Coordinate{y} << "\" r=\"2.5\"><title>"
        << DateOf{point.day} << ": ";
    WriteValueText(out, point.value);
    WriteUnit(out);
    out << "</title></circle>";
}

double TrackChart::DrawingWidth(double labelRoom) { return kWidth + labelRoom; }

double TrackChart::LabelRoom() const {
    std::size_t longest = 0;
    for (const int choice : ChoiceRowList()) {
        longest = std::max(longest, std::min(kLongestLabel, CodePoints(m_choices[static_cast<std::size_t>(choice)])));
    }
    if (m_kind == ChartKind::timeOfDay) longest = std::max(longest, CodePoints(kNoTimeLabel));
    if (m_kind == ChartKind::number) {  // the labels of the value axis, never cut
        const auto [low, high] = AxisRange();
        const ValueAxis axis = NumberAxis(low, high);
        const std::size_t unit = CodePoints(UnitSuffix());
        for (const double tick : axis.ticks) longest = std::max(longest, CodePoints(axis.Label(tick)) + unit);
    }
    return std::max(0.0, static_cast<double>(longest) * kCharWidth + 4 - kLabelEnd);
}

void TrackChart::WriteFigure(PageText& out, int index, const DayRange& days, double labelRoom) const {
    const std::string caption = Caption(days);
    const std::string title = Title();
    out << "<figure class=\"chart\" id=\"track-" << index + 1 << "\"><h2>" << EscapedText{title} << "</h2>\n";
    SvgStart(out, index, Height(), labelRoom, title, caption);
    WritePlot(out, days);
    out << "</svg>\n<figcaption>" << EscapedText{caption} << "</figcaption></figure>\n";
}

void TrackChart::WritePlot(PageText& out, const DayRange& days) const {
    switch (m_kind) {
        case ChartKind::number:
            return WriteNumberPlot(out, days);
        case ChartKind::timeOfDay:
            return WriteTimePlot(out, days);
        case ChartKind::yesNo:
            return WriteYesNoPlot(out, days);
        case ChartKind::choice:
            return WriteChoicePlot(out, days);
        case ChartKind::none:
            break;
    }
    out << "<text class=\"note\" x=\"" << Coordinate{kPlotLeft + kPlotWidth / 2.0} << "\" y=\"110\">No values</text>\n";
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

void TrackChart::WriteSeries(PageText& out, const DayRange& days, const std::function<double(double)>& y) const {
    if (Binned()) {
        // A path a column, to carry the column's title.
        for (std::size_t column = 0; column < m_columns.size(); ++column) {
            const Column& c = m_columns[column];
            if (!c.any) continue;
            out << "<path class=\"range\" d=\"";
            PathStep(out, 'M', ColumnX(column), y(c.high));
            out << 'V' << Coordinate{y(c.low)} << "\"><title>";
            WriteColumnDates(out, c);
            WriteValueText(out, c.low);
            if (c.low != c.high) {
                out << " to ";
                WriteValueText(out, c.high);
            }
            WriteUnit(out);
            out << "</title></path>";
        }
        out << '\n';
        WriteTrendLine(out, days, y);
        return;
    }
    // Numbers: the line, broken where more than a week passes without a value. Times stay
    // points: a line would draw times on days without one and cut across midnight. The
    // points are in day order since EndValues.
    const std::vector<Point>& points = m_points;
    if (m_kind == ChartKind::number) {
        out << "<path class=\"line\" d=\"";
        for (std::size_t i = 0; i < points.size(); ++i) {
            const bool joined = i > 0 && points[i].day - points[i - 1].day <= kLongestGap;
            PathStep(out, joined ? 'L' : 'M', X(points[i].day, days), y(points[i].value));
        }
        out << "\"/>\n";
        WriteTrendLine(out, days, y);
    }
    for (const Point& point : points) WriteMark(out, X(point.day, days), y(point.value), "value", point);
    out << '\n';
}

void TrackChart::WriteTrendLine(PageText& out, const DayRange& days, const std::function<double(double)>& y) const {
    if (!HasTrend()) return;
    // Styled here: the page's style sheet is not the drawing's to change. Lighter and
    // thinner than the value line, and broken where it is. The days are in order since
    // EndValues.
    out << "<path class=\"trend\" fill=\"none\" stroke=\"#56B4E9\" stroke-width=\"0.8\" d=\"";
    if (!Binned()) {
        std::optional<std::uint32_t> dayBefore;
        VisitTrend(m_dayValues, [&](const TrendPoint& point) {
            const bool joined = dayBefore && point.day - *dayBefore <= kLongestGap;
            PathStep(out, joined ? 'L' : 'M', X(point.day, days), y(point.mean));
            dayBefore = point.day;
        });
        out << "\"/>\n";
        return;
    }
    // A point a pixel column: the mean of its days' means, joined to the column before
    // unless more than a week passes between their days.
    struct Bin {
        double sum = 0;
        std::uint32_t count = 0, firstDay = 0, lastDay = 0;
    };
    std::vector<Bin> bins(kPlotWidth);
    const DayColumns columns = days.Columns();
    VisitTrend(m_dayValues, [&](const TrendPoint& point) {
        Bin& bin = bins[static_cast<std::size_t>(columns.Of(point.day))];
        if (bin.count++ == 0) bin.firstDay = point.day;
        bin.sum += point.mean;
        bin.lastDay = point.day;  // the days come in order
    });
    const Bin* before = nullptr;
    for (std::size_t column = 0; column < bins.size(); ++column) {
        const Bin& bin = bins[column];
        if (bin.count == 0) continue;
        const bool joined = before != nullptr && bin.firstDay - before->lastDay <= kLongestGap;
        PathStep(out, joined ? 'L' : 'M', ColumnX(column), y(bin.sum / bin.count));
        before = &bin;
    }
    out << "\"/>\n";
}

void TrackChart::WriteNumberPlot(PageText& out, const DayRange& days) const {
    constexpr double top = kTop, bottom = 185;
    const auto [low, high] = AxisRange();
    const ValueAxis axis = NumberAxis(low, high);
    const auto y = [&](double value) { return axis.Y(value, top, bottom); };
    const std::string unit = HtmlEscaped(UnitSuffix());
    ValueTicks(out, axis, top, bottom, [&axis](double tick) { return axis.Label(tick); }, unit);
    DateAxis(out, days, top, bottom);
    if (HasTarget()) {
        // Under the series, across the plot; a target open at one end reaches the axis's end.
        // Styled here: the page's style sheet is the same with a profile and without.
        const double bandTop = y(m_targetHigh.value_or(axis.high)), bandBottom = y(m_targetLow.value_or(axis.low));
        out << "<rect class=\"target\"";
        if (m_targetLow) out << " data-low=\"" << ShortestText(*m_targetLow) << '"';
        if (m_targetHigh) out << " data-high=\"" << ShortestText(*m_targetHigh) << '"';
        out << " x=\"" << Coordinate{kPlotLeft} << "\" y=\"" << Coordinate{bandTop} << "\" width=\"" << Coordinate{kPlotWidth}
            << "\" height=\"" << Coordinate{std::max(bandBottom - bandTop, kZeroBar)}
            << "\" fill=\"#009E73\" fill-opacity=\"0.15\"><title>Target " << EscapedText{TargetText()} << "</title></rect>\n";
    }
    if (m_count != 0) WriteSeries(out, days, y);
}

void TrackChart::WriteTimePlot(PageText& out, const DayRange& days) const {
    // The times above, the row of the days without one below them, then the date axis.
    constexpr double top = kTop, bottom = 150, noTimeRow = 172, axisY = 185;
    const ValueAxis axis = TimeAxis(m_count != 0 ? std::optional(std::pair{m_low, m_high}) : std::nullopt);
    const auto y = [&](double minutes) { return axis.Y(minutes, top, bottom); };
    ValueTicks(out, axis, top, bottom, [](double tick) { return ClockText(static_cast<int>(tick)); });
    DateAxis(out, days, top, axisY);
    WriteNoTimeRow(out, days, noTimeRow);
    if (m_count != 0) WriteSeries(out, days, y);
}

void TrackChart::WriteNoTimeRow(PageText& out, const DayRange& days, double y) const {
    out << "<g class=\"no-time\"><text class=\"value-label\" x=\"" << Coordinate{kLabelEnd} << "\" y=\"" << Coordinate{y + 4}
        << "\">" << kNoTimeLabel << "</text>";
    if (days.any) {
        // A mark of each run of days without a time, as wide as its days and some 3 pixels
        // at least; runs closer than a pixel are one mark, so that a span of centuries
        // draws no more marks than the plot has pixels.
        const DayColumns columns = days.Columns();
        const double half = std::clamp(columns.perDay * 0.3, 1.5, 3.0);
        struct Mark {
            DayGap days;
            std::uint32_t without;
            double left, right;
        };
        std::optional<Mark> mark;
        const auto write = [&](const Mark& m) {
            out << "<rect class=\"no-time\" data-from=\"" << DateOf{m.days.from} << "\" data-to=\"" << DateOf{m.days.to}
                << "\" data-days=\"" << m.without << "\" x=\"" << Coordinate{m.left} << "\" y=\"" << Coordinate{y - 4}
                << "\" width=\"" << Coordinate{m.right - m.left} << "\" height=\"8\" fill=\"#D55E00\" fill-opacity=\"0.6\"><title>"
                << DateOf{m.days.from};
            if (m.days.to != m.days.from) out << " to " << DateOf{m.days.to};
            out << ": no time";
            if (m.without != m.days.Days()) out << " on " << m.without << " of " << m.days.Days() << " days";
            out << "</title></rect>";
        };
        VisitGaps(m_valueDays, days.first, days.last, [&](const DayGap& gap) {
            const double left = std::max(kPlotLeft, X(gap.from, days) - half);
            const double right = std::min(kPlotLeft + kPlotWidth, X(gap.to, days) + half);
            if (mark && left <= mark->right + 1) {
                mark->days.to = gap.to;
                mark->without += gap.Days();
                mark->right = right;
                return;
            }
            if (mark) write(*mark);
            mark = Mark{gap, gap.Days(), left, right};
        });
        if (mark) write(*mark);
    }
    out << "</g>\n";
}

void TrackChart::WriteYesNoPlot(PageText& out, const DayRange& days) const {
    constexpr double yesRow = kTop + 10, noRow = kTop + 35, barTop = kTop + 60, bottom = 185;
    // Two axes: the rows of yes and no, and the share of yes from 0 % to 100 %.
    out << "<g class=\"value-axis\">";
    ValueTick(out, yesRow, "true", "yes");
    ValueTick(out, noRow, "false", "no");
    out << "</g>\n<g class=\"share-axis\">";
    ValueTick(out, barTop, "100", "100 %", 8);
    ValueTick(out, bottom, "0", "0 %", 0);
    out << "</g>\n";
    DateAxis(out, days, kTop, bottom);
    // The share of yes per bar, across the bar's days.
    out << "<g class=\"share\">";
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
        out << (zero ? "<rect class=\"zero\" x=\"" : "<rect x=\"") << Coordinate{left} << "\" y=\"" << Coordinate{bottom - height}
            << "\" width=\"" << Coordinate{right - left} << "\" height=\"" << Coordinate{height} << "\"><title>";
        WriteBarMonths(out, start, bars.monthsPerBar);
        out << ": " << Percent(share.yes, share.all) << " % yes, " << share.yes << " of " << RecordsText(share.all) << "</title></rect>";
    }
    out << "</g>\n";
    if (Binned()) {
        for (const auto& [bit, row, kind] : {std::tuple{1, yesRow, "yes"}, std::tuple{0, noRow, "no"}}) {
            for (std::size_t column = 0; column < m_columns.size(); ++column) {
                if (!(m_columns[column].seen & (1u << bit))) continue;
                out << "<path class=\"range " << kind << "\" d=\"";
                PathStep(out, 'M', ColumnX(column), row - 4);
                out << "v8\"><title>";
                WriteColumnDates(out, m_columns[column]);
                WriteValueText(out, bit);
                out << "</title></path>";
            }
            out << '\n';
        }
        return;
    }
    for (const Point& point : m_points) {
        WriteMark(out, X(point.day, days), point.value != 0 ? yesRow : noRow, point.value != 0 ? "yes" : "no", point);
    }
    out << '\n';
}

void TrackChart::WriteChoicePlot(PageText& out, const DayRange& days) const {
    const std::vector<int> shown = ChoiceRowList();
    std::array<int, kChoiceCount> rowOf{};
    for (std::size_t row = 0; row < shown.size(); ++row) rowOf[static_cast<std::size_t>(shown[row])] = static_cast<int>(row);
    const double bottom = kTop + static_cast<double>(ChoiceRows()) * kRowHeight;
    const auto rowY = [&rowOf](double choice) {
        return kTop + kRowHeight / 2 + rowOf[static_cast<std::size_t>(choice)] * kRowHeight;
    };
    out << "<g class=\"value-axis\">";
    for (const int choice : shown) {
        const std::string& name = m_choices[static_cast<std::size_t>(choice)];
        const std::string label = name.empty() ? "(empty)" : name;
        const std::string shortened = Shortened(label, kLongestLabel);
        ValueTick(out, rowY(choice), HtmlEscapedExactly(name),
                  (shortened != label ? "<title>" + HtmlEscaped(label) + "</title>" : std::string()) +
                      HtmlEscaped(shortened));
    }
    out << "</g>";
    if (m_choices.empty()) {
        out << "<text class=\"note\" x=\"" << Coordinate{kPlotLeft + kPlotWidth / 2.0} << "\" y=\"" << Coordinate{kTop + 14}
            << "\">The list of this track is not in the database</text>";
    }
    out << '\n';
    DateAxis(out, days, kTop, bottom);
    if (Binned()) {
        // A path a column, its title the choices that its days hold.
        for (std::size_t column = 0; column < m_columns.size(); ++column) {
            const Column& c = m_columns[column];
            if (!c.any) continue;
            out << "<path class=\"range\" d=\"";
            for (const int choice : shown) {
                if (!(c.seen & (1u << choice))) continue;
                PathStep(out, 'M', ColumnX(column), rowY(choice) - 4);
                out << "v8";
            }
            out << "\"><title>";
            WriteColumnDates(out, c);
            bool first = true;
            for (const int choice : shown) {
                if (!(c.seen & (1u << choice))) continue;
                if (!first) out << ", ";
                WriteValueText(out, choice);
                first = false;
            }
            out << "</title></path>";
        }
        out << '\n';
        return;
    }
    for (const Point& point : m_points) WriteMark(out, X(point.day, days), rowY(point.value), "value", point);
    out << '\n';
}

// The charts of the HTML page: the range of days they span (chart_days.cpp), what is
// gathered of each track over the two walks (chart_figures.cpp), and the inline SVG drawn
// from it (chart_svg.cpp). Values, dates and texts follow the rules of the exact values
// (decode/exact_values.h).
#pragma once

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <functional>
#include <limits>
#include <memory_resource>
#include <optional>
#include <span>
#include <string>
#include <utility>
#include <vector>

#include "decode/field_value.h"
#include "decode/exact_values.h"
#include "decode/track_type.h"
#include "database/table.h"
#include "database/track_profile.h"
#include "output/page/chart_coverage.h"

class PageText;

// A recorded value as a chart places it: the number, 1 or 0, minutes after midnight, or
// the choice's number in the chart's list; NaN for a value that is not recorded (see the
// exact values), since every recorded one is finite. A choice is placed by its text, at its
// own number where the chart's list has that text there, else at the first slot that has
// it, and not at all when no slot has it: lists of other databases may differ.
// Inline, for the walk's loop; a double and not an optional: a value handed back in parts
// and read back whole stalls the store buffer, which took a third of the page's time.
// The list of a choice chart, for ChartValue.
struct ChartChoices {
    std::vector<std::string> texts;  // the nine texts as stored; empty when the list is not held
    // Where each text is in the definitions in force, or null: a value read from the same
    // slot has the same text, which spares comparing it.
    std::vector<const char*> slots;
};

// Where ChartValue places a choice that is not at its own slot of the list: by its text.
double ChoiceByText(const ChoiceValue& value, const ChartChoices& choices);

inline double ChartValue(const FieldValue& value, const ChartChoices& choices) {
    constexpr double none = std::numeric_limits<double>::quiet_NaN();
    return std::visit(
        Overloaded{
            [](IntegerValue v) -> double { return v.value; },
            [](RealValue v) -> double { return std::isfinite(v.value) ? v.value : none; },
            [](YesNoValue v) -> double { return v.yes ? 1 : 0; },
            [](TimeOfDayValue v) -> double { return IsSetTime(v) ? v.hour * 60 + v.minute : none; },
            [&choices](const ChoiceValue& v) -> double {
                if (!v.HasText()) return none;
                if (v.number < choices.slots.size() && choices.slots[v.number] == v.slot) return v.number;
                return ChoiceByText(v, choices);  // out of line: the walk's loop keeps the common case alone
            },
            [](UnknownTypeValue) -> double { return none; },
            [](LostValue) -> double { return none; },
        },
        value);
}


// The plot's width in pixels: a series of more values than this is drawn as the lowest
// and highest value of each pixel column.
inline constexpr int kPlotWidth = 800;

// A number chart of more values than this also draws its trend: at each day that has a
// value, the mean of the values of the kTrendDays days ending on it.
inline constexpr std::size_t kTrendFrom = 14;
inline constexpr std::uint32_t kTrendDays = 7;

// The most days that a number chart makes room for before its values come: 512 KiB, some
// ninety years of days, so that a merge spanning millennia reserves no more for each chart.
inline constexpr std::size_t kMostDaysReserved = std::size_t{1} << 15;

// The values of a day: how many, and their sum.
struct DayValues {
    std::uint32_t day;
    std::uint32_t count;
    double sum;
};
struct TrendPoint {
    std::uint32_t day;
    double mean;
};

// The trend at each day of `days`, which are in day order, each day once: `visit` of each
// TrendPoint, in day order. Every value of the days within kTrendDays ending on it counts
// once; days without a value count for nothing. Handed one by one, so that a chart keeps
// no second series as long as its days.
template <typename Visit>
void VisitTrend(std::span<const DayValues> days, Visit&& visit) {
    std::size_t first = 0;  // of the window
    for (std::size_t i = 0; i < days.size(); ++i) {
        while (days[i].day - days[first].day >= kTrendDays) ++first;
        // Summed afresh for each day: a running sum would carry its rounding along the series.
        std::uint64_t count = 0;
        double sum = 0;
        for (std::size_t in = first; in <= i; ++in) count += days[in].count, sum += days[in].sum;
        visit(TrendPoint{days[i].day, sum / static_cast<double>(count)});
    }
}

// The same of `days` in any order, a day there more than once, as a series.
std::vector<TrendPoint> TrendMeans(std::vector<DayValues> days);

// How the yes/no charts group the months of the range into bars of the share of yes: a
// bar a month, or, where the range touches more months than the plot has pixel columns,
// a bar for each calendar period of monthsPerBar months, so that the counters stay at
// most a plot's width whatever the span of the dates.
struct MonthBars {
    int monthsPerBar = 1;
    int first = 0;  // the first bar's number: its first month from the year 0, over monthsPerBar
    int count = 1;

    // The bar of a day of the range, 0 to count - 1.
    int Of(std::uint32_t day) const;
};

// Where the days of a range lie across the plot (DayRange::Columns), found once for the
// loops that place every record or every day: the first day at 0, the last at kPlotWidth,
// the one day of a range of one day in the middle. The date ticks, the marks, the pixel
// columns and the trend all take their places from it, so that each stands above its date.
struct DayColumns {
    std::uint32_t first;
    double perDay;  // kPlotWidth over the days from the first to the last; 0 for a range of one day
    double base;    // where the first day lies: 0, or the middle for a range of one day

    double Offset(std::uint32_t day) const { return base + (static_cast<double>(day) - static_cast<double>(first)) * perDay; }
    // The pixel column whose middle lies within half a pixel of the day's place.
    int Of(std::uint32_t day) const {
        // Clamped first: a cast out of int's range is undefined; from 0 on it rounds down.
        return static_cast<int>(std::clamp(Offset(day), 0.0, kPlotWidth - 1.0));
    }
};

// The days that the charts span: the first and last record dates of the walk.
struct DayRange {
    std::uint32_t first = 0;
    std::uint32_t last = 0;
    bool any = false;

    void Add(std::uint32_t day);
    // Whether the day lies in the range: a database rewritten after the first walk hands
    // the second one days that the first did not see.
    bool Holds(std::uint32_t day) const { return any && day >= first && day <= last; }
    // The pixel column of a day, 0 to kPlotWidth - 1; a day outside the range has the
    // column of the nearer end.
    int Column(std::uint32_t day) const { return Columns().Of(day); }
    DayColumns Columns() const {
        if (last == first) return {first, 0, kPlotWidth / 2.0};
        return {first, kPlotWidth / static_cast<double>(last - first), 0};
    }
    MonthBars Bars() const;
};

// Where a record's day lies in the range: found once per record, not once per value.
struct DayPlace {
    int column;
    int bar;  // of MonthBars; -1 where no chart needs it
};

// One track: its figures, and its points, or once it has more values than the plot has
// pixels, the range of each pixel column.
class TrackChart {
public:
    // `profiled`: the export's track profile says something of some track; a number chart
    // shows the facts that it gives of this one (column.facts: its unit, target and
    // decimals), or says that it gives no unit. The series that grow along the walk take
    // `memory`, which outlives the chart.
    TrackChart(const TableColumn& column, bool profiled, std::pmr::memory_resource* memory = std::pmr::get_default_resource());

    // A recorded value of a record with a calendar date; `days` holds every such date, and
    // `place` is the day's place in it (its bar wherever NeedsBars()). A value that a track
    // of the chart's kind cannot hold is left out, and a place outside `days` indexes
    // nothing: both come only from a database rewritten between the walks, whose days
    // outside `days` the page leaves out before.
    void Add(std::uint32_t day, const DayPlace& place, double value, const DayRange& days);
    bool NeedsBars() const { return m_kind == ChartKind::yesNo; }
    // The list of a choice track, for ChartValue; empty otherwise.
    const ChartChoices& Choices() const { return m_storedChoices; }
    // A walk made the table again: the slots of `column` that still hold the list's texts.
    void FindChoiceSlots(const TableColumn& column);

    std::size_t Values() const { return m_count; }
    bool Binned() const { return m_count > static_cast<std::size_t>(kPlotWidth); }
    bool HasTrend() const { return m_kind == ChartKind::number && m_count > kTrendFrom; }

    // The room that the chart's value labels need left of the common label column, up to
    // a limit; the page gives every chart the most that one needs, so that they line up.
    double LabelRoom() const;
    // The width of every chart's drawing, in its own units, with that room.
    static double DrawingWidth(double labelRoom);

    // Before the walk of the values: their dates span at most `days` days, which a number
    // track's days are given room for at its first value (growing by doubling touched twice
    // the memory), up to kMostDaysReserved.
    void ExpectDays(std::size_t days);
    // The room that the series of the walk take of the chart's memory, at most, once the
    // days are expected: its days, and its pixel columns.
    std::size_t ExpectedBytes() const;
    // The walk has ended: puts the points of a line or of times, and the trend's days, in
    // day order, once, before the chart is drawn, and finds how the values cover the days
    // of `period` (none without days).
    void EndValues(const DayRange& period);

    // The chart as a <figure>: its title, the SVG with its text alternative, and a caption.
    void WriteFigure(PageText& out, int index, const DayRange& days, double labelRoom) const;
    // The chart's heading and the title of its drawing: the key, and a number track's unit
    // in brackets.
    std::string Title() const;

    // The track's row of the page's summary table (chart_summary.cpp): its key and type,
    // the records that hold a value, their first and last date, the figures of its kind,
    // the days of the period that hold a value and the longest run without one; and where
    // `before` is given, the chart of the same track over the period of the same length
    // before this one, its records, mean, share, median or most frequent choice, and the
    // change from it (empty where it holds no value).
    std::string SummaryRow(const TrackChart* before) const;

private:
    struct Point {
        std::uint32_t day;
        double value;
    };
    struct Column {
        double low = HUGE_VAL;
        double high = -HUGE_VAL;
        std::uint32_t firstDay = UINT32_MAX;  // of its values, for the title of its mark
        std::uint32_t lastDay = 0;
        std::uint16_t seen = 0;  // yes/no and choices: a bit for each value drawn
        bool any = false;
    };
    struct Share {
        std::uint32_t yes = 0;
        std::uint32_t all = 0;
    };

    void Bin(int column, std::uint32_t day, double value);
    // A day that holds a value of a track that is not a number, other than the last day
    // added (the numbers' days are those of m_dayValues).
    void AddValueDay(std::uint32_t day);
    // How far a value lies from the decimal that its shortest text writes: 0 for a whole number.
    double GapOf(double value) const;
    // A number as the page shows it: its exact text, or at the decimals of the profile.
    std::string NumberText(double value) const;
    // " kg" after a number, as the profile gives its unit; empty without one.
    std::string UnitSuffix() const { return m_unit.empty() ? std::string() : " " + m_unit; }
    void WriteUnit(PageText& out) const;
    // The target in words: "60 to 80 kg", "at least 60 kg", "at most 80 kg".
    std::string TargetText() const;
    bool HasTarget() const { return m_targetLow || m_targetHigh; }
    // The range that a number chart's value axis spans: its values' and its target's.
    std::pair<double, double> AxisRange() const;
    // A value as the caption and the marks' titles name it: the number, "Yes" or "No",
    // "HH:MM", the choice's text; written escaped.
    std::string ValueText(double value) const;
    void WriteValueText(PageText& out, double value) const;
    // The start of the title of a pixel column's mark: its dates, then what of them.
    static void WriteColumnDates(PageText& out, const Column& column);
    // A point's mark, its title the point's date and value.
    void WriteMark(PageText& out, double x, double y, const char* kind, const Point& point) const;
    std::string Caption(const DayRange& days) const;
    // The median of the times, in minutes: of an even count, the mean of the two middle
    // ones, rounded down.
    std::size_t MedianMinute() const;
    // The mean of the values at one decimal more than the most precise of them, and no
    // more than their sum holds (MeanDecimals).
    std::string MeanText() const;
    int MeanDecimals() const;
    double Mean() const { return m_sum / static_cast<double>(m_count); }
    // The cells of the summary that compare the track with `before`.
    std::string ComparedCells(const TrackChart& before) const;
    // The row of days without a time under a time chart's times, at `y`.
    void WriteNoTimeRow(PageText& out, const DayRange& days, double y) const;
    double Height() const;
    std::vector<int> ChoiceRowList() const;
    std::size_t ChoiceRows() const;
    void WriteSeries(PageText& out, const DayRange& days, const std::function<double(double)>& y) const;
    void WriteTrendLine(PageText& out, const DayRange& days, const std::function<double(double)>& y) const;
    void WritePlot(PageText& out, const DayRange& days) const;
    void WriteNumberPlot(PageText& out, const DayRange& days) const;
    void WriteTimePlot(PageText& out, const DayRange& days) const;
    void WriteYesNoPlot(PageText& out, const DayRange& days) const;
    void WriteChoicePlot(PageText& out, const DayRange& days) const;

    std::string m_key;
    std::uint8_t m_typeCode;
    TrackType m_type;
    ChartKind m_kind;  // of m_type
    std::vector<std::string> m_choices;  // the nine texts of a choice track's list, in UTF-8; empty when not held
    ChartChoices m_storedChoices;  // the same as stored

    // What the profile gives a number track (database/track_profile.h).
    std::string m_unit;          // as people write it; empty for none
    bool m_unitMissing = false;  // a profile is given, and no unit for this number track
    std::optional<double> m_targetLow, m_targetHigh;
    std::optional<int> m_shownDecimals;
    // The target's ends as the values are compared with them: those of a real as singles,
    // so that 80.1 is in a target up to 80.1.
    double m_inTargetFrom = -HUGE_VAL, m_inTargetTo = HUGE_VAL;
    bool m_countsTarget = false;  // HasTarget(), for the walk's loop

    // The figures.
    std::size_t m_count = 0;
    double m_low = 0, m_high = 0, m_sum = 0;
    std::uint32_t m_lowDay = 0, m_highDay = 0;
    int m_decimals = 0;  // the most of any value's shortest text
    double m_moreDecimalsBelow = 1e10;  // 10^(10 - m_decimals): no single from it on has more decimals
    double m_largestGap = 0;  // reals: the farthest that a value's single lies from its shortest text
    double m_first = 0, m_last = 0;  // of the earliest and the latest day (the first and last record of a day)
    std::uint32_t m_firstDay = 0, m_lastDay = 0;
    std::uint32_t m_yes = 0;
    std::size_t m_inTarget = 0;  // numbers within the target
    std::vector<Share> m_shares;         // yes/no: each bar of the days' MonthBars
    std::vector<std::uint32_t> m_minutes;  // times: how often each minute of the day (made for time tracks alone:
                                           // a database may hold 32767 tracks)
    std::array<std::uint32_t, 9> m_choiceCounts{};

    // Every value, or each pixel column's range.
    std::vector<Point> m_points;
    std::pmr::vector<Column> m_columns;
    // Numbers: the values of each day, for the trend, which needs them whether binned or
    // not. Merged now and then while the days come out of order, so that it holds about as
    // many entries as the track has days; in day order, each day once, after EndValues.
    std::pmr::vector<DayValues> m_dayValues;
    std::size_t m_mergedDays = 0;
    bool m_inOrder = true;  // each day once, in order
    std::size_t m_expectedDays = 0;  // of ExpectDays
    // The other kinds: the days that hold a value, merged now and then as m_dayValues is;
    // in day order, each day once, after EndValues.
    std::pmr::vector<std::uint32_t> m_valueDays;
    std::size_t m_mergedValueDays = 0;
    bool m_valueDaysInOrder = true;
    std::optional<Coverage> m_coverage;  // of the period, after EndValues
};

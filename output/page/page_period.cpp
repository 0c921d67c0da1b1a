/*
 * Works out the period that the page shows and, for a comparison, the stretch of days just before
 * it, and fills a second set of charts with the records of that stretch. Find must run before
 * AddBefore, which takes its range, pixel columns and month bars from it. The charts stand in the
 * order of the AddTrack calls, and their index is also that of the table's column and the row's
 * value.
 */
#include "output/page/page_period.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <string>

#include "decode/exact_values.h"

void PagePeriod::AddTrack(const TableColumn& column, bool profiled) {
    if (Compares()) m_charts.emplace_back(column, profiled);
}

void PagePeriod::FindChoiceSlots(const Table& table) {
    for (std::size_t index = 0; index < m_charts.size() && index < table.columns.size(); ++index) {
        m_charts[index].FindChoiceSlots(table.columns[index]);
    }
}

void PagePeriod::Find(const DayRange& recordDays) {
    m_days = m_before = {};
    // Clamped while still signed: a negative day cast directly would become a huge unsigned one.
    const auto within = [](std::int64_t day) { return static_cast<std::uint32_t>(std::clamp<std::int64_t>(day, 0, kLastCalendarDay)); };
    const bool fromGiven = m_options.fromDay.has_value(), toGiven = m_options.toDay.has_value();
    // An end not given comes from the records, so without records both must be given; otherwise
    // both ranges stay empty.
    if (!recordDays.any && !(fromGiven && toGiven)) return;
    const std::uint32_t first = fromGiven ? within(*m_options.fromDay) : recordDays.first;
    const std::uint32_t last = toGiven ? within(*m_options.toDay) : recordDays.last;
    if (last < first) return;
    m_days.Add(first);
    m_days.Add(last);
    if (!Compares() || first == 0) return;
    // Both ends count: days 100 to 106 are 7 days, compared with 93 to 99. Near day 0 the stretch
    // is shorter, as the subtraction must not wrap: days 3 to 9 are compared with 0 to 2.
    const std::uint32_t length = last - first + 1;
    m_before.Add(first - std::min(length, first));
    m_before.Add(first - 1);
    m_columns = m_before.Columns();
    m_bars = m_before.Bars();
}

void PagePeriod::AddBefore(const TableRow& row, std::size_t shown) {
    const std::uint32_t day = row.DayNumber();
    if (!m_before.Holds(day)) return;
    const DayPlace place{m_columns.Of(day), m_bars.Of(day)};
    for (std::size_t index = 0; index < shown && index < m_charts.size(); ++index) {
        TrackChart& chart = m_charts[index];
        // NaN marks a value that is not recorded; it must not reach the chart's counts and sums.
        const double placed = ChartValue(row.Value(index), chart.Choices());
        if (!std::isnan(placed)) chart.Add(day, place, placed, m_before);
    }
}

std::string PagePeriod::BeforeText() const {
    if (!m_days.any) return "";
    if (!m_before.any) return "No day of the calendar comes before it to compare with.";
    const std::uint32_t days = m_before.last - m_before.first + 1;
    return "The columns Before compare it with the " + std::to_string(days) + (days == 1 ? " day" : " days") +
           " before it, <span class=\"before-from\">" + CalendarDate(m_before.first) + "</span> to <span class=\"before-to\">" +
           CalendarDate(m_before.last) + "</span>.";
}

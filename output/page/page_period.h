// The days of the page's period, and the period of the same length just before it, whose
// figures the summary compares with the period's.
#pragma once

#include <cstddef>
#include <vector>

#include "database/table.h"
#include "output/export_options.h"
#include "output/page/page_charts.h"

class PagePeriod {
public:
    explicit PagePeriod(const ExportOptions& options) : m_options(options) {}

    // Whether the page compares with the period before: the export has a period.
    bool Compares() const { return HasPeriod(m_options); }
    // A track shown, in the table of the first walk; a walk that made the table again.
    void AddTrack(const TableColumn& column, bool profiled);
    void FindChoiceSlots(const Table& table);

    // The first walk has found the days of the period's records: the period runs from its
    // first day, or the first of those, to its last day, or the last of those; the one
    // before it ends the day before its first and is as long (within the calendar).
    void Find(const DayRange& recordDays);
    const DayRange& Days() const { return m_days; }
    const DayRange& DaysBefore() const { return m_before; }

    // A row dated before the period, of the second walk: its values go to the charts of
    // the period before, where it lies within that period; `shown` values of it.
    void AddBefore(const TableRow& row, std::size_t shown);

    // The chart of the track at `index` over the period before; null where the page
    // compares with none.
    const TrackChart* Before(std::size_t index) const { return Compares() ? &m_charts[index] : nullptr; }

    // The sentence of the summary that says what the period before is.
    std::string BeforeText() const;

private:
    const ExportOptions& m_options;
    DayRange m_days;    // none where the period has no record and an open end
    DayRange m_before;  // none where the period starts on the calendar's first day
    DayColumns m_columns{0, 0, 0};  // of m_before
    MonthBars m_bars;
    std::vector<TrackChart> m_charts;
};

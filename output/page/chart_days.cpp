// The calendar of the charts, and the columns and bars of their range of days.
#include "output/page/chart_days.h"

#include <algorithm>

#include "decode/corvel_layout.h"
#include "output/page/page_charts.h"

using namespace std::chrono;

namespace {

// The months a bar of the share of yes may span, in calendar periods: the first that gives
// at most kPlotWidth bars is taken; a hundred years gives 81 over the whole calendar.
constexpr int kMonthsPerBar[] = {1, 2, 3, 4, 6, 12, 24, 60, 120, 240, 600, 1200};

}  // namespace

year_month_day Calendar(std::uint32_t day) {
    return year_month_day{sys_days{days{static_cast<std::int64_t>(day) - kDayNumberOf1970}}};
}

int MonthIndex(std::uint32_t day) {
    const year_month_day date = Calendar(day);
    return static_cast<int>(date.year()) * 12 + static_cast<int>(static_cast<unsigned>(date.month())) - 1;
}

year_month_day MonthStart(int month) { return year{month / 12} / static_cast<unsigned>(month % 12 + 1) / 1; }

std::int64_t DayOf(const year_month_day& date) { return sys_days{date}.time_since_epoch().count() + kDayNumberOf1970; }

MonthBars DayRange::Bars() const {
    const int firstMonth = MonthIndex(first), lastMonth = MonthIndex(last);
    MonthBars bars;
    for (const int months : kMonthsPerBar) {
        bars = {months, firstMonth / months, lastMonth / months - firstMonth / months + 1};
        if (bars.count <= kPlotWidth) break;
    }
    return bars;
}

int MonthBars::Of(std::uint32_t day) const { return MonthIndex(day) / monthsPerBar - first; }

void DayRange::Add(std::uint32_t day) {
    if (!any) {
        first = last = day;
        any = true;
    }
    first = std::min(first, day);
    last = std::max(last, day);
}

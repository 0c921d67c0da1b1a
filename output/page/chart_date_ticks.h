// The ticks of a chart's date axis: a tick at each calendar boundary of the finest step
// that gives at most eight, each with its label; four at least where the range has four
// days or more.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "output/page/page_charts.h"

struct DateTick {
    std::uint32_t day;
    std::string label;
};

// The ticks over the days of `range`: days, weeks or fortnights from its first day
// labelled with the day and month, months with their names, or years; one a day for a
// range of up to four days, four or more for a longer one, none for a range without days.
std::vector<DateTick> DateTicks(const DayRange& range);

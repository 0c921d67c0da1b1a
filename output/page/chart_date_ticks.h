// The ticks of a chart's date axis: a tick at each calendar boundary of a step that gives
// at most eight, each with its label.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "output/page/page_charts.h"

struct DateTick {
    std::uint32_t day;
    std::string label;
};

// The ticks over the days of `range`: days or weeks labelled with the day and month,
// months with their names, or years; at least two for a range of two days or more, one
// for a range of one day, none for a range without days.
std::vector<DateTick> DateTicks(const DayRange& range);

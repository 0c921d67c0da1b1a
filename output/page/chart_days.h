// The calendar of the charts: day numbers as dates, and months counted from the year 0.
#pragma once

#include <chrono>
#include <cstdint>

std::chrono::year_month_day Calendar(std::uint32_t day);

// Months counted from the year 0: year * 12 + month - 1.
int MonthIndex(std::uint32_t day);

// The first day of a month counted from the year 0.
std::chrono::year_month_day MonthStart(int month);

// The day number of a date. Signed: the calendar's first month starts a day before day
// number 0.
std::int64_t DayOf(const std::chrono::year_month_day& date);

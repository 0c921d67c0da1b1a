#include "output/page/chart_date_ticks.h"

#include <chrono>

#include "output/page/chart_days.h"

using namespace std::chrono;

namespace {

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

// Days or weeks from the first day on, labelled with the day and month.
std::vector<DateTick> DayTicks(const DayRange& range, std::uint32_t step) {
    std::vector<DateTick> ticks;
    for (std::uint32_t day = range.first; day <= range.last; day += step) AddDatedTick(ticks, day, true);
    return ticks;
}

}  // namespace

std::vector<DateTick> DateTicks(const DayRange& range) {
    std::vector<DateTick> ticks;
    if (!range.any) return ticks;
    const std::uint32_t span = range.last - range.first;
    if (span <= 56) return DayTicks(range, span <= 8 ? 1 : span <= 28 ? 4 : 7);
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
        // Under two months the range may hold a single first of a month: weeks then, so that
        // a date is read from two ticks.
        return ticks.size() >= 2 ? ticks : DayTicks(range, 7);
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


#include "output/page/chart_date_ticks.h"

#include <chrono>
#include <optional>

#include "output/page/chart_days.h"

using namespace std::chrono;

namespace {

constexpr const char* kMonthNames[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun", "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};

// The most ticks a step may give, and the fewest that a range of as many days or more gets.
constexpr std::size_t kMostTicks = 8;
constexpr std::size_t kFewestTicks = 4;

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

// A step of the date axis: so many days from the first day on, or calendar months or years
// at their first day.
struct DateStep {
    enum Unit { days, months, years } unit;
    int count;
};

// From the finest to the coarsest; the years go on by 1, 2 and 5 times a power of ten.
constexpr DateStep kSteps[] = {{DateStep::days, 1},   {DateStep::days, 2},   {DateStep::days, 4},   {DateStep::days, 7},
                               {DateStep::days, 14},  {DateStep::months, 1}, {DateStep::months, 2}, {DateStep::months, 3},
                               {DateStep::months, 6}, {DateStep::years, 1},  {DateStep::years, 2},  {DateStep::years, 5},
                               {DateStep::years, 10}, {DateStep::years, 20}, {DateStep::years, 50}, {DateStep::years, 100},
                               {DateStep::years, 200}, {DateStep::years, 500}, {DateStep::years, 1000}, {DateStep::years, 2000}};

// The ticks of `step` over the range, or nothing once they are more than `most`.
std::optional<std::vector<DateTick>> TicksOf(const DayRange& range, DateStep step, std::size_t most) {
    std::vector<DateTick> ticks;
    const auto add = [&](std::int64_t day, bool withDay) {
        if (ticks.size() == most) return false;
        AddDatedTick(ticks, static_cast<std::uint32_t>(day), withDay);
        return true;
    };
    switch (step.unit) {
        case DateStep::days:
            for (std::int64_t day = range.first; day <= range.last; day += step.count) {
                if (!add(day, true)) return std::nullopt;
            }
            break;
        case DateStep::months: {  // the first of each step'th month, counted from January
            const year_month_day first = Calendar(range.first);
            year_month_day at = first.year() / first.month() / 1;
            if (DayOf(at) < range.first) at += std::chrono::months{1};
            while (static_cast<unsigned>(at.month()) % step.count != 1 % step.count) at += std::chrono::months{1};
            for (; DayOf(at) <= range.last; at += std::chrono::months{step.count}) {
                if (!add(DayOf(at), false)) return std::nullopt;
            }
            break;
        }
        case DateStep::years: {  // the first of January of each step'th year
            int year = static_cast<int>(Calendar(range.first).year());
            if (DayOf(std::chrono::year{year} / January / 1) < range.first) ++year;
            year += (step.count - year % step.count) % step.count;
            for (std::int64_t day; (day = DayOf(std::chrono::year{year} / January / 1)) <= range.last; year += step.count) {
                if (ticks.size() == most) return std::nullopt;
                ticks.push_back({static_cast<std::uint32_t>(day), std::to_string(year)});
            }
            break;
        }
    }
    return ticks;
}

}  // namespace

std::vector<DateTick> DateTicks(const DayRange& range) {
    if (!range.any) return {};
    const std::size_t fewest = std::min<std::size_t>(range.last - range.first + 1, kFewestTicks);
    // The finest step of at most kMostTicks; where that gives fewer than the fewest, the
    // step before it, whose ticks are then a few more than kMostTicks (each step is at most
    // some 2.5 times the one before).
    const DateStep* finer = nullptr;
    for (const DateStep& step : kSteps) {
        std::optional<std::vector<DateTick>> ticks = TicksOf(range, step, kMostTicks);
        if (!ticks) {
            finer = &step;
            continue;
        }
        if (ticks->size() < fewest && finer != nullptr) {
            if (std::optional<std::vector<DateTick>> more = TicksOf(range, *finer, 2 * kMostTicks)) return *more;
        }
        return *ticks;
    }
    return {};
}

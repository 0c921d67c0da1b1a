// Whether a track has enough data: on how many days of the period it holds a value, and
// its longest run of days without one.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <span>

// A run of days without a value, both ends included.
struct DayGap {
    std::uint32_t from;
    std::uint32_t to;

    std::uint32_t Days() const { return to - from + 1; }
};

struct Coverage {
    std::uint32_t daysWithValue = 0;
    std::uint32_t periodDays = 0;
    std::optional<DayGap> longestGap;  // none where every day holds a value; the earliest of the longest
};

// `visit` of each run of days without a value from `first` to `last`, in order, given the
// days that hold a value in order, each once, as `dayOf` of each element of `days`; days
// outside the period count for nothing.
template <typename Days, typename Visit, typename DayOf = std::identity>
void VisitGaps(const Days& days, std::uint32_t first, std::uint32_t last, Visit&& visit, DayOf dayOf = {}) {
    std::uint64_t next = first;  // the first day not yet seen
    for (const auto& element : days) {
        const std::uint32_t day = std::invoke(dayOf, element);
        if (day < next) continue;
        if (day > last) break;
        if (day > next) visit(DayGap{static_cast<std::uint32_t>(next), day - 1});
        next = std::uint64_t{day} + 1;
    }
    if (next <= last) visit(DayGap{static_cast<std::uint32_t>(next), last});
}

// Of the period from `first` to `last` (first <= last), given the days as VisitGaps takes
// them: read in place, so that a chart's days need no copy as a series of their own.
template <typename Days, typename DayOf = std::identity>
Coverage CoverageOf(const Days& days, std::uint32_t first, std::uint32_t last, DayOf dayOf = {}) {
    Coverage coverage;
    coverage.periodDays = last - first + 1;
    std::uint32_t without = 0;
    VisitGaps(
        days, first, last,
        [&](const DayGap& gap) {
            without += gap.Days();
            if (!coverage.longestGap || gap.Days() > coverage.longestGap->Days()) coverage.longestGap = gap;
        },
        dayOf);
    coverage.daysWithValue = coverage.periodDays - without;
    return coverage;
}

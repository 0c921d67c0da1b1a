// Whether a track has enough data: on how many days of the period it holds a value, and
// its longest run of days without one.
#pragma once

#include <cstdint>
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

// Of the period from `first` to `last` (first <= last), given the days that hold a value,
// in order, each once; days outside the period count for nothing.
Coverage CoverageOf(std::span<const std::uint32_t> days, std::uint32_t first, std::uint32_t last);

// `visit` of each run of days without a value from `first` to `last`, in order, given the
// days as CoverageOf takes them.
template <typename Visit>
void VisitGaps(std::span<const std::uint32_t> days, std::uint32_t first, std::uint32_t last, Visit&& visit) {
    std::uint64_t next = first;  // the first day not yet seen
    for (const std::uint32_t day : days) {
        if (day < next) continue;
        if (day > last) break;
        if (day > next) visit(DayGap{static_cast<std::uint32_t>(next), day - 1});
        next = std::uint64_t{day} + 1;
    }
    if (next <= last) visit(DayGap{static_cast<std::uint32_t>(next), last});
}

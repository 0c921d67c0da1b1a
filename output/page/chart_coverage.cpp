/*
 * Counts days with a value by subtracting the gaps: days 12 and 15 in 10 to 19 leave 10 - 8 = 2.
 */
#include "output/page/chart_coverage.h"

Coverage CoverageOf(std::span<const std::uint32_t> days, std::uint32_t first, std::uint32_t last) {
    Coverage coverage;
    coverage.periodDays = last - first + 1;
    std::uint32_t without = 0;
    VisitGaps(days, first, last, [&](const DayGap& gap) {
        without += gap.Days();
        // Strictly longer, so the earliest of equal gaps stays.
        if (!coverage.longestGap || gap.Days() > coverage.longestGap->Days()) coverage.longestGap = gap;
    });
    coverage.daysWithValue = coverage.periodDays - without;
    return coverage;
}

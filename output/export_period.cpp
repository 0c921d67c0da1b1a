/*
 * Turns the two date options into day numbers in ExportOptions and tests records against them.
 * SetPeriodEnd handles one end at a time, so PeriodOrderProblem can judge the pair only once both
 * are set.
 */
#include "output/export_period.h"

#include "decode/exact_values.h"

std::optional<std::string> SetPeriodEnd(ExportOptions& options, PeriodEnd end, std::string_view date) {
    const std::string name = end == PeriodEnd::from ? "--from" : "--to";
    const std::string text(date);
    const std::optional<std::int64_t> day = DayNumberOfDate(date);
    // Must come before the general test: 2026-02-30 has the right form but no day number.
    if (!day && HasDateForm(date)) return name + "=" + text + ": " + text + " is not a day of the calendar";
    if (!day) return name + " takes a date YYYY-MM-DD, not '" + text + "'";
    (end == PeriodEnd::from ? options.fromDay : options.toDay) = day;
    return std::nullopt;
}

std::optional<std::string> PeriodOrderProblem(const ExportOptions& options) {
    if (!options.fromDay || !options.toDay || *options.fromDay <= *options.toDay) return std::nullopt;
    return "--from " + DateOfDayNumber(*options.fromDay) + " comes after --to " + DateOfDayNumber(*options.toDay);
}

bool KeepsDay(const ExportOptions& options, std::uint32_t day) {
    if (!HasPeriod(options)) return true;
    // With only fromDay set, a day past the calendar would otherwise pass as late enough.
    if (!HasCalendarDate(day)) return false;
    return (!options.fromDay || day >= *options.fromDay) && (!options.toDay || day <= *options.toDay);
}

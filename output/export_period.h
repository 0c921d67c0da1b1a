// The period of an export as mavrix-cli's --from and --to and the Windows program's period
// dialog take it: each end a date YYYY-MM-DD, and the problem of a bad one in the command
// line's words, which both show.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "output/export_options.h"

enum class PeriodEnd { from, to };

// Sets the end `end` of the period of `options` to the day of `date`. The problem, naming
// the option, when `date` is not of the form YYYY-MM-DD ("--from takes a date YYYY-MM-DD,
// not '2026-6-1'") or is a day that the calendar lacks ("--to=2026-02-30: 2026-02-30 is not
// a day of the calendar"); `options` is then as it was.
std::optional<std::string> SetPeriodEnd(ExportOptions& options, PeriodEnd end, std::string_view date);

// The problem of a period whose first day comes after its last ("--from 2026-07-01 comes
// after --to 2026-06-01"); nothing for another, or an open end.
std::optional<std::string> PeriodOrderProblem(const ExportOptions& options);

// Whether the export keeps a record of day number `day`: every one without a period; in
// a period, one whose calendar date is in it (a record without one is in no period).
bool KeepsDay(const ExportOptions& options, std::uint32_t day);

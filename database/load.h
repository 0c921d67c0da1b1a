// The load: opens the database at `path` in a session and builds its report.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "database/session.h"
#include "database/report_list.h"

// The report's shape, for a count of it that does not make it (the check's, of a file
// too large to report within its budget): the lines before the record list (the line of
// BeginReport, the version and the three header dates), the lines of record 0 (a blank
// and the three counts), of a deleted entry (its mark) and of a data record.
inline constexpr std::uint64_t kReportHeadLines = 5;
inline constexpr std::uint64_t kReportSummaryLines = 4;
inline constexpr std::uint64_t kReportDeletedLines = 1;
inline constexpr std::uint64_t kReportDataLines = 1;
// The longest of the lines of fixed words and numbers (the version, a header date, a
// count, a deleted mark), with its line end.
inline constexpr std::uint64_t kLongestReportFixedLine = 64;
// The longest data line of `tracks` values, with its line end: the date, then a blank
// and the longest text of each value.
std::uint64_t LongestReportDataLine(std::uint64_t tracks);

// Clears `report` and appends its first line, which names the file at `path` (its control
// characters as \xNN, so that it stays one line and moves no cursor). The load appends it
// before the open, so that it stays alone in the report when the open fails.
void BeginReport(const std::string& path, ReportList& report);

// Appends the rest of the report of the database that `session` holds open, after the
// line of BeginReport: the version and dates, the summary counts, one line per data record
// and a mark per deleted record (a walk of the session). A failure (CFileException,
// CMemoryException) ends the report where it happens; the lines appended so far stay.
void ReportOpenDatabase(DatabaseSession& session, ReportList& report);

// The load: BeginReport, session.Open(path) (which clears the session's record list and
// lets go of the file of an earlier load), then ReportOpenDatabase. The file stays held
// for the export. A failure ends the load where it happens; the lines appended so far
// stay.
void LoadDatabase(DatabaseSession& session, const std::string& path, ReportList& report);

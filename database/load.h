// The load: opens the database at `path` in a session and builds its report.
#pragma once

#include <string>
#include <vector>

#include "database/session.h"
#include "database/report_list.h"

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

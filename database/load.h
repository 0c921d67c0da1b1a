// The load: opens the database at `path` in a session and builds its report.
#pragma once

#include <string>
#include <vector>

#include "database/session.h"
#include "database/report_list.h"

// Clears the session's record list and `report`, lets go of the file of an earlier load,
// then appends the report line by line: the file's name (its control characters as \xNN,
// so that it stays one line and moves no cursor), the version and dates, the
// summary counts, one line per data record and a mark per deleted record. The file stays
// held for the export. A failure (CFileException, CMemoryException) ends the load where
// it happens; the lines appended so far stay.
void LoadDatabase(DatabaseSession& session, const std::string& path, ReportList& report);

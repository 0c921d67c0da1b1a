// The load: reads the database at `path` into the process-wide DatabaseFile and builds
// its report.
#pragma once

#include <string>
#include <vector>

#include "decode/database_file.h"
#include "report/report_list.h"

// Clears `records` and `report`, then appends the report line by line: the file's name,
// the version and dates, the summary counts, one line per data record and a mark per
// deleted record. The file stays open for the export. A failure (CFileException,
// CMemoryException) ends the load where it happens; the lines appended so far stay.
void LoadDatabase(const std::string& path, PdbHeader& header, std::vector<PdbRecordEntry>& records,
                  ReportList& report);

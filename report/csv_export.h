// The CSV export: walks the record list of the last load again over the still-open
// DatabaseFile and writes the header line and one line per live data record.
//
//   Date, <track 1>, <track 2>, ...          at record 1 (an empty line with no tracks)
//   MM/DD/YYYY , <value 1>, <value 2>, ...   one per live data record
//
// Every line ends with CR LF on every platform; texts are single-byte, as stored, with no
// byte order mark. A text holding a comma, a double quote, a CR or an LF is written
// between double quotes with each double quote doubled; every other text as it is.
//
// Asking for the file name and showing a message belong to the caller.
#pragma once

#include <cstdio>
#include <string>
#include <vector>

#include "decode/database_file.h"

// What the caller shows when the export did not run to its end.
inline constexpr const char* kExportOpenFailedMessage = "Could not open file, try again";
inline constexpr const char* kExportWriteFailedMessage = "Could not write file, the export is incomplete";

enum class ExportOutcome {
    written,
    couldNotOpen,  // nothing was written
    writeFailed,   // the file holds what was written before the failure
};

// The message for an outcome other than `written`; nullptr for `written`.
const char* ExportOutcomeMessage(ExportOutcome outcome);

// Writes the CSV of `records` (the record list of the last load) to `out`, which must be
// a binary stream, re-reading records 0 and 1 into CurrentSummary and
// CurrentDefinitions. Returns false when a write failed; the walk stops there. A
// CFileException or CMemoryException of the walk propagates, with the lines before it
// written.
bool WriteCsv(std::FILE* out, const std::vector<PdbRecordEntry>& records);

// Creates the file at `path`, or cuts it to zero length, writes the CSV of `records` into
// it and closes it. An empty record list (no load yet, or a load that failed before its
// record list) gives an empty file. A CFileException or CMemoryException of the walk
// propagates after the file was closed with the lines written so far.
ExportOutcome ExportCsv(const std::string& path, const std::vector<PdbRecordEntry>& records);

// The legacy CSV, the export's default format: the header line and one line per live
// data record.
//
//   Date, <track 1>, <track 2>, ...          at record 1 (an empty line with no tracks)
//   MM/DD/YYYY , <value 1>, <value 2>, ...   one per live data record
//
// Every line ends with CR LF on every platform; texts are single-byte, as stored, with no
// byte order mark. A text holding a comma, a double quote, a CR or an LF is written
// between double quotes with each double quote doubled, and the blank before it goes
// inside the quotes (`," a,b"`): the field is then the text with one leading blank, as
// every other field is, and strict and lenient readers alike keep every column in place.
// Every other text is written as it is.
#pragma once

#include <cstdio>
#include <string>

#include "output/export.h"

// The legacy CSV (ExportFormat::legacy) of the session's last load, to `out`; as
// WriteExport.
inline bool WriteCsv(DatabaseSession& session, ByteSink& out) { return WriteExport(session, {}, out); }
inline bool WriteCsv(DatabaseSession& session, std::FILE* out) { return WriteExport(session, {}, out); }

// The legacy CSV as the new version of the file at `path`; as Export.
inline ExportResult ExportCsv(DatabaseSession& session, const std::string& path, ExportGuard* guard = nullptr) {
    return Export(session, path, {}, guard);
}

// The legacy CSV (ExportFormat::legacy), the export's default options, in one call: what
// the tests and the benchmarks of that format ask for again and again.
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

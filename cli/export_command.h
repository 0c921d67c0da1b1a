// mavrix-cli export: one database to a file or standard output, or many into a folder.
#pragma once

#include <string>
#include <vector>

#include "database/session.h"
#include "output/export_options.h"

// Opens the database at `databasePath` in `session`, warns when it is not sound
// (WarnIfNotSound), and exports it to `outPath` ("-": standard output); the exit status.
int RunExport(DatabaseSession& session, const std::string& databasePath, const std::string& outPath,
              const ExportOptions& options);

// Exports each database into `folder`, each with a session of its own, under the names of
// OutputNames; one line per input on standard error. Status 1 if any input failed.
int RunBatchExport(const std::vector<std::string>& databases, const std::string& folder, const ExportOptions& options);

// The file name extension of a batch export's outputs in `format` (".csv"): the first of
// its row's (output/formats.h).
std::string OutputExtension(ExportFormat format);

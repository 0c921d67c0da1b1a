// mavrix-cli export: one database to a file or standard output, or many into a folder.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

#include "cli/output_guard.h"
#include "database/session.h"
#include "output/export_options.h"

// Opens the database at `databasePath` in `session`, warns when it is not sound
// (WarnIfNotSound), and exports it to `outPath` ("-": standard output); the exit status.
// An OUT that RefusedOutput names is left alone before the database is read. Status 2,
// and no OUT, when the track profile does not fit the database's tracks.
int RunExport(DatabaseSession& session, const std::string& databasePath, const std::string& outPath,
              const ExportOptions& options, const OutputChoice& choice);

// Exports each database into `folder`, each with a session of its own, under the names of
// OutputNames; one line per input on standard error. Status 1 if any input failed. An
// output that KeptOutput names is left alone. An input whose tracks the track profile does
// not fit is not written, and the status is then 2. `jobs` exports run side by side, each in a
// thread of its own; their lines come in the order of the inputs, each input's together.
int RunBatchExport(const std::vector<std::string>& databases, const std::string& folder, const ExportOptions& options,
                   const OutputChoice& choice, std::size_t jobs = 1);

// The jobs of a batch export without --jobs: one per core of the machine, at least one.
std::size_t DefaultJobs();

// The file name extension of a batch export's outputs in `format` (".csv"): the first of
// its row's (output/formats.h).
std::string OutputExtension(ExportFormat format);

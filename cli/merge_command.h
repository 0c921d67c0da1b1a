// mavrix-cli merge: one timeline of the data records of several backups, each record
// once with the backup it came from (database/timeline.h).
#pragma once

#include <string>
#include <vector>

#include "cli/output_guard.h"
#include "output/export_options.h"

// Merges `databases` and writes the timeline to `outPath` ("-": standard output); one line
// per input on standard error with what became of its records. Status 1 when an input
// failed (the others are still written) or the output could not be written. OUT is never
// one of `databases`, opened or not; one that RefusedOutput names is left alone. Status 2,
// and no OUT, when the track profile does not fit the merged tracks.
int RunMerge(const std::vector<std::string>& databases, const std::string& outPath, const ExportOptions& options,
             const OutputChoice& choice);

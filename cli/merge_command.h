// mavrix-cli merge: one timeline of the data records of several backups, each record
// once with the backup it came from (database/timeline.h).
#pragma once

#include <string>
#include <vector>

#include "cli/output_guard.h"
#include "database/timeline.h"
#include "output/export_options.h"

// What merge takes beside the export's options.
struct MergeOptions {
    std::vector<TrackRename> renames;  // --rename
    bool verbose = false;              // --verbose: each replaced record's line too
};

// Merges `databases` and writes the timeline to `outPath` ("-": standard output); on
// standard error the lines of the merge (CheckedMerge::Lines: each input's, in rank
// order), then, once OUT is written, what it holds (OutcomeLine). Status 1 when an input
// failed (the others are still written) or the output could not be written. OUT is never
// one of `databases`, opened or not; one that RefusedOutput names is left alone. Status 2,
// and no OUT, when the track profile does not fit the merged tracks.
int RunMerge(const std::vector<std::string>& databases, const std::string& outPath, const ExportOptions& options,
             const OutputChoice& choice, const MergeOptions& merging = {});

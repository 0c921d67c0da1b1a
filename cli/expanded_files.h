// The FILE arguments of mavrix-cli's command line with their wildcards expanded, as the
// system's tools take them (ExpandFileArguments: on Windows, where no shell does it),
// before the command runs. OUT is never expanded.
#pragma once

#include <optional>
#include <string>

#include "cli/arguments.h"

struct ExpandedFiles {
    // A pattern that matched several files where the command takes one FILE.
    std::optional<std::string> usageProblem;
    // A pattern matched nothing, or a file that cannot be opened by its name: each is named
    // on standard error, and the status is 1.
    bool anyFailed = false;
    // Whether a FILE is left for the command (one that takes a FILE needs it).
    bool commandRuns = true;
};

// Replaces the FILEs of `parsed` by the files they name, in the order given, and names
// each pattern that matches nothing ("no file matches C:\Palm\*.pdb"); the others run.
ExpandedFiles ExpandFiles(Arguments& parsed);

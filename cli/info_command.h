// mavrix-cli info: what each database holds, without its records.
#pragma once

#include <string>
#include <vector>

#include "cli/arguments.h"
#include "database/track_profile.h"

// For each FILE, in a session of its own opened once: the header, the counts of the
// entries and of the summary, the first and last record dates and the tracks in force,
// as text for people or as the json export's head with "first" and "last" (one object,
// or for several FILEs an array with null for each FILE that could not be opened). A
// FILE that cannot be opened is named on standard error and the others go on; a damaged
// one gets the warning of report and export, and a read that fails part way shows what
// came before it. With a `profile` (--profile), each track shows its unit, code and target;
// a FILE whose tracks it does not fit gets the profile's message in place of its info,
// and the status is then 2 (a usage error). Status 0 when every FILE was read to its end.
int RunInfo(const std::vector<std::string>& files, InfoFormat format, const TrackProfile* profile = nullptr);

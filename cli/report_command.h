// mavrix-cli report: the load's report, streamed to standard output.
#pragma once

#include <string>

#include "database/session.h"

// Opens the database at `path` in `session`, warns when it is not sound
// (WarnIfNotSound), and prints its report; the exit status.
int Report(DatabaseSession& session, const std::string& path);

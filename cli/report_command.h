// mavrix-cli report: the load's report, streamed to standard output.
#pragma once

#include <string>

#include "database/session.h"

// Prints the report of the database at `path`; the exit status.
int Report(DatabaseSession& session, const std::string& path);

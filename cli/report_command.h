// mavrix-cli report: the load's report, streamed to standard output.
#pragma once

#include <string>

#include "report/database_session.h"

// Prints the report of the database at `path`; the exit status.
int Report(DatabaseSession& session, const std::string& path);

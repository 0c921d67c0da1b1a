// mavrix-cli check: the diagnosis of each file, and the warning that the other commands
// give for a file that is damaged or not a Corvel database.
#pragma once

#include <string>
#include <vector>

#include "database/check.h"
#include "database/session.h"

// Prints the check of each file; status 0 when every one is a sound Corvel database.
int RunCheck(const std::vector<std::string>& files);

// One line on standard error when the file that `session` holds open is not a Corvel
// database, or is a damaged one (the first finding, and the check to run for all of
// them); the command then goes on with the same open file as for any file. Returns the
// check, whose findings say what a failure of the load that follows met
// (DatabaseFailure).
DatabaseCheck WarnIfNotSound(DatabaseSession& session);

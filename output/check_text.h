// The text of a check (database/check.h) as mavrix-cli check prints it.
#pragma once

#include <string>
#include <vector>

#include "database/check.h"

// The check as text lines for a terminal: the verdict, then what was read and each
// finding. Stored texts appear as ShownStoredText gives them, so that no file can move
// the cursor; the file's name, and a failure's sentence, have their control characters
// as \xNN.
std::vector<std::string> FormatCheck(const DatabaseCheck& check);

// Why the tool leaves an input alone: no Corvel database at all, or a folder. One sentence
// each, so that every command that reads databases (export, the batch export, info, merge)
// says it in the same words.
#pragma once

#include <optional>
#include <string>

#include "database/check.h"
#include "database/session.h"
#include "database/table.h"
#include "output/damage_text.h"
#include "output/database_failure.h"

// LostRecordsMessage (output/damage_text.h) counts the records that a typed export lost.

// "FILE: not a Corvel database: it looks like a text or CSV file" (or without what it looks
// like where nothing better can be said), when `check` calls the file not a Corvel
// database; nothing otherwise. The commands that would make data of the file refuse it.
std::optional<std::string> NotCorvelRefusal(const DatabaseCheck& check);
// The same for the file that `session` holds open, from the check of its layout alone.
std::optional<std::string> NotCorvelRefusal(DatabaseSession& session);

// FolderRefusal, for a folder given as a database: output/database_failure.h.

// What an existing output file is, for a front end that replaces a user's file only when
// told to: a Palm database (a backup, which no export ever is) and a SQLite database that
// another program wrote. What Mavrix writes is replaced as always: text (csv, json, a
// page, sql) and a SQLite database with Mavrix's application_id.
#pragma once

#include <cstdint>
#include <string>

#include "platform/exceptions.h"

// The application_id of every SQLite database that Mavrix writes (PRAGMA application_id,
// the four bytes at offset 68 of the file, big-endian): "MVRX".
inline constexpr std::uint32_t kMavrixSqliteApplicationId = 0x4D565258;

struct ExistingOutput {
    enum class Kind {
        replaceable,   // missing, empty, not a regular file, or of a kind Mavrix writes
        palmDatabase,  // decode/database_file.h: IsPalmDatabaseHeader
        otherSqlite,   // the SQLite magic without Mavrix's application_id
        unreadable,    // its first bytes could not be read to tell
    };
    Kind kind = Kind::replaceable;
    CFileException failure;  // unreadable: why
};

// What the file at `path` (links followed) is; reads its first 78 bytes at most.
ExistingOutput ExistingOutputAt(const std::string& path);

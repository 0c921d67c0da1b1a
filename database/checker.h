// The reading half of the check (database/check.h): the layout and records of an open
// file, taken as the readers take them, with every finding.
#pragma once

#include <cstdint>

#include "database/check.h"
#include "database/session.h"

// Where the readers can no longer position: offsets of 2^31 and more are negative as
// CFile::Seek takes them.
inline constexpr std::uint32_t kFirstUnreachableOffset = 0x80000000;

// Fills in `check` from the file that `session` holds open, with the header and record
// list that its open read: the file's size, what was read and each finding, not the
// verdict. Leaves the session's summary and definitions as they were. Throws
// CFileException for a read that the system refused.
void CollectFindings(DatabaseSession& session, DatabaseCheck& check);

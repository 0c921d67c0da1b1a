// The words for a file that is damaged or not a Corvel database, as mavrix-cli says them
// on standard error and the Windows program in its message after the report: one
// sentence for each case, so that both say the same.
#pragma once

#include <optional>
#include <string>

#include "database/check.h"
#include "database/table.h"

// "FILE: damaged copy: 69 records past the end of the file left out, 1 record cut (record
// 52); mavrix-cli check 'FILE' names every finding": the records of `counts` that an
// export by the exact rule leaves out or cuts. Only for counts that Lost() something.
std::string LostRecordsMessage(const std::string& path, const SourceCounts& counts);
// Its middle: "69 records past the end of the file left out, 1 record cut (record 52)".
std::string LostRecordsText(const SourceCounts& counts);

// "FILE: not a Corvel database: it looks like a text or CSV file" (NotCorvelWords).
std::string NotCorvelMessage(const DatabaseCheck& check);

// The warning about a file that the check calls damaged ("FILE: warning: damaged Corvel
// database: the first finding, and 2 more findings; mavrix-cli check 'FILE' names every
// finding") or not a Corvel database ("FILE: warning: not a Corvel database: the first
// reason"); nothing for a sound or unreadable one.
std::optional<std::string> NotSoundWarning(const DatabaseCheck& check);

// What the Windows program tells after the report of a file that is not sound: what is
// wrong, in the words above (`lost`: the records an export by the exact rule loses, under
// the definitions of the load), then what the exports do about it. Nothing for a sound file.
std::optional<std::string> ReportNotice(const DatabaseCheck& check, const SourceCounts& lost);

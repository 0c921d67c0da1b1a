// The check of one file: whether it is a sound Corvel database, a damaged one or not one
// at all, with each finding named. It reads the file as the readers do (every number
// through ByteCursor, bytes past the end of the file as zero), but goes on past every
// problem, so that one run names them all.
//
// A file is not a Corvel database when
//   - it is shorter than the 78-byte header, or larger than any handheld's database
//     (kLargestDatabase: 256 MiB, a video or an archive given by mistake);
//   - its 32-byte name field holds no NUL, or a control byte (0x01 to 0x1F, 0x7F) before it;
//   - it holds no entry, or its entry list (8 bytes an entry) does not fit in the file;
//   - record 0 has room for fewer than its 16 bytes (up to the next record in the file,
//     or the end of the file).
// The type and creator are shown, not judged: nothing in the layout fixes them. A copy cut
// short is a damaged database, however little of it is left.
// A Corvel database is damaged when
//   - an entry points past the end of the file;
//   - an entry points at 2^31 or more: the readers cannot position there, and the report
//     and the export stop at it;
//   - an entry points into the header or the entry list, or before the entry ahead of it;
//   - record 0 or record 1 is deleted, or there is no record 1;
//   - the summary's track or niner count is negative;
//   - the definitions' size (trackCount × 18 + ninerCount × 192) is negative: the load
//     ends with "Out of memory.";
//   - the definitions need more bytes than record 1 has (up to the next record or the end
//     of the file);
//   - a track has a type code above 5;
//   - a choice track names a niner list that the definitions do not hold;
//   - a live data record's day number is outside 24106 to 48961 (1970-01-01 to
//     2038-01-19, the dates the report shows);
//   - a live data record's choice field holds a number above 8;
//   - a live data record has fewer bytes than the record size (4 plus its fields) before
//     the next record or before the end of the file.
// A record's room runs from its offset to the next offset in the file (the entries sorted
// by offset, equal offsets in entry order) or to the end of the file. A live data record
// with no byte in the file is not read: its day number and fields are not checked.
// The fields of the data records are checked while a budget of kCheckFieldBudget fields
// lasts, so that a small file describing 65535 records of 32767 tracks is checked in
// bounded time; the records after it have their day number and size checked, and the
// check says how many were checked in full. Deleted records are not read.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "decode/corvel_layout.h"
#include "decode/file_look.h"
#include "database/session.h"

// How many fields of data records one check reads; the legacy report is made and counted
// exactly while its data records hold no more fields than this.
inline constexpr std::uint64_t kCheckFieldBudget = 4'000'000;

enum class CheckVerdict {
    sound,       // a Corvel database with no finding
    damaged,     // a Corvel database with findings
    notCorvel,   // not a Corvel database: the findings are the reasons
    unreadable,  // the file could not be opened or read: `failure` says why
};

// One thing outside the layout, counted over the whole file.
struct CheckFinding {
    std::string id;          // short and stable, for scripts: "day-out-of-range"
    std::string sentence;    // for people: what, how many, the first case
    bool notCorvel = false;  // a reason why the file is not a Corvel database
    // For a finding that makes the load fail: its first case in a few plain words, for the
    // failure's message ("entry 7 of 12 is at offset 2147483648, ..."); empty otherwise.
    std::string detail;
    // The record (entry, from 0) of the first case, where the cases are records.
    std::optional<std::size_t> record;
};

struct CheckedHeader {
    std::string name;  // the stored bytes before the first NUL
    std::string type;
    std::string creator;
    std::int32_t version = 0;
    std::optional<std::string> created;  // UTC, "YYYY-MM-DDTHH:MM:SSZ"; none for 0
    std::optional<std::string> modified;
    std::optional<std::string> lastBackup;
    std::uint32_t numRecords = 0;
};

struct CheckedEntries {
    std::uint32_t live = 0;
    std::uint32_t deleted = 0;
    std::uint32_t pastEnd = 0;      // past the end of the file, below 2^31
    std::uint32_t unreachable = 0;  // at 2^31 or more
    std::uint32_t misplaced = 0;    // inside the header or the entry list, or before the entry ahead
};

// Records 0 and 1 as the readers take them.
struct CheckedDefinitions {
    bool summaryRead = false;
    CorvelSummary summary;  // zeros when record 0 was not read
    bool definitionsRead = false;
    std::int32_t blockSize = 0;   // trackCount × 18 + ninerCount × 192
    std::uint64_t blockRoom = 0;  // the bytes record 1 has
    std::int32_t tracksInForce = 0;
    std::int32_t recordSize = 4;  // of a data record: the day number alone without definitions
};

struct CheckedData {
    std::uint32_t records = 0;        // live data records
    std::uint32_t read = 0;           // of those, the records with a byte in the file, read
    std::uint32_t fieldsChecked = 0;  // of those, the records whose fields were checked: all but
                                      // those after the budget ran out
};

// How large the report of the load (mavrix-cli report, piped) is; not counted for a file
// that is not a Corvel database.
struct LegacyReportSize {
    std::uint64_t lines = 0;
    std::uint64_t bytes = 0;  // each line with its line end
    bool exact = false;       // false: counted from the layout, `bytes` an upper bound
    std::optional<std::string> failure;  // the message the load ends with
};

struct DatabaseCheck {
    std::string path;
    CheckVerdict verdict = CheckVerdict::unreadable;
    std::string failure;  // why the file could not be opened or read
    std::uint64_t fileSize = 0;
    CheckedHeader header;
    CheckedEntries entries;
    CheckedDefinitions definitions;
    CheckedData data;
    LegacyReportSize legacyReport;
    std::vector<CheckFinding> findings;  // for notCorvel, the reasons alone
    FileLook look = FileLook::other;     // for notCorvel, what the file looks like instead
};

// Opens `path` in a session of its own (DatabaseSession::Open) and checks it, then counts
// the legacy report over the same open file. Never throws for what the file holds.
DatabaseCheck CheckDatabase(const std::string& path);

// The check of the file that `session` holds open, without the count of the legacy
// report: the verdict and the findings (within the same field budget), for the warning
// that the report and the export give first, over the file they then read. Leaves the
// session's summary and definitions as they were (a walk positions each record itself,
// so where the check left the file is of no matter).
DatabaseCheck CheckFindings(DatabaseSession& session);

// A text stored in the file as the check shows it: between double quotes, every byte
// outside printable ASCII (and a double quote or a backslash) as \xNN, so that no file
// can move the cursor.
std::string ShownStoredText(std::string_view bytes);

// "sound", "damaged", "notCorvel", "unreadable".
std::string_view VerdictName(CheckVerdict verdict);

class Checker;

// The check of the file that a session holds open, made along the session's next walk,
// so that a command reads the file once: the layout (header, entry list, records 0 and
// 1) when it is made, the data records as the walk reads them, and in Finish those that
// no walk reached. A file whose layout has findings is checked whole when it is made:
// the warning about it goes before the command's output.
class CheckAlongWalk {
public:
    explicit CheckAlongWalk(DatabaseSession& session);
    ~CheckAlongWalk();
    CheckAlongWalk(const CheckAlongWalk&) = delete;
    CheckAlongWalk& operator=(const CheckAlongWalk&) = delete;

    // Whether the check is whole already (Finish has nothing left to read).
    bool Whole() const { return m_checker == nullptr; }
    // The findings so far: those that say what a failure of a walk met are among them
    // from the start.
    const DatabaseCheck& SoFar() const { return m_check; }
    // The whole check, with its verdict.
    const DatabaseCheck& Finish();

private:
    DatabaseSession& m_session;
    DatabaseCheck m_check;
    std::unique_ptr<Checker> m_checker;  // until the check is whole
};

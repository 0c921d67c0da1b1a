// One timeline from several backups of a patient's database: every data record once, each
// with the backup it came from. docs/formats.md ("Merging backups") gives the rules; in
// short: the newest backup ranks first, a record is known again by its unique id, date
// and how many earlier records of its backup share both, a record the handheld restored
// under a new id by its date and values, and an id deleted in a newer backup drops the
// record from the older ones.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "decode/corvel_layout.h"
#include "decode/database_file.h"
#include "platform/exceptions.h"
#include "platform/file_status.h"

class CFile;
class RecordVisitor;

// What became of one backup's data records.
struct TimelineCounts {
    std::size_t records = 0;     // the live data records read
    std::size_t taken = 0;       // in the timeline with this backup as their source
    std::size_t same = 0;        // known again, with every value as a higher-ranked backup has it
    std::size_t changed = 0;     // known again with other values: the higher-ranked copy stays
    std::size_t duplicates = 0;  // equal to a record of a higher-ranked backup on their date
    std::size_t deleted = 0;     // their unique id was deleted in a higher-ranked backup
};

struct TimelineSource {
    std::string path;
    std::size_t rank = 0;  // 1 for the first-ranked backup
    PdbHeader header;      // as read; zeros where the open failed before it
    FileStatus status;     // of the file as opened; not `known` when the open failed
    TimelineCounts counts;
    // Why the backup adds nothing or stops part way; none when it was read whole.
    std::optional<std::string> failure;
    // It holds records, and none of their identities is in another backup.
    bool sharesNoRecord = false;
};

// A record that two backups hold with different values: the copy of `kept` stays, that of
// `replaced` is left out (both indexes into Sources()).
struct ChangedRecord {
    std::uint32_t day;
    std::uint32_t uniqueID;
    std::size_t kept;
    std::size_t replaced;
};

class Timeline {
public:
    // The message of a backup that could not be read, named by its path.
    using DescribeFailure = std::function<std::string(const std::string& path, const CException& failure)>;

    // Called with each file once it is open, before any is read: where a test attaches a
    // file of its own (CFile::Attach).
    using Opened = std::function<void(const std::string& path, CFile& file)>;

    // Reads each database of `paths` once, in the order given (a path may come twice), and
    // merges their data records. A backup that fails adds what was read before the
    // failure; one that changed while it was read takes no part (no tracks, records or
    // deletions, every count 0); both get their failure. Throws CMemoryException when the
    // records cannot be held.
    static Timeline Merge(std::span<const std::string> paths, const DescribeFailure& describe, const Opened& opened = {});

    Timeline(Timeline&&) noexcept;
    Timeline& operator=(Timeline&&) noexcept;
    ~Timeline();

    // One per path, in the order given.
    const std::vector<TimelineSource>& Sources() const;
    // In the order met.
    const std::vector<ChangedRecord>& Changed() const;
    std::size_t RecordCount() const;

    // Whether `test` holds for some choice text of a list held by one of the backups: the
    // texts that the records' choice values can have.
    bool AnyChoiceText(const std::function<bool(std::string_view)>& test) const;

    // Walks the timeline: OnDataBegins with the merged tracks (a summary and definitions
    // made for them: the tracks' names and types, a choice track's texts from every
    // backup that has it, as many as a list holds), then OnDataRecord for each record in
    // order, its Source() the index of its backup, its values one per merged track (an
    // unknown-type value where its backup lacks the track).
    void Walk(RecordVisitor& visitor) const;

private:
    struct State;
    explicit Timeline(std::unique_ptr<State> state);
    std::unique_ptr<State> m_state;
};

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

#include "database/table.h"
#include "platform/exceptions.h"
#include "platform/file_status.h"

class CFile;
class DatabaseSession;

using TimelineCounts = SourceCounts;
using TimelineSource = TableSource;

// A track that some backups name `from` is the track `to` of the others (names in UTF-8):
// a track renamed on the handheld stays one track of the history.
struct TrackRename {
    std::string from;
    std::string to;
};

// One place of the backups' track lists that holds a track of one type under two names,
// neither of which the other backup has: likely one track renamed on the handheld, which
// the history keeps as two.
struct TrackUnderTwoNames {
    std::size_t place;  // in the track lists, from 0
    TrackType type;
    std::string newerName;  // UTF-8, after the renames
    std::size_t newerSource;
    std::string olderName;
    std::size_t olderSource;
};

// The records of the timeline that a test of their day keeps (a period): how many, the first and
// last of their calendar dates, and how many backups they come from.
struct TimelineExtent {
    std::size_t records = 0;
    std::size_t undated = 0;  // of `records`: those without a calendar date
    std::optional<std::uint32_t> firstDay;
    std::optional<std::uint32_t> lastDay;
    std::size_t sources = 0;
};

class Timeline : public TableWalk {
public:
    // The message of a backup that could not be read, named by its path.
    using DescribeFailure = std::function<std::string(const std::string& path, const CException& failure)>;

    // Called with each file once it is open, before it is read: where a test attaches a
    // file of its own (CFile::Attach).
    using Opened = std::function<void(const std::string& path, CFile& file)>;

    // Called for each backup whose file is open, with its session: `read` reads it, once,
    // and tells whether what it read is of one file (false for a file that changed while it
    // was read, which takes no part). Where a front end checks the file along the read.
    // Gives why the backup takes no part, for one it did not read (not a Corvel database,
    // say), else none.
    using AroundRead = std::function<std::optional<std::string>(std::size_t backup, DatabaseSession& session,
                                                                const std::function<bool()>& read)>;

    // Merges the databases of `paths` (a path may come twice, under any name). Each one's
    // header alone ranks it; then, in rank order, each is opened, read once, merged and
    // let go of, so that one file is open at a time whatever their number. A backup that
    // cannot be opened adds nothing; one that fails adds what was read before the failure;
    // one that changed while it was read, or since its header ranked it, takes no part (no
    // tracks, records or deletions, every count 0); each gets its failure from `describe`.
    // Throws CMemoryException when the records cannot be held.
    // A track named as a rename's `from` in a backup is that rename's `to` (the first
    // rename of that name; a name is renamed once, not again by a later rename).
    static Timeline Merge(std::span<const std::string> paths, const DescribeFailure& describe,
                          const AroundRead& around = {}, const Opened& opened = {},
                          std::span<const TrackRename> renames = {});

    Timeline(Timeline&&) noexcept;
    Timeline& operator=(Timeline&&) noexcept;
    ~Timeline();

    // One per path, in the order given.
    std::span<const TimelineSource> Sources() const override;
    // In the order met.
    const std::vector<ChangedRecord>& Changed() const;
    // The places whose track has two names in the backups, by place, the newer name's
    // backup ranked higher.
    const std::vector<TrackUnderTwoNames>& TracksUnderTwoNames() const;
    // Of the renames given to Merge: whether some backup has a track of its `from` name.
    const std::vector<bool>& RenamesUsed() const;
    // The records for which `keeps` of their day number holds.
    TimelineExtent Extent(const std::function<bool(std::uint32_t day)>& keeps) const;
    // Points source `source` at the findings of its check (TableSource::findings), which
    // live as long as the timeline is walked.
    void AttachFindings(std::size_t source, const std::vector<CheckFinding>* findings);
    std::size_t RecordCount() const;

    // Walks the timeline as a table: its merged columns (a choice
    // column's texts from every backup that has its track, as many as a list holds), then
    // each record in order, its Source() the index of its backup, its values one per
    // merged column (an unknown-type value where its backup lacks the track).
    void Walk(TableVisitor& visitor) const override;
    // The merged columns that the walk hands.
    std::vector<TableColumn> Columns() const override;

private:
    struct State;
    explicit Timeline(std::unique_ptr<State> state);
    std::unique_ptr<State> m_state;
};

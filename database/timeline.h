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

class Timeline : public TableWalk {
public:
    // The message of a backup that could not be read, named by its path.
    using DescribeFailure = std::function<std::string(const std::string& path, const CException& failure)>;

    // Called with each file once it is open, before any is read: where a test attaches a
    // file of its own (CFile::Attach).
    using Opened = std::function<void(const std::string& path, CFile& file)>;

    // One backup as a front end opened it (Open), to be merged.
    struct Backup {
        std::string path;
        // Open, or null where the open failed. A file given again (under any name) shares
        // the session of its first place: an open of a file held without sharing would
        // fail on Windows.
        std::shared_ptr<DatabaseSession> session;
        PdbHeader header;   // as read; zeros where the open failed before it
        FileStatus status;  // of the file as opened; not `known` when the open failed
        std::optional<std::string> failure;  // why the open failed
    };

    // Opens each database of `paths` once, in the order given (a path may come twice); a
    // failed open gets its failure from `describe`.
    static std::vector<Backup> Open(std::span<const std::string> paths, const DescribeFailure& describe,
                                    const Opened& opened = {});

    // Called for each backup whose file is open, with its session: `read` reads it, once.
    // Where a front end checks the file along the read. Gives why the backup takes no part,
    // for one it did not read (not a Corvel database, say), else none.
    using AroundRead = std::function<std::optional<std::string>(std::size_t backup, DatabaseSession& session,
                                                                const std::function<void()>& read)>;

    // Reads each backup once and merges their data records, letting go of each file once
    // its records are merged. A backup that fails adds what was read before the failure;
    // one that changed while it was read takes no part (no tracks, records or deletions,
    // every count 0); both get their failure. Throws CMemoryException when the records
    // cannot be held.
    static Timeline Merge(std::vector<Backup> backups, const DescribeFailure& describe, const AroundRead& around = {});

    // Open, then Merge.
    static Timeline Merge(std::span<const std::string> paths, const DescribeFailure& describe, const Opened& opened = {});

    Timeline(Timeline&&) noexcept;
    Timeline& operator=(Timeline&&) noexcept;
    ~Timeline();

    // One per path, in the order given.
    std::span<const TimelineSource> Sources() const override;
    // In the order met.
    const std::vector<ChangedRecord>& Changed() const;
    // Points source `source` at the findings of its check (TableSource::findings), which
    // live as long as the timeline is walked.
    void AttachFindings(std::size_t source, const std::vector<CheckFinding>* findings);
    std::size_t RecordCount() const;

    // Walks the timeline as a table: its merged columns (a choice
    // column's texts from every backup that has its track, as many as a list holds), then
    // each record in order, its Source() the index of its backup, its values one per
    // merged column (an unknown-type value where its backup lacks the track).
    void Walk(TableVisitor& visitor) const override;

private:
    struct State;
    explicit Timeline(std::unique_ptr<State> state);
    std::unique_ptr<State> m_state;
};

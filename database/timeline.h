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

    // Called with each file once it is open, before it is read: where a test attaches a
    // file of its own (CFile::Attach).
    using Opened = std::function<void(const std::string& path, CFile& file)>;

    // Called for each backup whose file is open, with its session: `read` reads it, once.
    // Where a front end checks the file along the read. Gives why the backup takes no part,
    // for one it did not read (not a Corvel database, say), else none.
    using AroundRead = std::function<std::optional<std::string>(std::size_t backup, DatabaseSession& session,
                                                                const std::function<void()>& read)>;

    // Merges the databases of `paths` (a path may come twice, under any name). Each one's
    // header alone ranks it; then, in rank order, each is opened, read once, merged and
    // let go of, so that one file is open at a time whatever their number. A backup that
    // cannot be opened adds nothing; one that fails adds what was read before the failure;
    // one that changed while it was read, or since its header ranked it, takes no part (no
    // tracks, records or deletions, every count 0); each gets its failure from `describe`.
    // Throws CMemoryException when the records cannot be held.
    static Timeline Merge(std::span<const std::string> paths, const DescribeFailure& describe,
                          const AroundRead& around = {}, const Opened& opened = {});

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
    // The merged columns that the walk hands.
    std::vector<TableColumn> Columns() const override;

private:
    struct State;
    explicit Timeline(std::unique_ptr<State> state);
    std::unique_ptr<State> m_state;
};

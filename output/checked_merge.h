// A merge of backups (database/timeline.h) with each backup checked along its one read,
// and what is said of each backup afterwards: the lines that mavrix-cli merge writes on
// standard error and the Windows program shows above the merged records.
#pragma once

#include <cstddef>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "database/check.h"
#include "database/timeline.h"

// What the lines of a merge say beside what every merge's say.
struct MergeLineChoice {
    // After each backup's counts, each of its records whose copy another backup's replaced
    // (ReplacedLine).
    bool replacedRecords = false;
    // The option that makes a track under two names one, named in its warning ("--rename");
    // none where the front end has no such option.
    std::string_view renameOption;
};

class CheckedMerge {
public:
    // Merges `paths`, with `renames` (Timeline::Merge). Each backup is checked along its
    // read, so that it gets the warning and the failure's message (DatabaseFailure) that
    // an export of it gets; one that the check calls not a Corvel database is left out, as
    // it would only make invented records. Throws CMemoryException when the records cannot
    // be held.
    explicit CheckedMerge(std::span<const std::string> paths, std::span<const TrackRename> renames = {});
    CheckedMerge(CheckedMerge&&) noexcept = default;
    CheckedMerge& operator=(CheckedMerge&&) noexcept = default;

    const Timeline& History() const { return m_timeline; }

    // What is said of the merge: the lines of each backup (LinesOf) in rank order, then a
    // warning for each track under two names (Timeline::TracksUnderTwoNames).
    std::vector<std::string> Lines(const MergeLineChoice& choice = {}) const;
    // What is said of backup `index`, in order: the records it lost, or else the warning
    // about a damaged or foreign file; why it failed; that it shares no record with the
    // others; and its counts (CountsLine).
    std::vector<std::string> LinesOf(std::size_t index) const;
    // Whether backup `index` lost records or failed: the merge's status is then 1.
    bool Failed(std::size_t index) const;
    bool AnyFailed() const;

private:
    // One per backup; none where no check was made whole (a file that changed while it
    // was read). The timeline's sources point at their findings: a moved vector keeps them.
    // Made before the timeline, which fills them in as it reads.
    std::vector<std::optional<DatabaseCheck>> m_checks;
    Timeline m_timeline;
    std::vector<std::string> m_ranks;  // each backup's RankTexts
};

// "FILE (rank 2 of 3, modified ...): N records: T new, S already in a newer backup, ...":
// the rank and what made it (`rank`, of RankTexts), then the counts in their words
// (CountsText), the same for every backup, so that a script reads the line by them.
std::string CountsLine(const TimelineSource& source, const std::string& rank);

// "FILE: 2026-01-07 (unique id 3) replaced by the copy in NEWER: Steps 6300, kept 6350":
// the replaced copy's backup, the record, the backup whose copy stays, and each value that
// the two hold differently (a cut copy that a whole one stands in for: "cut, replaced by
// the whole copy in OLDER").
std::string ReplacedLine(const Timeline& history, const ChangedRecord& record);

// "NAME: 119 records from 2026-06-01 to 2026-09-30, from 3 backups": what OUT holds,
// `backups` the number merged ("from 1 of 3 backups" where the records come from fewer).
std::string OutcomeLine(const std::string& name, const TimelineExtent& extent, std::size_t backups);

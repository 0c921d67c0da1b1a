// A merge of backups (database/timeline.h) with each backup checked along its one read,
// and what is said of each backup afterwards: the lines that mavrix-cli merge writes on
// standard error and the Windows program shows above the merged records.
#pragma once

#include <cstddef>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "database/check.h"
#include "database/timeline.h"

class CheckedMerge {
public:
    // Merges `paths`. Each backup is checked along its read, so that it gets the warning
    // and the failure's message (DatabaseFailure) that an export of it gets; one that the
    // check calls not a Corvel database is left out, as it would only make invented
    // records. Throws CMemoryException when the records cannot be held.
    explicit CheckedMerge(std::span<const std::string> paths);
    CheckedMerge(CheckedMerge&&) noexcept = default;
    CheckedMerge& operator=(CheckedMerge&&) noexcept = default;

    const Timeline& History() const { return m_timeline; }

    // What is said of backup `index`, in order: the records it lost, or else the warning
    // about a damaged or foreign file; why it failed; that it shares no record with the
    // others; and its counts (CountsLine).
    std::vector<std::string> LinesOf(std::size_t index) const;
    // Whether backup `index` lost records or failed: the merge's status is then 1.
    bool Failed(std::size_t index) const;

private:
    // One per backup; none where no check was made whole (a file that changed while it
    // was read). The timeline's sources point at their findings: a moved vector keeps them.
    // Made before the timeline, which fills them in as it reads.
    std::vector<std::optional<DatabaseCheck>> m_checks;
    Timeline m_timeline;
};

// "FILE: N records, T taken, S same, C changed, D duplicates, X deleted", the words the
// same for every count, so that a script reads the line by them; then ", N repaired",
// ", N cut" and so on for the counts that a sound backup does not have, where not 0.
std::string CountsLine(const TimelineSource& source);

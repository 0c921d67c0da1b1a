#include "output/checked_merge.h"

#include <functional>
#include <utility>

#include "database/session.h"
#include "output/damage_text.h"
#include "output/database_failure.h"

namespace {

// ", N word", for a count of damage that a sound backup does not have.
std::string WhereNotZero(std::size_t count, const char* word) {
    return count == 0 ? std::string() : ", " + std::to_string(count) + " " + word;
}

// The timeline of `paths`, with `checks` filled in for each backup read whole.
Timeline MergeCheckingEach(std::span<const std::string> paths, std::vector<std::optional<DatabaseCheck>>& checks) {
    checks.assign(paths.size(), std::nullopt);
    const CheckAlongWalk* reading = nullptr;  // the check of the backup being read
    const auto describe = [&](const std::string& path, const CException& failure) {
        const std::vector<CheckFinding> none;
        return DatabaseFailure(path, failure, reading != nullptr ? reading->SoFar().findings : none);
    };
    const auto around = [&](std::size_t backup, DatabaseSession& session,
                            const std::function<void()>& read) -> std::optional<std::string> {
        CheckAlongWalk check(session);
        if (check.Whole() && check.SoFar().verdict == CheckVerdict::notCorvel) {
            return NotCorvelMessage(check.SoFar()) + "; left out of the merge";
        }
        reading = &check;
        try {
            read();
        } catch (...) {
            reading = nullptr;
            throw;
        }
        reading = nullptr;
        if (session.File().ChangedSinceOpen()) return std::nullopt;  // what was read may be of two files: no check of it
        checks[backup] = check.Finish();
        checks[backup]->path = paths[backup];  // a file given twice is named as each place names it
        return std::nullopt;
    };
    return Timeline::Merge(paths, describe, around);
}

}  // namespace

CheckedMerge::CheckedMerge(std::span<const std::string> paths) : m_timeline(MergeCheckingEach(paths, m_checks)) {
    for (std::size_t index = 0; index < m_checks.size(); ++index) {
        if (m_checks[index]) m_timeline.AttachFindings(index, &m_checks[index]->findings);
    }
}

std::vector<std::string> CheckedMerge::LinesOf(std::size_t index) const {
    const TimelineSource& source = m_timeline.Sources()[index];
    std::vector<std::string> lines;
    if (source.counts.Lost()) {  // in place of the general warning: what the merge could not take of it
        lines.push_back(LostRecordsMessage(source.path, source.counts));
    } else if (m_checks[index]) {
        if (auto warning = NotSoundWarning(*m_checks[index])) lines.push_back(std::move(*warning));
    }
    if (source.failure) lines.push_back(*source.failure);
    if (source.sharesNoRecord) {
        lines.push_back(source.path + " shares no record with the other backups: is it the same patient's?");
    }
    lines.push_back(CountsLine(source));
    return lines;
}

bool CheckedMerge::Failed(std::size_t index) const {
    const TimelineSource& source = m_timeline.Sources()[index];
    return source.counts.Lost() || source.failure.has_value();
}

std::string CountsLine(const TimelineSource& source) {
    const TimelineCounts& counts = source.counts;
    return source.path + ": " + std::to_string(counts.records) + " records, " + std::to_string(counts.taken) +
           " taken, " + std::to_string(counts.same) + " same, " + std::to_string(counts.changed) + " changed, " +
           std::to_string(counts.duplicates) + " duplicates, " + std::to_string(counts.deleted) + " deleted" +
           WhereNotZero(counts.repaired, "repaired") + WhereNotZero(counts.cut, "cut") +
           WhereNotZero(counts.absent, "absent") + WhereNotZero(counts.unreachable, "unreachable");
}

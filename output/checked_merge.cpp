/*
 * Merges backups while checking each along its read, then words the result. MergeCheckingEach
 * hands Timeline::Merge two callbacks, one that runs a backup's read beside a CheckAlongWalk and
 * one that words a failure with the findings so far; they share a pointer to the check in
 * progress. The constructor then ranks the sources and attaches the findings of each finished
 * check to the timeline. The line methods and the failure tests only read that state, and the free
 * functions at the end word single lines.
 */
#include "output/checked_merge.h"

#include <functional>
#include <utility>

#include "database/session.h"
#include "decode/exact_values.h"
#include "decode/track_type.h"
#include "output/damage_text.h"
#include "output/database_failure.h"
#include "output/merge_words.h"
#include "output/count_text.h"

namespace {

// A value as a line says it: a text in double quotes, "none" for none.
std::string ValueText(const FieldValue& value) {
    // The text is built from the end pointer that WriteExactValue returns, so the buffer needs no
    // terminating zero.
    char text[kMaxExactValueSize];
    const ExactText exact = WriteExactValue(text, value);
    const std::string written(text, static_cast<std::size_t>(exact.end - text));
    switch (exact.kind) {
        case ExactKind::none:
            return "none";
        case ExactKind::text:
            return "\"" + written + "\"";
        case ExactKind::number:
        case ExactKind::boolean:
            break;
    }
    return written;
}

// The warning of a track under two names, with the option that makes it one.
std::string TwoNamesLine(const Timeline& history, const TrackUnderTwoNames& track, std::string_view renameOption) {
    const std::span<const TimelineSource> sources = history.Sources();
    // `place` counts from 0 and the line from 1: place 2 is shown as "track 3".
    std::string line = "warning: track " + std::to_string(track.place + 1) + " (" + std::string(TypeRow(track.type).name) +
                       ") is \"" + track.newerName + "\" in " + sources[track.newerSource].path + " and \"" +
                       track.olderName + "\" in " + sources[track.olderSource].path +
                       ": the history keeps them as two tracks";
    if (!renameOption.empty()) {
        // The older name goes first. With the option "--rename", the older name Wt and the newer
        // name Weight, the hint reads --rename="Wt=Weight".
        line += "; " + std::string(renameOption) + "=\"" + track.olderName + "=" + track.newerName + "\" makes them one";
    }
    return line;
}

// The timeline of `paths`, with `checks` filled in for each backup read whole.
Timeline MergeCheckingEach(std::span<const std::string> paths, std::span<const TrackRename> renames,
                           std::vector<std::optional<DatabaseCheck>>& checks) {
    // One empty slot per path lets the callback below store by backup number; a backup that is
    // left out, fails or is not read as one file keeps its empty slot.
    checks.assign(paths.size(), std::nullopt);
    const CheckAlongWalk* reading = nullptr;  // the check of the backup being read
    // The findings so far reach the message only while read() is running. Once `reading` is
    // cleared there is no check to ask, and the empty list stands in.
    const auto describe = [&](const std::string& path, const CException& failure) {
        const std::vector<CheckFinding> none;
        return DatabaseFailure(path, failure, reading != nullptr ? reading->SoFar().findings : none);
    };
    const auto around = [&](std::size_t backup, DatabaseSession& session,
                            const std::function<bool()>& read) -> std::optional<std::string> {
        CheckAlongWalk check(session);
        // This return comes before read() is called, so no record of a foreign file enters the
        // merge. The verdict is relied on this early only when Whole() holds; otherwise the read
        // goes ahead.
        if (check.Whole() && check.SoFar().verdict == CheckVerdict::notCorvel) {
            return NotCorvelMessage(check.SoFar()) + "; left out of the merge";
        }
        reading = &check;
        bool ofOneFile = false;
        try {
            ofOneFile = read();
        } catch (...) {
            // `check` is destroyed as the exception leaves this lambda, so the shared pointer is
            // cleared first; `describe` could otherwise follow it to a dead object.
            reading = nullptr;
            throw;
        }
        reading = nullptr;
        if (!ofOneFile) return std::nullopt;  // what was read may be of two files: no check of it
        checks[backup] = check.Finish();
        checks[backup]->path = paths[backup];  // a file given twice is named as each place names it
        return std::nullopt;
    };
    // Both callbacks hold locals of this function by reference, so they are good only until it
    // returns.
    return Timeline::Merge(paths, describe, around, {}, renames);
}

}  // namespace

CheckedMerge::CheckedMerge(std::span<const std::string> paths, std::span<const TrackRename> renames)
    : m_timeline(MergeCheckingEach(paths, renames, m_checks)), m_ranks(RankTexts(m_timeline.Sources())) {
    // Done once m_checks has its final size, because the timeline receives pointers into its
    // elements: adding or resetting an entry later would leave them dangling. A backup without a
    // finished check gets no findings attached.
    for (std::size_t index = 0; index < m_checks.size(); ++index) {
        if (m_checks[index]) m_timeline.AttachFindings(index, &m_checks[index]->findings);
    }
}

// `index` is the backup's place in the paths given, not its rank. It is used unchecked on the
// sources, m_checks and m_ranks alike, so it must be below the number of backups.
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
    // Added whatever came before, so even a failed backup has this line, and it is the last of its
    // group.
    lines.push_back(CountsLine(source, m_ranks[index]));
    return lines;
}

std::vector<std::string> CheckedMerge::Lines(const MergeLineChoice& choice) const {
    const std::span<const TimelineSource> sources = m_timeline.Sources();
    std::vector<std::size_t> byRank(sources.size());
    // Turns ranks, which start at 1, into an order of indexes. Ranks 2, 3, 1 give byRank 2, 0, 1,
    // so the third backup's lines come first. This needs each rank from 1 to the number of sources
    // exactly once.
    for (std::size_t index = 0; index < sources.size(); ++index) byRank[sources[index].rank - 1] = index;
    std::vector<std::string> lines;
    for (const std::size_t index : byRank) {
        for (std::string& line : LinesOf(index)) lines.push_back(std::move(line));
        if (!choice.replacedRecords) continue;
        // The whole list of changed records is scanned for each backup, which puts each line under
        // the backup whose copy gave way.
        for (const ChangedRecord& record : m_timeline.Changed()) {
            if (record.replaced == index) lines.push_back(ReplacedLine(m_timeline, record));
        }
    }
    for (const TrackUnderTwoNames& track : m_timeline.TracksUnderTwoNames()) {
        lines.push_back(TwoNamesLine(m_timeline, track, choice.renameOption));
    }
    return lines;
}

bool CheckedMerge::AnyFailed() const {
    for (std::size_t index = 0; index < m_timeline.Sources().size(); ++index) {
        if (Failed(index)) return true;
    }
    return false;
}

bool CheckedMerge::Failed(std::size_t index) const {
    const TimelineSource& source = m_timeline.Sources()[index];
    // The same two conditions give LinesOf its lost-records and failure lines. A NotSoundWarning
    // alone does not count as failing.
    return source.counts.Lost() || source.failure.has_value();
}

std::string CountsLine(const TimelineSource& source, const std::string& rank) {
    return source.path + " (" + rank + "): " + CountsText(source.counts);
}

std::string ReplacedLine(const Timeline& history, const ChangedRecord& record) {
    const std::span<const TimelineSource> sources = history.Sources();
    const std::string date = HasCalendarDate(record.day) ? CalendarDate(record.day) : "no date";
    // A copy replaced by one of a lower-ranked backup is a cut one that a whole copy stands in for.
    const bool repaired = sources[record.kept].rank > sources[record.replaced].rank;
    // A larger rank number is a lower rank: a kept copy of rank 3 over a replaced one of rank 1
    // reads as cut and repaired, while rank 1 over rank 3 is a plain replacement.
    std::string line = sources[record.replaced].path + ": " + date + " (unique id " + std::to_string(record.uniqueID) +
                       ")" + (repaired ? " cut, replaced by the whole copy in " : " replaced by the copy in ") +
                       sources[record.kept].path;
    const std::vector<TableColumn>& columns = history.Columns();
    for (std::size_t at = 0; at < record.values.size(); ++at) {
        const ChangedValue& value = record.values[at];
        // The first difference follows a colon and later ones a semicolon, as in ": Steps 6300,
        // kept 6350; Pill none, kept true". With no differing values the line ends at the kept
        // backup's path.
        line += (at == 0 ? ": " : "; ") + columns[value.column].key + " " + ValueText(value.replaced) + ", kept " +
                ValueText(value.kept);
    }
    return line;
}

std::string OutcomeLine(const std::string& name, const TimelineExtent& extent, std::size_t backups) {
    std::string line = name + ": ";
    // Relies on `undated` being no more than `records`, as the subtraction is unsigned. The first
    // and last day are dereferenced below only when this is not zero, so an extent with dated
    // records must carry both.
    const std::size_t dated = extent.records - extent.undated;
    if (extent.records == 0) return line + "no records, from " + CountText(backups, "backup", "backups");
    line += RecordsText(extent.records);
    if (dated != 0) line += " from " + CalendarDate(*extent.firstDay) + " to " + CalendarDate(*extent.lastDay);
    // Of 10 records, 3 undated ones give "10 records from ... to ... and 3 without a date"; if all
    // 10 are undated, the line reads "10 records, 10 without a date".
    if (extent.undated != 0) line += (dated != 0 ? " and " : ", ") + std::to_string(extent.undated) + " without a date";
    line += ", from ";
    if (extent.sources != backups) line += std::to_string(extent.sources) + " of ";
    return line + std::to_string(backups) + (backups == 1 ? " backup" : " backups");
}

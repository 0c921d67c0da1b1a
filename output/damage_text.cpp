/*
 * Builds the sentences about a damaged or foreign database from two inputs: the counts of records
 * an export loses and the findings of the check. Each function returns text and keeps no state.
 * ReportNotice sits on top: it picks one of the other messages by verdict and loss, then adds the
 * full stop and a paragraph on the exports.
 */
#include "output/damage_text.h"

#include <vector>

#include "output/count_text.h"

namespace {

// "1 record", "69 records", then `what`.
std::string Counted(std::size_t count, const char* what) {
    return RecordsText(count) + " " + what;
}

std::string CheckAdvice(const std::string& path) { return "mavrix-cli check '" + path + "' names every finding"; }

}  // namespace

// Parts with a zero count are skipped, so counts that are all zero give an empty string.
std::string LostRecordsText(const SourceCounts& counts) {
    std::vector<std::string> parts;
    if (counts.absent > 0) parts.push_back(Counted(counts.absent, "past the end of the file left out"));
    if (counts.unreachable > 0) parts.push_back(Counted(counts.unreachable, "where the file cannot be read left out"));
    if (counts.cut > 0) {
        const std::string first = "record " + std::to_string(counts.firstCut);
        // With firstCut 52, one cut record ends in "cut (record 52)", three in "cut (the first:
        // record 52)".
        parts.push_back(Counted(counts.cut, "cut") + (counts.cut == 1 ? " (" + first + ")" : " (the first: " + first + ")"));
    }
    std::string text;
    for (std::size_t index = 0; index < parts.size(); ++index) text += (index == 0 ? "" : ", ") + parts[index];
    return text;
}

std::string LostRecordsMessage(const std::string& path, const SourceCounts& counts) {
    return path + ": damaged copy: " + LostRecordsText(counts) + "; " + CheckAdvice(path);
}

std::string NotCorvelMessage(const DatabaseCheck& check) { return check.path + ": " + NotCorvelWords(check.look); }

std::optional<std::string> NotSoundWarning(const DatabaseCheck& check) {
    const std::string& path = check.path;
    // Must come first: front() and size() - 1 below need at least one finding.
    if (check.findings.empty()) return std::nullopt;
    std::string first = check.findings.front().sentence;
    if (check.verdict == CheckVerdict::notCorvel) return path + ": warning: not a Corvel database: " + first;
    if (check.verdict != CheckVerdict::damaged) return std::nullopt;
    // The sentence goes on after the finding, so its full stop is dropped: with three findings,
    // "X." becomes "X, and 2 more findings; ...".
    if (!first.empty() && first.back() == '.') first.pop_back();
    const std::size_t more = check.findings.size() - 1;
    if (more > 0) first += ", and " + std::to_string(more) + (more == 1 ? " more finding" : " more findings");
    return path + ": warning: damaged Corvel database: " + first + "; " + CheckAdvice(path);
}

std::optional<std::string> ReportNotice(const DatabaseCheck& check, const SourceCounts& lost) {
    if (check.verdict == CheckVerdict::notCorvel) {
        return NotCorvelMessage(check) +
               ".\n\nThe report and the legacy CSV read it as they read any file; the other exports of mavrix-cli "
               "refuse it.";
    }
    if (check.verdict != CheckVerdict::damaged) return std::nullopt;
    // Lost records take precedence over the findings; damage that loses none is told by its first
    // finding below.
    if (lost.Lost()) {
        return LostRecordsMessage(check.path, lost) +
               ".\n\nThe report and the legacy CSV read the file as designed, zeros past its end; the other exports "
               "leave out the records that are not in the file and give the lost values of a cut record as none.";
    }
    return *NotSoundWarning(check) + ".\n\nThe exports write the values as the file holds them.";
}

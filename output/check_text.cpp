/*
 * Turns a finished DatabaseCheck into printable lines. The verdict picks the first line and also
 * how far the report goes: an unreadable file ends there, a file that is not a Corvel database
 * ends after its header, size and reasons, and the other two verdicts go on through entries,
 * definitions, data, the legacy report and the findings. The path and the failure texts pass
 * through WithControlsEscaped and the header's texts through ShownStoredText, while finding ids
 * and sentences are appended as they stand.
 */
#include "output/check_text.h"

#include <cstdint>

#include "decode/terminal_text.h"

namespace {

std::string Number(std::uint64_t value) { return std::to_string(value); }

}  // namespace

std::vector<std::string> FormatCheck(const DatabaseCheck& check) {
    std::vector<std::string> lines;
    // The file's name, and the failures whose sentences may name it, with their control
    // characters escaped: a name never breaks a line.
    const std::string path = WithControlsEscaped(check.path);
    switch (check.verdict) {
        case CheckVerdict::sound:
            lines.push_back(path + ": sound Corvel database");
            break;
        case CheckVerdict::damaged:
            lines.push_back(path + ": damaged Corvel database, " + Number(check.findings.size()) +
                            (check.findings.size() == 1 ? " finding" : " findings"));
            break;
        case CheckVerdict::notCorvel:
            lines.push_back(path + ": " + NotCorvelWords(check.look));
            break;
        case CheckVerdict::unreadable:
            lines.push_back(path + ": cannot be read: " + WithControlsEscaped(check.failure));
            // The later lines describe what was read, so an unreadable file gets the verdict line
            // alone.
            return lines;
    }

    const CheckedHeader& header = check.header;
    // An absent date prints as "none", so the header line keeps the same fields in the same order
    // for each file that gets this far.
    auto date = [](const std::optional<std::string>& text) { return text.value_or("none"); };
    lines.push_back("  header: name " + ShownStoredText(header.name) + ", type " + ShownStoredText(header.type) +
                    ", creator " + ShownStoredText(header.creator) + ", version " + std::to_string(header.version) +
                    ", created " + date(header.created) + ", modified " + date(header.modified) + ", last backup " +
                    date(header.lastBackup));
    lines.push_back("  file: " + Number(check.fileSize) + " bytes, " + Number(header.numRecords) + " entries");
    // The same findings list serves two labels: here its entries are the reasons for the verdict
    // and end the report, while for a Corvel database they come last, as findings.
    if (check.verdict == CheckVerdict::notCorvel) {
        for (const CheckFinding& finding : check.findings) lines.push_back("  reason (" + finding.id + "): " + finding.sentence);
        return lines;
    }

    const CheckedEntries& entries = check.entries;
    lines.push_back("  entries: " + Number(entries.live) + " live, " + Number(entries.deleted) + " deleted; " +
                    Number(entries.pastEnd) + " past the end, " + Number(entries.unreachable) +
                    " at 2^31 or more, " + Number(entries.misplaced) + " misplaced");
    const CheckedDefinitions& definitions = check.definitions;
    // The summary and the definitions have separate flags, so one can show its figures while the
    // other says it was not read.
    if (definitions.summaryRead) {
        lines.push_back("  summary: " + std::to_string(definitions.summary.recordCount) + " records, " +
                        std::to_string(definitions.summary.trackCount) + " tracks, " +
                        std::to_string(definitions.summary.ninerCount) + " choice lists");
    } else {
        lines.push_back("  summary: not read");
    }
    if (definitions.definitionsRead) {
        lines.push_back("  definitions: " + std::to_string(definitions.blockSize) + " bytes in a room of " +
                        Number(definitions.blockRoom) + "; " + std::to_string(definitions.tracksInForce) +
                        " tracks in force, data records of " + std::to_string(definitions.recordSize) + " bytes");
    } else {
        lines.push_back("  definitions: not read; data records of 4 bytes, the day number alone");
    }
    const CheckedData& data = check.data;
    std::string dataLine = "  data: " + Number(data.records) + " live records, " + Number(data.read) +
                           " in the file, fields checked in " + Number(data.fieldsChecked);
    // Keeps a short check from passing for a full one. With 1000 records read and fields checked
    // in 400, the note about the budget is added; with 1000 and 1000 the line ends after the
    // count.
    if (data.fieldsChecked < data.read) {
        dataLine += " (the budget of " + Number(kCheckFieldBudget) + " fields ran out; the rest had their day and size checked)";
    }
    lines.push_back(dataLine);
    const LegacyReportSize& report = check.legacyReport;
    // When the size is not exact, the byte figure is an upper bound and is worded so.
    std::string reportLine = "  legacy report: " + Number(report.lines) + " lines, " +
                             (report.exact ? "" : "at most ") + Number(report.bytes) + " bytes";
    if (report.failure) reportLine += "; it ends with \"" + WithControlsEscaped(*report.failure) + "\"";
    lines.push_back(reportLine);
    for (const CheckFinding& finding : check.findings) lines.push_back("  finding (" + finding.id + "): " + finding.sentence);
    return lines;
}

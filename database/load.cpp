#include "database/load.h"

#include <algorithm>
#include <iterator>

#include "decode/field_text.h"
#include "decode/exact_values.h"
#include "decode/header_date.h"
#include "database/record_walk.h"
#include "decode/terminal_text.h"

namespace {

class ReportVisitor : public RecordVisitor {
public:
    explicit ReportVisitor(ReportList& report) : m_report(report) {}

    void OnDeleted() override { m_report.Append("\t* Record Deleted *"); }

    void OnSummary(const CorvelSummary& summary) override {
        const std::string lines[] = {" ", "Number of Records = " + std::to_string(summary.recordCount),
                                     "Number of Tracks = " + std::to_string(summary.trackCount),
                                     "Number of Niners = " + std::to_string(summary.ninerCount)};
        static_assert(std::size(lines) == kReportSummaryLines);
        for (const std::string& line : lines) m_report.Append(line);
    }

    // Most databases hold no choice text that the list must see changed: their values are
    // then not looked at.
    void OnDataBegins(const CorvelSummary&, const CorvelDefinitions& definitions) override {
        if (!m_report.KeepsLines()) return;
        m_scrubChoices = !m_report.KeepsControlBytes() && definitions.AnyChoiceText([](std::string_view text) {
            return std::any_of(text.begin(), text.end(), IsControlByteOfAReportLine);
        });
        m_convertChoices = m_report.ShowsTextsInUtf8() && definitions.AnyChoiceText([](std::string_view text) {
            return std::any_of(text.begin(), text.end(), [](char c) { return static_cast<unsigned char>(c) >= 0x80; });
        });
        m_scrubChoices8Bit = m_convertChoices && !m_report.KeepsControlBytes();
    }

    void OnDataRecord(const DataRecord& record, const CorvelDefinitions&) override {
        if (!m_report.KeepsLines()) return;
        // The line is written into room for its longest form: the date, then a blank and
        // the longest text of each track.
        const std::string_view date = m_dates.Text(record.DayNumber());
        const std::size_t longest = m_convertChoices ? kMaxExactValueSize : kMaxFieldTextSize;
        const std::size_t room = date.size() + record.ValueCount() * (1 + longest);
        if (m_line.size() < room) m_line.resize(room);
        char* at = std::copy(date.begin(), date.end(), m_line.data());
        for (std::size_t index = 0; index < record.ValueCount(); ++index) {
            const FieldValue value = record.Value(index);
            *at++ = ' ';
            char* const text = at;
            at = WriteValueText(at, value);
            // Only a choice text comes from the database; the other texts are digits,
            // signs and fixed words.
            if ((m_scrubChoices || m_convertChoices) && std::holds_alternative<ChoiceValue>(value)) {
                at = ChangeChoiceText(text, at);
            }
        }
        m_report.Append(std::string_view(m_line.data(), static_cast<std::size_t>(at - m_line.data())));
    }

private:
    // A choice text from `text` to `end` as the list must see it; returns its new end.
    char* ChangeChoiceText(char* text, char* end) const {
        if (m_scrubChoices) std::replace_if(text, end, IsControlByteOfAReportLine, '?');
        if (!m_convertChoices) return end;
        char bytes[kMaxFieldTextSize];
        const std::size_t size = static_cast<std::size_t>(std::copy(text, end, bytes) - bytes);
        // In UTF-8 the five bytes that Windows-1252 leaves undefined would be C1 controls
        // (U+009D starts a terminal's OSC string): they go as the C0 ones do.
        if (m_scrubChoices8Bit) std::replace_if(bytes, bytes + size, BecomesC1Control, '?');
        return WriteUtf8(text, std::string_view(bytes, size));
    }

    ReportList& m_report;
    std::vector<char> m_line;  // reused, so a long walk allocates once
    RecordDateText m_dates;
    // Of the definitions in force, set where the data records begin.
    bool m_scrubChoices = false;   // some choice text holds a control byte that must not reach the list
    bool m_convertChoices = false;  // some choice text must be converted to UTF-8
    bool m_scrubChoices8Bit = false;  // converted texts must not bring C1 controls to the list
};

}  // namespace

std::uint64_t LongestReportDataLine(std::uint64_t tracks) { return 10 + tracks * (1 + kMaxFieldTextSize) + 1; }

void BeginReport(const std::string& path, ReportList& report) {
    report.Clear();
    report.Append("Loading Patient Database file: <" + WithControlsEscaped(path) + ">");
}

void ReportOpenDatabase(DatabaseSession& session, ReportList& report) {
    const PdbHeader& header = session.Header();
    const std::string lines[] = {"\tVersion: " + std::to_string(header.version),
                                 "\tCreation Date: " + FormatHeaderDate(header.creationDate),
                                 "\tModification Date: " + FormatHeaderDate(header.modificationDate),
                                 "\tLast Backup Date: " + FormatHeaderDate(header.lastBackupDate)};
    static_assert(1 + std::size(lines) == kReportHeadLines);  // after the line of BeginReport
    for (const std::string& line : lines) report.Append(line);

    ReportVisitor visitor(report);
    session.Walk(visitor);
}

void LoadDatabase(DatabaseSession& session, const std::string& path, ReportList& report) {
    BeginReport(path, report);
    session.Open(path);
    ReportOpenDatabase(session, report);
}

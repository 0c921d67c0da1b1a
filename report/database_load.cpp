#include "report/database_load.h"

#include <algorithm>
#include <new>

#include "report/header_date.h"
#include "report/record_walk.h"

namespace {

bool IsControlByte(char c) {
    const auto byte = static_cast<unsigned char>(c);
    return (byte >= 0x01 && byte <= 0x1F && byte != '\t') || byte == 0x7F;
}

class ReportVisitor : public RecordVisitor {
public:
    explicit ReportVisitor(ReportList& report) : m_report(report) {}

    void OnDeleted() override { m_report.Append("\t* Record Deleted *"); }

    void OnSummary(const CorvelSummary& summary) override {
        m_report.Append(" ");
        m_report.Append("Number of Records = " + std::to_string(summary.recordCount));
        m_report.Append("Number of Tracks = " + std::to_string(summary.trackCount));
        m_report.Append("Number of Niners = " + std::to_string(summary.ninerCount));
        Invalidate();
    }

    void OnDefinitions(const CorvelSummary&, const CorvelDefinitions&) override { Invalidate(); }

    void OnDataRecord(std::span<const std::uint8_t> record, const CorvelSummary& summary,
                      const CorvelDefinitions& definitions) override {
        if (!m_report.KeepsLines()) return;
        // The line is written into room for its longest form: the date, then a blank and
        // at most kMaxFieldTextSize characters per track.
        const std::string_view date = m_dates.Text(DayNumber(record));
        const std::vector<FieldPlace>& fields = m_fields.Places(summary, definitions);
        const std::size_t room = date.size() + fields.size() * (1 + kMaxFieldTextSize);
        if (m_line.size() < room) m_line.resize(room);
        char* at = std::copy(date.begin(), date.end(), m_line.data());
        if (!m_scrubKnown) {
            m_scrubChoices = !m_report.KeepsControlBytes() && definitions.AnyChoiceText([](std::string_view text) {
                return std::any_of(text.begin(), text.end(), IsControlByte);
            });
            m_scrubKnown = true;
        }
        for (const FieldPlace& field : fields) {
            *at++ = ' ';
            char* const value = at;
            at = WriteFieldValue(at, field.track, record.subspan(field.offset), definitions);
            // Only a choice text comes from the database; the other texts are digits,
            // signs and fixed words.
            if (m_scrubChoices && IsChoice(field.track)) std::replace_if(value, at, IsControlByte, '?');
        }
        m_report.Append(std::string_view(m_line.data(), static_cast<std::size_t>(at - m_line.data())));
    }

private:
    ReportList& m_report;
    std::vector<char> m_line;  // reused, so a long walk allocates once
    RecordDateText m_dates;
    FieldLayout m_fields;
    bool m_scrubKnown = false;
    bool m_scrubChoices = false;  // some choice text holds a control byte that must not reach the list

    // The summary or the definitions changed: the field places and the scrubbing follow.
    void Invalidate() {
        m_fields.Invalidate();
        m_scrubKnown = false;
    }
};

}  // namespace

void LoadDatabase(DatabaseSession& session, const std::string& path, ReportList& report) {
    session.m_records.clear();
    report.Clear();
    report.Append("Loading Patient Database file: <" + path + ">");

    CFile& file = session.m_file;
    if (file.IsOpen()) file.Close();
    CFileException openError;
    if (!file.Open(path, CFile::modeRead, &openError)) throw openError;

    PdbHeader& header = session.m_header;
    ReadPdbHeader(file, header);
    report.Append("\tVersion: " + std::to_string(header.version));
    report.Append("\tCreation Date: " + FormatHeaderDate(header.creationDate));
    report.Append("\tModification Date: " + FormatHeaderDate(header.modificationDate));
    report.Append("\tLast Backup Date: " + FormatHeaderDate(header.lastBackupDate));

    try {
        session.m_records.assign(header.numRecords, PdbRecordEntry{});
    } catch (const std::bad_alloc&) {
        throw CMemoryException();
    }
    for (PdbRecordEntry& entry : session.m_records) ReadRecordEntry(file, entry);

    ReportVisitor visitor(report);
    session.Walk(visitor);
}

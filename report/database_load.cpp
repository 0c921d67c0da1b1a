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
        m_fields.Invalidate();
    }

    void OnDefinitions(const CorvelDefinitions&) override { m_fields.Invalidate(); }

    void OnDataRecord(std::span<const std::uint8_t> record) override {
        if (!m_report.KeepsLines()) return;
        // The line is written into room for its longest form: the date, then a blank and
        // at most kMaxFieldTextSize characters per track.
        const std::string_view date = m_dates.Text(DayNumber(record));
        const std::vector<FieldPlace>& fields = m_fields.Places(CurrentSummary, CurrentDefinitions);
        const std::size_t room = date.size() + fields.size() * (1 + kMaxFieldTextSize);
        if (m_line.size() < room) m_line.resize(room);
        char* at = std::copy(date.begin(), date.end(), m_line.data());
        const bool plain = !m_report.KeepsControlBytes();
        for (const FieldPlace& field : fields) {
            *at++ = ' ';
            char* const value = at;
            at = WriteFieldValue(at, field.track, record.subspan(field.offset), CurrentDefinitions);
            // Only a choice text comes from the database; the other texts are digits,
            // signs and fixed words.
            if (plain && IsChoice(field.track)) std::replace_if(value, at, IsControlByte, '?');
        }
        m_report.Append(std::string_view(m_line.data(), static_cast<std::size_t>(at - m_line.data())));
    }

private:
    ReportList& m_report;
    std::vector<char> m_line;  // reused, so a long walk allocates once
    RecordDateText m_dates;
    FieldLayout m_fields;
};

}  // namespace

void LoadDatabase(const std::string& path, PdbHeader& header, std::vector<PdbRecordEntry>& records,
                  ReportList& report) {
    records.clear();
    report.Clear();
    report.Append("Loading Patient Database file: <" + path + ">");

    if (DatabaseFile.IsOpen()) DatabaseFile.Close();
    CFileException openError;
    if (!DatabaseFile.Open(path, CFile::modeRead, &openError)) throw openError;

    ReadPdbHeader(DatabaseFile, header);
    report.Append("\tVersion: " + std::to_string(header.version));
    report.Append("\tCreation Date: " + FormatHeaderDate(header.creationDate));
    report.Append("\tModification Date: " + FormatHeaderDate(header.modificationDate));
    report.Append("\tLast Backup Date: " + FormatHeaderDate(header.lastBackupDate));

    try {
        records.assign(header.numRecords, PdbRecordEntry{});
    } catch (const std::bad_alloc&) {
        throw CMemoryException();
    }
    for (PdbRecordEntry& entry : records) ReadRecordEntry(DatabaseFile, entry);

    ReportVisitor visitor(report);
    WalkRecords(DatabaseFile, records, visitor);
}

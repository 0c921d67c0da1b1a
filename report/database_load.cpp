#include "report/database_load.h"

#include <map>
#include <new>
#include <string_view>
#include <utility>

#include "report/header_date.h"
#include "report/record_walk.h"

namespace {

class ReportVisitor : public RecordVisitor {
public:
    explicit ReportVisitor(ReportList& report) : m_report(report) {}

    void OnDeleted() override { m_report.Append("\t* Record Deleted *"); }

    void OnSummary(const CorvelSummary& summary) override {
        m_report.Append(" ");
        m_report.Append("Number of Records = " + std::to_string(summary.recordCount));
        m_report.Append("Number of Tracks = " + std::to_string(summary.trackCount));
        m_report.Append("Number of Niners = " + std::to_string(summary.ninerCount));
        m_fieldsPlanned = false;
    }

    void OnDefinitions(const CorvelDefinitions&) override { m_fieldsPlanned = false; }

    void OnDataRecord(std::span<const std::uint8_t> record) override {
        if (!m_fieldsPlanned) PlanFields();
        m_line.clear();
        // Entries of one day come together: the date text of the last day is kept for
        // this load only, so a zone changed before the next load is seen there.
        const std::uint32_t day = DayNumber(record);
        if (!m_hasLastDay || day != m_lastDay) {
            m_lastDate.clear();
            AppendRecordDate(m_lastDate, day);
            m_lastDay = day;
            m_hasLastDay = true;
        }
        m_line.append(m_lastDate);
        for (const PlannedField& field : m_fields) {
            if (field.table >= 0) {
                m_line.append(m_tables[static_cast<std::size_t>(field.table)].Text(record.subspan(field.offset)));
                continue;
            }
            m_line.push_back(' ');
            AppendFieldValue(m_line, field.track, record.subspan(field.offset), CurrentDefinitions);
        }
        m_report.Append(m_line);
    }

private:
    struct PlannedField {
        TrackDefinition track;
        std::size_t offset;  // from the start of the record
        int table;           // into m_tables, or -1
    };

    // The texts of a field of one or two bytes (a yes/no, a choice, a time of day), each
    // with the blank before it, by the field's value: worked out by AppendFieldValue the
    // first time a value comes, then taken in one append.
    class TextTable {
    public:
        TextTable(const TrackDefinition& track, std::int32_t fieldSize)
            : m_track(track), m_fieldSize(fieldSize), m_entries(std::size_t{1} << (8 * fieldSize), kUnknown) {}

        std::string_view Text(std::span<const std::uint8_t> field) {
            const std::uint32_t value = m_fieldSize == 1 ? field[0] : std::uint32_t{field[0]} << 8 | field[1];
            std::uint32_t& entry = m_entries[value];
            if (entry == kUnknown) {
                const std::uint8_t bytes[4] = {field[0], m_fieldSize == 1 ? std::uint8_t{0} : field[1], 0, 0};
                const std::size_t start = m_texts.size();
                m_texts.push_back(' ');
                AppendFieldValue(m_texts, m_track, bytes, CurrentDefinitions);
                entry = static_cast<std::uint32_t>(start << 8 | (m_texts.size() - start));
            }
            return std::string_view(m_texts.data() + (entry >> 8), entry & 0xFF);
        }

    private:
        // An entry is the text's start in m_texts and its length (at most 17) in the low byte.
        static constexpr std::uint32_t kUnknown = 0xFFFFFFFF;
        TrackDefinition m_track;
        std::int32_t m_fieldSize;
        std::vector<std::uint32_t> m_entries;
        std::string m_texts;  // at most 65536 texts of 17 characters: starts fit in 24 bits
    };

    // At most this many table entries (a two-byte field takes 65536) per plan, so that a
    // database with many kinds of short fields cannot make the tables large: 1 MB of
    // entries at most, besides the texts of the values that come.
    static constexpr std::size_t kTableEntryBudget = std::size_t{1} << 18;

    // The fields that ForEachField visits, and where each starts, worked out once for the
    // summary and definitions in force rather than again for every record. Both change
    // only at records 0 and 1 of a walk.
    void PlanFields() {
        try {
            PlanFieldsAndTables();
        } catch (const std::bad_alloc&) {
            throw CMemoryException();
        }
        m_fieldsPlanned = true;
    }

    void PlanFieldsAndTables() {
        m_fields.clear();
        m_tables.clear();
        const std::vector<std::uint8_t> shape(static_cast<std::size_t>(DataRecordReadSize(CurrentDefinitions)) + 3);
        std::map<std::pair<std::uint8_t, std::uint8_t>, int> tableOfKind;
        std::size_t tableEntries = 0;
        ForEachField(shape, CurrentSummary, CurrentDefinitions,
                     [&](const TrackDefinition& track, std::span<const std::uint8_t> field) {
                         int table = -1;
                         const std::int32_t size = FieldSize(track.typeCode);
                         if (size == 1 || size == 2) {
                             // A short field's text depends on its type and niner list alone.
                             const auto kind = std::make_pair(track.typeCode, track.ninerIndex);
                             const auto known = tableOfKind.find(kind);
                             const std::size_t entries = std::size_t{1} << (8 * size);
                             if (known != tableOfKind.end()) {
                                 table = known->second;
                             } else if (tableEntries + entries <= kTableEntryBudget) {
                                 table = static_cast<int>(m_tables.size());
                                 tableOfKind.emplace(kind, table);
                                 m_tables.emplace_back(track, size);
                                 tableEntries += entries;
                             }
                         }
                         m_fields.push_back({track, static_cast<std::size_t>(field.data() - shape.data()), table});
                     });
    }

    ReportList& m_report;
    std::string m_line;  // reused, so a long walk allocates once
    std::string m_lastDate;
    std::uint32_t m_lastDay = 0;
    bool m_hasLastDay = false;
    std::vector<PlannedField> m_fields;
    std::vector<TextTable> m_tables;
    bool m_fieldsPlanned = false;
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

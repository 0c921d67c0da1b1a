// The sqlite and sql formats: the tables of output/sql/sql_tables.h filled from the table, one
// formatter for both, with the writer of each.
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "database/check.h"
#include "decode/exact_values.h"
#include "output/damage_text.h"
#include "output/formatter.h"
#include "output/sql/sql_tables.h"
#include "platform/file_status.h"

namespace {

// What a source lost in plain words, or nothing when it lost nothing.
std::optional<std::string> LostText(const SourceCounts& counts) {
    if (!counts.Lost()) return std::nullopt;
    return LostRecordsText(counts);
}

// The walk's failure and what was lost, joined in one sentence ("... while accessing the
// file; 1 record cut (record 52)"); none when neither is.
std::optional<std::string> FailedText(std::optional<std::string> failure, const SourceCounts& counts) {
    const std::optional<std::string> lost = LostText(counts);
    if (!failure || !lost) return failure ? failure : lost;
    if (failure->ends_with('.')) failure->pop_back();
    return *failure + "; " + *lost;
}

class SqlTablesFormatter : public ExportFormatter {
public:
    // `writer` is made by `makeWriter` in Begin: a failure to create the file is then a
    // failure of the export, as every later one.
    // `withFacts`: the tracks have the columns of the track profile's facts (an export with one).
    SqlTablesFormatter(std::function<std::unique_ptr<SqlTableWriter>()> makeWriter, bool withFacts)
        : m_makeWriter(std::move(makeWriter)), m_withFacts(withFacts) {}

    void Begin() override {
        Guarded([&] { m_writer = m_makeWriter(); });
    }

    void OnTable(const Table& table) override {
        std::vector<std::string> keys;
        for (const TableColumn& column : table.columns) keys.push_back(column.key);
        const std::vector<std::string> columns = RecordColumnNames(keys);  // one per key
        std::vector<SqlTrackRow> rows;
        for (std::size_t index = 0; index < table.columns.size(); ++index) {
            const TableColumn& column = table.columns[index];
            const auto id = static_cast<std::int64_t>(index + 1);
            rows.push_back({id, column.key, columns[index], column.name, column.type, id, column.facts});
        }
        Guarded([&] {
            m_writer->Begin(rows, m_withFacts);
            for (std::size_t index = 0; index < table.columns.size(); ++index) {
                const TableColumn& column = table.columns[index];
                if (column.type != TrackType::choice) continue;
                for (std::size_t choice = 0; choice < column.choices.size(); ++choice) {
                    m_writer->AddChoice({static_cast<std::int64_t>(index + 1), static_cast<std::uint32_t>(choice),
                                         Utf8(column.choices[choice])});
                }
            }
        });
        m_table = &table;
    }

    void OnRow(const TableRow& record) override {
        const SqlRecordRow row{++m_records, record.DayNumber(), static_cast<std::int64_t>(record.Source()) + 1,
                               record.UniqueID(), record.Cut(), SqlRecordValues(record)};
        Guarded([&] { m_writer->AddRecord(row); });
    }

    void OnEnd(const CException* failure) override {
        Guarded([&] {
            const std::vector<TableSource> none;
            const std::vector<TableSource>& sources = m_table != nullptr ? m_table->sources : none;
            for (std::size_t index = 0; index < sources.size(); ++index) {
                const TableSource& source = sources[index];
                const SourceCounts& counts = source.counts;
                SqlSourceRow row = SourceRow(static_cast<std::int64_t>(index + 1), source.path, source.header);
                row.rank = static_cast<std::int64_t>(source.rank);
                row.records = static_cast<std::int64_t>(counts.records);
                // Of one database, the records that the export took (a period's); merged
                // backups tell what the merge took of each.
                row.taken = m_table->merged ? static_cast<std::int64_t>(counts.taken) : m_records;
                row.same = static_cast<std::int64_t>(counts.same);
                row.changed = static_cast<std::int64_t>(counts.changed);
                row.duplicates = static_cast<std::int64_t>(counts.duplicates);
                row.deleted = static_cast<std::int64_t>(counts.deleted);
                std::optional<std::string> failed;
                if (source.failure) {
                    failed = ValidUtf8(*source.failure);
                } else if (failure != nullptr) {
                    failed = ValidUtf8(failure->GetErrorMessage());
                }
                row.failed = FailedText(std::move(failed), counts);
                m_writer->AddSource(row);
            }
            for (const ChangedRecord& record : m_table != nullptr ? m_table->changed : std::span<const ChangedRecord>()) {
                AddChanges(record);
            }
            // The findings are whole now, at the walk's end.
            for (std::size_t index = 0; index < sources.size(); ++index) {
                if (sources[index].findings == nullptr) continue;
                for (const CheckFinding& finding : *sources[index].findings) {
                    const auto record = finding.record ? std::optional(static_cast<std::int64_t>(*finding.record)) : std::nullopt;
                    m_writer->AddFinding({static_cast<std::int64_t>(index + 1), finding.id, ValidUtf8(finding.sentence), record});
                }
            }
            m_writer->Finish();
        });
    }

private:
    // A row per value that the two copies hold differently; one of no track where none does.
    void AddChanges(const ChangedRecord& record) {
        SqlChangeRow row{record.day, record.uniqueID, std::nullopt, std::nullopt, std::nullopt,
                         static_cast<std::int64_t>(record.kept) + 1, static_cast<std::int64_t>(record.replaced) + 1};
        if (record.values.empty()) m_writer->AddChange(row);
        for (const ChangedValue& value : record.values) {
            row.track = m_table->columns[value.column].key;
            row.kept = value.kept;
            row.replaced = value.replaced;
            m_writer->AddChange(row);
        }
    }

    static SqlSourceRow SourceRow(std::int64_t id, const std::string& path, const PdbHeader& header) {
        SqlSourceRow row;
        row.id = id;
        row.path = ValidUtf8(path);
        row.name = Utf8(header.name);
        row.version = header.version;
        row.created = UtcTimestamp(header.creationDate);
        row.modified = UtcTimestamp(header.modificationDate);
        row.lastBackup = UtcTimestamp(header.lastBackupDate);
        return row;
    }

    // A failure of the SQLite library ends the export as a refused write does, with its
    // reason: the system's, or the library's own words.
    template <class Step>
    static void Guarded(Step step) {
        try {
            step();
        } catch (const SqlTableError& error) {
            throw WriteFailure{error.OsError(), error.what()};
        }
    }

    std::function<std::unique_ptr<SqlTableWriter>()> m_makeWriter;
    const bool m_withFacts;
    const Table* m_table = nullptr;  // alive until OnEnd returns
    std::unique_ptr<SqlTableWriter> m_writer;
    std::int64_t m_records = 0;
};

}  // namespace

std::unique_ptr<ExportFormatter> MakeSqlFormatter(const ExportOptions& options, PieceWriter& out) {
    return std::make_unique<SqlTablesFormatter>([&out] { return MakeSqlTextTableWriter(out); },
                                                options.profile != nullptr);
}

std::unique_ptr<ExportFormatter> MakeSqliteFormatter(const ExportOptions& options, const NamedNewFile& file) {
    // SQLite takes UTF-8 names; a Windows path is in the ANSI code page.
    NamedNewFile inUtf8 = file;
    inUtf8.path = FileNameInUtf8(file.path);
    return std::make_unique<SqlTablesFormatter>([inUtf8] { return MakeSqliteTableWriter(inUtf8); },
                                                options.profile != nullptr);
}

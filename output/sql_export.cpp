// The sqlite and sql formats: the tables of output/sql_tables.h filled from the walk, one
// formatter for both, with the writer of each.
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "database/timeline.h"
#include "decode/exact_values.h"
#include "output/formatter.h"
#include "output/sql_tables.h"
#include "output/track_keys.h"
#include "platform/file_status.h"

namespace {

// Turns the callbacks of one walk into rows for a single SqlTableWriter: tracks and choices when
// the data begins, a row for each data record, and the source rows in End, since their counts are
// complete only after the walk. Begin has to come first, because it creates the m_writer that the
// other callbacks use.
class SqlTablesFormatter : public ExportFormatter {
public:
    // `writer` is made by `makeWriter` in Begin: a failure to create the file is then a
    // failure of the export, as every later one.
    SqlTablesFormatter(const ExportSubject& subject, std::function<std::unique_ptr<SqlTableWriter>()> makeWriter)
        : m_subject(subject), m_makeWriter(std::move(makeWriter)) {}

    void Begin() override {
        Guarded([&] { m_writer = m_makeWriter(); });
    }

    // A track's position in `tracks` ties the tables together: its id is index + 1, its column is
    // columns[index], and OnDataRecord puts the value of the same index into m_values. An order
    // changed in one place alone would file values under the wrong track.
    void OnDataBegins(const CorvelSummary& summary, const CorvelDefinitions& definitions) override {
        const std::vector<KeyedTrack> tracks = KeyTracks(summary, definitions, m_subject.timeline != nullptr);
        std::vector<std::string> keys;
        for (const KeyedTrack& track : tracks) keys.push_back(track.key);
        const std::vector<std::string> columns = RecordColumnNames(keys);  // one per key
        std::vector<SqlTrackRow> rows;
        for (std::size_t index = 0; index < tracks.size(); ++index) {
            const KeyedTrack& track = tracks[index];
            const auto id = static_cast<std::int64_t>(index + 1);
            rows.push_back({id, track.key, columns[index], track.name, TrackTypeOf(track.track.typeCode), id});
        }
        // Sized once per export; OnDataRecord overwrites every element, so no value of an earlier
        // record stays behind.
        m_values.resize(tracks.size());
        Guarded([&] {
            m_writer->Begin(rows);
            for (std::size_t index = 0; index < tracks.size(); ++index) {
                const KeyedTrack& track = tracks[index];
                // A list number at or past ninerCount has no texts to look up: with 3 lists, 0 to
                // 2 pass and 3 is skipped. Such a track keeps its track row and gets no choice
                // rows.
                if (!IsChoice(track.track) || track.list >= static_cast<std::uint32_t>(definitions.ninerCount)) continue;
                // Each slot gets a row, whether or not its text is empty, and choices count from 0
                // while track ids count from 1.
                for (std::uint32_t choice = 0; choice < static_cast<std::uint32_t>(kChoiceCount); ++choice) {
                    m_writer->AddChoice({static_cast<std::int64_t>(index + 1), choice,
                                         Utf8(definitions.ChoiceText(track.list, choice))});
                }
            }
        });
    }

    void OnDataRecord(const DataRecord& record, const CorvelDefinitions&) override {
        for (std::size_t index = 0; index < m_values.size(); ++index) {
            // A record may hold fewer values than there are tracks: with 5 tracks and 3 values,
            // indexes 3 and 4 become nullopt. Values past the last track are not read.
            m_values[index] = index < record.ValueCount() ? std::optional(record.Value(index)) : std::nullopt;
        }
        // Counting before use numbers the records from 1 and leaves the total in m_records for
        // End. Source() + 1 has to agree with the source ids given in End, where index 0 is row 1.
        const SqlRecordRow row{++m_records, record.DayNumber(), static_cast<std::int64_t>(record.Source()) + 1,
                               record.UniqueID(), m_values};
        Guarded([&] { m_writer->AddRecord(row); });
    }

    // Finish runs after a failed walk too, so the rows written so far are completed along with the
    // reason. `failure` is read only for a single database; in a timeline each source carries its
    // own.
    void End(const CException* failure) override {
        Guarded([&] {
            if (m_subject.timeline != nullptr) {
                const std::vector<TimelineSource>& sources = m_subject.timeline->Sources();
                for (std::size_t index = 0; index < sources.size(); ++index) {
                    const TimelineSource& source = sources[index];
                    const TimelineCounts& counts = source.counts;
                    SqlSourceRow row = SourceRow(static_cast<std::int64_t>(index + 1), source.path, source.header);
                    row.records = static_cast<std::int64_t>(counts.records);
                    row.taken = static_cast<std::int64_t>(counts.taken);
                    row.same = static_cast<std::int64_t>(counts.same);
                    row.changed = static_cast<std::int64_t>(counts.changed);
                    row.duplicates = static_cast<std::int64_t>(counts.duplicates);
                    row.deleted = static_cast<std::int64_t>(counts.deleted);
                    if (source.failure) row.failed = ValidUtf8(*source.failure);
                    m_writer->AddSource(row);
                }
            } else {
                // One database: its data records, and those the export took (a period's).
                const DatabaseSession& session = *m_subject.session;
                SqlSourceRow row = SourceRow(1, session.Path(), session.Header());
                const std::vector<PdbRecordEntry>& entries = session.Records();
                // The first two entries are not counted as data records, nor are deleted ones: 10
                // entries with 3 deleted among the last 8 add 5. With two entries or fewer the
                // loop does not run.
                for (std::size_t index = 2; index < entries.size(); ++index) row.records += IsDeleted(entries[index]) ? 0 : 1;
                row.taken = m_records;
                if (failure != nullptr) row.failed = ValidUtf8(failure->GetErrorMessage());
                m_writer->AddSource(row);
            }
            m_writer->Finish();
        });
    }

private:
    // Fills what both branches of End share, the identity and the header's fields; the counts and
    // the failure text are left to the caller.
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
        // Only SqlTableError is translated; any other exception passes through unchanged. A new
        // call on the writer belongs inside Guarded as well, or its error would leave as a type
        // other than WriteFailure.
        try {
            step();
        } catch (const SqlTableError& error) {
            throw WriteFailure{error.OsError(), error.what()};
        }
    }

    // The session or timeline it points to must still be there when End reads it.
    const ExportSubject m_subject;
    std::function<std::unique_ptr<SqlTableWriter>()> m_makeWriter;
    std::unique_ptr<SqlTableWriter> m_writer;
    std::vector<std::optional<FieldValue>> m_values;  // of the record being written
    std::int64_t m_records = 0;
};

}  // namespace

// `out` is captured by reference and first used in Begin, after this function has returned, so it
// must outlive that call.
std::unique_ptr<ExportFormatter> MakeSqlFormatter(const ExportOptions&, const ExportSubject& subject, PieceWriter& out) {
    return std::make_unique<SqlTablesFormatter>(subject, [&out] { return MakeSqlTextTableWriter(out); });
}

std::unique_ptr<ExportFormatter> MakeSqliteFormatter(const ExportOptions&, const ExportSubject& subject,
                                                     const NamedNewFile& file) {
    // SQLite takes UTF-8 names; a Windows path is in the ANSI code page.
    NamedNewFile inUtf8 = file;
    inUtf8.path = FileNameInUtf8(file.path);
    // Captured by value, because the local copy is gone by the time Begin calls the lambda.
    return std::make_unique<SqlTablesFormatter>(subject, [inUtf8] { return MakeSqliteTableWriter(inUtf8); });
}

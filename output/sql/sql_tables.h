// The tables of the sqlite and sql formats, and the two writers of them: into a SQLite 3
// file through the SQLite library, and as SQL text that SQLite, DuckDB and PostgreSQL load.
//
//   sources  (id, path, rank, name, version, created, modified, last_backup, records,
//             taken, same, changed, duplicates, deleted, failed): one row per input
//             database, `rank` 1 for the first-ranked of merged backups (and for one
//             database), `failed` saying why it stops part way and what of it was lost
//             (records cut or left out), NULL when it was read whole
//   tracks   (id, key, column_name, name, type, position): column_name is the track's
//             column in records; with a track profile also (unit, unit_display,
//             code_system, code, code_display, target_low, target_high): what the
//             profile says of the track, NULL where it says nothing
//   choices  (track_id, number, text): the nine texts of each choice track whose list is held
//   findings (source_id, code, text, record): what the check made along the walk found
//             in each source (database/check.h), `record` the entry (from 0) of its first
//             case where its cases are records; no rows where no check was made
//   records  (id, date, source_id, unique_id, status, one column per track), indexed on
//             date: status NULL for a whole record, 'cut' for one some of whose fields
//             were lost (those values NULL)
//   changes  (date, unique_id, track, kept_value, replaced_value, kept_source_id,
//             replaced_source_id): of merged backups, one row per value that two copies
//             of a record hold differently (`track` its key), the kept copy's and the
//             replaced one's; a record whose copies differ in no value compared (a cut
//             copy that a whole one stands in for) one row, its track and values NULL.
//             The values keep their types in the SQLite file, and are text in the SQL text
//   observations, a view (record_id, date, source_id, track, value): one row per value
//             that is not NULL, `track` the track's key
//
// A record's values: integer INTEGER; real REAL, the double nearest the shortest decimal
// of the single (82.6, not 82.59999847), NULL for a NaN or an infinity; yes/no INTEGER 0
// or 1; time TEXT "HH:MM", NULL when unset; choice TEXT, NULL without a text; unknown and
// none (a track that the record's database lacks) NULL. The date is TEXT "YYYY-MM-DD",
// NULL past the year 9999. These are the values that the json export writes, with NULL
// where it writes null (decode/exact_values.h).
//
// The SQL text declares reals DOUBLE PRECISION (REAL is a single in PostgreSQL and DuckDB)
// and gives the view's values as text, which every engine can put in one column; in the
// SQLite file they keep their types.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "database/table.h"
#include "decode/field_value.h"
#include "decode/track_type.h"
#include "database/track_profile.h"
#include "output/piece_writer.h"
#include "platform/replacing_file.h"

// Times as the json export writes them: UTC "YYYY-MM-DDTHH:MM:SSZ", none for an unset one.
struct SqlSourceRow {
    std::int64_t id = 0;
    std::string path;
    std::string name;  // the database's name in UTF-8
    std::int64_t version = 0;
    std::optional<std::string> created;
    std::optional<std::string> modified;
    std::optional<std::string> lastBackup;
    std::int64_t records = 0;
    std::int64_t taken = 0;
    std::int64_t same = 0;
    std::int64_t changed = 0;
    std::int64_t duplicates = 0;
    std::int64_t deleted = 0;
    std::optional<std::string> failed;  // why the input adds nothing or stops part way, and what it lost
    std::int64_t rank = 1;              // its column follows the path's
};

struct SqlChangeRow {
    std::uint32_t dayNumber = 0;
    std::int64_t uniqueId = 0;
    std::optional<std::string> track;  // its key; none where no value differs
    std::optional<FieldValue> kept;
    std::optional<FieldValue> replaced;
    std::int64_t keptSourceId = 0;
    std::int64_t replacedSourceId = 0;
};

struct SqlFindingRow {
    std::int64_t sourceId = 0;
    std::string code;  // CheckFinding::id
    std::string text;  // CheckFinding::sentence
    std::optional<std::int64_t> record;
};

struct SqlTrackRow {
    std::int64_t id = 0;
    std::string key;
    std::string column;  // its column in records: RecordColumnNames
    std::string name;
    TrackType type = TrackType::unknown;  // named as its TypeRow names it
    std::int64_t position = 0;
    const TrackFacts* facts = nullptr;  // what the track profile says of it, or null
};

struct SqlChoiceRow {
    std::int64_t trackId = 0;
    std::int64_t number = 0;  // 0 to 8
    std::string text;
};

// A record's values, in track order: those of a table's row, each decoded where a writer
// asks for it (decoding them all into a list first cost the sql export a sixth of its
// time), or those of a list.
class SqlRecordValues {
public:
    SqlRecordValues() = default;
    explicit SqlRecordValues(const TableRow& row) : m_row(&row) {}
    SqlRecordValues(const std::vector<std::optional<FieldValue>>& values) : m_values(values) {}

    std::size_t size() const { return m_row != nullptr ? m_row->ValueCount() : m_values.size(); }
    // Whether the value `index` (below size()) is one: not the record database's lack.
    bool Has(std::size_t index) const { return m_row != nullptr || m_values[index].has_value(); }
    // The value `index`, which Has. A FieldValue, not an optional one: GCC copies an
    // optional variant through memory a part at a time and reads it back whole, which
    // waits for each store.
    FieldValue Value(std::size_t index) const { return m_row != nullptr ? m_row->Value(index) : *m_values[index]; }

private:
    const TableRow* m_row = nullptr;
    std::span<const std::optional<FieldValue>> m_values;
};

struct SqlRecordRow {
    std::int64_t id = 0;
    std::uint32_t dayNumber = 0;
    std::int64_t sourceId = 0;
    std::int64_t uniqueId = 0;
    bool cut = false;  // some of its fields were lost: its status is 'cut'
    // Up to one per track of Begin, in its order: a track past them, or a value of none,
    // is one the record's database lacks.
    SqlRecordValues values;
};

// A failure of the SQLite library, with its message ("disk I/O error") and the system's
// code where it had one (File too large); the caller names the file.
class SqlTableError : public std::runtime_error {
public:
    explicit SqlTableError(const std::string& message, long osError = 0)
        : std::runtime_error(message), m_osError(osError) {}
    long OsError() const { return m_osError; }

private:
    long m_osError;
};

// Begin once, then the rows in any order, then Finish; a writer dropped before Finish
// leaves an unfinished output, which the caller discards.
class SqlTableWriter {
public:
    virtual ~SqlTableWriter() = default;
    // Creates the tables, the records with one column per track, and writes the tracks;
    // `withFacts`: the tracks have the columns of a track profile's facts.
    virtual void Begin(std::span<const SqlTrackRow> tracks, bool withFacts) = 0;
    virtual void AddSource(const SqlSourceRow& row) = 0;
    virtual void AddChoice(const SqlChoiceRow& row) = 0;
    virtual void AddRecord(const SqlRecordRow& row) = 0;
    virtual void AddFinding(const SqlFindingRow& row) = 0;
    virtual void AddChange(const SqlChangeRow& row) = 0;
    // Indexes the records on their date and commits the one transaction.
    virtual void Finish() = 0;
};

// Writes a new SQLite database at `path`, a file that is missing or empty: a file built
// beside its target and renamed over it, so written without a rollback journal or waits
// for the disk. SQLite takes `path` in UTF-8 on every system, and opens it itself: on
// Windows no other handle may hold it without sharing. Throws SqlTableError.
std::unique_ptr<SqlTableWriter> MakeSqliteTableWriter(const std::string& path);

// The same into the new file of a ReplacingFile (`file.path` in UTF-8): a name that is not
// followed through a symbolic link, and whose file, once open, must be the one created
// (else SqlTableError, before anything is written).
std::unique_ptr<SqlTableWriter> MakeSqliteTableWriter(const NamedNewFile& file);

// Writes the SQL text to `out` (whose WriteFailure propagates).
std::unique_ptr<SqlTableWriter> MakeSqlTextTableWriter(PieceWriter& out);

// The records' column names: id, date, source_id, unique_id, status, then each key, without the
// CRs right before an LF (which the sqlite3 shell drops from the text). SQLite compares
// names without ASCII letter case, so a name equal to an earlier one in that way gets
// " (2)", or " (3)" and so on: the first that is free, as the keys' own rule does.
std::vector<std::string> RecordColumnNames(std::span<const std::string> keys);

// `name` as an SQL identifier: in double quotes, a double quote doubled.
std::string SqlIdentifier(std::string_view name);
// `text` as an SQL string: in single quotes, a single quote doubled. A CR LF is split in
// two strings joined by || ('a\r' || '\nb'): the sqlite3 shell reads its input by lines
// and would take the CR for a part of the line's end.
std::string SqlString(std::string_view text);

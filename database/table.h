// The table that the formats write: its columns, its sources, and its rows, one per data
// record, whether they come from one open database or from a timeline merged from several
// backups. The columns are made once per walk, by the key rule below and with each track's
// type read once; a row is a view over its record's bytes, its values decoded where they
// are written.
#pragma once

#include <cstddef>
#include <cstdint>
#include <new>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "decode/database_file.h"
#include "decode/field_value.h"
#include "platform/exceptions.h"
#include "platform/file_status.h"

class DatabaseSession;
struct CheckFinding;
struct TrackFacts;

// What became of one source's data records.
struct SourceCounts {
    std::size_t records = 0;     // the live data records read (of one database: its live data entries)
    std::size_t taken = 0;       // in the timeline with this backup as their source
    std::size_t same = 0;        // known again, with every value as a higher-ranked backup has it
    std::size_t changed = 0;     // known again with other values: the higher-ranked copy stays
    std::size_t duplicates = 0;  // equal to a record of a higher-ranked backup on their date
    std::size_t deleted = 0;     // their unique id was deleted in a higher-ranked backup
    std::size_t repaired = 0;    // whole copies that stand in for a cut copy of a higher-ranked backup
    // Of the live data records (`records`): those with some field bytes not in the file,
    // and those left out with no row, their day number not wholly in the file or their
    // entry unreachable (database/session.h, RecordStatus).
    std::size_t cut = 0;
    std::size_t absent = 0;
    std::size_t unreachable = 0;
    std::size_t firstCut = 0;  // the entry of the first cut record, when `cut` is not 0

    // Whether some live data record lost a value or was left out.
    bool Lost() const { return cut + absent + unreachable > 0; }
};

// One database that the rows come from.
struct TableSource {
    std::string path;
    std::size_t rank = 0;  // 1 for the first-ranked backup
    PdbHeader header;      // as read; zeros where the open failed before it
    FileStatus status;     // of the file as opened; not `known` when the open failed
    SourceCounts counts;
    // Why the backup adds nothing or stops part way; none when it was read whole. The walk
    // of one database tells its failure at its end (TableVisitor::OnEnd).
    std::optional<std::string> failure;
    // It holds records, and none of their identities is in another backup.
    bool sharesNoRecord = false;
    // What the check of the file made along the walk found, whole by the walk's OnEnd
    // (database/check.h); null where no check was made.
    const std::vector<CheckFinding>* findings = nullptr;
};

// A value that the two copies of a changed record hold differently.
struct ChangedValue {
    std::size_t column;  // the index of its track in Table::columns
    FieldValue kept;     // an unknown-type value where the copy's backup lacks the track
    FieldValue replaced;
};

// A record that two backups hold with different values: the copy of `kept` stays, that of
// `replaced` is left out (both indexes into the sources).
struct ChangedRecord {
    std::uint32_t day;
    std::uint32_t uniqueID;
    std::size_t kept;
    std::size_t replaced;
    // In track order; a value lost from a cut copy is not compared, so a cut copy that a
    // whole one stands in for may have none. They live as long as the records' table.
    std::span<const ChangedValue> values = {};
};

struct TableColumn {
    std::string key;   // unique, and never "date" (nor "source" in a table of several sources)
    std::string name;  // the track's name in UTF-8
    TrackType type;
    std::uint8_t typeCode;  // as the file holds it
    std::uint8_t list = 0;  // of a choice track of one database: the number of its list, as the file holds it
    // A choice column's list: its nine texts as stored, empty when no list is held.
    std::vector<std::string> choices;
    // Where each of those texts lies for the rows' values (ChoiceValue::slot), or null: a
    // value of the same slot has the same text, which spares comparing it.
    std::vector<const char*> choiceSlots;
    // What the export's track profile says of the track (database/track_profile.h); null
    // without a profile or where it says nothing.
    const TrackFacts* facts = nullptr;
};

// Gives each column its key, in column order. The key is the name; an empty name is
// "Track N" (N from 1). A key equal to "date" (and "source" where the rows name one of
// several sources) or to an earlier key (exact comparison) gets " (2)", or " (3)" and so
// on: the first that is free.
class ColumnKeys {
public:
    explicit ColumnKeys(bool namesSources);
    // The key of the column `index` (from 0) named `name` (UTF-8).
    std::string KeyOf(const std::string& name, std::size_t index);

private:
    std::unordered_set<std::string> m_taken;
    // The next suffix to try for each name: a thousand equal names cost a thousand tries,
    // not half a million.
    std::unordered_map<std::string, int> m_nextSuffix;
};

// The columns of the tracks in force, in track order, keyed by ColumnKeys.
std::vector<TableColumn> ColumnsInForce(const CorvelSummary& summary, const CorvelDefinitions& definitions);

struct Table {
    std::vector<TableColumn> columns;  // one per value of each row
    std::vector<TableSource> sources;  // the one database, or a timeline's backups in the order given
    // Several backups merged: each row names its source, and the records that two of them
    // hold with different values are listed.
    bool merged = false;
    std::span<const ChangedRecord> changed;
    // Record 0's counts, of a table of one database.
    std::optional<CorvelSummary> summary;
    // The lists whose texts the rows' choice values can have.
    std::vector<const CorvelDefinitions*> valueLists;

    // Whether `test` holds for some text that a choice value of a row can have. Most
    // databases have none that a format must treat specially; it then looks at no value.
    template <class Test>
    bool AnyValueText(Test test) const {
        for (const CorvelDefinitions* lists : valueLists) {
            if (lists->AnyChoiceText(test)) return true;
        }
        return false;
    }
};

// One data record as a row of the table: a view over its bytes, valid during the call that
// hands it.
class TableRow {
public:
    explicit TableRow(const DataRecord& record) : m_record(record) {}

    std::uint32_t DayNumber() const { return m_record.DayNumber(); }
    // The 24-bit unique id of the record's entry.
    std::uint32_t UniqueID() const { return m_record.UniqueID(); }
    // The index of its source in Table::sources.
    std::uint32_t Source() const { return m_record.Source(); }
    std::size_t ValueCount() const { return m_record.ValueCount(); }
    // A value of a field whose bytes are not all in the file is a LostValue.
    FieldValue Value(std::size_t index) const { return m_record.Value(index); }
    // Whether some of the record's fields were lost (RecordStatus::cut).
    bool Cut() const { return m_record.Cut(); }

private:
    const DataRecord& m_record;
};

// What a walk of a table meets. Each call does nothing unless overridden.
class TableVisitor {
public:
    virtual ~TableVisitor() = default;
    // Once, where the rows begin: of one database also when its walk fails before them.
    virtual void OnTable(const Table& table) { (void)table; }
    // An entry of the database marked deleted (none in a timeline).
    virtual void OnDeleted() {}
    virtual void OnRow(const TableRow& row) { (void)row; }
    // The walk ended: at its end (`failure` null) or at `failure`, after which the rows
    // handed are what can still be had. The table is alive until this returns.
    virtual void OnEnd(const CException* failure) { (void)failure; }
};

// What can be walked as a table: one open database, or a merged timeline.
class TableWalk {
public:
    virtual ~TableWalk() = default;
    // OnTable, the rows, then OnEnd. A CException or std::bad_alloc of the walk (or of the
    // visitor) ends it with OnEnd of that failure (std::bad_alloc as CMemoryException),
    // whose own failure is then dropped, and propagates.
    virtual void Walk(TableVisitor& visitor) const = 0;
    // The databases that the rows come from, as opened, before any walk.
    virtual std::span<const TableSource> Sources() const = 0;
    // The columns that the walk's table will have, known before the walk: what a command
    // checks against before it writes anything (a track profile).
    virtual std::vector<TableColumn> Columns() const = 0;
};

// Counts the cut, absent and unreachable live data records of the database that `session`
// holds open into `counts`, under a record size of `readSize` (DataRecordReadSize of the
// definitions in force): the statuses are known from the entries and their rooms alone,
// so the formats are told of them with the table, before the rows.
void CountRecordStatuses(const DatabaseSession& session, std::int32_t readSize, SourceCounts& counts);
// The same under the definitions in force: after a walk, the counts that its table gave.
SourceCounts RecordStatusCounts(const DatabaseSession& session);

// The table of the database that `session` holds open (made after its open): a walk
// reads the record list again (DatabaseSession::Walk by the exact rule), so the summary
// and definitions in force are those of that walk, and the counts of its source's cut,
// absent and unreachable records are those of the definitions in force where the rows
// begin.
class SessionTable : public TableWalk {
public:
    // `findings`: those of the check made along the walk, if one is (TableSource::findings).
    explicit SessionTable(DatabaseSession& session, const std::vector<CheckFinding>* findings = nullptr);
    void Walk(TableVisitor& visitor) const override;
    std::span<const TableSource> Sources() const override { return m_sources; }
    // Those in force once the session has read records 0 and 1 again
    // (DatabaseSession::ReadHeadRecords), as the walk reads them.
    std::vector<TableColumn> Columns() const override;

private:
    DatabaseSession& m_session;
    std::vector<TableSource> m_sources;  // the one
};

// Runs `walk` (which hands `visitor` its table and rows), then OnEnd as TableWalk::Walk says.
template <class Steps>
void EndTableWalk(TableVisitor& visitor, Steps walk) {
    const auto endAt = [&visitor](const CException& failure) {
        try {
            visitor.OnEnd(&failure);
        } catch (...) {  // the walk's failure is what propagates
        }
    };
    try {
        walk();
    } catch (const CException& failure) {
        endAt(failure);
        throw;
    } catch (const std::bad_alloc&) {
        const CMemoryException failure;
        endAt(failure);
        throw failure;
    }
    visitor.OnEnd(nullptr);
}

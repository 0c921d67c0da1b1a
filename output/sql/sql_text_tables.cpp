// The tables of output/sql/sql_tables.h as SQL text: the schema, then multi-row INSERTs, all in
// one transaction. Standard quoting and types that SQLite, DuckDB and PostgreSQL all read.
#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>
#include <variant>

#include "decode/field_text.h"
#include "decode/text_writing.h"
#include "output/sql/sql_schema.h"
#include "output/sql/sql_tables.h"

namespace {

// Rows per INSERT: fewer statements to parse, none of them large.
constexpr std::size_t kRowsPerInsert = 500;

// The most bytes of one value: a text of CR LFs, each split in two strings, and a comma.
constexpr std::size_t kMaxSqlValueSize = 3 + 4 * kMaxExactValueSize;

// Which INSERT is open. `none` means that no statement is open, so the next row has to begin one.
enum class Table { none, sources, findings, tracks, choices, changes, records };

// `none` shares the answer of `records` only so that every path returns a name. StartRow is the
// one caller, and the rows pass it real tables.
const char* TableName(Table table) {
    switch (table) {
        case Table::sources:
            return "sources";
        case Table::findings:
            return "findings";
        case Table::tracks:
            return "tracks";
        case Table::choices:
            return "choices";
        case Table::changes:
            return "changes";
        case Table::records:
        case Table::none:
            break;
    }
    return "records";
}

// Values outside 32 bits go through std::to_chars. Its limit of 20 bytes fits the longest 64-bit
// value, -9223372036854775808, which has exactly 20 characters, so the call cannot run out of
// space.
char* WriteInteger(char* at, std::int64_t value) {
    if (value >= INT32_MIN && value <= INT32_MAX) return WriteIntegerText(at, static_cast<std::int32_t>(value));
    return std::to_chars(at, at + 20, value).ptr;
}

// Begin comes first, since it writes the schema and sizes what AddRecord uses; then rows of the
// tables in any order; then Finish. Consecutive rows of one table share an INSERT, which m_table
// and m_rows keep track of. The smaller tables collect their values as strings for EndRow, while
// AddRecord writes straight into the output's buffer.
class SqlTextTableWriter : public SqlTableWriter {
public:
    explicit SqlTextTableWriter(PieceWriter& out) : m_out(out) {}

    void Begin(std::span<const SqlTrackRow> tracks, bool withFacts) override {
        CheckSqlTrackCount(tracks.size());  // before any byte
        m_out.Append("BEGIN;\n");
        // The statements come without their semicolon, which is added here.
        for (const std::string& statement : SqlCreateStatements(tracks, SqlDialect::text, withFacts)) {
            m_out.Append(statement + ";\n");
        }
        for (const SqlTrackRow& track : tracks) {
            StartRow(Table::tracks);
            std::vector<std::string> values = {std::to_string(track.id), SqlString(track.key), SqlString(track.column),
                                               SqlString(track.name), SqlString(TypeRow(track.type).name),
                                               std::to_string(track.position)};
            // The INSERTs name no columns, so values go by position: the facts follow the six
            // common values, texts before numbers, and must match the columns that the schema was
            // given for the same `withFacts`.
            if (withFacts) {
                const SqlTrackFacts facts = SqlTrackFactsOf(track.facts);
                for (const auto& text : facts.texts) values.push_back(text ? SqlString(*text) : "NULL");
                for (const auto& number : facts.numbers) values.push_back(number ? ShortestDoubleText(*number) : "NULL");
            }
            EndRow(values);
        }
        m_trackCount = tracks.size();
        // One entry for each choice number of each track, all empty, so that the first use of each
        // converts its text.
        m_choices.assign(m_trackCount * kChoiceCount, {});
        // An upper bound for one row, as AddRecord writes without checking for space. The three
        // integers with a comma each need at most 63 of the 84 bytes counted for them, and ,'cut'
        // needs the 6. Each track's share includes its comma. A new column in AddRecord must be
        // added here too.
        m_recordRoom = 8 + 4 * 21 + 12 + 6 + m_trackCount * kMaxSqlValueSize;  // ... ,'cut' ...
    }

    void AddSource(const SqlSourceRow& row) override {
        StartRow(Table::sources);
        // The order is that of the table's columns, as the INSERT lists none.
        EndRow({std::to_string(row.id), SqlString(row.path), std::to_string(row.rank), SqlString(row.name),
                std::to_string(row.version),
                OptionalString(row.created), OptionalString(row.modified), OptionalString(row.lastBackup),
                std::to_string(row.records), std::to_string(row.taken), std::to_string(row.same),
                std::to_string(row.changed), std::to_string(row.duplicates), std::to_string(row.deleted),
                OptionalString(row.failed)});
    }

    void AddChoice(const SqlChoiceRow& row) override {
        StartRow(Table::choices);
        EndRow({std::to_string(row.trackId), std::to_string(row.number), SqlString(row.text)});
    }

    void AddFinding(const SqlFindingRow& row) override {
        StartRow(Table::findings);
        EndRow({std::to_string(row.sourceId), SqlString(row.code), SqlString(row.text),
                row.record ? std::to_string(*row.record) : std::string("NULL")});
    }

    void AddChange(const SqlChangeRow& row) override {
        StartRow(Table::changes);
        const auto date = m_dates.Text(row.dayNumber);
        EndRow({date ? SqlString(*date) : std::string("NULL"), std::to_string(row.uniqueId), OptionalString(row.track),
                ValueAsText(row.kept), ValueAsText(row.replaced), std::to_string(row.keptSourceId),
                std::to_string(row.replacedSourceId)});
    }

    void AddRecord(const SqlRecordRow& row) override {
        StartRow(Table::records);
        // StartRow appends to the same output, so it has to run before the room is taken. From
        // here to Commit nothing else may be appended, and only the bytes up to `at` become
        // output.
        char* at = m_out.Room(m_recordRoom);
        at = WriteInteger(at, row.id);
        *at++ = ',';
        if (const auto date = m_dates.Text(row.dayNumber)) {
            at = WriteSqlString(at, *date);
        } else {
            at = WriteText(at, "NULL");
        }
        *at++ = ',';
        at = WriteInteger(at, row.sourceId);
        *at++ = ',';
        at = WriteInteger(at, row.uniqueId);
        at = WriteText(at, row.cut ? ",'cut'" : ",NULL");
        for (std::size_t index = 0; index < m_trackCount; ++index) {
            *at++ = ',';
            // A record may hold fewer values than there are tracks. With three tracks and two
            // values, the third column gets NULL, so that each row has as many values as the table
            // has columns.
            const bool has = index < row.values.size() && row.values.Has(index);
            at = has ? WriteValue(at, row.values.Value(index), index) : WriteText(at, "NULL");
        }
        *at++ = ')';
        m_out.Commit(at);
    }

    void Finish() override {
        // The last INSERT is still open, because a row never ends its own statement. It needs its
        // semicolon before the index statement can follow.
        EndInsert();
        m_out.Append(SqlIndexStatement() + ";\nCOMMIT;\n");
    }

private:
    // The value as SqlValueOf gives it (output/sql/sql_schema.h), written straight into the
    // statement: the text is a third of the time the export takes.
    char* WriteValue(char* at, const FieldValue& field, std::size_t track) {
        return std::visit(
            Overloaded{
                [at](IntegerValue integer) { return WriteIntegerText(at, integer.value); },
                [at](RealValue real) {
                    // Infinity and NaN have no standard SQL literal, so they become NULL.
                    return std::isfinite(real.value) ? WriteRealExactly(at, real.value) : WriteText(at, "NULL");
                },
                [at](YesNoValue yesNo) { return WriteText(at, yesNo.yes ? "1" : "0"); },
                [at](TimeOfDayValue time) {
                    if (!IsSetTime(time)) return WriteText(at, "NULL");
                    char* end = at;
                    *end++ = '\'';
                    // The clock is written from minutes since midnight: 7:30 is passed as 450.
                    end = exact_text::WriteClock(end, time.hour * 60u + time.minute);
                    *end++ = '\'';
                    return end;
                },
                [this, at, track](const ChoiceValue& choice) {
                    if (!choice.HasText()) return WriteText(at, "NULL");
                    // A track's records name the same nine choices again and again.
                    QuotedChoice& last = m_choices[track * kChoiceCount + choice.number % kChoiceCount];
                    // A new entry's slot is all zero bytes and could equal a choice's slot before
                    // anything was converted, hence the second test. Numbers that share an entry
                    // after the remainder replace each other's text, which costs a conversion but
                    // gives no wrong text, as the slot's bytes are compared.
                    if (std::memcmp(last.slot, choice.slot, sizeof last.slot) != 0 || last.quoted.empty()) {
                        char text[kMaxExactValueSize];
                        const std::string_view utf8(text,
                                                    static_cast<std::size_t>(WriteUtf8(text, choice.Text()) - text));
                        std::memcpy(last.slot, choice.slot, sizeof last.slot);
                        last.quoted = SqlString(utf8);
                    }
                    return WriteText(at, last.quoted);
                },
                [at](UnknownTypeValue) { return WriteText(at, "NULL"); },
                [at](LostValue) { return WriteText(at, "NULL"); },
            },
            field);
    }

    // A value of a column of every type: its text (SqlValueOf's), or NULL.
    static std::string ValueAsText(const std::optional<FieldValue>& field) {
        // `value.text` may point into this buffer, so it has to live until the text is quoted
        // below.
        char buffer[kMaxExactValueSize];
        const SqlValue value = SqlValueOf(field, buffer);
        switch (value.kind) {
            case SqlValue::Kind::null:
                return "NULL";
            case SqlValue::Kind::integer:
                // Numbers are quoted here, unlike in WriteValue, because the column holds values
                // of every type as text: 5 becomes '5'.
                return SqlString(std::to_string(value.integer));
            case SqlValue::Kind::real:
                // The buffer can be used again, since a real value has no text in it.
                return SqlString(std::string_view(buffer, static_cast<std::size_t>(WriteRealExactly(buffer, value.real) - buffer)));
            case SqlValue::Kind::text:
                break;
        }
        return SqlString(value.text);
    }

    static std::string OptionalString(const std::optional<std::string>& text) {
        return text ? SqlString(*text) : "NULL";
    }

    // The values of a row that StartRow began, and its end.
    void EndRow(const std::vector<std::string>& values) {
        std::string text;
        for (const std::string& value : values) {
            // An empty `text` marks the first value, so no value may be an empty string: a missing
            // one is passed as NULL. {"1", "NULL"} gives 1,NULL) here.
            if (!text.empty()) text += ',';
            text += value;
        }
        text += ')';
        m_out.Append(text);
    }

    // Continues the INSERT of `table`, or ends the one before and begins another.
    void StartRow(Table table) {
        // The 501st row in a run of one table begins a new INSERT, as does any change of table.
        if (table == m_table && m_rows < kRowsPerInsert) {
            // The comma is written before a row, not after the one before it, as only now is it
            // known that another follows.
            m_out.Append(",\n(");
        } else {
            EndInsert();
            m_out.Append("INSERT INTO ");
            m_out.Append(SqlIdentifier(TableName(table)));
            m_out.Append(" VALUES\n(");
            m_table = table;
        }
        ++m_rows;
    }

    // Writes nothing if no INSERT is open, so it can be called before the first row and after an
    // export without rows. Resetting the count lets StartRow count the new statement's first row
    // as 1.
    void EndInsert() {
        if (m_table != Table::none) m_out.Append(";\n");
        m_table = Table::none;
        m_rows = 0;
    }

    struct QuotedChoice {
        char slot[kSlotTextSize] = {};  // the choice's bytes
        std::string quoted;             // empty before the first
    };

    // Not owned: the output must outlive this writer.
    PieceWriter& m_out;
    std::vector<QuotedChoice> m_choices;  // of each track's choice numbers
    std::size_t m_trackCount = 0;
    // Set by Begin for the track count, and the same for every record.
    std::size_t m_recordRoom = 0;
    Table m_table = Table::none;  // of the INSERT being written
    std::size_t m_rows = 0;       // in it
    CalendarDateText m_dates;
};

}  // namespace

std::unique_ptr<SqlTableWriter> MakeSqlTextTableWriter(PieceWriter& out) {
    return std::make_unique<SqlTextTableWriter>(out);
}

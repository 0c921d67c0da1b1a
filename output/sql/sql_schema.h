// What the two writers of output/sql/sql_tables.h share: the statements of the schema and the
// SQL value of a record's field.
#pragma once

#include <array>
#include <cmath>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "decode/exact_values.h"
#include "output/sql/sql_tables.h"

// The SQLite file keeps each value's type everywhere; the SQL text is for every engine.
enum class SqlDialect { sqlite, text };

// The records' own columns, before the tracks': no track's column takes their names.
inline constexpr std::array<std::string_view, 5> kRecordOwnColumnNames = {"id", "date", "source_id", "unique_id",
                                                                         "status"};
inline constexpr std::size_t kRecordOwnColumns = kRecordOwnColumnNames.size();

// The most tracks of both formats: SQLite's most columns of a table, 2000 (the library's
// default), less the records' own. The SQL text is bound by it too: past it the sqlite3
// shell loads every table but the records.
inline constexpr std::size_t kMaxSqlTracks = 2000 - kRecordOwnColumns;

// Throws SqlTableError when `trackCount` is more than kMaxSqlTracks.
void CheckSqlTrackCount(std::size_t trackCount);

// CREATE TABLE of sources, findings, tracks, choices, changes and records, and CREATE VIEW of observations,
// each without its semicolon; `withFacts`: the tracks with the columns of SqlTrackFacts.
std::vector<std::string> SqlCreateStatements(std::span<const SqlTrackRow> tracks, SqlDialect dialect, bool withFacts);

// The tracks' columns of what a track profile says of a track, after their own, in order:
// unit, unit_display, code_system, code, code_display (TEXT), target_low, target_high
// (REAL); none for NULL.
struct SqlTrackFacts {
    std::array<std::optional<std::string_view>, 5> texts;
    std::array<std::optional<double>, 2> numbers;
};
inline constexpr std::size_t kSqlTrackFactsColumns = 7;

// Of `facts` (null: every column NULL); its texts point into `facts`.
SqlTrackFacts SqlTrackFactsOf(const TrackFacts* facts);
// The index on the records' date, made after the rows.
std::string SqlIndexStatement();

// `text` as an SQL string (SqlString) from `at` on: at most 2 + 4 * text.size() bytes.
char* WriteSqlString(char* at, std::string_view text);

struct SqlValue {
    enum class Kind { null, integer, real, text };
    Kind kind = Kind::null;
    std::int64_t integer = 0;  // integer: the value (a yes/no's 0 or 1)
    float real = 0;            // real: the single, finite; its text is WriteRealExactly's
    std::string_view text;     // text: UTF-8
};

// The value of a field, its texts written into `buffer` (kMaxExactValueSize bytes): the
// json export's exact value (decode/exact_values.h), NULL where that is null.
inline SqlValue SqlValueOf(const FieldValue& field, char* buffer) {
    // A visit that returns nothing: GCC inlines it into the record's loop, where one that
    // returns the SqlValue stays a call per value.
    SqlValue value;
    const auto written = [&value, buffer](SqlValue::Kind kind, const char* end) {
        value.kind = kind;
        value.text = std::string_view(buffer, static_cast<std::size_t>(end - buffer));
    };
    std::visit(
        Overloaded{
            [&](IntegerValue integer) {
                value.kind = SqlValue::Kind::integer;
                value.integer = integer.value;
            },
            [&](RealValue real) {
                if (!std::isfinite(real.value)) return;
                value.kind = SqlValue::Kind::real;
                value.real = real.value;
            },
            [&](YesNoValue yesNo) {
                value.kind = SqlValue::Kind::integer;
                value.integer = yesNo.yes ? 1 : 0;
            },
            [&](TimeOfDayValue time) {
                if (IsSetTime(time)) {
                    written(SqlValue::Kind::text, exact_text::WriteClock(buffer, time.hour * 60u + time.minute));
                }
            },
            [&](const ChoiceValue& choice) {
                if (choice.HasText()) written(SqlValue::Kind::text, WriteSlotUtf8(buffer, choice.slot));
            },
            [](UnknownTypeValue) {},
            [](LostValue) {},
        },
        field);
    return value;
}

inline SqlValue SqlValueOf(const std::optional<FieldValue>& field, char* buffer) {
    return field ? SqlValueOf(*field, buffer) : SqlValue{};
}

// The schema of the sqlite and sql formats, the records' column names and the quoting.
#include <algorithm>
#include <unordered_map>
#include <unordered_set>

#include "output/sql/sql_schema.h"
#include "output/sql/sql_tables.h"

namespace {

// SQLite's comparison of names: ASCII letters without case, every other byte as it is.
std::string Folded(std::string_view name) {
    // The result serves only as a key for comparing names; the spelling that reaches the schema
    // keeps its own case.
    std::string folded(name);
    for (char& c : folded) {
        // UTF-8 bytes outside ASCII pass through, so "PAIN" and "pain" collide while "Ä" and "ä"
        // stay two names.
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    }
    return folded;
}

// `name` without the CRs that come right before an LF. The sqlite3 shell reads its input
// by lines and takes a CR LF for an LF, and a name, unlike a string, cannot be split.
std::string WithoutCrBeforeLf(std::string_view name) {
    std::string kept;
    for (const char c : name) {
        // The whole run of CRs goes, since dropping one would leave the next right before the LF:
        // "a\r\r\nb" becomes "a\nb". A CR before any other character stays.
        if (c == '\n') {
            while (!kept.empty() && kept.back() == '\r') kept.pop_back();
        }
        kept += c;
    }
    return kept;
}

const char* ColumnType(TrackType type, SqlDialect dialect) {
    switch (TypeRow(type).sqlColumn) {
        case SqlColumn::integer:
            return "INTEGER";
        case SqlColumn::real:
            return dialect == SqlDialect::sqlite ? "REAL" : "DOUBLE PRECISION";
        case SqlColumn::text:
        case SqlColumn::alwaysNull:
            break;
    }
    // A track whose values are always NULL still gets a column, declared TEXT.
    return "TEXT";
}

// SQLite refuses a compound SELECT of more than 500 parts: the view's parts go in groups.
constexpr std::size_t kViewPartsPerGroup = 400;

std::string ObservationsView(std::span<const SqlTrackRow> tracks, SqlDialect dialect) {
    std::vector<std::string> parts;
    for (const SqlTrackRow& track : tracks) {
        const SqlColumn kind = TypeRow(track.type).sqlColumn;
        // Such a track could never give a row, so it adds no part, though its column stays in
        // records.
        if (kind == SqlColumn::alwaysNull) continue;
        const std::string column = SqlIdentifier(track.column);
        // SQLite: a unary plus drops the column's affinity, which the view's column would
        // otherwise take from its first part and impose on the others' values. The text:
        // one type for every engine, as PostgreSQL unites no numbers with texts.
        std::string value = "+" + column;
        if (dialect == SqlDialect::text) value = kind == SqlColumn::text ? column : "CAST(" + column + " AS TEXT)";
        // The view names a track by its key but reads it by its column, and the two can differ:
        // key "Date" is read from column "Date (2)".
        parts.push_back("SELECT \"id\" AS \"record_id\", \"date\", \"source_id\", " + SqlString(track.key) +
                        " AS \"track\", " + value + " AS \"value\" FROM \"records\" WHERE " + column +
                        " IS NOT NULL");
    }
    std::string select;
    if (parts.empty()) {
        // A view needs a SELECT even when no track can have a value; this one has the five columns
        // and a condition that no row meets.
        select = "SELECT \"id\", \"date\", \"source_id\", CAST(NULL AS TEXT), CAST(NULL AS TEXT) FROM \"records\" "
                 "WHERE 1 = 0";
    } else if (parts.size() <= kViewPartsPerGroup) {
        for (const std::string& part : parts) select += (select.empty() ? "\n" : "\nUNION ALL\n") + part;
    } else {
        // With 900 parts the groups start at 0, 400 and 800 and are named part1 to part3, the last
        // holding 100. At the limit of 1995 tracks the outer SELECT has 5 parts, so both levels
        // stay below SQLite's limit.
        for (std::size_t first = 0; first < parts.size(); first += kViewPartsPerGroup) {
            std::string group;
            for (std::size_t index = first; index < std::min(parts.size(), first + kViewPartsPerGroup); ++index) {
                group += (group.empty() ? "\n" : "\nUNION ALL\n") + parts[index];
            }
            select += (select.empty() ? "\n" : "\nUNION ALL\n") + std::string("SELECT * FROM (") + group +
                      ") AS \"part" + std::to_string(first / kViewPartsPerGroup + 1) + "\"";
        }
    }
    return "CREATE VIEW \"observations\" (\"record_id\", \"date\", \"source_id\", \"track\", \"value\") AS " + select;
}

}  // namespace

// Returns one name per key in the same order, which callers rely on to pair them by index. The
// keys "Pain", "pain" and "PAIN" give "Pain", "pain (2)" and "PAIN (3)".
std::vector<std::string> RecordColumnNames(std::span<const std::string> keys) {
    std::unordered_set<std::string> taken;
    // These names are lower case already, so they can stand among the folded ones as they are.
    for (const std::string_view name : kRecordOwnColumnNames) taken.emplace(name);
    // The next suffix to try for each folded key, as the keys' rule keeps it.
    std::unordered_map<std::string, int> nextSuffix;
    std::vector<std::string> names;
    names.reserve(keys.size());
    for (const std::string& key : keys) {
        const std::string base = WithoutCrBeforeLf(key);
        std::string name = base;
        std::string folded = Folded(name);
        if (taken.contains(folded)) {
            // Inserts 2 at the first clash of this base and otherwise finds the number left by the
            // last one, so many equal keys don't each count up from 2 again.
            int& suffix = nextSuffix.try_emplace(Folded(base), 2).first->second;
            // A suffixed name can itself be taken: after "Pain" and "Pain (2)", the key "pain"
            // passes over 2 and becomes "pain (3)".
            do {
                name = base + " (" + std::to_string(suffix++) + ")";
                folded = Folded(name);
            } while (taken.contains(folded));
        }
        taken.insert(std::move(folded));
        names.push_back(std::move(name));
    }
    return names;
}

std::string SqlIdentifier(std::string_view name) {
    std::string quoted = "\"";
    for (char c : name) {
        if (c == '"') quoted += '"';
        quoted += c;
    }
    return quoted + "\"";
}

// The caller provides the room; nothing here checks it. The worst case is a text of CR LF pairs:
// the CR, six bytes of joint and the LF make 8 bytes for 2, hence 4 per byte, plus the outer
// quotes.
char* WriteSqlString(char* at, std::string_view text) {
    *at++ = '\'';
    for (std::size_t index = 0; index < text.size(); ++index) {
        const char c = text[index];
        if (c == '\'') *at++ = '\'';
        *at++ = c;
        // The CR is already written, so the joint closes its string and the LF opens the next one.
        // A CR at the end of the text, or before another character, needs no split.
        if (c == '\r' && index + 1 < text.size() && text[index + 1] == '\n') {
            for (const char joint : std::string_view("' || '")) *at++ = joint;
        }
    }
    *at++ = '\'';
    return at;
}

std::string SqlString(std::string_view text) {
    // Sized for the worst case, then cut to what was written: "it's" reserves 18 bytes and keeps
    // 7.
    std::string quoted(2 + 4 * text.size(), '\0');
    quoted.resize(static_cast<std::size_t>(WriteSqlString(quoted.data(), text) - quoted.data()));
    return quoted;
}

void CheckSqlTrackCount(std::size_t trackCount) {
    if (trackCount > kMaxSqlTracks) {
        throw SqlTableError("too many tracks for a SQLite table: " + std::to_string(trackCount) + ", at most " +
                            std::to_string(kMaxSqlTracks));
    }
}

SqlTrackFacts SqlTrackFactsOf(const TrackFacts* facts) {
    SqlTrackFacts columns;
    if (facts == nullptr) return columns;
    const auto text = [](const std::string& given) {
        // An empty text counts as nothing said and becomes NULL. The view points into the caller's
        // string, so `facts` must outlive the result.
        return given.empty() ? std::nullopt : std::optional<std::string_view>(given);
    };
    // The order is that of the columns in SqlCreateStatements; the last three stay NULL unless the
    // track has a code.
    columns.texts = {text(facts->unit), text(facts->display), std::nullopt, std::nullopt, std::nullopt};
    if (facts->code) {
        columns.texts[2] = text(facts->code->system);
        columns.texts[3] = text(facts->code->code);
        columns.texts[4] = text(facts->code->display);
    }
    columns.numbers = {facts->targetLow, facts->targetHigh};
    return columns;
}

// The statements must run in the order returned: the view comes last because it selects from
// records.
std::vector<std::string> SqlCreateStatements(std::span<const SqlTrackRow> tracks, SqlDialect dialect, bool withFacts) {
    const std::string real = ColumnType(TrackType::real, dialect);
    std::vector<std::string> statements = {
        "CREATE TABLE \"sources\" (\"id\" INTEGER PRIMARY KEY, \"path\" TEXT NOT NULL, \"rank\" INTEGER NOT NULL, "
        "\"name\" TEXT NOT NULL, "
        "\"version\" INTEGER NOT NULL, \"created\" TEXT, \"modified\" TEXT, \"last_backup\" TEXT, "
        "\"records\" INTEGER NOT NULL, \"taken\" INTEGER NOT NULL, \"same\" INTEGER NOT NULL, "
        "\"changed\" INTEGER NOT NULL, \"duplicates\" INTEGER NOT NULL, \"deleted\" INTEGER NOT NULL, "
        "\"failed\" TEXT)",
        "CREATE TABLE \"findings\" (\"source_id\" INTEGER NOT NULL, \"code\" TEXT NOT NULL, \"text\" TEXT NOT NULL, "
        "\"record\" INTEGER)",
        "CREATE TABLE \"tracks\" (\"id\" INTEGER PRIMARY KEY, \"key\" TEXT NOT NULL UNIQUE, "
        "\"column_name\" TEXT NOT NULL, \"name\" TEXT NOT NULL, \"type\" TEXT NOT NULL, "
        "\"position\" INTEGER NOT NULL" +
            (withFacts ? ", \"unit\" TEXT, \"unit_display\" TEXT, \"code_system\" TEXT, \"code\" TEXT, "
                         "\"code_display\" TEXT, \"target_low\" " + real + ", \"target_high\" " + real
                       : std::string()) +
            ")",
        "CREATE TABLE \"choices\" (\"track_id\" INTEGER NOT NULL, \"number\" INTEGER NOT NULL, "
        "\"text\" TEXT NOT NULL, PRIMARY KEY (\"track_id\", \"number\"))",
        // The values of every type in one column: in SQLite of none (each keeps its own),
        // as text for the other engines.
        std::string("CREATE TABLE \"changes\" (\"date\" TEXT, \"unique_id\" INTEGER NOT NULL, \"track\" TEXT, ") +
            (dialect == SqlDialect::sqlite ? "\"kept_value\", \"replaced_value\", "
                                           : "\"kept_value\" TEXT, \"replaced_value\" TEXT, ") +
            "\"kept_source_id\" INTEGER NOT NULL, \"replaced_source_id\" INTEGER NOT NULL)",
    };
    std::string records =
        "CREATE TABLE \"records\" (\"id\" INTEGER PRIMARY KEY, \"date\" TEXT, \"source_id\" INTEGER NOT NULL, "
        "\"unique_id\" INTEGER NOT NULL, \"status\" TEXT";
    // Every track gets a column here, in the order of `tracks`, after the records' own five. The
    // names must come from RecordColumnNames, or two could clash.
    for (const SqlTrackRow& track : tracks) {
        records += ", " + SqlIdentifier(track.column) + " " + ColumnType(track.type, dialect);
    }
    statements.push_back(records + ")");
    statements.push_back(ObservationsView(tracks, dialect));
    return statements;
}

// Dates written "YYYY-MM-DD" sort as text in calendar order, so the index also serves ranges of
// days.
std::string SqlIndexStatement() { return "CREATE INDEX \"records_date\" ON \"records\" (\"date\")"; }

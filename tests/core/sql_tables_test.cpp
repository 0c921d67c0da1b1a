// The tables of the sqlite and sql formats: the records' column names, the value of every
// kind of field, hostile names and texts, and that the SQL text loads into the same tables
// as the SQLite file holds.
#include <gtest/gtest.h>

#include <sqlite3.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <fstream>
#include <limits>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "decode/exact_values.h"
#include "output/sql/sql_schema.h"
#include "output/sql/sql_tables.h"
#include "tests/support/string_sink.h"
#include "tests/support/test_support.h"

namespace {

using test_support::StringSink;

// ---- The column names -------------------------------------------------------------------

struct ColumnCase {
    // Printed when the case fails, since the loop over the table would otherwise not say which row
    // it was.
    const char* what;
    std::vector<std::string> keys;
    // One name for each key, at the same index; the order of the keys decides which of two
    // clashing ones keeps its name.
    std::vector<std::string> columns;
};

// A key that clashes is tried with " (2)", " (3)" and so on, and the result must be free too. In
// {"a", "a (2)", "A"} the last key meets "a", then "a (2)", and becomes "A (3)". In {"a", "A", "a
// (2)"} the second has already taken "A (2)", so the third, which clashes with that, gets a suffix
// of its own: "a (2) (2)". The records' own columns count as taken before the first key, so even a
// lone "ID" becomes "ID (2)".
TEST(SqlColumnNames, KeysEqualWithoutLetterCaseTakeTheNextFreeSuffix) {
    const ColumnCase cases[] = {
        {"no tracks", {}, {}},
        {"distinct keys stay", {"Steps", "Weight", "Mood (2)"}, {"Steps", "Weight", "Mood (2)"}},
        {"a later key equal but for case", {"Mood", "mood", "MOOD"}, {"Mood", "mood (2)", "MOOD (3)"}},
        {"the fixed columns", {"ID", "Date", "source_id", "Unique_ID"},
         {"ID (2)", "Date (2)", "source_id (2)", "Unique_ID (2)"}},
        {"a suffix that is taken", {"a", "a (2)", "A"}, {"a", "a (2)", "A (3)"}},
        {"a suffixed name met again", {"a", "A", "a (2)"}, {"a", "A (2)", "a (2) (2)"}},
        {"only ASCII letters fold", {"\xc3\x89moi", "\xc3\xa9moi"}, {"\xc3\x89moi", "\xc3\xa9moi"}},
        {"quotes are letters too", {"x\"Y", "X\"y"}, {"x\"Y", "X\"y (2)"}},
        // The sqlite3 shell reads the text's CR LF as LF, in a name as anywhere.
        {"CRs right before an LF go", {"a\r\nb", "\r\r\n", "c\rd\r", "\n\r"}, {"a\nb", "\n", "c\rd\r", "\n\r"}},
        {"a name that is another's without its CR", {"a\nb", "A\r\nB", "a\r\nb"}, {"a\nb", "A\nB (2)", "a\nb (3)"}},
    };
    for (const ColumnCase& c : cases) {
        // The whole list is compared, so a wrong order or a missing column fails as well as a
        // wrong name.
        EXPECT_EQ(RecordColumnNames(c.keys), c.columns) << c.what;
    }
}

// An identifier stands in double quotes and doubles those alone; a string stands in single quotes
// and doubles those alone. The other kind passes unchanged, and an empty string still gives its
// pair of quotes.
TEST(SqlQuoting, DoublesTheQuoteOfItsKind) {
    EXPECT_EQ(SqlIdentifier("a\"b'c]"), "\"a\"\"b'c]\"");
    EXPECT_EQ(SqlString("it's \"x\";"), "'it''s \"x\";'");
    EXPECT_EQ(SqlString(""), "''");
}

// The sqlite3 shell reads its input by lines and drops the CR of a CR LF: no string holds
// a CR right before an LF.
TEST(SqlQuoting, AStringIsSplitBetweenTheCrAndTheLfOfACrLf) {
    // The literal closes after the CR and a second one opens before the LF; || joins them again
    // when the statement runs, so the stored text keeps both characters. A column name cannot be
    // joined this way, which is why RecordColumnNames drops the CR instead.
    EXPECT_EQ(SqlString("a\r\nb"), "'a\r' || '\nb'");
    // Only the CR next to the LF is parted from it: the first of two CRs stays in the same literal
    // as the second. The quote between the two line ends is doubled within the middle literal.
    EXPECT_EQ(SqlString("\r\r\n'\r\n"), "'\r\r' || '\n''\r' || '\n'");
    // A CR with no LF after it needs no split, whether it comes first or last in the text.
    EXPECT_EQ(SqlString("\rx\r"), "'\rx\r'");
    EXPECT_EQ(SqlString("\n\r"), "'\n\r'");
}

// ---- Reading a database back ------------------------------------------------------------

struct Cell {
    // One of SQLite's type codes; a cell left at its defaults is a NULL.
    int type = SQLITE_NULL;
    std::string text;  // integer and text
    // Set for SQLITE_FLOAT alone and left at 0 for the other types, so that equality can compare
    // all three fields without looking at the type.
    double real = 0;

    // Reals are compared by their bits: 0.0 and -0.0 differ here though == on doubles calls them
    // equal, and a difference of one unit in the last place counts. SameValue is the looser
    // comparison.
    bool operator==(const Cell& other) const {
        return type == other.type && text == other.text &&
               std::bit_cast<std::uint64_t>(real) == std::bit_cast<std::uint64_t>(other.real);
    }
};

// GoogleTest prints the cells of a failed comparison with this. A real is shown in hexadecimal,
// where two neighbouring doubles look different, and the stream is then set back to its default
// form.
std::ostream& operator<<(std::ostream& out, const Cell& cell) {
    switch (cell.type) {
        case SQLITE_NULL:
            return out << "NULL";
        case SQLITE_INTEGER:
            return out << "INTEGER " << cell.text;
        case SQLITE_FLOAT:
            return out << "REAL " << std::hexfloat << cell.real << std::defaultfloat;
        default:
            return out << "TEXT '" << cell.text << "'";
    }
}

Cell Null() { return {}; }
// The number is kept as decimal digits, the form in which Query reads an integer back through
// sqlite3_column_text.
Cell Integer(std::int64_t value) { return {SQLITE_INTEGER, std::to_string(value)}; }
Cell Real(double value) { return {SQLITE_FLOAT, "", value}; }
Cell Text(std::string text) { return {SQLITE_TEXT, std::move(text)}; }

using Rows = std::vector<std::vector<Cell>>;

// Owns one SQLite connection for the length of a scope. It cannot be copied, because two copies
// would close the same handle.
class Database {
public:
    // The default flags neither create nor change a file, so a missing export fails here instead
    // of opening as an empty database. A database in memory has to be filled, and is opened with
    // SQLITE_OPEN_READWRITE.
    explicit Database(const std::string& path, int flags = SQLITE_OPEN_READONLY) {
        EXPECT_EQ(sqlite3_open_v2(path.c_str(), &m_db, flags, nullptr), SQLITE_OK) << path;
    }
    ~Database() { sqlite3_close(m_db); }
    Database(const Database&) = delete;
    Database& operator=(const Database&) = delete;

    // Runs `sql`; the error's message, empty when it ran.
    std::string Execute(const std::string& sql) {
        char* error = nullptr;
        // sqlite3_exec runs the statements of a whole script in turn and stops at the first that
        // fails, so an empty result means that all of them ran.
        if (sqlite3_exec(m_db, sql.c_str(), nullptr, nullptr, &error) == SQLITE_OK) return {};
        // The message is copied before it is freed. SQLite may leave the pointer null, and the
        // fallback text keeps such a failure from looking like success.
        std::string message = error != nullptr ? error : "failed";
        sqlite3_free(error);
        return message;
    }

    // Reads the rows in the order the query gives them. Only the first statement of the text is
    // prepared. One that does not prepare fails the test with SQLite's message and returns no
    // rows, and the caller goes on.
    Rows Query(const std::string& sql) {
        Rows rows;
        sqlite3_stmt* statement = nullptr;
        if (sqlite3_prepare_v2(m_db, sql.c_str(), -1, &statement, nullptr) != SQLITE_OK) {
            ADD_FAILURE() << sql << ": " << sqlite3_errmsg(m_db);
            return rows;
        }
        while (sqlite3_step(statement) == SQLITE_ROW) {
            std::vector<Cell>& row = rows.emplace_back();
            for (int column = 0; column < sqlite3_column_count(statement); ++column) {
                Cell cell;
                // The type is asked for before the value: reading an integer as text converts it
                // inside SQLite, after which its type is no longer reliable.
                cell.type = sqlite3_column_type(statement, column);
                if (cell.type == SQLITE_FLOAT) {
                    cell.real = sqlite3_column_double(statement, column);
                } else if (cell.type != SQLITE_NULL) {
                    // The text is fetched before its size, so that sqlite3_column_bytes counts the
                    // bytes of this UTF-8 form, an integer's digits included.
                    const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(statement, column));
                    // Taking the size from SQLite, not from a terminator, keeps a zero byte within
                    // a text.
                    cell.text.assign(text, static_cast<std::size_t>(sqlite3_column_bytes(statement, column)));
                }
                row.push_back(std::move(cell));
            }
        }
        // A statement still open would make sqlite3_close refuse to close the connection.
        sqlite3_finalize(statement);
        return rows;
    }

    // For queries that give one integer or text. A NULL or a real comes back as an empty string,
    // as Query fills `text` for neither; a result of another shape gives a marker that no expected
    // value equals.
    std::string One(const std::string& sql) {
        const Rows rows = Query(sql);
        return rows.size() == 1 && rows[0].size() == 1 ? rows[0][0].text : "(not one value)";
    }

private:
    sqlite3* m_db = nullptr;
};

// Every table in its order, and the view's rows with their values as text.
const char* const kTables[] = {"sources", "findings", "tracks", "choices", "records"};
// The file's view keeps the type of each value and the loaded one gives text, so the cast brings
// both to one form. A record has at most one row for a track, so the two sort keys fix the order
// and the rows can be compared by position.
const char* const kViewRows =
    "SELECT record_id, date, source_id, track, CAST(value AS TEXT) FROM observations ORDER BY record_id, track";

// Whether the SQL text's value, as SQLite read it, is the file's. SQLite's reading of a
// decimal (3.40) may miss the nearest double by one unit in the last place: it is still
// the same single, and the text holds the exact shortest decimal.
bool SameValue(const Cell& file, const Cell& loaded) {
    // The tolerance is for two reals. A NULL, an integer or a text has to match exactly, and so
    // does the type.
    if (file.type != SQLITE_FLOAT || loaded.type != SQLITE_FLOAT) return file == loaded;
    // The range is one double to each side of the file's value. Near 82.6 such a step is 2^-46,
    // while singles there lie 2^-17 apart, so a neighbour normally rounds to the same single; the
    // cast below confirms it.
    const double below = std::nextafter(file.real, -HUGE_VAL);
    const double above = std::nextafter(file.real, HUGE_VAL);
    return loaded.real >= below && loaded.real <= above &&
           static_cast<float>(loaded.real) == static_cast<float>(file.real);
}

// The first cell that differs, so that a failure in a large table stays readable.
void ExpectSameRows(const Rows& file, const Rows& loaded, const std::string& what) {
    // The sizes are checked first because the loops index `loaded` by the counts of `file`. A
    // failed ASSERT leaves this function alone, so the caller still compares its other tables.
    ASSERT_EQ(file.size(), loaded.size()) << what;
    for (std::size_t row = 0; row < file.size(); ++row) {
        ASSERT_EQ(file[row].size(), loaded[row].size()) << what << " row " << row;
        for (std::size_t column = 0; column < file[row].size(); ++column) {
            ASSERT_TRUE(SameValue(file[row][column], loaded[row][column]))
                << what << " row " << row << " column " << column << ": " << file[row][column] << " in the file, "
                << loaded[row][column] << " from the text";
        }
    }
}

// The changes table is not in kTables: its two value columns differ in type between the formats,
// and a plain SELECT * would report that as a difference.
void ExpectSameContents(Database& file, Database& loaded) {
    for (const char* table : kTables) {
        // SQL promises no order of rows without ORDER BY. The first two columns tell the rows of
        // these tables apart in the fixtures used here, so equal tables line up.
        const std::string all = std::string("SELECT * FROM \"") + table + "\" ORDER BY 1, 2";
        ExpectSameRows(file.Query(all), loaded.Query(all), table);
    }
    ExpectSameRows(file.Query(kViewRows), loaded.Query(kViewRows), "observations");
}

// ---- The rows of a small export ---------------------------------------------------------

struct Slot {
    // Filled with zeros first, as the copy adds no terminator.
    char bytes[16] = {};
    // Takes at most 16 bytes and cuts a longer text. The longest one below, kHostileChoice, has 15
    // characters and leaves one zero after it.
    explicit Slot(std::string_view text) { text.copy(bytes, sizeof bytes); }
};

// Builds the track rows from keys and types. The ids count from 1 and the last field from 0, so
// the second track has id 2 and 1.
std::vector<SqlTrackRow> Tracks(const std::vector<std::pair<std::string, TrackType>>& keyed) {
    std::vector<std::string> keys;
    for (const auto& [key, type] : keyed) keys.push_back(key);
    // All keys go in together, because the name of a column depends on those before it.
    const std::vector<std::string> columns = RecordColumnNames(keys);
    std::vector<SqlTrackRow> tracks;
    for (std::size_t index = 0; index < keyed.size(); ++index) {
        const auto id = static_cast<std::int64_t>(index + 1);
        tracks.push_back({id, keyed[index].first, columns[index], std::string("name of ").append(keyed[index].first),
                          keyed[index].second, id - 1});
    }
    return tracks;
}

using Values = std::vector<std::optional<FieldValue>>;

// The rows of one export, kept apart from any writer so that the same data can be given to both
// and the results compared.
struct Fixture {
    std::vector<SqlTrackRow> tracks;
    std::vector<SqlSourceRow> sources;
    std::vector<SqlChoiceRow> choices;
    std::vector<SqlFindingRow> findings;
    std::vector<SqlChangeRow> changes;
    // The row is kept without its values, which WriteTo attaches. The values stand in the order of
    // `tracks`, one for each, with nullopt where the record has none.
    std::vector<std::pair<SqlRecordRow, Values>> records;

    // Gives a writer the calls in the order it expects: the tracks first, since the columns of the
    // records come from them, and Finish last.
    void WriteTo(SqlTableWriter& writer) const {
        writer.Begin(tracks, false);
        for (const SqlSourceRow& source : sources) writer.AddSource(source);
        for (const SqlChoiceRow& choice : choices) writer.AddChoice(choice);
        for (const auto& [row, values] : records) {
            // A copy, because the fixture is const and can be written again, as WriteBoth does.
            SqlRecordRow record = row;
            record.values = values;
            writer.AddRecord(record);
        }
        for (const SqlFindingRow& finding : findings) writer.AddFinding(finding);
        for (const SqlChangeRow& change : changes) writer.AddChange(change);
        writer.Finish();
    }
};

// The choice values refer to these bytes while an export is written, so the slots live at
// namespace scope and outlast each fixture.
const Slot kGood("Good");
const Slot kHostileChoice("'); DROP \"x\";--");
// One byte, E9, for the accented letter; the tables must hold it as UTF-8, the two bytes C3 A9.
const Slot kAccented("caf\xe9");
// Digits in a choice, to show that neither a column nor the view turns the text into a number.
const Slot kDigits("5");

// Pass a slot that outlives the fixture, not a temporary: the value is given the address of its
// bytes.
FieldValue Choice(const Slot& slot) { return ChoiceValue{0, 1, slot.bytes}; }

// The result is dereferenced without a check, so the date must be one that DayNumberOfDate
// accepts.
std::uint32_t Day(const char* date) { return static_cast<std::uint32_t>(*DayNumberOfDate(date)); }

// A track of each type, keys that clash with each other and with the fixed columns, and
// texts made to break out of their quotes.
Fixture SmallExport() {
    Fixture f;
    // The values of each record below follow this order of twelve tracks, so a track added here
    // needs a value in all three. "mood", "id" and "Status" become "mood (2)", "id (2)" and
    // "Status (2)".
    f.tracks = Tracks({{"Steps", TrackType::integer},
                       {"Weight", TrackType::real},
                       {"Walked", TrackType::yesNo},
                       {"Bedtime", TrackType::timeOfDay},
                       {"Mood", TrackType::choice},
                       {"mood", TrackType::integer},
                       {"id", TrackType::real},
                       {"a\"b'c];d", TrackType::timeOfDay},
                       {"Note;--", TrackType::unknown},
                       {"\xc3\x89moi", TrackType::integer},
                       {"\xc3\xa9moi", TrackType::choice},
                       {"Status", TrackType::integer}});
    // The last member is the table's third column: the first source leaves it out and gets 1, the
    // second sets 2. The second also leaves out its three times, which must come out as NULL.
    f.sources = {
        {1, "C:\\Palm\\O'Brien\\CorvelDB.pdb", "CorvelDB", 3, "2026-01-02T03:04:05Z", std::nullopt,
         "2038-01-19T03:14:08Z", 3, 2, 0, 0, 0, 0, std::nullopt},
        {2, "backups/\"old\";.pdb", "Backup '\xce\xb2'", 0, std::nullopt, std::nullopt, std::nullopt, 5, 1, 1, 1, 1,
         1, "could not read record 4", 2},
    };
    // A value of each kind in the columns of every type, and a record that differs in none.
    f.changes = {{Day("2026-03-01"), 7, "Steps", IntegerValue{9868}, IntegerValue{9000}, 1, 2},
                 {Day("2026-03-01"), 7, "Weight", RealValue{82.6f}, std::nullopt, 1, 2},
                 {kLastCalendarDay + 1, 8, "Mood", Choice(kHostileChoice), ChoiceValue{0, 9, nullptr}, 1, 2},
                 {Day("2026-03-02"), 9, std::nullopt, std::nullopt, std::nullopt, 2, 1}};
    const char* const texts[] = {"Good", "", "it's", "say \"hi\"", "a];b", "--", "x;y", "caf\xc3\xa9", "\n"};
    // Track 5 is Mood. The nine texts get the numbers 0 to 8 and include an empty one and a lone
    // line feed.
    for (std::int64_t number = 0; number < 9; ++number) f.choices.push_back({5, number, texts[number]});
    f.findings = {{1, "record-too-short", "1 data record is cut short ('); DROP \"x\";--)", 52},
                  {2, "past-end", "it's past the end", std::nullopt}};

    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float infinity = std::numeric_limits<float>::infinity();
    // Ordinary values, and the smallest single, 1e-45. The unknown type and the field left out
    // both end as NULL.
    f.records.push_back({{1, Day("2026-03-01"), 1, 0x123456},
                         {IntegerValue{9868}, RealValue{82.6f}, YesNoValue{true}, TimeOfDayValue{22, 30},
                          Choice(kGood), IntegerValue{-5}, RealValue{1e-45f}, TimeOfDayValue{7, 5},
                          UnknownTypeValue{9}, std::nullopt, Choice(kAccented), IntegerValue{3}}});
    // Values that have no form in a table and must become NULL: a day past the calendar, NaN,
    // infinity, the times 255:255 and 0:00, a choice without text and a lost value. False and the
    // integer 0 must stay 0, and the flag at the end of the row gives the status "cut".
    f.records.push_back({{2, kLastCalendarDay + 1, 2, 0, true},
                         {IntegerValue{std::numeric_limits<std::int32_t>::max()}, RealValue{nan}, YesNoValue{false},
                          TimeOfDayValue{255, 255}, ChoiceValue{0, 9, nullptr}, IntegerValue{0},
                          RealValue{infinity}, TimeOfDayValue{0, 0}, UnknownTypeValue{200}, IntegerValue{7},
                          Choice(kDigits), LostValue{}}});
    // The limits: the last calendar day, the smallest integer and the largest single. The time
    // 24:00 is out of range and becomes NULL, while 23:59 stays.
    f.records.push_back({{3, kLastCalendarDay, 1, 0xFFFFFF},
                         {IntegerValue{std::numeric_limits<std::int32_t>::min()},
                          RealValue{std::numeric_limits<float>::max()}, std::nullopt, TimeOfDayValue{24, 0},
                          Choice(kHostileChoice), std::nullopt, RealValue{-2.5f}, TimeOfDayValue{23, 59},
                          std::nullopt, IntegerValue{1}, Choice(kGood), std::nullopt}});
    return f;
}

class SqlTablesTest : public ::testing::Test {
protected:
    // The export written by both writers: the SQLite file, and the SQL text loaded into a
    // database in memory.
    void WriteBoth(const Fixture& fixture) {
        fixture.WriteTo(*MakeSqliteTableWriter(m_path));

        StringSink sink;
        PieceWriter out(sink);
        fixture.WriteTo(*MakeSqlTextTableWriter(out));
        // Passes on what the PieceWriter still holds; the sink's bytes are complete only after
        // this.
        out.WriteOut();
        m_text = sink.bytes;
    }

    test_support::TempDir m_dir;
    // Must stay below m_dir: members are initialised in the order of their declaration, and this
    // one uses the directory.
    std::string m_path = m_dir.File("export.sqlite");
    std::string m_text;
};

// The expected rows are written out by hand, so a mistake shared by both writers, which a
// comparison of their outputs would miss, is caught here.
TEST_F(SqlTablesTest, TheFileHoldsEachValueWithItsType) {
    const Fixture fixture = SmallExport();
    fixture.WriteTo(*MakeSqliteTableWriter(m_path));
    Database file(m_path);
    EXPECT_EQ(file.One("PRAGMA integrity_check"), "ok");

    // The five columns that each record has whatever its tracks; the track columns follow them,
    // from index 5 on.
    std::vector<std::string> columns = {"id", "date", "source_id", "unique_id", "status"};
    for (const SqlTrackRow& track : fixture.tracks) columns.push_back(track.column);
    std::vector<std::string> expectedColumns = {"id", "date", "source_id", "unique_id", "status", "Steps", "Weight",
                                                "Walked", "Bedtime", "Mood", "mood (2)", "id (2)", "a\"b'c];d",
                                                "Note;--", "\xc3\x89moi", "\xc3\xa9moi", "Status (2)"};
    EXPECT_EQ(columns, expectedColumns);
    Rows names;
    for (const std::string& column : columns) names.push_back({Text(column)});
    EXPECT_EQ(file.Query("SELECT name FROM pragma_table_info('records') ORDER BY cid"), names);

    // The single 82.6f must be stored as the double nearest to "82.6", not as the single widened,
    // which would read 82.59999847; 1e-45 likewise.
    const Rows records = {
        {Integer(1), Text("2026-03-01"), Integer(1), Integer(0x123456), Null(), Integer(9868), Real(82.6), Integer(1),
         Text("22:30"), Text("Good"), Integer(-5), Real(1e-45), Text("07:05"), Null(), Null(), Text("caf\xc3\xa9"),
         Integer(3)},
        {Integer(2), Null(), Integer(2), Integer(0), Text("cut"), Integer(2147483647), Null(), Integer(0), Null(),
         Null(), Integer(0), Null(), Null(), Null(), Integer(7), Text("5"), Null()},
        {Integer(3), Text("9999-12-31"), Integer(1), Integer(0xFFFFFF), Null(), Integer(-2147483648LL),
         Real(3.4028235e38), Null(), Null(), Text("'); DROP \"x\";--"), Null(), Real(-2.5), Text("23:59"), Null(),
         Integer(1), Text("Good"), Null()},
    };
    EXPECT_EQ(file.Query("SELECT * FROM records ORDER BY id"), records);
    EXPECT_EQ(file.Query("SELECT * FROM findings ORDER BY source_id"),
              (Rows{{Integer(1), Text("record-too-short"), Text("1 data record is cut short ('); DROP \"x\";--)"),
                     Integer(52)},
                    {Integer(2), Text("past-end"), Text("it's past the end"), Null()}}));

    EXPECT_EQ(file.Query("SELECT * FROM sources ORDER BY id"),
              (Rows{{Integer(1), Text("C:\\Palm\\O'Brien\\CorvelDB.pdb"), Integer(1), Text("CorvelDB"), Integer(3),
                     Text("2026-01-02T03:04:05Z"), Null(), Text("2038-01-19T03:14:08Z"), Integer(3), Integer(2),
                     Integer(0), Integer(0), Integer(0), Integer(0), Null()},
                    {Integer(2), Text("backups/\"old\";.pdb"), Integer(2), Text("Backup '\xce\xb2'"), Integer(0), Null(),
                     Null(), Null(), Integer(5), Integer(1), Integer(1), Integer(1), Integer(1), Integer(1),
                     Text("could not read record 4")}}));
    // Each value keeps its own type in the one column.
    EXPECT_EQ(file.Query("SELECT * FROM changes ORDER BY unique_id, track"),
              (Rows{{Text("2026-03-01"), Integer(7), Text("Steps"), Integer(9868), Integer(9000), Integer(1), Integer(2)},
                    {Text("2026-03-01"), Integer(7), Text("Weight"), Real(82.6), Null(), Integer(1), Integer(2)},
                    {Null(), Integer(8), Text("Mood"), Text("'); DROP \"x\";--"), Null(), Integer(1), Integer(2)},
                    {Text("2026-03-02"), Integer(9), Null(), Null(), Null(), Integer(2), Integer(1)}}));
    EXPECT_EQ(file.Query("SELECT * FROM tracks WHERE id IN (2, 7, 9) ORDER BY id"),
              (Rows{{Integer(2), Text("Weight"), Text("Weight"), Text("name of Weight"), Text("real"), Integer(1)},
                    {Integer(7), Text("id"), Text("id (2)"), Text("name of id"), Text("real"), Integer(6)},
                    {Integer(9), Text("Note;--"), Text("Note;--"), Text("name of Note;--"), Text("unknown"),
                     Integer(8)}}));
    // The texts are joined in the order of their numbers. The empty one shows as two bars side by
    // side, so it was stored as a text: group_concat would skip a NULL.
    EXPECT_EQ(file.One("SELECT group_concat(text, '|') FROM (SELECT text FROM choices ORDER BY number)"),
              "Good||it's|say \"hi\"|a];b|--|x;y|caf\xc3\xa9|\n");

    // One row per value that is not NULL, with its type kept.
    std::size_t values = 0;
    for (const auto& row : records) {
        // Adds 1 for each track cell that is not NULL: 10 in the first record, 5 in the second and
        // 7 in the third, so the view must have 22 rows.
        for (std::size_t column = 5; column < row.size(); ++column) values += row[column].type != SQLITE_NULL;
    }
    EXPECT_EQ(file.One("SELECT count(*) FROM observations"), std::to_string(values));
    // The view names a track by its key, so "id" is found without its suffix. The order is by
    // bytes, capitals first: Walked, Weight, a"b'c];d, id.
    EXPECT_EQ(file.Query("SELECT date, typeof(value), value FROM observations WHERE record_id = 1 AND "
                         "track IN ('Weight', 'id', 'Walked', 'a\"b''c];d') ORDER BY track"),
              (Rows{{Text("2026-03-01"), Text("integer"), Integer(1)},
                    {Text("2026-03-01"), Text("real"), Real(82.6)},
                    {Text("2026-03-01"), Text("text"), Text("07:05")},
                    {Text("2026-03-01"), Text("real"), Real(1e-45)}}));
    EXPECT_EQ(file.One("SELECT count(*) FROM observations WHERE track = 'Note;--'"), "0");
    // No part of the view imposes its column's type on another's: a choice's digits stay text.
    EXPECT_EQ(file.Query("SELECT typeof(value), value FROM observations WHERE record_id = 2 AND track IN "
                         "('Steps', '\xc3\xa9moi') ORDER BY track"),
              (Rows{{Text("integer"), Integer(2147483647)}, {Text("text"), Text("5")}}));
    // The index that the date's queries use.
    EXPECT_EQ(file.One("SELECT count(*) FROM pragma_index_list('records') WHERE name = 'records_date'"), "1");
}

TEST_F(SqlTablesTest, TheSqlTextLoadsIntoTheSameTables) {
    WriteBoth(SmallExport());
    Database file(m_path);
    Database loaded(":memory:", SQLITE_OPEN_READWRITE);
    // Stops the test here if the script fails, since comparing tables that were only partly loaded
    // would bury the cause.
    ASSERT_EQ(loaded.Execute(m_text), "");
    EXPECT_EQ(loaded.One("PRAGMA integrity_check"), "ok");
    ExpectSameContents(file, loaded);
    // The text's view and changes give every value as text, for the engines that need one type.
    EXPECT_EQ(loaded.One("SELECT group_concat(DISTINCT typeof(value)) FROM observations"), "text");
    // Both value columns are cast to text on both sides, as the file keeps the type of each value
    // and the loaded table holds text.
    const char* const changes =
        "SELECT date, unique_id, track, CAST(kept_value AS TEXT), CAST(replaced_value AS TEXT), kept_source_id, "
        "replaced_source_id FROM changes ORDER BY unique_id, track";
    ExpectSameRows(file.Query(changes), loaded.Query(changes), "changes");
    // A row without a kept value would add "null" to the list of types, so such rows are left out.
    EXPECT_EQ(loaded.One("SELECT group_concat(DISTINCT typeof(kept_value)) FROM changes WHERE kept_value NOT NULL"),
              "text");
    // The script is one transaction: a load that breaks off before the COMMIT leaves no
    // half-filled tables behind.
    EXPECT_EQ(m_text.substr(0, 7), "BEGIN;\n");
    EXPECT_EQ(m_text.substr(m_text.size() - 8), "COMMIT;\n");
}

// Each track's column is declared as its type keeps its values: a real is REAL in the
// file and DOUBLE PRECISION in the text, which every engine reads as a double.
TEST_F(SqlTablesTest, EachTrackColumnIsDeclaredByItsType) {
    struct Case {
        TrackType type;
        const char* inFile;
        const char* inText;
    };
    const Case cases[] = {
        {TrackType::integer, "INTEGER", "INTEGER"}, {TrackType::real, "REAL", "DOUBLE PRECISION"},
        {TrackType::yesNo, "INTEGER", "INTEGER"},   {TrackType::timeOfDay, "TEXT", "TEXT"},
        {TrackType::choice, "TEXT", "TEXT"},        {TrackType::unknown, "TEXT", "TEXT"},
    };
    std::vector<std::pair<std::string, TrackType>> keyed;
    Rows inFile;
    Rows inText;
    for (const Case& c : cases) {
        // The name of the type serves as the key. The expected rows use it unchanged as the column
        // name, so it must not clash with a record's own columns.
        keyed.emplace_back(TypeRow(c.type).name, c.type);
        inFile.push_back({Text(TypeRow(c.type).name), Text(c.inFile)});
        inText.push_back({Text(TypeRow(c.type).name), Text(c.inText)});
    }
    // No records are needed: the declarations come from the tracks alone.
    Fixture fixture;
    fixture.tracks = Tracks(keyed);
    WriteBoth(fixture);
    Database file(m_path);
    Database loaded(":memory:", SQLITE_OPEN_READWRITE);
    ASSERT_EQ(loaded.Execute(m_text), "");
    // cid counts columns from 0, so this skips the record's own five.
    const char* const declared = "SELECT name, type FROM pragma_table_info('records') WHERE cid >= 5 ORDER BY cid";
    EXPECT_EQ(file.Query(declared), inFile);
    EXPECT_EQ(loaded.Query(declared), inText);
}

// Past SQLite's 500 parts of a compound SELECT in the view and past one INSERT's rows;
// reals of every magnitude, which SQLite's parser of the text must read as the same doubles.
TEST_F(SqlTablesTest, ManyTracksAndRecordsLoadTheSame) {
    Fixture fixture;
    std::vector<std::pair<std::string, TrackType>> keyed;
    for (int index = 0; index < 520; ++index) {
        // Even tracks are reals and odd ones integers, which the loop over the values below has to
        // follow.
        const TrackType type = index % 2 == 0 ? TrackType::real : TrackType::integer;
        keyed.push_back({std::string("T").append(std::to_string(index)), type});
    }
    fixture.tracks = Tracks(keyed);
    fixture.sources = {{1, "in.pdb", "CorvelDB", 0, std::nullopt, std::nullopt, std::nullopt, 501, 501, 0, 0, 0, 0,
                        std::nullopt}};
    // A fixed seed, so that a failure comes back with the same values.
    test_support::RandomSource random(23);
    for (std::int64_t id = 1; id <= 501; ++id) {
        Values values;
        for (std::size_t track = 0; track < keyed.size(); ++track) {
            if (track % 2 == 1) {
                values.push_back(IntegerValue{static_cast<std::int32_t>(random())});
                continue;
            }
            // Any 32 bits taken as a single, which spreads the values over all exponents,
            // subnormals included. The patterns for NaN and infinity are left out as empty fields.
            float real = std::bit_cast<float>(random());
            values.push_back(std::isfinite(real) ? std::optional<FieldValue>(RealValue{real}) : std::nullopt);
        }
        // The division puts up to three records on one day: ids 1 and 2 on the first, 3 to 5 on
        // the next.
        fixture.records.push_back({{id, Day("2026-01-01") + static_cast<std::uint32_t>(id / 3), 1, id}, values});
    }
    WriteBoth(fixture);
    Database file(m_path);
    Database loaded(":memory:", SQLITE_OPEN_READWRITE);
    ASSERT_EQ(loaded.Execute(m_text), "");
    EXPECT_EQ(file.One("PRAGMA integrity_check"), "ok");
    ExpectSameContents(file, loaded);
    EXPECT_EQ(file.One("SELECT count(*) FROM records"), "501");
    // T1 is an integer track and has a value in each record. A real track could show fewer rows,
    // as some of its random patterns are dropped.
    EXPECT_EQ(file.One("SELECT count(*) FROM observations WHERE track = 'T1'"), "501");
}

TEST_F(SqlTablesTest, FailuresGiveSqliteMessage) {
    // Makes a writer and writes an export without rows, returning the error's message whichever of
    // the three calls throws. The marker "(written)" tells success from an error with an empty
    // message.
    const auto message = [](const std::string& path, std::span<const SqlTrackRow> tracks) -> std::string {
        try {
            auto writer = MakeSqliteTableWriter(path);
            writer->Begin(tracks, false);
            writer->Finish();
        } catch (const SqlTableError& error) {
            return error.what();
        }
        return "(written)";
    };
    EXPECT_EQ(message(m_dir.File("missing/export.sqlite"), {}), "unable to open database file");

    const std::string text = m_dir.File("notes.txt");
    // The stream is a temporary, closed at the end of this statement, so the text is on disk
    // before the writer opens the file.
    std::ofstream(text) << "not a database, but long enough to be read as one's first page";
    EXPECT_EQ(message(text, {}), "file is not a database");

    std::vector<std::pair<std::string, TrackType>> keyed;
    for (int index = 0; index < 2000; ++index) {
        keyed.push_back({std::string("T").append(std::to_string(index)), TrackType::integer});
    }
    // A table holds 2000 columns and five are the record's own, which leaves 1995. The vector that
    // Tracks returns lives until the call ends, so the span into it stays valid.
    EXPECT_EQ(message(m_dir.File("wide.sqlite"), Tracks(keyed)),
              "too many tracks for a SQLite table: 2000, at most 1995");
    // No tracks at all is a valid export, not an error.
    EXPECT_EQ(message(m_dir.File("empty.sqlite"), {}), "(written)");
}

// The SQL text is for SQLite too: past SQLite's most columns its shell would load every
// table but the records. The text writer refuses before its first byte, with the file's
// message, at the library's own limit.
TEST(SqlTrackLimit, BothFormatsTakeAsManyTracksAsSqlite) {
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open(":memory:", &db), SQLITE_OK);
    // A limit of -1 asks for the present value without changing it. It is the sum that must match:
    // 5 + 1995 = 2000.
    EXPECT_EQ(static_cast<std::size_t>(sqlite3_limit(db, SQLITE_LIMIT_COLUMN, -1)), kRecordOwnColumns + kMaxSqlTracks);
    sqlite3_close(db);

    std::vector<std::pair<std::string, TrackType>> keyed;
    // The <= makes 1996 tracks, one more than fits, so the test sits right at the limit.
    for (std::size_t index = 0; index <= kMaxSqlTracks; ++index) {
        keyed.push_back({std::string("T").append(std::to_string(index)), TrackType::integer});
    }
    StringSink sink;
    PieceWriter out(sink);
    try {
        // Begin has to throw by itself, before a record is added or Finish is called; if it
        // returns, the next line fails the test.
        MakeSqlTextTableWriter(out)->Begin(Tracks(keyed), false);
        ADD_FAILURE() << "written";
    } catch (const SqlTableError& error) {
        EXPECT_STREQ(error.what(), "too many tracks for a SQLite table: 1996, at most 1995");
    }
    // Without this, bytes still held by the PieceWriter would go unseen and the sink would look
    // empty for the wrong reason.
    out.WriteOut();
    EXPECT_EQ(sink.bytes, "");
}

}  // namespace

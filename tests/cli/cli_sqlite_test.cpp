// mavrix-cli export and merge into a SQLite database and as SQL text, read back by Python's
// sqlite3 module and the sqlite3 shell and compared with the json export of the same data.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "tests/support/cut_database.h"
#include "tests/support/test_support.h"
#include "tools/pdb_writer/pdb_writer.h"
#include "tools/pdb_writer/sample_database.h"

namespace {

using namespace pdb_writer;
using test_support::ReadWholeFile;
using test_support::RunCli;

#ifndef _WIN32
// Compares the sqlite file with the json export: every record's every value and status,
// the types of the columns, the tracks, the choices, the sources; and loads the sql text into a fresh
// database with the sqlite3 shell and with Python's executescript, whose tables, records'
// column names and view must be the file's.
constexpr const char* kReadBack = R"(import json, sqlite3, subprocess, sys
sqlite_path, json_path, sql_path = sys.argv[1:4]
db = sqlite3.connect(sqlite_path)
assert db.execute('PRAGMA integrity_check').fetchone()[0] == 'ok'
with open(json_path, encoding='utf-8') as f:
    doc = json.load(f)
tracks = db.execute('SELECT id, key, column_name, name, type, position FROM tracks ORDER BY id').fetchall()
assert [(t[1], t[3], t[4]) for t in tracks] == [(t['key'], t['name'], t['type']) for t in doc['tracks']], tracks
assert [t[5] for t in tracks] == list(range(1, len(tracks) + 1))
for (track_id, key, column, name, kind, position), track in zip(tracks, doc['tracks']):
    held = [r[0] for r in db.execute('SELECT text FROM choices WHERE track_id = ? ORDER BY number', (track_id,))]
    assert held == track.get('choices', []), (key, held)
columns = [t[2] for t in tracks]
quoted = ', '.join('"' + c.replace('"', '""') + '"' for c in columns)
rows = db.execute('SELECT date, source_id, unique_id' + (', ' + quoted if quoted else '') + ' FROM records ORDER BY id').fetchall()
assert len(rows) == len(doc['records']), (len(rows), len(doc['records']))
sqltype = {'integer': 'integer', 'real': 'real', 'yesno': 'integer', 'time': 'text', 'choice': 'text'}
merged = 'sources' in doc
for row, record in zip(rows, doc['records']):
    assert row[0] == record['date'], (row, record)
    if merged:
        assert row[1] == record['source'] + 1
    for value, track in zip(row[3:], doc['tracks']):
        expected = record[track['key']]
        if isinstance(expected, bool):
            expected = int(expected)
        assert value == expected, (track['key'], value, expected)
        assert value is None or type(value).__name__ == {'integer': 'int', 'text': 'str', 'real': 'float'}[sqltype[track['type']]], (track, value)
statuses = [r[0] for r in db.execute('SELECT status FROM records ORDER BY id')]
assert statuses == [r.get('status') for r in doc['records']], statuses
types = db.execute('SELECT ' + ', '.join('typeof("' + c.replace('"', '""') + '")' for c in ['id', 'date', 'source_id', 'unique_id'] + columns) + ' FROM records').fetchall()
for row in types:
    assert row[0] == 'integer' and row[1] in ('text', 'null') and row[2] == 'integer' and row[3] == 'integer', row
    for kind, track in zip(row[4:], doc['tracks']):
        assert kind in (sqltype.get(track['type'], 'null'), 'null'), (track, kind)
sources = db.execute('SELECT path, name, records, taken, same, changed, duplicates, deleted, failed FROM sources ORDER BY id').fetchall()
if merged:
    assert [s[0] for s in sources] == [s['path'] for s in doc['sources']]
    assert [s[2:8] for s in sources] == [tuple(s[k] for k in ('records', 'taken', 'same', 'changed', 'duplicates', 'deleted')) for s in doc['sources']]
else:
    assert len(sources) == 1 and sources[0][1] == doc['database']['name'] and sources[0][3] == len(doc['records']), sources
observed = db.execute('SELECT count(*) FROM observations').fetchone()[0]
assert observed == sum(1 for r in rows for v in r[3:] if v is not None), observed
loaded = sqlite_path + '.loaded'
with open(sql_path, 'rb') as f:
    subprocess.run(['sqlite3', '-bail', loaded], stdin=f, check=True)
script = sqlite3.connect(':memory:')
with open(sql_path, encoding='utf-8', newline='') as f:
    script.executescript(f.read())
def contents(db):
    tables = [db.execute('SELECT * FROM "%s" ORDER BY 1, 2' % t).fetchall() for t in ('sources', 'findings', 'tracks', 'choices', 'records')]
    names = [r[0] for r in db.execute("SELECT name FROM pragma_table_info('records') ORDER BY cid")]
    view = db.execute('SELECT record_id, track, CAST(value AS TEXT) FROM observations ORDER BY 1, 2').fetchall()
    return tables + [names, view]
file_contents = contents(db)
for what, other in (('sqlite3 shell', sqlite3.connect(loaded)), ('executescript', script)):
    for a, b in zip(file_contents, contents(other)):
        assert a == b, (what, a[:3], b[:3])
print('ok')
)";

// Runs the read-back script over one sqlite file, its json and its sql text.
void ExpectSameAsJson(const test_support::TempDir& dir, const std::string& stem) {
    // The directory must already hold the .sqlite, .json and .sql files of this stem, made from
    // the same input. The script adds a .sqlite.loaded file, so a test uses a stem once per
    // directory. kReadBack is a pointer and not an array, hence the length from char_traits, which
    // leaves out the closing NUL.
    const std::string script = dir.File("read_back.py");
    pdb_writer::WriteFile(script, Bytes(kReadBack, kReadBack + std::char_traits<char>::length(kReadBack)));
    const std::string result = dir.File(stem + ".result");
    const auto quote = test_support::ShellQuote;
    // Both output streams go to the result file, so a failed assert shows its traceback in the
    // message below.
    const int status = std::system(("python3 " + quote(script) + " " + quote(dir.File(stem + ".sqlite")) + " " +
                                    quote(dir.File(stem + ".json")) + " " + quote(dir.File(stem + ".sql")) + " >" +
                                    quote(result) + " 2>&1")
                                       .c_str());
    EXPECT_EQ(status, 0) << ReadWholeFile(result);
    // The script prints ok as its last step, so this also fails if the sqlite3 shell printed
    // anything while it loaded the text.
    EXPECT_EQ(ReadWholeFile(result), "ok\n");
}

TEST(CliSqlite, TheSampleAndAMergeReadBackAsTheirJson) {
    test_support::TempDir dir;
    const std::string sample = dir.Write("CorvelDB.pdb", SampleDatabase());
    for (const std::string extension : {".sqlite", ".json", ".sql"}) {
        const auto result = RunCli({"export", sample, dir.File("sample" + extension)});
        ASSERT_EQ(result.status, 0) << result.err;
    }
    ExpectSameAsJson(dir, "sample");

    // A second backup: one record changed, one added, a track renamed.
    std::vector<Record> records = {{SummaryRecord(4, 2, 0)}, {DefinitionsRecord({{kInteger, 0, "Steps"}, {kReal, 0, "Mass"}}, {})}};
    records.push_back({pdb_writer::DataRecord(DayNumber(2026, 6, 1)).Integer(7056).Real(82.6f), 0, 1});
    records.push_back({pdb_writer::DataRecord(DayNumber(2026, 10, 1)).Integer(1).Real(80.25f), 0, 999});
    Header header;
    header.modificationDate = PalmSeconds(2027, 1, 1);
    const std::string newer = dir.Write("newer.pdb", BuildPdb(header, records));
    for (const std::string extension : {".sqlite", ".json", ".sql"}) {
        // With several sources the json lists them, and the script then expects each record's
        // source_id to be one more than the json's source, which counts from 0. The order of the
        // databases given here is thus part of what is compared.
        const auto result = RunCli({"merge", "-o", dir.File("merged" + extension), sample, newer});
        ASSERT_EQ(result.status, 0) << result.err;
    }
    ExpectSameAsJson(dir, "merged");
}

// A copy cut short in a record's fields: its values and status read back as json has them,
// the check's findings and what was lost are in the file and in the loaded text alike.
TEST(CliSqlite, ACutCopyReadsBackWithItsFindingsAndLosses) {
    test_support::TempDir dir;
    const std::string cut = dir.Write("cut.pdb", test_support::CutDatabase());
    for (const std::string extension : {".sqlite", ".json", ".sql"}) {
        const auto result = RunCli({"export", cut, dir.File("cut" + extension)});
        // Only a usage error is ruled out, as the export of a damaged copy may end with another
        // status than 0 and still write its file. That the three files are there and agree is left
        // to ExpectSameAsJson.
        EXPECT_NE(result.status, 2) << result.err;
    }
    ExpectSameAsJson(dir, "cut");
    const std::string queried = dir.File("queried.txt");
    const int status = std::system(
        ("sqlite3 " + test_support::ShellQuote(dir.File("cut.sqlite")) +
         " 'SELECT count(*), group_concat(status) FROM records' 'SELECT code, record FROM findings ORDER BY code'"
         " 'SELECT failed FROM sources' >" + test_support::ShellQuote(queried))
            .c_str());
    ASSERT_EQ(status, 0);
    // group_concat skips nulls, so 3|cut means three records of which one has a status. The
    // findings come in the order of their codes, not of their records: record 5 is left out, while
    // record 4 is cut but kept among the three.
    EXPECT_EQ(ReadWholeFile(queried),
              "3|cut\n"
              "entry-past-end|5\n"
              "record-cut-by-end|4\n"
              "1 record past the end of the file left out, 1 record cut (record 4)\n");
}

// Keys that would break unquoted SQL, and keys that SQLite takes for one another.
TEST(CliSqlite, HostileKeysAndTextsStayData) {
    test_support::TempDir dir;
    // The keys id and ID clash with each other and with the id column that the records table
    // already has. Mood and mood differ only in case, which SQLite ignores in column names, and
    // Mood (2) is a name that numbering could produce.
    const std::vector<Track> tracks = {{kInteger, 0, "id"},        {kInteger, 0, "ID"},
                                       {kChoice, 0, "Mood"},       {kChoice, 0, "mood"},
                                       {kReal, 0, "a\"b"},         {kYesNo, 0, "x'); DROP TABLE"},
                                       {kTime, 0, "]; --"},        {kInteger, 0, "Mood (2)"}};
    const std::vector<pdb_writer::NinerList> lists = {{{"it's", "\"q\"", "a;b", "", "--", "'); DROP", "\\", "%", "_"}}};
    std::vector<Record> records = {{SummaryRecord(4, static_cast<std::int16_t>(tracks.size()), 1)},
                                   {DefinitionsRecord(tracks, lists)}};
    for (std::uint8_t i = 0; i < 9; ++i) {
        // Choice(i) and Choice(8 - i) go through the nine texts upwards and downwards, so both
        // choice columns use each of them. The fields must be added in the order of the tracks.
        // Integer(-i) goes down to -8, and i + 0.1f makes reals without an exact binary form.
        records.push_back({pdb_writer::DataRecord(DayNumber(2026, 6, 1) + i)
                               .Integer(i).Integer(-i).Choice(i).Choice(8 - i).Real(i + 0.1f).YesNo(i % 2).Time(i, 5).Integer(7),
                           0, i + 1u});
    }
    const std::string database = dir.Write("hostile.pdb", BuildPdb({}, records));
    for (const std::string extension : {".sqlite", ".json", ".sql"}) {
        const auto result = RunCli({"export", database, dir.File("hostile" + extension)});
        ASSERT_EQ(result.status, 0) << result.err;
    }
    ExpectSameAsJson(dir, "hostile");
    // RunCliInShell puts this text before the tool's own command, so it serves here to run the
    // sqlite3 shell, and --version only completes the line. The | is in double quotes because
    // single quotes already enclose the statement; SQLite reads a double-quoted name that fits no
    // column as a text.
    const auto columns = test_support::RunCliInShell(
        "sqlite3 " + test_support::ShellQuote(dir.File("hostile.sqlite")) +
            " 'SELECT group_concat(column_name, \"|\") FROM tracks' >" + test_support::ShellQuote(dir.File("columns")) + ";",
        {"--version"});
    // A taken name gets the first free number from 2 up, compared without regard to case. The
    // table's own id turns the first key into id (2), ID then finds both taken and becomes ID (3),
    // and mood becomes mood (2). The key Mood (2) clashes with that one, so it becomes Mood (2)
    // (2).
    EXPECT_EQ(ReadWholeFile(dir.File("columns")), "id (2)|ID (3)|Mood|mood (2)|a\"b|x'); DROP TABLE|]; --|Mood (2) (2)\n");
}

// The sqlite3 shell reads its input by lines and takes a CR LF for a line's end: a text's
// CR LF, lone CR and lone LF still load as they are, and a key's CR LF leaves its column
// name as the shell would read it.
TEST(CliSqlite, LineBreaksInTextsLoadAsTheyAre) {
    test_support::TempDir dir;
    // Once CR LF is read as a line feed, the first key equals the sixth, so their columns still
    // need different names. The last key has CR CR LF: replacing CR LF by a line feed once leaves
    // a new CR LF there.
    const std::vector<Track> tracks = {{kChoice, 0, "a\r\nb"}, {kInteger, 0, "c\rd"},  {kInteger, 0, "e\nf"},
                                       {kInteger, 0, "g\r"},    {kInteger, 0, "\r\n"}, {kInteger, 0, "a\nb"},
                                       {kInteger, 0, "h\r\r\n'\r\n"}};
    // Among the nine texts are CR LF next to quotes, twice in a row and before .quit, which the
    // shell takes for a command when it starts a line outside a statement.
    const std::vector<pdb_writer::NinerList> lists = {
        {{"x\r\ny", "\r", "\n", "\r\n", "\r\r\n", "'\r\n'", "\n\r", "z\r\n\r\n", "\r\n.quit"}}};
    std::vector<Record> records = {{SummaryRecord(4, static_cast<std::int16_t>(tracks.size()), 1)},
                                   {DefinitionsRecord(tracks, lists)}};
    for (std::uint8_t i = 0; i < 9; ++i) {
        records.push_back({pdb_writer::DataRecord(DayNumber(2026, 6, 1) + i)
                               .Choice(i).Integer(i).Integer(-i).Integer(1).Integer(2).Integer(3).Integer(4),
                           0, i + 1u});
    }
    const std::string database = dir.Write("line\r\nbreaks.pdb", BuildPdb({}, records));
    for (const std::string extension : {".sqlite", ".json", ".sql"}) {
        const auto result = RunCli({"export", database, dir.File("breaks" + extension)});
        ASSERT_EQ(result.status, 0) << result.err;
    }
    ExpectSameAsJson(dir, "breaks");
    // No CR LF may stand in the sql text, not even inside a quoted text, as the shell would turn
    // it into a line feed and load another value.
    EXPECT_EQ(ReadWholeFile(dir.File("breaks.sql")).find("\r\n"), std::string::npos);
}

// SQLite's most columns of a table bound both formats: past it nothing is written, where
// the sqlite3 shell would load the text but its records.
TEST(CliSqlite, MoreTracksThanSqliteTakesAreRefused) {
    test_support::TempDir dir;
    // Builds a database of count integer tracks, named from T0 up, and one record whose values are
    // the indexes of their tracks, so a value read back tells which column it came from. The count
    // also goes into the summary as a 16-bit number.
    const auto wide = [&](int count) {
        std::vector<Track> tracks;
        for (int index = 0; index < count; ++index) tracks.push_back({kInteger, 0, "T" + std::to_string(index)});
        std::vector<Record> records = {{SummaryRecord(3, static_cast<std::int16_t>(count), 0)},
                                       {DefinitionsRecord(tracks, {})}};
        pdb_writer::DataRecord record(DayNumber(2026, 6, 1));
        for (int index = 0; index < count; ++index) record.Integer(index);
        records.push_back({record, 0, 1});
        return dir.Write("wide" + std::to_string(count) + ".pdb", BuildPdb({}, records));
    };
    // 1995 tracks and the five columns id, date, source_id, unique_id and status make 2000,
    // SQLite's default limit for a table.
    const std::string widest = wide(1995);
    ASSERT_EQ(RunCli({"export", widest, dir.File("widest.sql")}).status, 0);
    // -bail stops at the first error with a failing status, and && then skips the query, so a
    // failed load shows as a mismatch below. T1994 is the last track: its value proves that the
    // row was loaded to its end.
    const auto loaded = test_support::RunCliInShell(
        "sqlite3 -bail " + test_support::ShellQuote(dir.File("widest.db")) + " <" +
            test_support::ShellQuote(dir.File("widest.sql")) + " && sqlite3 " +
            test_support::ShellQuote(dir.File("widest.db")) + " 'SELECT \"T1994\" FROM records' >" +
            test_support::ShellQuote(dir.File("loaded")) + ";",
        {"--version"});
    EXPECT_EQ(ReadWholeFile(dir.File("loaded")), "1994\n");

    const std::string tooWide = wide(1996);
    // 1996 tracks would need 2001 columns. Both formats must refuse them, name the output file in
    // the message and leave no file behind.
    for (const std::string name : {"too-wide.sql", "too-wide.sqlite"}) {
        const auto result = RunCli({"export", tooWide, dir.File(name)});
        EXPECT_EQ(result.status, 1) << name;
        EXPECT_NE(result.err.find(dir.File(name)), std::string::npos) << result.err;
        EXPECT_NE(result.err.find("(too many tracks for a SQLite table: 1996, at most 1995)"), std::string::npos)
            << result.err;
        EXPECT_FALSE(std::filesystem::exists(dir.File(name))) << name;
    }
    const auto toStandardOutput = RunCli({"export", "--format=sql", tooWide, "-"});
    EXPECT_EQ(toStandardOutput.status, 1);
    EXPECT_NE(toStandardOutput.err.find("standard output: Could not write file, the export is incomplete (too many "
                                        "tracks for a SQLite table: 1996, at most 1995)"),
              std::string::npos)
        << toStandardOutput.err;
    // An empty output shows that the tracks are counted before the first byte is written, which
    // matters on a stream, where nothing can be taken back.
    EXPECT_TRUE(toStandardOutput.out.empty()) << toStandardOutput.out.size() << " bytes written";
}

// A failed export says why, as the other formats do: the system's reason, or SQLite's
// limit on a table's columns; the earlier file stays as it was, and nothing is left
// beside it.
TEST(CliSqlite, AFailedExportSaysWhyAndKeepsTheEarlierFile) {
    test_support::TempDir dir;
    const std::string sample = dir.Write("CorvelDB.pdb", SampleDatabase());
    std::vector<Record> records = {{SummaryRecord(2, 1, 0)}, {DefinitionsRecord({{kInteger, 0, "n"}}, {})}};
    // i / 3 puts three records on each date, and 20000 rows make an output larger than the limit
    // set below.
    for (int i = 0; i < 20000; ++i) records.push_back({pdb_writer::DataRecord(DayNumber(2000, 1, 1) + i / 3).Integer(i), 0, 1u + i});
    const std::string large = dir.Write("large.pdb", BuildPdb({}, records));
    const std::string wide = dir.Write("wide.pdb", BuildPdb({}, {{SummaryRecord(0, 2000, 0)},
                                                                 {DefinitionsRecord(std::vector<Track>(2000, {kInteger, 0, "t"}), {})}}));
    const std::string out = dir.File("kept.sqlite");
    ASSERT_EQ(RunCli({"export", sample, out}).status, 0);
    const std::string before = ReadWholeFile(out);
    // The field before is shell text put ahead of the tool's command, unlike the variable before,
    // which holds the bytes of the earlier file. ulimit -f counts blocks of 512 or 1024 bytes,
    // depending on the shell, so 64 of them allow at most 64 KiB a file.
    const struct {
        std::string before;
        std::string database;
        std::string reason;
    } cases[] = {
        {"ulimit -f 64;", large, "File too large"},
        {"", wide, "too many tracks for a SQLite table: 2000, at most 1995"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.reason);
        const auto failed = test_support::RunCliInShell(c.before, {"export", c.database, out});
        EXPECT_EQ(failed.status, 1) << failed.err;
        EXPECT_NE(failed.err.find("mavrix-cli: " + out + ": Could not write file, the export is incomplete (" + c.reason +
                                  ")\n"),
                  std::string::npos)
            << failed.err;
        EXPECT_TRUE(ReadWholeFile(out) == before);
        std::vector<std::string> names;
        for (const auto& entry : std::filesystem::directory_iterator(dir.path())) names.push_back(entry.path().filename().string());
        // directory_iterator gives no fixed order, hence the sort. The exact list proves that no
        // temporary or journal file stays behind.
        std::sort(names.begin(), names.end());
        EXPECT_EQ(names, (std::vector<std::string>{"CorvelDB.pdb", "kept.sqlite", "large.pdb", "wide.pdb"}));
    }
}
#endif

// This test stands outside the block above and so runs on Windows as well: it needs neither Python
// nor the sqlite3 shell. It writes no a.pdb, and status 2 shows that the refusal rests on the
// arguments. The dash is refused both as export's last operand and as the value of merge's -o.
TEST(CliSqlite, AStandardOutputIsRefused) {
    for (const std::vector<std::string>& args : {std::vector<std::string>{"export", "--format=sqlite", "a.pdb", "-"},
                                                 std::vector<std::string>{"merge", "--format=sqlite", "-o", "-", "a.pdb"}}) {
        const auto result = RunCli(args);
        EXPECT_EQ(result.status, 2);
        EXPECT_NE(result.err.find("--format=sqlite writes a file: OUT cannot be - (standard output)"), std::string::npos)
            << result.err;
    }
}

}  // namespace

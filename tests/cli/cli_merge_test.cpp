// mavrix-cli merge: the lines on standard error, the status, the usage errors, the output
// never one of the inputs, and each format read back by a strict reader.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <string>
#include <vector>

#include "tests/support/test_support.h"
#include "tools/pdb_writer/pdb_writer.h"

namespace {

using namespace pdb_writer;
using test_support::ReadWholeFile;
using test_support::RunCli;
using test_support::TextMode;

// Day offset 0 of the rows below; offset 3 is therefore 2026-06-04.
const std::uint32_t kDay = DayNumber(2026, 6, 1);

// A backup of one integer track "Steps" and one choice track "Mood", modified on `month`
// of 2026, with one record per {unique id, day offset, steps, mood}.
struct Row {
    // Tells which records of two backups are the same one: the fixture's backups share ids 2 and
    // 3.
    std::uint32_t uniqueID;
    std::uint32_t day;
    int steps;
    // Index into the choice list that WriteBackup defines: 0 is Poor, 1 is "Fair, ok", 2 is Good
    // "!". The last two need quoting in CSV.
    std::uint8_t mood;
};
// Returns the path of the written file, which the tests pass on as a FILE and expect back as the
// source. A later `month` makes the backup the newer one, whose version of a shared record the
// merge keeps.
std::string WriteBackup(const test_support::TempDir& dir, const std::string& name, int month, const std::vector<Row>& rows,
                        const std::string& patient = "CorvelDB") {
    Header header;
    header.name = patient;
    header.modificationDate = PalmSeconds(2026, month, 1);
    // The summary's count includes the summary and definitions records themselves, hence rows + 2:
    // three rows give 5.
    std::vector<Record> records = {{SummaryRecord(static_cast<std::int16_t>(rows.size() + 2), 2, 1)},
                                   {DefinitionsRecord({{kInteger, 0, "Steps"}, {kChoice, 0, "Mood"}},
                                                      {{{"Poor", "Fair, ok", "Good \"!\""}}})}};
    for (const Row& row : rows) {
        // Attribute 0 keeps each record live, so the merge's lines count 0 deleted. The id is
        // given explicitly because the merge has to find the same record in both files.
        records.push_back({pdb_writer::DataRecord(kDay + row.day).Integer(row.steps).Choice(row.mood), 0, row.uniqueID});
    }
    return dir.Write(name, BuildPdb(header, records));
}

class CliMerge : public testing::Test {
protected:
    // The overlap gives each outcome once: id 1 is only in the older backup, id 2 is equal in
    // both, id 3 has 300 steps in the older and 333 in the newer, id 4 is only in the newer.
    // googletest builds a new fixture for each test, so a test that aims its output at a backup
    // cannot affect another.
    CliMerge() {
        m_older = WriteBackup(m_dir, "older.pdb", 1, {{1, 0, 100, 0}, {2, 1, 200, 1}, {3, 2, 300, 2}});
        m_newer = WriteBackup(m_dir, "newer.pdb", 2, {{2, 1, 200, 1}, {3, 2, 333, 2}, {4, 3, 400, 0}});
    }
    test_support::TempDir m_dir;
    std::string m_older, m_newer;
};

TEST_F(CliMerge, OneLinePerInputAndTheTimelineInEachFormat) {
    const auto result = RunCli({"merge", "-o", m_dir.File("out.csv"), m_older, m_newer});
    EXPECT_EQ(result.status, 0) << result.err;
    EXPECT_EQ(result.err, TextMode("mavrix-cli: " + m_newer + " (rank 1 of 2, modified 2026-02-01 00:00 UTC): 3 records: 3 new\n" +
                                   "mavrix-cli: " + m_older + " (rank 2 of 2, modified 2026-01-01 00:00 UTC): 3 records: 1 new, "
                                   "1 already in a newer backup, 1 replaced by a newer copy\n" +
                                   "mavrix-cli: " + m_dir.File("out.csv") + ": 4 records from 2026-06-01 to 2026-06-04, from 2 backups\n"));
    EXPECT_EQ(ReadWholeFile(m_dir.File("out.csv")),
              "date,Steps,Mood,source\r\n"
              "2026-06-01,100,Poor," + m_older + "\r\n"
              "2026-06-02,200,\"Fair, ok\"," + m_newer + "\r\n"
              "2026-06-03,333,\"Good \"\"!\"\"\"," + m_newer + "\r\n"
              "2026-06-04,400,Poor," + m_newer + "\r\n");
    // A period keeps the records of its days in the merge too.
    const auto period = RunCli({"merge", "--from=2026-06-02", "--to=2026-06-03", "-o", "-", m_older, m_newer});
    EXPECT_EQ(period.status, 0) << period.err;
    EXPECT_EQ(period.out, "date,Steps,Mood,source\r\n"
                          "2026-06-02,200,\"Fair, ok\"," + m_newer + "\r\n"
                          "2026-06-03,333,\"Good \"\"!\"\"\"," + m_newer + "\r\n");
    for (const std::string extension : {"json", "ndjson", "html", "sqlite", "sql"}) {
        const auto written = RunCli({"merge", "--output=" + m_dir.File("out." + extension), m_older, m_newer});
        EXPECT_EQ(written.status, 0) << written.err;
    }
    const std::string html = ReadWholeFile(m_dir.File("out.html"));
    EXPECT_NE(html.find("<table class=\"sources\">"), std::string::npos);
    EXPECT_NE(html.find("<td>" + m_older + "</td><td>2</td>"), std::string::npos);
    // The backups' table says each count in the words of the lines.
    EXPECT_NE(html.find("<th class=\"number\">Already in a newer backup</th><th class=\"number\">Replaced by a newer copy</th>"),
              std::string::npos);

#ifndef _WIN32
    // Strict readers: duplicate keys, NaN and trailing garbage are refused.
    const std::string script = m_dir.File("read.py");
    const std::string text = R"(import csv, json, sqlite3, sys
folder = sys.argv[1]
def strict(pairs):
    keys = [k for k, _ in pairs]
    assert len(keys) == len(set(keys)), keys
    return dict(pairs)
def load(text):
    return json.loads(text, object_pairs_hook=strict, parse_constant=lambda c: (_ for _ in ()).throw(ValueError(c)))
older, newer = folder + '/older.pdb', folder + '/newer.pdb'
with open(folder + '/out.json', encoding='utf-8') as f:
    doc = load(f.read())
assert list(doc) == ['sources', 'tracks', 'records', 'changed'], list(doc)
assert [s['path'] for s in doc['sources']] == [older, newer]
assert [(s['rank'], s['records'], s['taken'], s['same'], s['changed'], s['duplicates'], s['deleted'], s['failed'])
        for s in doc['sources']] == [(2, 3, 1, 1, 1, 0, 0, None), (1, 3, 3, 0, 0, 0, 0, None)], doc['sources']
assert doc['sources'][1]['modified'] == '2026-02-01T00:00:00Z'
assert [t['key'] for t in doc['tracks']] == ['Steps', 'Mood']
expected = [('2026-06-01', 0, 100, 'Poor'), ('2026-06-02', 1, 200, 'Fair, ok'),
            ('2026-06-03', 1, 333, 'Good "!"'), ('2026-06-04', 1, 400, 'Poor')]
assert [(r['date'], r['source'], r['Steps'], r['Mood']) for r in doc['records']] == expected, doc['records']
assert doc['changed'] == [{'date': '2026-06-03', 'uniqueId': 3, 'kept': 1, 'replaced': 0,
                           'values': [{'track': 'Steps', 'kept': 333, 'replaced': 300}]}], doc['changed']
# The sqlite file and the sql text loaded: the rank of each source, and the changed value
# with both copies' sources (typed in the file, text in the text).
db = sqlite3.connect(folder + '/out.sqlite')
assert db.execute('SELECT path, rank FROM sources ORDER BY id').fetchall() == [(older, 2), (newer, 1)]
changes = 'SELECT date, unique_id, track, kept_value, replaced_value, kept_source_id, replaced_source_id FROM changes'
assert db.execute(changes).fetchall() == [('2026-06-03', 3, 'Steps', 333, 300, 2, 1)], db.execute(changes).fetchall()
text = sqlite3.connect(':memory:')
with open(folder + '/out.sql', encoding='utf-8') as f:
    text.executescript(f.read())
assert text.execute(changes).fetchall() == [('2026-06-03', 3, 'Steps', '333', '300', 2, 1)]
assert text.execute('SELECT path, rank FROM sources ORDER BY id').fetchall() == [(older, 2), (newer, 1)]
with open(folder + '/out.ndjson', encoding='utf-8') as f:
    lines = [load(line) for line in f]
assert [(r['date'], r['source'], r['Steps'], r['Mood']) for r in lines] == \
    [(d, [older, newer][s], n, m) for d, s, n, m in expected], lines
with open(folder + '/out.csv', newline='', encoding='utf-8') as f:
    rows = list(csv.reader(f, strict=True))
assert rows == [['date', 'Steps', 'Mood', 'source']] + [[d, str(n), m, [older, newer][s]] for d, s, n, m in expected], rows
print('ok')
)";
    pdb_writer::WriteFile(script, Bytes(text.begin(), text.end()));
    const auto readBack = test_support::RunPython(script, {m_dir.path()});
    EXPECT_EQ(readBack.status, 0) << readBack.output;
    EXPECT_EQ(readBack.output, "ok\n");
#endif
}

// A backup that cannot be read is named with its reason, the others are written, status
// 1; one of another patient gets a warning and is merged.
TEST_F(CliMerge, AFailedInputAndAForeignOneAreNamed) {
    const std::string foreign = WriteBackup(m_dir, "foreign.pdb", 3, {{77, 0, 5, 0}}, "OtherDB");
    const std::string missing = m_dir.File("missing.pdb");
    const auto result = RunCli({"merge", "--output=-", m_older, missing, foreign, m_newer});
    EXPECT_EQ(result.status, 1);
    EXPECT_NE(result.err.find(TextMode("mavrix-cli: " + missing + " (rank 4 of 4, modified none): 0 records\n")),
              std::string::npos)
        << result.err;
    EXPECT_NE(result.err.find("missing.pdb"), std::string::npos);
    EXPECT_NE(result.err.find(TextMode("mavrix-cli: " + foreign +
                                       " shares no record with the other backups: is it the same patient's?\n")),
              std::string::npos)
        << result.err;
    EXPECT_EQ(result.err.find(m_older + " shares no record"), std::string::npos);
    EXPECT_NE(result.out.find("2026-06-01,5,Poor," + foreign), std::string::npos) << result.out;
    EXPECT_NE(result.out.find("2026-06-04,400,Poor," + m_newer), std::string::npos);
}

// A copy cut short gets the line its export gets, and its lost records come from the whole
// copy; a file that is not a Corvel database is left out and named. The history is written
// whole, with status 1 for what the inputs lost.
TEST_F(CliMerge, ACutCopyAndAForeignFileAreNamedAndLeaveTheHistoryWhole) {
    std::string bytes = ReadWholeFile(m_newer);
    bytes.resize(bytes.size() - 2);  // inside the last record's fields
    const std::string cut = m_dir.Write("cut.pdb", pdb_writer::Bytes(bytes.begin(), bytes.end()));
    const std::string text = m_dir.Write("notes.csv", {'a', ',', 'b', '\n', '1', ',', '2', '\n'});
    const auto whole = RunCli({"merge", "-o", "-", m_newer});
    const auto merged = RunCli({"merge", "-o", "-", text, m_newer, cut});  // the cut copy ranks first on the tie
    EXPECT_EQ(merged.status, 1);
    const auto exported = RunCli({"export", "--format=csv", cut, "-"});
    EXPECT_EQ(exported.status, 1);
    EXPECT_NE(merged.err.find(exported.err), std::string::npos) << merged.err << "\n" << exported.err;
    EXPECT_NE(merged.err.find(TextMode("mavrix-cli: " + text + ": not a Corvel database: it looks like a text or CSV file; "
                                       "left out of the merge\n")),
              std::string::npos)
        << merged.err;
    EXPECT_NE(merged.err.find(TextMode(": 3 records: 2 new, 1 cut and taken whole from an older backup, 1 of them cut\n")),
              std::string::npos)
        << merged.err;
    // The same records as the whole copy alone, each once.
    const auto records = [](std::string csv) {
        std::vector<std::string> lines;
        for (std::size_t at = csv.find('\n'); at != std::string::npos && at + 1 < csv.size();) {
            const std::size_t end = csv.find('\n', at + 1);
            const std::string line = csv.substr(at + 1, end - at - 1);
            lines.push_back(line.substr(0, line.rfind(',')));  // without the source
            at = end;
        }
        return lines;
    };
    EXPECT_EQ(records(merged.out), records(whole.out));
}

// A damaged backup gets what its export gets: the warning, and a failure's message that
// names the file and the damage, whether the damage stops the read (a negative track
// count) or lies in the data records alone (a day outside the calendar).
TEST_F(CliMerge, ADamagedInputGetsTheWarningAndTheFailureOfItsExport) {
    Header header;
    header.modificationDate = PalmSeconds(2026, 3, 1);
    const std::string negative =
        m_dir.Write("negative.pdb", BuildPdb(header, {{SummaryRecord(3, -3, 0)}, {DefinitionsRecord({}, {})},
                                                      {pdb_writer::DataRecord(kDay), 0, 9}}));
    const std::string undated = WriteBackup(m_dir, "undated.pdb", 4, {{8, 0, 1, 0}, {9, 0xFFFF0000, 2, 1}});
    const auto merged = RunCli({"merge", "-o", "-", negative, undated, m_newer});
    EXPECT_EQ(merged.status, 1);
    for (const std::string& backup : {negative, undated}) {
        SCOPED_TRACE(backup);
        const auto exported = RunCli({"export", "--format=csv", backup, "-"});
        ASSERT_FALSE(exported.err.empty());
        EXPECT_NE(exported.err.find("warning: damaged Corvel database"), std::string::npos) << exported.err;
        EXPECT_NE(merged.err.find(exported.err), std::string::npos) << merged.err;
    }
    EXPECT_NE(merged.err.find(TextMode("mavrix-cli: " + negative + ": Out of memory. (damaged: the summary claims -3 tracks)\n")),
              std::string::npos)
        << merged.err;
}

// The output is never one of the backups, however it is named; a failed merge leaves OUT
// as it was.
TEST_F(CliMerge, TheOutputIsNeverAnInput) {
    const std::string before = ReadWholeFile(m_older);
    // The format is given because the .pdb ending names none that merge writes; the refusal must
    // come from the path. It is a failure at run time with status 1, not a usage error with status
    // 2.
    const auto result = RunCli({"merge", "--format=csv", "-o", m_older, m_older, m_newer});
    EXPECT_EQ(result.status, 1);
    EXPECT_NE(result.err.find("it is one of the backups being merged"), std::string::npos) << result.err;
    EXPECT_EQ(ReadWholeFile(m_older), before);
}

// A backup that could not be opened (held by a program writing it) is still never OUT,
// nor what standard output writes into.
TEST_F(CliMerge, ABackupThatCouldNotBeOpenedIsNeverTheOutput) {
    const std::string before = ReadWholeFile(m_older);
    {
        const test_support::WriterHold writer(m_older);
        ASSERT_TRUE(writer.holds());
        const auto result = RunCli({"merge", "--format=csv", "-o", m_older, m_older, m_newer});
        EXPECT_EQ(result.status, 1);
        EXPECT_EQ(result.err, TextMode("mavrix-cli: will not write to '" + m_older + "': it is one of the backups being merged\n"));
#ifndef _WIN32
        const auto appended = test_support::RunCliInShell("", {"merge", "-o", "-", m_older, m_newer},
                                                          ">> " + test_support::ShellQuote(m_older));
        EXPECT_EQ(appended.status, 1);
        EXPECT_NE(appended.err.find("will not write to standard output: it is the database '" + m_older + "' itself"),
                  std::string::npos)
            << appended.err;
#endif
    }
    EXPECT_EQ(ReadWholeFile(m_older), before);
}

#ifndef _WIN32
// Any number of backups, with few files open at a time: each is opened, merged and closed
// in turn, so more backups than the process may hold open still give the whole history.
TEST_F(CliMerge, MoreBackupsThanOpenFilesGiveTheWholeHistory) {
    constexpr std::uint32_t kBackups = 1100;
    std::vector<std::string> args = {"merge", "-o", "-"};
    for (std::uint32_t backup = 0; backup < kBackups; ++backup) {
        // One record that every backup shares, one of its own.
        args.push_back(WriteBackup(m_dir, "backup-" + std::to_string(backup) + ".pdb", 1,
                                   {{1, 0, 7, 0}, {backup + 2, backup + 1, static_cast<int>(backup), 1}}));
    }
    const auto result = test_support::RunCliInShell("ulimit -n 64;", args);
    EXPECT_EQ(result.status, 0) << result.err.substr(0, 2000);
    const std::size_t rows = static_cast<std::size_t>(std::count(result.out.begin(), result.out.end(), '\n'));
    EXPECT_EQ(rows, 1 + 1 + kBackups);  // the heading, the shared record, one of each backup
    EXPECT_NE(result.out.find("2026-06-01,7,Poor,"), std::string::npos);
    EXPECT_NE(result.out.find("\r\n2026-06-02,0,\"Fair, ok\"," + args[3] + "\r\n"), std::string::npos);
    EXPECT_NE(result.out.find("," + std::to_string(kBackups - 1) + ",\"Fair, ok\"," + args.back() + "\r\n"),
              std::string::npos);
    EXPECT_EQ(result.err.find("open"), std::string::npos) << result.err.substr(0, 2000);
}
#endif

TEST(CliMergeUsage, UsageErrors) {
    struct Case {
        std::vector<std::string> args;
        const char* message;
    };
    const Case cases[] = {
        {{"merge", "a.pdb", "b.pdb"}, "merge needs --output=OUT"},
        {{"merge", "-o", "out.csv"}, "merge takes one FILE or more"},
        {{"merge", "-o"}, "-o needs a value"},
        {{"merge", "--format=legacy", "-o", "out.csv", "a.pdb"}, "merge writes csv, json, ndjson, html, sqlite, sql or fhir, not legacy"},
        {{"merge", "--output-dir=out", "a.pdb"}, "merge takes no option '--output-dir'"},
        {{"merge", "--format=json", "--bom", "-o", "-", "a.pdb"}, "need --format=csv"},
        {{"merge", "--from=2026-13-01", "-o", "-", "a.pdb"}, "--from=2026-13-01: 2026-13-01 is not a day of the calendar"},
        {{"merge", "--to=June", "-o", "-", "a.pdb"}, "--to takes a date"},
        {{"export", "--output=x.csv", "a.pdb", "b.csv"}, "export takes no option '--output'"},
        {{"report", "-o", "x", "a.pdb"}, "report takes no option '-o'"},
        {{"export", "a.pdb", "b.csv", "-o", "x"}, "export takes no option '-o'"},
        {{"merge", "-o", "", "a.pdb"}, "-o needs a file name"},
        {{"merge", "--output=", "a.pdb"}, "--output needs a file name"},
        {{"merge", "--rename=Pulse", "-o", "-", "a.pdb"}, "--rename takes OLD=NEW, a track's old name and its new one, not 'Pulse'"},
        {{"merge", "--rename==Pulse", "-o", "-", "a.pdb"}, "--rename takes OLD=NEW"},
        {{"merge", "--rename=Pulse=", "-o", "-", "a.pdb"}, "--rename takes OLD=NEW"},
        {{"merge", "--rename=Pulse=Heart", "--rename=Pulse=Rate", "-o", "-", "a.pdb"},
         "--rename: 'Pulse' is renamed twice, to 'Heart' and to 'Rate'"},
        {{"export", "--rename=Pulse=Heart", "a.pdb", "b.csv"}, "export takes no option '--rename': it is merge's"},
        {{"export", "--verbose", "a.pdb", "b.csv"}, "export takes no option '--verbose': it is merge's"},
    };
    for (const Case& c : cases) {
        const auto result = RunCli(c.args);
        EXPECT_EQ(result.status, 2) << c.message;
        EXPECT_NE(result.err.find(c.message), std::string::npos) << result.err;
    }
}

}  // namespace

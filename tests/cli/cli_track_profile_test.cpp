// mavrix-cli export, the batch export and merge with --profile: a profile that cannot be
// read or does not fit the tracks is a usage error that writes nothing, and what a profile
// says is read back from json, ndjson, csv, sqlite and sql by Python's own readers.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "tests/support/test_support.h"
#include "tools/pdb_writer/pdb_writer.h"

namespace {

using namespace pdb_writer;
using test_support::ReadWholeFile;
using test_support::RunCli;
using test_support::TextMode;

const std::string kSample = MAVRIX_SOURCE_DIR "/examples/CorvelDB.pdb";

// The sample's tracks: Weight (real), Steps (integer), Exercised (yes/no), Pill (time),
// Mood and Sleep (choices).
constexpr const char* kSampleProfile = R"({"tracks": {
  "Weight": {"unit": "kg", "display": "kg",
             "code": {"system": "http://loinc.org", "code": "29463-7", "display": "Body weight"},
             "target": {"low": 60, "high": 80.5}},
  "Steps": {"unit": "{steps}", "display": "steps, a day", "target": {"low": 8000}},
  "Exercised": {"code": {"system": "https://example.org/tracks", "code": "exercised"}},
  "Mood": {"name": "Mood", "type": "choice"}
}})";

Bytes Text(const std::string& text) { return Bytes(text.begin(), text.end()); }

// The names in `dir`, sorted.
std::vector<std::string> NamesIn(const std::string& dir) {
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(dir)) {
        names.push_back(std::filesystem::relative(entry.path(), dir).generic_string());
    }
    std::sort(names.begin(), names.end());
    return names;
}

// A profile that cannot be read, or that does not fit the tracks of what is written, is
// a usage error naming the profile's line: status 2, nothing on standard output, no OUT
// and no temporary file, whatever the format and however OUT is given.
TEST(CliTrackProfile, AProfileThatCannotBeUsedIsAUsageErrorThatWritesNothing) {
    struct Case {
        const char* name;
        std::string profile;  // the text of tracks.json; empty: no such file
        std::vector<std::string> args;  // "OUT" and "PROFILE" stand for the paths
        std::string message;  // the line on standard error after "mavrix-cli: ", PROFILE for the profile's path
        bool tryHelp;         // the usage error's second line
    };
    const std::string wrongName = "{\"tracks\": {\n\"Weight\": {\"unit\": \"kg\"},\n\"Wieght\": {}}}";
    const std::vector<Case> cases = {
        {"not JSON", "{\"tracks\": {\n\"Weight\": {\"unit\": \"kg\"},\n}}", {"export", kSample, "OUT.json"},
         "PROFILE:3: not JSON: syntax error while parsing object key - unexpected '}'; expected string literal", true},
        {"missing", "", {"export", kSample, "OUT.json"}, "PROFILE: the track profile could not be opened", true},
        // A device that never ends (/dev/zero) is read no further than this.
        {"larger than a profile can be", std::string(16 * 1024 * 1024 + 1, ' '), {"export", kSample, "OUT.json"},
         "PROFILE: larger than 16 MiB, not a track profile", true},
        {"a member it does not know", "{\"tracks\": {\"Weight\": {\n\"units\": \"kg\"}}}", {"export", kSample, "OUT.csv"},
         "PROFILE:2: \"units\" is not a member of a track (it has \"name\", \"type\", \"unit\", \"display\", \"code\", "
         "\"target\", \"decimals\")",
         true},
        {"an entry that matches no track", wrongName, {"export", kSample, "OUT.json"},
         "PROFILE:3: \"Wieght\" matches no track", false},
        {"to standard output", wrongName, {"export", "--format=ndjson", kSample, "-"},
         "PROFILE:3: \"Wieght\" matches no track", false},
        {"sqlite, a file of the library's", wrongName, {"export", kSample, "OUT.sqlite"},
         "PROFILE:3: \"Wieght\" matches no track", false},
        {"a target on a choice", "{\"tracks\": {\"Weight\": {},\n  \"Mood\": {\"target\": {\"high\": 3}}}}",
         {"export", kSample, "OUT.sql"},
         "PROFILE:2: \"Mood\" gives a target or decimals, but the track is not a number track", false},
        {"a time track that is not one", "{\"time\": {\"track\": \"Weight\", \"offset\": \"+02:00\"}}",
         {"export", kSample, "OUT.csv"}, "PROFILE:1: the time track \"Weight\" is not a time track", false},
        {"a merge", wrongName, {"merge", "-o", "OUT.json", kSample},
         "PROFILE:3: \"Wieght\" matches no track", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        test_support::TempDir dir;
        const std::string profile = dir.File("tracks.json");
        if (!c.profile.empty()) dir.Write("tracks.json", Text(c.profile));
        std::vector<std::string> args = {"--profile=" + profile};
        for (const std::string& arg : c.args) args.push_back(arg.starts_with("OUT") ? dir.File(arg) : arg);
        const auto before = NamesIn(dir.path());
        const auto result = RunCli(args);
        EXPECT_EQ(result.status, 2);
        EXPECT_EQ(result.out, "");
        std::string message = c.message;
        message.replace(message.find("PROFILE"), 7, profile);
        const std::string lines = "mavrix-cli: " + message + "\n" + (c.tryHelp ? "Try 'mavrix-cli --help'.\n" : "");
        // A merge says what became of each backup first.
        EXPECT_TRUE(result.err.ends_with(TextMode(lines))) << result.err;
        EXPECT_EQ(NamesIn(dir.path()), before);
    }
}

// A batch writes each database that the profile fits, names each that it does not fit
// with the profile's reason, and ends with status 2.
TEST(CliTrackProfile, ABatchWritesTheDatabasesThatTheProfileFits) {
    test_support::TempDir dir;
    const std::string steps = dir.Write("steps.pdb", BuildPdb({}, {{SummaryRecord(3, 1, 0)},
                                                               {DefinitionsRecord({{kInteger, 0, "Steps"}}, {})},
                                                               {pdb_writer::DataRecord(DayNumber(2026, 6, 1)).Integer(9)}}));
    const std::string profile = dir.Write("tracks.json", Text("{\"tracks\": {\n\"Weight\": {\"unit\": \"kg\"}}}"));
    const std::string out = dir.File("out");
    const auto result = RunCli({"export", "--profile", profile, "--format=json", "--output-dir=" + out, kSample, steps});
    EXPECT_EQ(result.status, 2);
    EXPECT_EQ(result.err, TextMode("mavrix-cli: " + kSample + ": written to " + (std::filesystem::path(out) / "CorvelDB.json").string() + "\n" +
                                   "mavrix-cli: " + steps + ": not written: " + profile + ":2: \"Weight\" matches no track\n"));
    EXPECT_EQ(NamesIn(out), std::vector<std::string>{"CorvelDB.json"});
}

TEST(CliTrackProfile, TheOptionsThatGoWithAProfile) {
    test_support::TempDir dir;
    const std::string profile = dir.Write("tracks.json", Text(kSampleProfile));
    const struct {
        std::vector<std::string> args;
        const char* problem;
    } cases[] = {
        {{"export", "--units", kSample, "x.csv"}, "--units needs --profile=FILE: the units are the profile's"},
        {{"export", "--units", "--profile=" + profile, kSample, "x.json"}, "--units needs --format=csv"},
        {{"merge", "--units", "--profile=" + profile, "-o", "x.html", kSample}, "--units needs --format=csv"},
        {{"export", "--format=legacy", "--profile=" + profile, kSample, "x.csv"},
         "--profile needs a format other than legacy, the handheld's own CSV"},
        {{"export", "--profile=", kSample, "x.csv"}, "--profile needs a track profile file"},
        {{"report", "--profile=" + profile, kSample}, "report takes no option '--profile'"},
        {{"check", "--units", kSample}, "check takes no option '--units'"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.problem);
        const auto result = RunCli(c.args);
        EXPECT_EQ(result.status, 2);
        EXPECT_EQ(result.err, TextMode("mavrix-cli: " + std::string(c.problem) + "\nTry 'mavrix-cli --help'.\n"));
    }
}

// A profile that says nothing of any track changes no byte of json, ndjson and csv, and
// gives sqlite and sql their columns, all NULL.
TEST(CliTrackProfile, AnEmptyProfileChangesNothingButTheSqlColumns) {
    test_support::TempDir dir;
    const std::string profile = dir.Write("tracks.json", Text("{\"tracks\": {}}"));
    for (const char* format : {"json", "ndjson", "csv"}) {
        SCOPED_TRACE(format);
        std::vector<std::string> args = {"export", std::string("--format=") + format, kSample, "-"};
        const auto plain = RunCli(args);
        args.insert(args.begin() + 1, {"--profile", profile});
        if (format == std::string("csv")) args.push_back("--units");
        const auto profiled = RunCli(args);
        ASSERT_EQ(profiled.status, 0) << profiled.err;
        EXPECT_TRUE(plain.out == profiled.out);
    }
    const auto sql = RunCli({"export", "--profile", profile, "--format=sql", kSample, "-"});
    EXPECT_NE(sql.out.find("(1,'Weight','Weight','Weight','real',1,NULL,NULL,NULL,NULL,NULL,NULL,NULL)"),
              std::string::npos);
}

#ifndef _WIN32
// What the profile says, read back by Python's json, csv and sqlite3 modules from a single
// export and from a merge; the sql text loaded by sqlite3 holds the sqlite file's tracks.
constexpr const char* kReadBack = R"(import csv, json, sqlite3, sys
folder = sys.argv[1]
weight = {'unit': 'kg', 'display': 'kg',
          'code': {'system': 'http://loinc.org', 'code': '29463-7', 'display': 'Body weight'},
          'target': {'low': 60, 'high': 80.5}}
steps = {'unit': '{steps}', 'display': 'steps, a day', 'target': {'low': 8000, 'high': None}}
exercised = {'code': {'system': 'https://example.org/tracks', 'code': 'exercised', 'display': None}}
facts = {'Weight': weight, 'Steps': steps, 'Exercised': exercised}
members = ('unit', 'display', 'code', 'target')
for name in ('single', 'merged'):
    with open('%s/%s.json' % (folder, name), encoding='utf-8') as f:
        doc = json.load(f)
    for track in doc['tracks']:
        given = {k: v for k, v in track.items() if k in members}
        assert given == facts.get(track['key'], {}), (name, track)
    assert type(doc['tracks'][0]['target']['low']) is int and doc['tracks'][0]['target']['high'] == 80.5
    with open('%s/%s.ndjson' % (folder, name), encoding='utf-8') as f:
        lines = [json.loads(line) for line in f]
    assert lines[0] == {'tracks': doc['tracks']}, lines[0]
    assert len(lines[1:]) == len(doc['records']) and all('date' in line for line in lines[1:])
    with open('%s/%s.csv' % (folder, name), newline='', encoding='utf-8') as f:
        header = next(csv.reader(f))
    assert header[:7] == ['date', 'Weight [kg]', 'Steps [steps, a day]', 'Exercised', 'Pill', 'Mood', 'Sleep'], header
    def tracks(db):
        return db.execute('SELECT key, unit, unit_display, code_system, code, code_display, target_low, target_high '
                          'FROM tracks ORDER BY id').fetchall()
    db = sqlite3.connect('%s/%s.sqlite' % (folder, name))
    rows = tracks(db)
    expected = []
    for track in doc['tracks']:
        given = facts.get(track['key'], {})
        code = given.get('code', {})
        target = given.get('target', {})
        expected.append((track['key'], given.get('unit'), given.get('display'), code.get('system'), code.get('code'),
                         code.get('display'), target.get('low'), target.get('high')))
    assert rows == expected, rows
    types = db.execute('SELECT typeof(target_low), typeof(unit) FROM tracks WHERE key = ?', ('Weight',)).fetchone()
    assert types == ('real', 'text'), types
    loaded = sqlite3.connect(':memory:')
    with open('%s/%s.sql' % (folder, name), encoding='utf-8', newline='') as f:
        loaded.executescript(f.read())
    assert tracks(loaded) == rows, tracks(loaded)
print('ok')
)";

TEST(CliTrackProfile, EachFormatSaysWhatTheProfileSaysReadBackByPython) {
    test_support::TempDir dir;
    const std::string profile = dir.Write("tracks.json", Text(kSampleProfile));
    const std::string older = dir.File("older.pdb");
    std::filesystem::copy_file(kSample, older);
    for (const char* format : {"json", "ndjson", "csv", "sqlite", "sql"}) {
        SCOPED_TRACE(format);
        const std::string extension = std::string(".") + format;
        std::vector<std::string> single = {"export", "--profile=" + profile, kSample, dir.File("single" + extension)};
        std::vector<std::string> merged = {"merge", "--profile", profile, "-o", dir.File("merged" + extension), older, kSample};
        if (extension == ".csv") {
            single.push_back("--units");
            merged.push_back("--units");
        }
        const auto exported = RunCli(single);
        ASSERT_EQ(exported.status, 0) << exported.err;
        const auto written = RunCli(merged);
        ASSERT_EQ(written.status, 0) << written.err;
    }
    const auto result = test_support::RunPython(dir.Write("read.py", Text(kReadBack)), {dir.path()});
    EXPECT_EQ(result.status, 0) << result.output;
    EXPECT_EQ(result.output, "ok\n");
}
#endif

}  // namespace

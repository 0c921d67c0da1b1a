// mavrix-cli profile: the starting track profile of a database or of a merge, read back as
// a profile that says nothing, its tracks those of the export or the merge, and its inputs
// treated as export and merge treat them.
#include <gtest/gtest.h>

#include <filesystem>
#include <regex>
#include <string>
#include <vector>

#include "database/table.h"
#include "database/track_profile.h"
#include "tests/support/cut_database.h"
#include "tests/support/test_support.h"
#include "tools/pdb_writer/sample_database.h"

namespace {

namespace fs = std::filesystem;
using namespace pdb_writer;
using test_support::ReadWholeFile;
using test_support::RunCli;
using test_support::TempDir;
using test_support::TextMode;

// The tracks of a json output (export or merge), each as the starting profile begins its
// member: `"KEY": {` and its name and type, as one text in the tracks' order.
std::string ProfileHeadsOfJsonTracks(const std::string& json) {
    static const std::regex track(R"re(\{"key":("(?:[^"\\]|\\.)*"),"name":("(?:[^"\\]|\\.)*"),"type":"([a-z]+)")re");
    std::string heads;
    for (auto it = std::sregex_iterator(json.begin(), json.end(), track); it != std::sregex_iterator(); ++it) {
        heads += "    " + (*it)[1].str() + ": {\n      \"name\": " + (*it)[2].str() + ", \"type\": \"" + (*it)[3].str() +
                 "\",\n";
    }
    return heads;
}

// The same of a starting profile.
std::string HeadsOfProfile(const std::string& profile) {
    static const std::regex head(R"re(    "(?:[^"\\]|\\.)*": \{\n      "name": .*\n)re");
    std::string heads;
    for (auto it = std::sregex_iterator(profile.begin(), profile.end(), head); it != std::sregex_iterator(); ++it) {
        heads += it->str();
    }
    return heads;
}

// The columns of `keys`: a profile that says nothing must still match each of them.
std::vector<TableColumn> ColumnsKeyed(const TrackProfile& profile, TrackType type) {
    std::vector<TableColumn> columns;
    for (const ProfileEntry& entry : profile.Entries()) {
        TableColumn column;
        column.key = entry.name;
        column.type = type;
        columns.push_back(column);
    }
    return columns;
}

// Names the key rule changes, a name with a quote and a tab, a type code of no type, a
// choice track: each comes out as the json export keys, names and types it.
Bytes OddTracks() {
    return BuildPdb({}, {{SummaryRecord(2, 7, 1)},
                         {DefinitionsRecord({{kInteger, 0, ""},
                                             {kReal, 0, "Mood"},
                                             {kChoice, 0, "Mood"},
                                             {9, 0, "date"},
                                             {kYesNo, 0, "Say \"hi\"\tnow"},
                                             {kTime, 0, "Caf\xe9"},
                                             {kInteger, 0, "Track 1"}},
                                            {pdb_writer::NinerList{{"Good", "Bad"}}})}});
}

TEST(CliProfile, EveryTrackAsTheExportKeysItWithEveryMemberEmpty) {
    TempDir dir;
    const std::string odd = dir.Write("odd.pdb", OddTracks());
    const auto result = RunCli({"profile", odd});
    const auto json = RunCli({"export", "--format=json", odd, "-"});
    ASSERT_EQ(result.status, 0) << result.err;
    EXPECT_EQ(result.err, json.err);  // the warning of a type code above 5
    EXPECT_EQ(HeadsOfProfile(result.out), ProfileHeadsOfJsonTracks(json.out));
    for (const char* key : {"\"Track 1\": {", "\"Mood (2)\": {", "\"date (2)\": {", "\"Track 1 (2)\": {"}) {
        EXPECT_NE(result.out.find(key), std::string::npos) << key;
    }

    // It reads back as a profile that says nothing of any track, whatever its type.
    const TrackProfile profile = TrackProfile::Parse(result.out, "tracks.json");
    ASSERT_EQ(profile.Entries().size(), 7u);
    for (const ProfileEntry& entry : profile.Entries()) {
        SCOPED_TRACE(entry.name);
        EXPECT_EQ(entry.facts.UnitShown(), "");
        EXPECT_FALSE(entry.facts.code);
        EXPECT_FALSE(entry.facts.HasTarget());
        EXPECT_FALSE(entry.facts.decimals);
    }
    for (TrackType type : {TrackType::real, TrackType::choice, TrackType::unknown}) {
        EXPECT_NO_THROW(profile.FactsOf(ColumnsKeyed(profile, type)));
    }
}

// The layout a user edits: two spaces, a track in a few lines, in track order.
TEST(CliProfile, TheSampleIsPrettyPrintedATrackInAFewLines) {
    TempDir dir;
    const std::string sample = dir.Write("CorvelDB.pdb", SampleDatabase());
    const auto result = RunCli({"profile", sample});
    ASSERT_EQ(result.status, 0) << result.err;
    const std::string member = "      \"unit\": \"\", \"display\": \"\",\n"
                               "      \"code\": {\"system\": \"\", \"code\": \"\", \"display\": \"\"},\n"
                               "      \"target\": {\"low\": null, \"high\": null},\n"
                               "      \"decimals\": null\n";
    std::string expected = "{\n  \"tracks\": {\n";
    const char* const tracks[][2] = {{"Weight", "real"}, {"Steps", "integer"}, {"Exercised", "yesno"},
                                     {"Pill", "time"},   {"Mood", "choice"},   {"Sleep", "choice"}};
    for (const auto& [key, type] : tracks) {
        expected += std::string("    \"") + key + "\": {\n      \"name\": \"" + key + "\", \"type\": \"" + type + "\",\n" +
                    member + "    }" + (std::string(key) == "Sleep" ? "\n" : ",\n");
    }
    expected += "  }\n}\n";
    EXPECT_EQ(result.out, expected);  // LF on every system, as the json export

    const std::string empty = dir.Write("empty.pdb", BuildPdb({}, {{SummaryRecord(2, 0, 0)}, {DefinitionsRecord({}, {})}}));
    EXPECT_EQ(RunCli({"profile", empty}).out, "{\n  \"tracks\": {}\n}\n");
}

// The lines that merge writes of its backups (and of a track under two names), without the
// line that says what its OUT holds.
std::string LinesOfTheBackups(const std::string& mergeErr) {
    const std::size_t outcome = mergeErr.find(TextMode("mavrix-cli: standard output: "));
    return outcome == std::string::npos ? mergeErr : mergeErr.substr(0, outcome);
}

// Backups whose tracks differ: the merge's tracks, keyed as the merge keys them ("source"
// taken, a name of two types), and the lines that merge writes of each backup.
TEST(CliProfile, SeveralBackupsGiveTheTracksOfTheirMerge) {
    TempDir dir;
    Header older;
    older.modificationDate = PalmSeconds(2026, 1, 1);
    Header newer;
    newer.modificationDate = PalmSeconds(2026, 2, 1);
    const std::uint32_t day = DayNumber(2026, 6, 1);
    const std::string a = dir.Write("a.pdb", BuildPdb(older, {{SummaryRecord(3, 2, 0)},
                                                               {DefinitionsRecord({{kReal, 0, "Weight"}, {kInteger, 0, "source"}}, {})},
                                                               {pdb_writer::DataRecord(day).Real(80).Integer(1), 0, 1}}));
    const std::string b = dir.Write("b.pdb", BuildPdb(newer, {{SummaryRecord(3, 2, 0)},
                                                               {DefinitionsRecord({{kInteger, 0, "Weight"}, {kInteger, 0, "Steps"}}, {})},
                                                               {pdb_writer::DataRecord(day + 1).Integer(81).Integer(5000), 0, 2}}));
    const auto merge = RunCli({"merge", "--format=json", "-o", "-", a, b});
    const auto result = RunCli({"profile", a, b});
    EXPECT_EQ(result.status, merge.status);
    // The warning of the track under two names names no option: profile takes none.
    const std::string twoNames = ": the history keeps them as two tracks";
    const std::size_t warned = LinesOfTheBackups(merge.err).find(twoNames);
    ASSERT_NE(warned, std::string::npos) << merge.err;
    EXPECT_EQ(result.err, LinesOfTheBackups(merge.err).substr(0, warned) + TextMode(twoNames + "\n"));
    const std::string heads = HeadsOfProfile(result.out);
    EXPECT_EQ(heads, ProfileHeadsOfJsonTracks(merge.out));
    EXPECT_NE(heads.find("\"source (2)\": {"), std::string::npos) << heads;
    EXPECT_NE(heads.find("\"Weight (2)\": {"), std::string::npos) << heads;
}

// A foreign file, a missing one, a folder, a damaged copy: the lines and status of export
// for one FILE, of merge for several; the profile of what was read, or nothing.
TEST(CliProfile, InputsAreTreatedAsExportAndMergeTreatThem) {
    TempDir dir;
    const std::string sample = dir.Write("CorvelDB.pdb", SampleDatabase());
    const std::string notes = dir.Write("notes.csv", Bytes{'a', ',', 'b', '\n'});
    const std::string cut = dir.Write("cut.pdb", test_support::CutDatabase());
    const std::string missing = dir.File("missing.pdb");
    const std::string folder = dir.File("backup");
    fs::create_directory(folder);
    const struct {
        std::vector<std::string> files;
        bool profiled;  // some tracks were read
    } cases[] = {
        {{notes}, false},           {{missing}, false},      {{folder}, false}, {{cut}, true},
        {{sample, notes}, true},    {{missing, sample}, true}, {{cut, sample}, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.files.front() + (c.files.size() > 1 ? " and more" : ""));
        std::vector<std::string> args = {"profile"};
        args.insert(args.end(), c.files.begin(), c.files.end());
        const auto result = RunCli(args);
        std::vector<std::string> other = c.files.size() == 1 ? std::vector<std::string>{"export", "--format=json", c.files[0], "-"}
                                                             : std::vector<std::string>{"merge", "--format=json", "-o", "-"};
        if (c.files.size() > 1) other.insert(other.end(), c.files.begin(), c.files.end());
        const auto expected = RunCli(other);
        EXPECT_EQ(result.status, 1);
        EXPECT_EQ(result.status, expected.status);
        EXPECT_EQ(result.err, c.files.size() == 1 ? expected.err : LinesOfTheBackups(expected.err));
        EXPECT_EQ(HeadsOfProfile(result.out), ProfileHeadsOfJsonTracks(expected.out));
        EXPECT_EQ(result.out.empty(), !c.profiled) << result.out;
    }
}

TEST(CliProfile, UsageErrors) {
    const struct {
        std::vector<std::string> args;
        const char* message;
    } cases[] = {
        {{"profile"}, "profile takes one FILE or more"},
        {{"profile", "--format=json", "a.pdb"}, "profile takes no option '--format'"},
        {{"profile", "--profile=tracks.json", "a.pdb"}, "profile takes no option '--profile'"},
    };
    for (const auto& c : cases) {
        const auto result = RunCli(c.args);
        EXPECT_EQ(result.status, 2);
        EXPECT_EQ(result.out, "");
        EXPECT_EQ(result.err, TextMode(std::string("mavrix-cli: ") + c.message + "\nTry 'mavrix-cli --help'.\n"));
    }
}

#ifndef _WIN32
// Standard output that is one of the FILEs gets nothing.
TEST(CliProfile, AStandardOutputThatIsADatabaseIsRefused) {
    TempDir dir;
    const std::string sample = dir.Write("CorvelDB.pdb", SampleDatabase());
    const std::string before = ReadWholeFile(sample);
    const auto result = test_support::RunCliInShell("", {"profile", sample}, ">> " + test_support::ShellQuote(sample));
    EXPECT_EQ(result.status, 1);
    EXPECT_EQ(result.err, "mavrix-cli: will not write to standard output: it is the database '" + sample + "' itself\n");
    EXPECT_TRUE(ReadWholeFile(sample) == before) << "the database was written";
}

// A profile larger than the stream's buffer to a full disk: the reason is the write's.
TEST(CliProfile, AFullDiskIsNamedWithItsReason) {
    if (!fs::exists("/dev/full")) GTEST_SKIP() << "no /dev/full here";
    TempDir dir;
    std::vector<pdb_writer::Track> tracks;
    for (int n = 0; n < 100; ++n) tracks.push_back({kInteger, 0, "Track number " + std::to_string(n)});
    const std::string many = dir.Write("many.pdb", BuildPdb({}, {{SummaryRecord(2, 100, 0)}, {DefinitionsRecord(tracks, {})}}));
    const auto result = test_support::RunCliInShell("", {"profile", many}, ">/dev/full");
    EXPECT_EQ(result.status, 1);
    EXPECT_EQ(result.err, "mavrix-cli: standard output: could not write the profile (No space left on device)\n");
}
#endif

}  // namespace

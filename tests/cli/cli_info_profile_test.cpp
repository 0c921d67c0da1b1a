// mavrix-cli info --profile: each track with what the track profile says of it, as text
// and in the json export's head; a profile that cannot be read or does not fit, a usage
// error before anything is written.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/support/test_support.h"
#include "tools/pdb_writer/sample_database.h"

namespace {

using namespace pdb_writer;
using test_support::RunCli;
using test_support::TempDir;
using test_support::TextMode;

constexpr const char* kTryHelp = "Try 'mavrix-cli --help'.\n";

std::string Example(const char* name) { return std::string(MAVRIX_SOURCE_DIR "/examples/") + name; }

// The lines of the text from the tracks on.
std::string TracksPart(const std::string& text) {
    const std::size_t at = text.find("  tracks ");
    return at == std::string::npos ? "(no tracks line) " + text : text.substr(at);
}

// The bundled example profile fits the bundled sample: every tool reads it without a word.
TEST(CliInfoProfile, TheExampleProfileOfTheSample) {
    const std::string profile = "--profile=" + Example("tracks.json");
    const auto text = RunCli({"info", profile, Example("CorvelDB.pdb")});
    EXPECT_EQ(text.status, 0);
    EXPECT_EQ(text.err, "");
    EXPECT_EQ(TracksPart(text.out),
              TextMode("  tracks        6 in force\n"
                       "    Weight     real\n"
                       "                 unit    kg (UCUM kg)\n"
                       "                 code    http://loinc.org 29463-7 'Body weight'\n"
                       "                 target  70 to 85 kg\n"
                       "    Steps      integer\n"
                       "                 unit    steps (UCUM {steps})\n"
                       "                 code    http://loinc.org 55423-8 'Number of steps in unspecified time Pedometer'\n"
                       "                 target  8000 or more steps\n"
                       "    Exercised  yesno\n"
                       "    Pill       time\n"
                       "    Mood       choice: 'Great', 'Good', 'Fair', 'Low', 'Poor'\n"
                       "    Sleep      choice: 'Restful', 'Light', 'Broken', 'Short', 'None'\n"));

    TempDir dir;
    for (const char* format : {"csv", "json", "ndjson", "html", "sqlite", "sql"}) {
        const auto exported = RunCli({"export", std::string("--format=") + format, profile, Example("CorvelDB.pdb"),
                                      dir.File(std::string("out.") + format)});
        EXPECT_EQ(exported.status, 0) << format;
        EXPECT_EQ(exported.err, "") << format;
    }
    const auto merged = RunCli({"merge", profile, "-o", dir.File("merged.json"), Example("CorvelDB.pdb")});
    EXPECT_EQ(merged.status, 0) << merged.err;

    const auto json = RunCli({"info", "--format=json", profile, Example("CorvelDB.pdb")});
    EXPECT_EQ(json.status, 0);
    const std::string plain = RunCli({"info", "--format=json", Example("CorvelDB.pdb")}).out;
    EXPECT_NE(json.out.find("\n{\"key\":\"Weight\",\"name\":\"Weight\",\"type\":\"real\",\"unit\":\"kg\",\"display\":\"kg\","
                            "\"code\":{\"system\":\"http://loinc.org\",\"code\":\"29463-7\",\"display\":\"Body weight\"},"
                            "\"target\":{\"low\":70,\"high\":85}},\n"),
              std::string::npos)
        << json.out;
    // A track that the profile names and says nothing of is as without a profile; only
    // the tracks differ, and they as the json export writes them.
    EXPECT_NE(json.out.find("\n{\"key\":\"Pill\",\"name\":\"Pill\",\"type\":\"time\"},\n"), std::string::npos) << json.out;
    const std::string exported = RunCli({"export", "--format=json", profile, Example("CorvelDB.pdb"), "-"}).out;
    EXPECT_EQ(json.out.substr(0, json.out.find("\n],\n")), exported.substr(0, exported.find("\n],\n")));
    EXPECT_EQ(json.out.substr(0, json.out.find("\"tracks\":[")), plain.substr(0, plain.find("\"tracks\":[")));
    EXPECT_EQ(json.out.substr(json.out.find("\n],\n")), plain.substr(plain.find("\n],\n")));
}

// Each member the text shows, alone or with the others, its texts escaped; a track the
// profile says nothing of shows nothing more (the entry "Sugar" is the key of the first).
TEST(CliInfoProfile, EachFactAsTheTextShowsIt) {
    TempDir dir;
    const std::string database =
        dir.Write("db.pdb", BuildPdb({}, {{SummaryRecord(2, 5, 0)},
                                          {DefinitionsRecord({{kReal, 0, "Weight"},
                                                              {kInteger, 0, "Pulse"},
                                                              {kReal, 0, "Sugar"},
                                                              {kInteger, 0, "Sugar"},
                                                              {kYesNo, 0, "Walked"}},
                                                             {})}}));
    const std::string profile = dir.Write("p.json", [] {
        const std::string text = R"({"tracks": {
  "Weight": {"unit": "[lb_av]", "display": "lb", "target": {"high": 180.5}},
  "Pulse": {"display": "bpm", "code": {"system": "http://loinc.org", "code": "8867-4"}, "target": {"low": 50}},
  "Sugar": {"unit": "mg/dL", "code": {"system": "urn:x", "code": "g", "display": "it's \u001b[2J"}},
  "Walked": {"code": {"system": "https://example.org/codes", "code": "walk"}}
}})";
        return Bytes(text.begin(), text.end());
    }());
    const auto result = RunCli({"info", "--profile", profile, database});
    EXPECT_EQ(result.status, 0) << result.err;
    EXPECT_EQ(TracksPart(result.out),
              TextMode("  tracks        5 in force\n"
                       "    Weight     real\n"
                       "                 unit    lb (UCUM [lb_av])\n"
                       "                 target  180.5 or less lb\n"
                       "    Pulse      integer\n"
                       "                 unit    bpm (no UCUM code)\n"
                       "                 code    http://loinc.org 8867-4\n"
                       "                 target  50 or more bpm\n"
                       "    Sugar      real\n"
                       "                 unit    mg/dL (UCUM mg/dL)\n"
                       "                 code    urn:x g 'it\\x27s \\x1B[2J'\n"
                       "    Sugar (2)  integer, named Sugar\n"
                       "    Walked     yesno\n"
                       "                 code    https://example.org/codes walk\n"));
}

// A profile that cannot be read, or does not fit the FILE's tracks: its message with its
// line, status 2, and nothing on standard output.
TEST(CliInfoProfile, AProfileAtFaultIsAUsageErrorNamingItsLine) {
    TempDir dir;
    const std::string sample = dir.Write("CorvelDB.pdb", SampleDatabase());
    const struct {
        const char* text;
        const char* message;  // after "mavrix-cli: PROFILE:"
    } cases[] = {
        {"{\"tracks\": {\n  \"Wieght\": {\"unit\": \"kg\"}\n}}", "2: \"Wieght\" matches no track"},
        {"{\"tracks\": {\n  \"Mood\": {\"target\": {\"low\": 1}}\n}}",
         "2: \"Mood\" gives a target or decimals, but the track is not a number track"},
        {"{\"tracks\": {\n  \"Exercised\": {\"decimals\": 1}\n}}",
         "2: \"Exercised\" gives a target or decimals, but the track is not a number track"},
        {"{\"tracks\": {\"Weight\": {},\n  \"Weight\": {}}}", "2: \"Weight\" is given twice in the same object"},
        {"{\"tracks\": {}, \"time\": {\"track\": \"Steps\", \"offset\": \"Z\"}}",
         "1: the time track \"Steps\" is not a time track"},
        {"{\"tracks\": {\n  \"Weight\": {\"unit\": \"kg\",}\n}}", "2: not JSON: "},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        const std::string profile = dir.Write("p.json", Bytes(c.text, c.text + std::string(c.text).size()));
        for (const char* format : {"--format=text", "--format=json"}) {
            const auto result = RunCli({"info", format, "--profile=" + profile, sample});
            EXPECT_EQ(result.status, 2);
            EXPECT_EQ(result.out, "");
            EXPECT_EQ(result.err.rfind("mavrix-cli: " + profile + ":" + c.message, 0), 0u) << result.err;
        }
    }
    const auto missing = RunCli({"info", "--profile=" + dir.File("none.json"), sample});
    EXPECT_EQ(missing.status, 2);
    EXPECT_EQ(missing.out, "");
    EXPECT_EQ(missing.err, TextMode("mavrix-cli: " + dir.File("none.json") + ": the track profile could not be opened\n" +
                                    kTryHelp));
    const auto folder = RunCli({"info", "--profile=" + dir.path(), sample});
    EXPECT_EQ(folder.status, 2);
    EXPECT_EQ(folder.out, "");
    EXPECT_EQ(folder.err, TextMode("mavrix-cli: " + dir.path() + " is a folder, not a track profile\n" + kTryHelp));
    const auto empty = RunCli({"info", "--profile=", sample});
    EXPECT_EQ(empty.status, 2);
    EXPECT_EQ(empty.err, TextMode(std::string("mavrix-cli: --profile needs a track profile file\n") + kTryHelp));
}

// Of several FILEs, one whose tracks the profile does not fit gets the profile's message
// in its place (null in the json array); the others are shown with the profile.
TEST(CliInfoProfile, AFileThatTheProfileDoesNotFitGetsItsMessageInItsPlace) {
    TempDir dir;
    const std::string sample = dir.Write("CorvelDB.pdb", SampleDatabase());
    const std::string other =
        dir.Write("other.pdb", BuildPdb({}, {{SummaryRecord(2, 1, 0)}, {DefinitionsRecord({{kReal, 0, "Weight"}}, {})}}));
    const std::string text = "{\"tracks\": {\n  \"Weight\": {\"unit\": \"kg\"},\n  \"Steps\": {\"unit\": \"{steps}\"}\n}}";
    const std::string profile = dir.Write("p.json", Bytes(text.begin(), text.end()));
    const auto result = RunCli({"info", "--format=json", "--profile=" + profile, other, sample});
    EXPECT_EQ(result.status, 2);
    EXPECT_EQ(result.err, TextMode("mavrix-cli: " + profile + ":3: \"Steps\" matches no track\n"));
    EXPECT_EQ(result.out.rfind("[\nnull,\n{", 0), 0u) << result.out;
    EXPECT_NE(result.out.find("\"key\":\"Steps\",\"name\":\"Steps\",\"type\":\"integer\",\"unit\":\"{steps}\""), std::string::npos)
        << result.out;
}

}  // namespace

// What json, ndjson and csv write of a track profile's facts, and an export whose profile
// does not fit its tracks, refused before anything is made.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "database/load.h"
#include "database/session.h"
#include "database/track_profile.h"
#include "output/export.h"
#include "tests/support/string_sink.h"
#include "tests/support/test_support.h"

namespace {

using namespace pdb_writer;
using test_support::StringSink;

// A database of a real track "Weight" and a choice track "Mood", with one record.
class ProfiledExport : public testing::Test {
protected:
    ProfiledExport()
        : m_path(m_dir.Write("CorvelDB.pdb", BuildPdb({}, {{SummaryRecord(3, 2, 1)},
                                                            {DefinitionsRecord({{kReal, 0, "Weight"}, {kChoice, 0, "Mood"}},
                                                                               {{{"Good", "Poor"}}})},
                                                            {pdb_writer::DataRecord(DayNumber(2026, 6, 1))
                                                                 .Real(82.5f)
                                                                 .Choice(1)}}))) {
        StringReportList report;
        LoadDatabase(m_session, m_path, report);
    }

    std::string Written(ExportFormat format, const std::string& profileText, bool units = false) {
        const TrackProfile profile = TrackProfile::Parse(profileText, "tracks.json");
        ExportOptions options;
        options.format = format;
        options.units = units;
        options.profile = &profile;
        StringSink sink;
        EXPECT_TRUE(WriteExport(m_session, options, sink));
        return sink.bytes;
    }

    // The line of the json export's "tracks" that begins with `{"key":"KEY"`.
    std::string TrackLine(const std::string& json, const std::string& key) {
        const std::size_t at = json.find("\n{\"key\":\"" + key + "\"");
        if (at == std::string::npos) return "";
        return json.substr(at + 1, json.find('\n', at + 1) - at - 1);
    }

    test_support::TempDir m_dir;
    std::string m_path;
    DatabaseSession m_session;
};

TEST_F(ProfiledExport, JsonTracksCarryWhatIsGivenWithNumbersAsJsonWritesThem) {
    const std::string prefix = R"({"key":"Weight","name":"Weight","type":"real")";
    const struct {
        const char* weight;  // the profile's entry
        std::string track;   // the track's line after its key, name and type
    } cases[] = {
        {R"({"unit": "kg", "display": "kg", "code": {"system": "http://loinc.org", "code": "29463-7",
             "display": "Body weight"}, "target": {"low": 60, "high": 80.5}})",
         R"(,"unit":"kg","display":"kg","code":{"system":"http://loinc.org","code":"29463-7","display":"Body weight"},"target":{"low":60,"high":80.5}},)"},
        {R"({"unit": "[lb_av]", "target": {"low": 0.1}})", R"(,"unit":"[lb_av]","target":{"low":0.1,"high":null}},)"},
        {R"({"target": {"high": 1e21}})", R"(,"target":{"low":null,"high":1e+21}},)"},
        {R"({"target": {"low": -2.5, "high": 0}})", R"(,"target":{"low":-2.5,"high":0}},)"},
        {R"({"display": "caf\u00e9 \"x\""})", ",\"display\":\"caf\xC3\xA9 \\\"x\\\"\"},"},
        {R"({"code": {"system": "urn:oid:1.2", "code": "w"}})", R"(,"code":{"system":"urn:oid:1.2","code":"w","display":null}},)"},
        {R"({"unit": "", "display": null, "target": {}})", "},"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.weight);
        const std::string json = Written(ExportFormat::json, std::string(R"({"tracks": {"Weight": )") + c.weight + "}}");
        EXPECT_EQ(TrackLine(json, "Weight"), prefix + c.track);
        EXPECT_EQ(TrackLine(json, "Mood"), R"({"key":"Mood","name":"Mood","type":"choice","choices":["Good","Poor","","","","","","",""]})");
    }
}

// ndjson's first line holds the tracks as json has them, on one line, where the profile
// says something of a track; of empty members alone, its lines are the records alone.
TEST_F(ProfiledExport, NdjsonBeginsWithTheTracksWhereTheProfileSaysSomething) {
    const std::string profile = R"({"tracks": {"Mood": {"code": {"system": "http://example.org", "code": "m"}}}})";
    const std::string json = Written(ExportFormat::json, profile);
    const std::string tracks = json.substr(json.find("\"tracks\":[\n"), json.find("\n]") + 2 - json.find("\"tracks\":[\n"));
    std::string oneLine;
    for (const char c : tracks) {
        if (c != '\n') oneLine += c;
    }
    const std::string record = "{\"date\":\"2026-06-01\",\"Weight\":82.5,\"Mood\":\"Poor\"}\n";
    EXPECT_EQ(Written(ExportFormat::ndjson, profile), "{" + oneLine + "}\n" + record);
    EXPECT_EQ(Written(ExportFormat::ndjson, R"({"tracks": {"Weight": {"name": "Weight", "unit": "", "code": {}}}})"), record);
}

TEST_F(ProfiledExport, CsvNamesTheUnitInTheHeaderOnlyWithUnits) {
    const struct {
        const char* weight;
        bool units;
        const char* header;
    } cases[] = {
        {R"({"unit": "kg"})", true, "date,Weight [kg],Mood\r\n"},
        {R"({"unit": "[lb_av]", "display": "lb"})", true, "date,Weight [lb],Mood\r\n"},
        {R"({"unit": "/min", "display": "beats, a minute"})", true, "date,\"Weight [beats, a minute]\",Mood\r\n"},
        {R"({"code": {"system": "http://loinc.org", "code": "29463-7"}})", true, "date,Weight,Mood\r\n"},
        {R"({"unit": "kg"})", false, "date,Weight,Mood\r\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.weight);
        const std::string csv = Written(ExportFormat::csv, std::string(R"({"tracks": {"Weight": )") + c.weight + "}}", c.units);
        EXPECT_EQ(csv, std::string(c.header) + "2026-06-01,82.5,Poor\r\n");
    }
}

// The profile is checked before the target is opened: a file of the library's (sqlite)
// and one of bytes alike are neither created nor replaced, and no temporary file is left.
TEST_F(ProfiledExport, AProfileThatDoesNotFitMakesNoFile) {
    const TrackProfile profile = TrackProfile::Parse("{\"tracks\": {\n\"Steps\": {}}}", "tracks.json");
    const std::string kept = m_dir.Write("kept.json", Bytes{'{', '}'});
    for (const ExportFormat format : {ExportFormat::json, ExportFormat::sqlite}) {
        ExportOptions options;
        options.format = format;
        options.profile = &profile;
        for (const std::string& target : {m_dir.File("new.out"), kept}) {
            try {
                Export(m_session, target, options);
                ADD_FAILURE() << target << " was written";
            } catch (const ProfileError& error) {
                EXPECT_STREQ(error.what(), "tracks.json:2: \"Steps\" matches no track");
            }
        }
    }
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(m_dir.path())) names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names, (std::vector<std::string>{"CorvelDB.pdb", "kept.json"}));
    EXPECT_EQ(test_support::ReadWholeFile(kept), "{}");
}

}  // namespace

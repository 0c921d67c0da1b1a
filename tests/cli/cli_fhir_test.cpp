// The fhir format through mavrix-cli: each Bundle checked by the validators of tests/fhir
// (medplum's validateResource, the R4 JSON schema with ajv, ucum-lhc, our dateTime and
// reference rules) and read back against the json export of the same input; the ids the
// same in two runs, across merge orders and in each backup's own export; --patient-name.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "cli/arguments.h"
#include "tests/support/salvage_corpus.h"
#include "tests/support/test_support.h"
#include "tools/pdb_writer/pdb_writer.h"

namespace {

using namespace pdb_writer;
using test_support::ReadWholeFile;
using test_support::RunCli;

const std::string kSample = MAVRIX_SOURCE_DIR "/examples/CorvelDB.pdb";
// Ends in a slash, so script and profile names are appended directly.
const std::string kChecks = MAVRIX_SOURCE_DIR "/tests/fhir/";

// Parses the arguments without running anything. An empty result means they were accepted;
// otherwise it holds the message for the user. The parsed values are dropped.
std::optional<std::string> Problem(std::vector<std::string_view> args) {
    Arguments parsed;
    return ParseArguments(args, parsed);
}

// The format may come from --format or from the ending of the output's name: visit.fhir.json is
// enough, visit.json is not. Output to "-" or to a folder has no such name, so those cases need
// --format=fhir. A name that is empty or only a space counts as no name, even when the format is
// right.
TEST(CliFhirUsage, PatientNameGoesWithFhirAlone) {
    struct Case {
        std::vector<std::string_view> args;
        std::optional<std::string> problem;
    };
    const Case cases[] = {
        {{"export", "--patient-name=Ann Lee", "db", "visit.fhir.json"}, std::nullopt},
        {{"merge", "--format=fhir", "--patient-name", "Ann Lee", "-o", "-", "a", "b"}, std::nullopt},
        {{"export", "--patient-name=Ann Lee", "--format=fhir", "--output-dir=out", "db"}, std::nullopt},
        {{"export", "--patient-name=Ann Lee", "db", "visit.json"}, "--patient-name needs --format=fhir"},
        {{"export", "--patient-name=Ann Lee", "--output-dir=out", "db"}, "--patient-name needs --format=fhir"},
        {{"merge", "--patient-name=Ann Lee", "-o", "all.csv", "a"}, "--patient-name needs --format=fhir"},
        {{"export", "--patient-name= ", "db", "visit.fhir.json"}, "--patient-name needs the patient's name"},
        {{"export", "--patient-name", "", "db", "visit.fhir.json"}, "--patient-name needs the patient's name"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::PrintToString(std::vector<std::string>(c.args.begin(), c.args.end())));
        EXPECT_EQ(Problem(c.args), c.problem);
    }
}

#ifndef _WIN32
// Runs the validators over `bundles`; a failure names each problem.
void ExpectValid(const std::vector<std::string>& bundles) {
    // The script's output is attached to the failure, since the status alone would not say which
    // bundle is wrong.
    const auto result = test_support::RunNode(kChecks + "validate.mjs", bundles);
    EXPECT_EQ(result.status, 0) << result.output;
}

// Reads each bundle back against its json export; `options` first (--profile=...).
void ExpectReadBack(const std::vector<std::string>& options, const std::vector<std::string>& pairs) {
    // `pairs` is a flat list in which each bundle is followed directly by its json export, so
    // callers must add the two together and in that order.
    std::vector<std::string> args = options;
    args.insert(args.end(), pairs.begin(), pairs.end());
    const auto result = test_support::RunPython(kChecks + "read_back.py", args);
    EXPECT_EQ(result.status, 0) << result.output;
    // Status 0 is not enough: a script that ended early or printed anything more would fail here.
    EXPECT_EQ(result.output, "ok\n");
}

TEST(CliFhir, TheSampleWithAndWithoutAProfileIsValidAndReadsBackAsItsJsonExport) {
    test_support::TempDir dir;
    // The endings choose the formats: .fhir.json gives a Bundle and .json the plain export that it
    // is read back against.
    const std::string plain = dir.File("plain.fhir.json"), json = dir.File("sample.json");
    // ASSERT rather than EXPECT, because the steps below read these files.
    ASSERT_EQ(RunCli({"export", kSample, plain}).status, 0);
    ASSERT_EQ(RunCli({"export", kSample, json}).status, 0);
    const auto again = RunCli({"export", "--format=fhir", kSample, "-"});
    // Compared inside EXPECT_TRUE, so a difference does not print two whole bundles.
    EXPECT_TRUE(again.out == ReadWholeFile(plain)) << "a second export differs";
    // The source is the path as it was passed on the command line. The search relies on that path
    // having no character that JSON escapes.
    EXPECT_NE(again.out.find("\"meta\":{\"source\":\"" + kSample + "\"}"), std::string::npos);
    // Searches the whole bundle, so no resource in it may have a "name" key, not only the Patient.
    EXPECT_EQ(again.out.find("\"name\""), std::string::npos) << "a Patient named without --patient-name";

    // The profile codes every track it can, and names Pill the time of each record's values.
    const std::string profilePath = kChecks + "sample-profile.json", profiled = dir.File("profiled.fhir.json");
    const auto coded = RunCli({"export", "--profile=" + profilePath, "--patient-name=Ann Lee", kSample, profiled});
    EXPECT_EQ(coded.status, 0) << coded.err;
    const auto named = RunCli({"export", "--patient-name=Ann Lee", kSample, dir.File("named.fhir.json")});
    EXPECT_EQ(named.status, 0) << named.err;

    ExpectValid({plain, profiled});
    ExpectReadBack({}, {plain, json});
    // The read-back is given the same options as the export that made the bundle, so it knows
    // which codes and which name to expect.
    ExpectReadBack({"--profile=" + profilePath, "--patient-name=Ann Lee"}, {profiled, json});
    ExpectReadBack({"--patient-name=Ann Lee"}, {dir.File("named.fhir.json"), json});
}

// A backup of one integer track "Steps" and one choice track "Mood", modified on `month`
// of 2026, with one record per {unique id, day offset, steps, mood}.
struct Row {
    // May repeat within one backup; the merge test has two rows of id 5 on one day.
    std::uint32_t uniqueID;
    // Days after 1 June 2026, so 2 means 2026-06-03.
    std::uint32_t day;
    int steps;
    // The choice in the Mood list; the rows use 0 to 2 for its three entries.
    std::uint8_t mood;
};
std::string WriteBackup(const test_support::TempDir& dir, const std::string& name, int month, const std::vector<Row>& rows) {
    // The creation date is the same for every backup written here. Only the modification month
    // differs, and it tells the older backup from the newer one.
    Header header;
    header.creationDate = PalmSeconds(2025, 12, 24, 9, 30);
    header.modificationDate = PalmSeconds(2026, month, 1);
    // The 2 and the 1 count the tracks and the choice lists of the definitions record, so they
    // must change along with it. Two of the choice names hold a comma or quotes, which the exports
    // have to carry through unharmed.
    std::vector<Record> records = {{SummaryRecord(static_cast<std::int16_t>(rows.size() + 2), 2, 1)},
                                   {DefinitionsRecord({{kInteger, 0, "Steps"}, {kChoice, 0, "Mood"}},
                                                      {{{"Poor", "Fair, ok", "Good \"!\""}}})}};
    for (const Row& row : rows) {
        records.push_back({pdb_writer::DataRecord(DayNumber(2026, 6, 1) + row.day).Integer(row.steps).Choice(row.mood), 0,
                           row.uniqueID});
    }
    return dir.Write(name, BuildPdb(header, records));
}

// Each Observation's id by its date and code text, several of one pair in their order.
constexpr const char* kSameIds = R"(import json, sys
def ids(path):
    with open(path, encoding='utf-8') as f:
        bundle = json.load(f)
    found = {}
    for entry in bundle['entry']:
        r = entry['resource']
        if r['resourceType'] == 'Observation':
            found.setdefault((r['effectiveDateTime'], r['code']['text']), []).append(r['id'])
    return found
older, newer, merged = (ids(p) for p in sys.argv[1:4])
shared = older.keys() & newer.keys()
assert shared, 'the backups share records'
assert all(older[k] == newer[k] for k in shared), [(k, older[k], newer[k]) for k in shared if older[k] != newer[k]]
assert merged == {**older, **newer}, (merged, older, newer)
print('ok')
)";

// Exports two overlapping backups alone and merged, then compares the Observation ids by date and
// track. Ids must not depend on the measured value: the Steps of record 3 are 300 in one backup
// and 333 in the other, and the script still demands one id for both.
TEST(CliFhir, AMergeGivesEachRecordTheIdOfItsBackupsExportInEitherOrder) {
    test_support::TempDir dir;
    // Record 3 changed in the newer backup; two records of id 5 on one day in both.
    const std::string older =
        WriteBackup(dir, "older.pdb", 1, {{1, 0, 100, 0}, {2, 1, 200, 1}, {3, 2, 300, 2}, {5, 4, 500, 0}, {5, 4, 501, 1}});
    // Record 1 is gone and record 4 is new, so each backup has a record that the other lacks.
    // Record 2 is the same in both.
    const std::string newer =
        WriteBackup(dir, "newer.pdb", 2, {{2, 1, 200, 1}, {3, 2, 333, 2}, {4, 3, 400, 0}, {5, 4, 500, 0}, {5, 4, 501, 1}});
    const std::string ab = dir.File("ab.fhir.json"), ba = dir.File("ba.fhir.json");
    ASSERT_EQ(RunCli({"merge", "-o", ab, older, newer}).status, 0);
    ASSERT_EQ(RunCli({"merge", "-o", ba, newer, older}).status, 0);
    // Which copy of record 3 is kept must therefore follow from the backups themselves and not
    // from the order of the arguments.
    EXPECT_TRUE(ReadWholeFile(ab) == ReadWholeFile(ba)) << "the merge orders give other bytes";
    const std::string json = dir.File("ab.json");
    ASSERT_EQ(RunCli({"merge", "-o", json, older, newer}).status, 0);
    const std::string olderBundle = dir.File("older.fhir.json"), newerBundle = dir.File("newer.fhir.json");
    ASSERT_EQ(RunCli({"export", older, olderBundle}).status, 0);
    ASSERT_EQ(RunCli({"export", newer, newerBundle}).status, 0);

    ExpectValid({ab, olderBundle, newerBundle});
    ExpectReadBack({}, {ab, json});
    const std::string script = dir.File("same_ids.py");
    // kSameIds is a pointer and not an array, so its length is counted up to the closing NUL.
    pdb_writer::WriteFile(script, Bytes(kSameIds, kSameIds + std::char_traits<char>::length(kSameIds)));
    // The script unpacks its arguments as older, newer, merged, so the order matters.
    const auto same = test_support::RunPython(script, {olderBundle, newerBundle, ab});
    EXPECT_EQ(same.output, "ok\n");
    // The copy that lost stays on record: the bundle names its day, its unique id and both files.
    // Day offset 2 gives the 2026-06-03 in the text.
    EXPECT_NE(ReadWholeFile(ab).find("\"role\":\"revision\",\"what\":{\"display\":\"the record of 2026-06-03 with unique id 3 in " +
                                     older + ", left out for its copy in " + newer + "\"}"),
              std::string::npos);
}

TEST(CliFhir, ACutCopyGivesTheValuesInTheFileAlone) {
    test_support::TempDir dir;
    // The paths are matched to the corpus by index, so both must keep the same order.
    const std::vector<std::string> paths = test_support::WriteSalvageCorpus(dir);
    std::vector<std::string> bundles, pairs;
    for (std::size_t index = 0; index < paths.size(); ++index) {
        const test_support::SalvageCase& c = test_support::SalvageCorpus()[index];
        // These cases are left out because they are not databases that the export can load.
        if (c.notCorvel || c.loadFails) continue;
        const std::string bundle = dir.File(c.name + ".fhir.json"), json = dir.File(c.name + ".json");
        const auto exported = RunCli({"export", paths[index], bundle});
        // A damaged file still gives a bundle, but the status becomes 1 as soon as anything was
        // lost. One cut record with nothing absent or unreachable sums to 1 and expects 1; three
        // zeros expect 0.
        EXPECT_EQ(exported.status, c.counts.cut + c.counts.absent + c.counts.unreachable > 0 ? 1 : 0) << c.name << exported.err;
        (void)RunCli({"export", paths[index], json});
        bundles.push_back(bundle);
        pairs.insert(pairs.end(), {bundle, json});
    }
    // Without this, a corpus with every case skipped would hand the validators an empty list and
    // check nothing.
    ASSERT_FALSE(bundles.empty());
    ExpectValid(bundles);
    ExpectReadBack({}, pairs);
}

TEST(CliFhir, RandomDatabasesGiveValidBundles) {
    test_support::TempDir dir;
    const std::string folder = dir.File("random");
    // Both paths pass through a shell, so they are quoted. The redirection drops the generator's
    // own output.
    const std::string command = test_support::ShellQuote(MAVRIX_RANDOM_DATABASES) + " " + test_support::ShellQuote(folder) +
                                " 24 20260602 >/dev/null";
    ASSERT_EQ(std::system(command.c_str()), 0);
    std::vector<std::string> bundles, pairs;
    for (const auto& file : std::filesystem::directory_iterator(folder)) {
        const std::string path = file.path().string();
        // The endings are added to the full file name, which keeps the outputs of different
        // databases apart and still selects the format.
        const std::string bundle = path + ".fhir.json", json = path + ".json";
        (void)RunCli({"export", path, bundle});
        (void)RunCli({"export", path, json});
        if (!std::filesystem::exists(bundle)) continue;  // not a Corvel database: refused
        bundles.push_back(bundle);
        pairs.insert(pairs.end(), {bundle, json});
    }
    // Refused databases are skipped above, so this lower bound keeps the test from passing on only
    // a few bundles.
    ASSERT_GE(bundles.size(), 12u);
    ExpectValid(bundles);
    ExpectReadBack({}, pairs);
}
#endif

}  // namespace

// What the commands say and do with an input that is no Corvel database (refused by the
// typed exports and info, with what it looks like), a folder, and a damaged copy whose
// records a typed export loses (written whole, status 1, one line that counts them).
#include <gtest/gtest.h>

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "cli/damage_messages.h"
#include "tests/support/test_support.h"
#include "tools/pdb_writer/sample_database.h"

namespace {

namespace fs = std::filesystem;
using namespace pdb_writer;
using test_support::RunCli;
using test_support::TextMode;

Bytes Text(const std::string& text) { return Bytes(text.begin(), text.end()); }

// `name` in `folder`, as the batch names its outputs.
std::string In(const std::string& folder, const char* name) { return (fs::path(folder) / name).string(); }

// Bytes with no NUL in the name field and controls throughout: neither a text nor a header.
Bytes RandomBytes() {
    Bytes bytes = test_support::RandomSource(20270103).Bytes(500);
    for (std::size_t index = 0; index < 32; ++index) bytes[index] |= 0x01;
    bytes[40] = 0x02;
    return bytes;
}

struct ForeignCase {
    const char* name;
    Bytes bytes;       // unused for the folder
    const char* says;  // after "FILE" in the refusal
    int reportStatus;  // the report reads it as designed
};

std::vector<ForeignCase> ForeignCases() {
    Bytes png = Text("\x89PNG\r\n\x1A\n");
    png.resize(300, 0x00);
    return {
        {"empty.pdb", {}, ": not a Corvel database: it looks like an empty file", 0},
        {"ten.pdb", Bytes(10, 0x00), ": not a Corvel database: it looks like a file too short to be a Palm database", 0},
        {"notes.csv", Text("date,weight,mood\n2026-01-02,71.5,good\n2026-01-03,71.2,fair\n2026-01-04,70.9,good\n"),
         ": not a Corvel database: it looks like a text or CSV file", 0},
        {"photo.png", png, ": not a Corvel database: it looks like a picture", 0},
        // The entry list runs past the end: the designed load seeks where it cannot.
        {"random.bin", RandomBytes(), ": not a Corvel database", 1},
        {"CorvelDB", {}, " is a folder: give the CorvelDB.pdb inside it", 1},
    };
}

std::string Input(const test_support::TempDir& dir, const ForeignCase& c) {
    if (std::string(c.name) != "CorvelDB") return dir.Write(c.name, c.bytes);
    fs::create_directory(dir.File(c.name));
    return dir.File(c.name);
}

// The typed exports and info refuse the file, and OUT is neither created nor replaced
// (also with --force); the report reads it as designed after the warning. No message
// names "an unnamed file".
TEST(CliDamagedInput, AFileThatIsNoCorvelDatabaseIsRefusedAndSaysWhatItLooksLike) {
    test_support::TempDir dir;
    for (const ForeignCase& c : ForeignCases()) {
        SCOPED_TRACE(c.name);
        const std::string input = Input(dir, c);
        const std::string refusal = TextMode("mavrix-cli: " + input + c.says + "\n");
        for (const char* format : {"csv", "json", "sqlite"}) {
            SCOPED_TRACE(format);
            const std::string fresh = dir.File(std::string("fresh.") + format);
            const auto created = RunCli({"export", std::string("--format=") + format, input, fresh});
            EXPECT_EQ(created.status, 1);
            EXPECT_EQ(created.err, refusal);
            EXPECT_FALSE(fs::exists(fresh));

            const std::string kept = dir.Write(std::string("kept.") + format, Text("kept"));
            const auto forced = RunCli({"export", std::string("--format=") + format, "--force", input, kept});
            EXPECT_EQ(forced.status, 1);
            EXPECT_EQ(forced.err, refusal);
            EXPECT_EQ(test_support::ReadWholeFile(kept), "kept");
        }
        const auto info = RunCli({"info", input});
        EXPECT_EQ(info.status, 1);
        EXPECT_EQ(info.err, refusal);
        EXPECT_EQ(info.out, "");

        const auto report = RunCli({"report", input});
        EXPECT_EQ(report.status, c.reportStatus) << report.err;
        if (c.reportStatus == 0) {
            EXPECT_EQ(report.err.rfind("mavrix-cli: " + input + ": warning: not a Corvel database: ", 0), 0u) << report.err;
        }
        EXPECT_EQ(report.err.find("unnamed"), std::string::npos) << report.err;
    }
}

// A batch leaves such an input out, says why, and writes the others; info of several
// files gives null in its place.
TEST(CliDamagedInput, ABatchAndInfoOfSeveralGoOnPastAForeignFile) {
    test_support::TempDir dir;
    const std::string notes = dir.Write("notes.csv", Text("a,b\n1,2\n"));
    const std::string sound = dir.Write("CorvelDB.pdb", SampleDatabase());
    const auto batch = RunCli({"export", "--output-dir", dir.File("out"), notes, sound});
    EXPECT_EQ(batch.status, 1);
    EXPECT_EQ(batch.err, TextMode("mavrix-cli: " + notes + ": not a Corvel database: it looks like a text or CSV file\n" +
                                  "mavrix-cli: " + sound + ": written to " + In(dir.File("out"), "CorvelDB.csv") + "\n"));
    EXPECT_FALSE(fs::exists(In(dir.File("out"), "notes.csv")));

    const auto info = RunCli({"info", "--format=json", notes, sound});
    EXPECT_EQ(info.status, 1);
    EXPECT_EQ(info.out.rfind("[\nnull,\n{", 0), 0u) << info.out;
}

// check and merge name a folder as one too.
TEST(CliDamagedInput, AFolderIsNamedAsOneByCheckAndMerge) {
    test_support::TempDir dir;
    const std::string folder = dir.File("backup");
    fs::create_directory(folder);
    const std::string sound = dir.Write("CorvelDB.pdb", SampleDatabase());
    const std::string sentence = folder + " is a folder: give the CorvelDB.pdb inside it";

    const auto check = RunCli({"check", folder});
    EXPECT_EQ(check.status, 1);
    EXPECT_EQ(check.out, TextMode(folder + ": cannot be read: " + sentence + "\n"));

    const auto merge = RunCli({"merge", "--output=" + dir.File("merged.csv"), folder, sound});
    EXPECT_NE(merge.err.find(TextMode("mavrix-cli: " + sentence + "\n")), std::string::npos) << merge.err;
}

// The sample cut short: records 0 to 3 whole, record 4 cut, 116 live ones past the end.
Bytes CutSample() {
    Bytes cut = SampleDatabase();
    cut.resize(2436 * 2 / 3);
    return cut;
}

// Every typed format writes a cut copy whole with status 1 and one line that counts what
// it lost in place of the warning; a sound database gives status 0 and no message.
TEST(CliDamagedInput, ATypedExportOfACutCopyIsWrittenWithStatus1AndCountsWhatItLost) {
    test_support::TempDir dir;
    const std::string cut = dir.Write("cut.pdb", CutSample());
    const std::string sound = dir.Write("CorvelDB.pdb", SampleDatabase());
    const std::string lost = "mavrix-cli: " + cut +
                             ": damaged copy: 116 records past the end of the file left out, 1 record cut (record 4); "
                             "mavrix-cli check '" + cut + "' names every finding\n";
    for (const char* format : {"csv", "json", "ndjson", "html", "sqlite", "sql"}) {
        SCOPED_TRACE(format);
        const std::string out = dir.File(std::string("out.") + format);
        const auto damaged = RunCli({"export", std::string("--format=") + format, "--force", cut, out});
        EXPECT_EQ(damaged.status, 1);
        EXPECT_EQ(damaged.err, TextMode(lost));
        ASSERT_TRUE(fs::exists(out));
        EXPECT_GT(fs::file_size(out), 0u);

        const auto whole = RunCli({"export", std::string("--format=") + format, "--force", sound, out});
        EXPECT_EQ(whole.status, 0);
        EXPECT_EQ(whole.err, "");
    }
    const auto piped = RunCli({"export", "--format=csv", cut, "-"});
    EXPECT_EQ(piped.status, 1);
    EXPECT_EQ(piped.err, TextMode(lost));
    EXPECT_EQ(piped.out.rfind("date,", 0), 0u);

    const auto batch = RunCli({"export", "--output-dir", dir.File("batch"), cut, sound});
    EXPECT_EQ(batch.status, 1);
    EXPECT_EQ(batch.err, TextMode(lost + "mavrix-cli: " + cut + ": written to " + In(dir.File("batch"), "cut.csv") + "\n" +
                                  "mavrix-cli: " + sound + ": written to " + In(dir.File("batch"), "CorvelDB.csv") + "\n"));
}

// A data record at 2^31, which stops the designed load, is left out by a typed export and
// counted.
TEST(CliDamagedInput, AnUnreachableRecordIsLeftOutAndCounted) {
    test_support::TempDir dir;
    const std::string far = dir.Write(
        "far.pdb", BuildPdb({}, {{SummaryRecord(1, 0, 0)}, {DefinitionsRecord({}, {})}, {{}, 0, 0, 0x80000000u}}));
    const auto result = RunCli({"export", "--format=json", far, dir.File("far.json")});
    EXPECT_EQ(result.status, 1);
    EXPECT_EQ(result.err, TextMode("mavrix-cli: " + far + ": damaged copy: 1 record where the file cannot be read left "
                                   "out; mavrix-cli check '" + far + "' names every finding\n"));
    EXPECT_TRUE(fs::exists(dir.File("far.json")));
}

TEST(CliDamagedInput, TheLostRecordsAreCountedInWords) {
    struct Case {
        SourceCounts counts;
        const char* words;  // between "damaged copy: " and "; mavrix-cli check"
    };
    const auto counts = [](std::size_t absent, std::size_t unreachable, std::size_t cut, std::size_t firstCut) {
        SourceCounts made;
        made.absent = absent;
        made.unreachable = unreachable;
        made.cut = cut;
        made.firstCut = firstCut;
        return made;
    };
    const Case cases[] = {
        {counts(69, 0, 1, 52), "69 records past the end of the file left out, 1 record cut (record 52)"},
        {counts(1, 0, 0, 0), "1 record past the end of the file left out"},
        {counts(0, 2, 0, 0), "2 records where the file cannot be read left out"},
        {counts(0, 0, 3, 7), "3 records cut (the first: record 7)"},
        {counts(4, 1, 2, 9),
         "4 records past the end of the file left out, 1 record where the file cannot be read left out, 2 records cut "
         "(the first: record 9)"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(LostRecordsMessage("a.pdb", c.counts),
                  std::string("a.pdb: damaged copy: ") + c.words + "; mavrix-cli check 'a.pdb' names every finding");
    }
}

// What merge calls for each backup it opened: the refusal of a foreign file, nothing for a
// Corvel database, damaged or not.
TEST(CliDamagedInput, TheRefusalOfAnOpenFileComesFromItsLayoutAlone) {
    test_support::TempDir dir;
    const struct {
        std::string path;
        std::optional<std::string> refusal;
    } cases[] = {
        {dir.Write("picture.pdb", Text("GIF89a" + std::string(200, 'x'))), ": not a Corvel database: it looks like a picture"},
        {dir.Write("cut.pdb", CutSample()), std::nullopt},
        {dir.Write("CorvelDB.pdb", SampleDatabase()), std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path);
        DatabaseSession session;
        session.Open(c.path);
        const auto refusal = NotCorvelRefusal(session);
        EXPECT_EQ(refusal, c.refusal ? std::optional(c.path + *c.refusal) : std::nullopt);
    }
}

}  // namespace

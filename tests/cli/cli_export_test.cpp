/*
 * Runs the export command of mavrix-cli through RunCli and checks its exit status, its two output
 * streams and what is left on disk. A test that needs files builds its database in a TempDir of
 * its own, passes the paths as arguments and reads the result back. Success is status 0 with
 * nothing on standard error, a load or write that fails is status 1, and a wrong number of
 * operands is status 2. The failure tests also check that a refused export leaves the database
 * unchanged and that a failed load creates no output file.
 */
#include <gtest/gtest.h>

#include <filesystem>

#include "tests/support/test_support.h"
#include "tools/pdb_writer/sample_database.h"

namespace {

namespace fs = std::filesystem;
using test_support::ReadWholeFile;
using test_support::RunCli;

// A copy of the sample for one test: tests run side by side, and each load holds its
// database without sharing.
std::string SampleIn(const test_support::TempDir& dir) {
    return dir.Write("CorvelDB.pdb", pdb_writer::SampleDatabase());
}

// A message without its line end, which standard error on Windows writes as CR LF.
std::string Message(std::string err) {
    while (!err.empty() && (err.back() == '\n' || err.back() == '\r')) err.pop_back();
    return err;
}

TEST(CliExport, SampleToAFileAndToStandardOutput) {
    test_support::TempDir dir;
    const std::string sample = SampleIn(dir);
    const std::string out = dir.File("out.csv");
    pdb_writer::WriteFile(out, pdb_writer::Bytes(20000, 'x'));  // replaced, not appended to

    const auto toFile = RunCli({"export", "--format=legacy", sample, out});
    EXPECT_EQ(toFile.status, 0);
    EXPECT_EQ(toFile.err, "");
    EXPECT_EQ(toFile.out, "");
    const std::string csv = ReadWholeFile(out);
    const std::string start =
        "Date, Weight, Steps, Exercised, Pill, Mood, Sleep\r\n"
        "06/01/2026 , 82, 7056, No,  , Fair, Light\r\n"
        "06/02/2026 , 82.4000, 10408, Yes, 9:35AM, Poor, Broken\r\n";
    // substr stops at the end of a shorter text, so a cut export fails this comparison instead of
    // throwing.
    EXPECT_EQ(csv.substr(0, start.size()), start);
    // 122 data records, 3 of them deleted, and the header line; no bare LF anywhere.
    std::size_t lines = 0;
    for (std::size_t at = csv.find('\n'); at != std::string::npos; at = csv.find('\n', at + 1)) {
        ASSERT_EQ(csv[at - 1], '\r') << "at byte " << at;
        ++lines;
    }
    // 122 - 3 + 1 = 120.
    EXPECT_EQ(lines, 120u);
    // If the new text were shorter than the old 20000 bytes and the file were not cut, the last
    // character here would be an 'x'.
    EXPECT_EQ(csv.back(), '\n');

    const auto toStdout = RunCli({"export", "--format=legacy", sample, "-"});
    EXPECT_EQ(toStdout.status, 0);
    EXPECT_EQ(toStdout.err, "");
    // The same bytes on both ways out, CR LF line ends included.
    EXPECT_EQ(toStdout.out, csv);
}

TEST(CliExport, RefusesToWriteOverTheDatabase) {
    test_support::TempDir dir;
    const pdb_writer::Bytes sample = pdb_writer::SampleDatabase();
    const std::string database = dir.Write("CorvelDB.pdb", sample);
    // The folder has to exist, because POSIX systems walk through "sub" before they follow "..".
    fs::create_directory(dir.File("sub"));
    std::vector<std::string> sameFile = {database, dir.File("sub/../CorvelDB.pdb")};
    // With an error code the link calls do not throw. Where the system refuses a link, that case
    // is left out and the others still run.
    std::error_code linkError;
    fs::create_symlink(database, dir.File("link.csv"), linkError);
    if (!linkError) sameFile.push_back(dir.File("link.csv"));
    fs::create_hard_link(database, dir.File("hard.csv"), linkError);
    if (!linkError) sameFile.push_back(dir.File("hard.csv"));

    for (const std::string& out : sameFile) {
        SCOPED_TRACE(out);
        const auto result = RunCli({"export", database, out});
        EXPECT_EQ(result.status, 1);
        EXPECT_NE(result.err.find("it is the database"), std::string::npos) << result.err;
        // Opening the output for writing would already empty the database, so the refusal has to
        // come before that. The bytes are compared after each spelling of the path.
        EXPECT_EQ(ReadWholeFile(database), std::string(sample.begin(), sample.end()));
    }
}

TEST(CliExport, LoadFailureEndsBeforeTheOutputIsCreated) {
    test_support::TempDir dir;
    using namespace pdb_writer;
    // The third record, entry 2 counted from zero, claims offset 0x80000000 = 2147483648, one more
    // than a signed 32-bit position can hold.
    const std::string badOffset = dir.Write(
        "bad.pdb", BuildPdb({}, {{SummaryRecord(0, 0, 0)}, {DefinitionsRecord({}, {})}, {{}, 0, 0, 0x80000000u}}));
    const struct {
        std::string database;
        std::string message;
    } cases[] = {
        {dir.File("missing.pdb"), "mavrix-cli: " + dir.File("missing.pdb") + " was not found."},
        {badOffset, "mavrix-cli: " + badOffset +
                        ": warning: damaged Corvel database: Entries at offset 2^31 or more, where the readers cannot "
                        "position and the report and the export stop: 1 (record 2 at offset 2147483648); mavrix-cli "
                        "check '" + badOffset + "' names every finding\n" +
                        "mavrix-cli: Seek failed on " + badOffset +
                        " (damaged: entry 2 of 3 is at offset 2147483648, past where the file can be read)"},
    };
    for (const auto& failure : cases) {
        SCOPED_TRACE(failure.database);
        const std::string out = dir.File("out.csv");
        const auto result = RunCli({"export", "--format=legacy", failure.database, out});
        EXPECT_EQ(result.status, 1);
        // Message strips only the end of the text. The second case also has a line break inside,
        // between the warning and the failure, so the expected text goes through TextMode.
        EXPECT_EQ(Message(result.err), test_support::TextMode(failure.message));
        // Both cases name the same out.csv, so a file created by the first would show up in the
        // second as well.
        EXPECT_FALSE(fs::exists(out));
    }
}

// Each message names the target, keeps the sentence that the Windows program shows, and
// gives the system's reason.
TEST(CliExport, OutputThatCannotBeWritten) {
    test_support::TempDir dir;
    // A plain file, used below as if it were a folder.
    const std::string aFile = dir.Write("file", {});
    struct Case {
        std::string out;
        const char* sentence;
        const char* reason;  // as POSIX systems word it
    };
    std::vector<Case> cases = {
        {dir.File("missing/out.csv"), "Could not open file, try again", "No such file or directory"},
        {dir.path(), "Could not open file, try again", "Is a directory"},
        {aFile + "/out.csv", "Could not open file, try again", "Not a directory"},
    };
    // On Linux this device opens normally and refuses every write for lack of space, which reaches
    // the write failure rather than the open failure.
    if (fs::exists("/dev/full")) {
        cases.push_back({"/dev/full", "Could not write file, the export is incomplete", "No space left on device"});
    }
    for (const Case& target : cases) {
        SCOPED_TRACE(target.out);
        const auto result = RunCli({"export", SampleIn(dir), target.out});
        EXPECT_EQ(result.status, 1);
        const std::string start = "mavrix-cli: " + target.out + ": " + target.sentence + " (";
        // rfind with position 0 can match only at the start, so a result of 0 means "begins with".
        EXPECT_EQ(Message(result.err).rfind(start, 0), 0u) << result.err;
#ifndef _WIN32
        EXPECT_EQ(Message(result.err), start + target.reason + ")");
#endif
    }
}

TEST(CliExport, UsageErrors) {
    // None, one and three operands, where export takes exactly two.
    for (const std::vector<std::string>& args :
         {std::vector<std::string>{"export"}, {"export", "CorvelDB.pdb"}, {"export", "CorvelDB.pdb", "a.csv", "b.csv"}}) {
        const auto result = RunCli(args);
        EXPECT_EQ(result.status, 2);
        EXPECT_NE(result.err.find("export takes FILE and OUT"), std::string::npos) << result.err;
    }
    EXPECT_NE(RunCli({"--help"}).out.find("export FILE OUT"), std::string::npos);
}

}  // namespace

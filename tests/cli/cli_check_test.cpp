// mavrix-cli check, and the warning of report and export for a file that is not a Corvel
// database.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/support/test_support.h"
#include "tools/pdb_writer/sample_database.h"

namespace {

using namespace pdb_writer;
using test_support::RunCli;

// Copies the characters as they are and adds no NUL at the end, which matters to the test that
// relies on a name field without one.
Bytes Text(const std::string& text) { return Bytes(text.begin(), text.end()); }

TEST(CliCheck, AVerdictPerFileAndTheStatusOfTheWorst) {
    test_support::TempDir dir;
    const std::string sound = dir.Write("sound.pdb", SampleDatabase());
    Bytes cut = SampleDatabase();
    cut.resize(cut.size() - 40);
    const std::string damaged = dir.Write("cut.pdb", cut);
    const std::string foreign = dir.Write("passwd", Text("root:x:0:0:root:/root:/bin/bash\ndaemon:x:1:1::/:/bin/sh\n"));
    struct Case {
        std::vector<std::string> files;
        int status;
        std::vector<std::string> verdicts;
    };
    const Case cases[] = {
        {{sound}, 0, {sound + ": sound Corvel database"}},
        {{sound, damaged}, 1, {sound + ": sound Corvel database", damaged + ": damaged Corvel database, 2 findings"}},
        {{foreign, sound}, 1, {foreign + ": not a Corvel database: it looks like a text or CSV file", sound + ": sound Corvel database"}},
    };
    for (const Case& c : cases) {
        std::vector<std::string> args = {"check"};
        args.insert(args.end(), c.files.begin(), c.files.end());
        const auto result = RunCli(args);
        EXPECT_EQ(result.status, c.status) << result.out;
        for (const std::string& verdict : c.verdicts) {
            EXPECT_NE(result.out.find(test_support::TextMode(verdict + "\n")), std::string::npos) << result.out;
        }
    }
}

// A file of another kind is reported and exported to the legacy CSV as before, with one
// warning line first (the typed formats refuse it: cli_foreign_input_test.cpp).
TEST(CliCheck, ReportAndLegacyExportWarnOnceOfAFileOfAnotherKind) {
    test_support::TempDir dir;
    const std::string foreign = dir.Write("notes.txt", Text(std::string(200, 'x')));
    const auto report = RunCli({"report", foreign});
    EXPECT_EQ(report.status, 0);
    EXPECT_EQ(report.err, test_support::TextMode("mavrix-cli: " + foreign +
                                                 ": warning: not a Corvel database: The 32-byte name field holds no NUL.\n"));
    EXPECT_NE(report.out.find("Loading Patient Database file: <" + foreign + ">"), std::string::npos);
    const auto exported = RunCli({"export", "--format=legacy", foreign, "-"});
    EXPECT_EQ(exported.err.rfind("mavrix-cli: " + foreign + ": warning: not a Corvel database", 0), 0u) << exported.err;

    const std::string sample = dir.Write("CorvelDB.pdb", SampleDatabase());
    EXPECT_EQ(RunCli({"report", sample}).err, "") << "no warning for a Corvel database";
}

// A damaged database is reported and exported to the legacy CSV as before, after one line
// that names the first finding and the check that names them all; a batch says it for each
// input. (The typed formats count the records they lose instead: cli_lost_records_test.cpp.)
TEST(CliCheck, ReportAndLegacyExportWarnOnceOfADamagedDatabase) {
    test_support::TempDir dir;
    Bytes cut = SampleDatabase();
    cut.resize(cut.size() - 40);
    const std::string damaged = dir.Write("cut.pdb", cut);
    const std::string warning = "mavrix-cli: " + damaged + ": warning: damaged Corvel database: ";
    const std::string advice = "), and 1 more finding; mavrix-cli check '" + damaged + "' names every finding\n";
    for (const std::vector<std::string>& args : std::vector<std::vector<std::string>>{
             {"report", damaged},
             {"export", "--format=legacy", damaged, "-"},
             {"export", "--format=legacy", "--output-dir", dir.File("out"), damaged}}) {
        const auto result = RunCli(args);
        const std::string& err = result.err;
        EXPECT_EQ(err.rfind(warning, 0), 0u) << err;
        const std::string ending = test_support::TextMode(advice);
        const std::size_t end = err.find('\n');
        ASSERT_NE(end, std::string::npos);
        ASSERT_GE(end + 1, ending.size());
        EXPECT_EQ(err.substr(end + 1 - ending.size(), ending.size()), ending) << err;
        EXPECT_EQ(err.find(warning, 1), std::string::npos) << "one warning: " << err;
    }
    EXPECT_NE(RunCli({"report", damaged}).out.find("Loading Patient Database file: <" + damaged + ">"), std::string::npos);
    EXPECT_FALSE(RunCli({"export", "--format=legacy", damaged, "-"}).out.empty());
}

}  // namespace

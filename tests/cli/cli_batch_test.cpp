// mavrix-cli export --output-dir: one output per input, named apart, each input on its own.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "cli/output_names.h"
#include "tests/support/test_support.h"
#include "tools/pdb_writer/sample_database.h"

namespace {

using namespace pdb_writer;
using test_support::ReadWholeFile;
using test_support::RunCli;

// A stem that no other input has stands alone, as Other does; inputs that share a stem get folder
// names in front until they differ. The first case leaves out the shared folder Backup and takes
// JohnDo and JaneRo, while the second keeps the shared b behind a and c.
TEST(CliBatch, OutputNamesNeverCollide) {
    struct Case {
        std::vector<std::string> inputs;
        std::vector<std::string> names;
    };
    const Case cases[] = {
        {{"Palm/JohnDo/Backup/CorvelDB.pdb", "Palm/JaneRo/Backup/CorvelDB.pdb", "x/Other.pdb"},
         {"JohnDo-CorvelDB.csv", "JaneRo-CorvelDB.csv", "Other.csv"}},
        {{"a/b/CorvelDB.pdb", "c/b/CorvelDB.pdb"}, {"a-b-CorvelDB.csv", "c-b-CorvelDB.csv"}},  // as far up as it takes
        {{"a/CorvelDB.pdb", "b/corveldb.PDB"}, {"a-CorvelDB.csv", "b-corveldb.csv"}},          // letter case aside
        {{"a/CorvelDB.pdb", "a/CorvelDB.pdb"}, {"CorvelDB.csv", "CorvelDB-2.csv"}},              // one file twice
        {{"x/Old.pdb", "Old.pdb.bak"}, {"Old.csv", "Old.pdb.csv"}},  // only the last extension goes
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::PrintToString(c.inputs));
        // The whole list is compared, so the name at each position must belong to the input at
        // that position.
        EXPECT_EQ(OutputNames(c.inputs, ".csv"), c.names);
    }
}

TEST(CliBatch, EachInputGetsItsOutputAndAFailureStopsNoOther) {
    test_support::TempDir dir;
    namespace fs = std::filesystem;
    // Makes the parent folders first, because the two databases share a file name and can only be
    // told apart by the folders above it.
    const auto write = [&](const std::string& relative, const Bytes& bytes) {
        fs::create_directories(fs::path(dir.File(relative)).parent_path());
        return dir.Write(relative, bytes);
    };
    const std::string john = write("Palm/JohnDo/Backup/CorvelDB.pdb", SampleDatabase());
    // A summary and nothing after it: record 0 exists, record 1 does not. It still exports, but
    // with the warning expected below.
    const std::string jane = write("Palm/JaneRo/Backup/CorvelDB.pdb", BuildPdb({}, {{SummaryRecord(0, 0, 0)}}));
    const std::string missing = dir.File("Palm/JohnDo/Backup/Gone.pdb");
    const std::string out = dir.File("out");

    // The missing file stands between two that can be read, so Jane's output proves that the batch
    // went on after the failure. One failed input is enough for status 1.
    const auto batch = RunCli({"export", "--format=json", "--output-dir", out, john, missing, jane});
    EXPECT_EQ(batch.status, 1);
    const std::string johnOut = (fs::path(out) / "JohnDo-CorvelDB.json").string();
    const std::string janeOut = (fs::path(out) / "JaneRo-CorvelDB.json").string();
    // All of standard error is compared, which fixes the order too: messages follow the inputs,
    // and a warning comes before the line that says where its output went.
    EXPECT_EQ(batch.err, test_support::TextMode("mavrix-cli: " + john + ": written to " + johnOut + "\n" +
                                                "mavrix-cli: " + missing + " was not found.\n" +
                                                "mavrix-cli: " + jane + ": warning: damaged Corvel database: There is no record 1, "
                                                "the definitions: the data records show their dates alone; mavrix-cli check '" +
                                                jane + "' names every finding\n" +
                                                "mavrix-cli: " + jane + ": written to " + janeOut + "\n"));
    // Each output is what a single export of its input gives.
    for (const auto& [input, output] : {std::pair{john, johnOut}, std::pair{jane, janeOut}}) {
        const auto single = RunCli({"export", "--format=json", input, "-"});
        EXPECT_TRUE(ReadWholeFile(output) == single.out) << output;
    }
    EXPECT_FALSE(fs::exists(fs::path(out) / "Gone.json"));
}

// An output never takes the place of one of the databases being read.
TEST(CliBatch, NoOutputReplacesAnInput) {
    test_support::TempDir dir;
    const std::string database = dir.Write("CorvelDB.pdb", SampleDatabase());
    const std::string lookalike = dir.Write("CorvelDB.csv", SampleDatabase());  // a database with an odd name
    // The output directory is the inputs' own and the format without --format is csv, so an output
    // named CorvelDB.csv would land on the second input.
    const auto batch = RunCli({"export", "--output-dir", dir.path(), database, lookalike});
    EXPECT_EQ(batch.status, 1);
    EXPECT_NE(batch.err.find("is one of the databases being read"), std::string::npos) << batch.err;
    // The message alone would not prove that nothing was written, so the bytes are compared as
    // well.
    const Bytes sample = SampleDatabase();
    EXPECT_TRUE(ReadWholeFile(lookalike) == std::string(sample.begin(), sample.end())) << "the input was replaced";
}

}  // namespace

// The wildcards of FILE arguments: mavrix-cli.exe expands them itself, as cmd and
// PowerShell pass them on as typed; on POSIX the shell has done it, and a `*` that
// reaches the tool is part of a name.
#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "tests/support/test_support.h"
#include "tools/pdb_writer/sample_database.h"

#ifdef _WIN32
#include <windows.h>
#endif

namespace {

using test_support::RunCli;
using test_support::TempDir;
using test_support::TextMode;

// The verdict lines of check's output, one per file read, in their order.
std::vector<std::string> Verdicts(const std::string& out) {
    std::vector<std::string> verdicts;
    std::istringstream lines(out);
    for (std::string line; std::getline(lines, line);) {
        if (!line.empty() && line.back() == '\r') line.pop_back();
        if (!line.empty() && line[0] != ' ') verdicts.push_back(line);
    }
    return verdicts;
}

#ifdef _WIN32
// A Palm user's Backup folder: three backups and a note.
struct BackupFolder {
    TempDir dir;
    std::string in = dir.path() + "\\";
    BackupFolder() {
        for (const char* name : {"CorvelDB.pdb", "addr.PDB", "Memo.pdb"}) dir.Write(name, pdb_writer::SampleDatabase());
        dir.Write("notes.txt", pdb_writer::Bytes{'h', 'i', '\n'});
    }
};

TEST(CliFilePatterns, EachPatternNamesItsFilesInOrderAndOneThatMatchesNothingIsNamed) {
    BackupFolder backup;
    const std::string& in = backup.in;
    const auto result = RunCli({"check", in + "*.pdb", in + "x?.pdb", in + "Memo.pd?"});
    EXPECT_EQ(result.status, 1);
    const std::string sound = ": sound Corvel database";
    EXPECT_EQ(Verdicts(result.out), (std::vector<std::string>{in + "addr.PDB" + sound, in + "CorvelDB.pdb" + sound,
                                                              in + "Memo.pdb" + sound, in + "Memo.pdb" + sound}));
    EXPECT_EQ(result.err, TextMode("mavrix-cli: no file matches " + in + "x?.pdb\n"));
}

// Only FILEs are expanded, and where the command takes one FILE a pattern must name one.
TEST(CliFilePatterns, ACommandOfOneFileTakesAPatternOfOneMatch) {
    BackupFolder backup;
    const std::string& in = backup.in;
    const std::string out = backup.dir.File("out.csv");
    struct Case {
        std::vector<std::string> args;
        int status;
        std::string err;
        std::string out;  // of a command that did not run, or ran and failed
    };
    const Case cases[] = {
        {{"report", in + "*.pdb"}, 2,
         "mavrix-cli: report takes one FILE, not the 4 files that '" + in + "*.pdb' matches\n"
         "Try 'mavrix-cli --help'.\n"},
        {{"export", in + "M*.pdb", in + "*.csv"}, 2,
         "mavrix-cli: export takes FILE and OUT, not the 2 files that '" + in +
             "M*.pdb' matches (--output-dir=DIR exports each)\nTry 'mavrix-cli --help'.\n"},
        {{"report", in + "none*.pdb"}, 1, "mavrix-cli: no file matches " + in + "none*.pdb\n"},
        {{"report", in + "missing.pdb"}, 1, "mavrix-cli: " + in + "missing.pdb was not found.\n",  // as before
         "Loading Patient Database file: <" + in + "missing.pdb>\n"},
        {{"export", in + "Corvel*", out}, 0, ""},
    };
    backup.dir.Write("Memo2.pdb", pdb_writer::SampleDatabase());
    for (const Case& c : cases) {
        SCOPED_TRACE(c.args[0] + " " + c.args[1]);
        const auto result = RunCli(c.args);
        EXPECT_EQ(result.status, c.status);
        EXPECT_EQ(result.err, TextMode(c.err));
        if (c.status != 0) {
            EXPECT_EQ(result.out, TextMode(c.out));
        }
    }
    const std::string byName = backup.dir.File("by-name.csv");
    ASSERT_EQ(RunCli({"export", in + "CorvelDB.pdb", byName}).status, 0);
    EXPECT_EQ(test_support::ReadWholeFile(out), test_support::ReadWholeFile(byName));
}

// The names go from the command line to the search and back in the ANSI code page, as
// every file name of the tool does.
TEST(CliFilePatterns, AFolderNamedBeyondAsciiKeepsItsName) {
    TempDir dir;
    const wchar_t wide[] = L"M\u00FCller";
    char ansi[32] = {};
    ASSERT_GT(::WideCharToMultiByte(CP_ACP, 0, wide, -1, ansi, sizeof ansi, nullptr, nullptr), 0);
    const std::string user = dir.File(ansi);
    ASSERT_TRUE(::CreateDirectoryA(user.c_str(), nullptr)) << user;
    const std::string in = user + "\\";
    dir.Write(std::string(ansi) + "\\new.pdb", pdb_writer::SampleDatabase());
    dir.Write(std::string(ansi) + "\\Old.pdb", pdb_writer::SampleDatabase());

    const auto merged = RunCli({"merge", "-o", dir.File("all.csv"), in + "*.pdb"});
    EXPECT_EQ(merged.status, 0) << merged.err;
    // Two copies of one database: the one given later ranks first, and its line says so.
    EXPECT_NE(merged.err.find("mavrix-cli: " + in + "Old.pdb (rank 1 of 2, modified 2026-09-30 21:40 UTC, last backup "
                              "2026-09-30 21:45 UTC, given after " + in + "new.pdb): "),
              std::string::npos)
        << merged.err;

    const auto batch = RunCli({"export", "--output-dir=" + dir.File("out"), in + "*.pdb"});
    EXPECT_EQ(batch.status, 0) << batch.err;
    EXPECT_EQ(Verdicts(batch.err).size(), 2u) << batch.err;
    EXPECT_NE(test_support::ReadWholeFile(dir.File("out\\Old.csv")), "");
}
#else
// A quoted `*` reaches the tool as part of a name: the file of that name is read, and no
// other that the pattern would match.
TEST(CliFilePatterns, AWildcardThatReachesTheToolIsPartOfTheName) {
    TempDir dir;
    const std::string literal = dir.Write("a*b?.pdb", pdb_writer::SampleDatabase());
    dir.Write("a.pdb", pdb_writer::SampleDatabase());
    const auto result = RunCli({"check", literal, dir.File("?.pdb")});
    EXPECT_EQ(result.status, 1);
    const std::string unmatched = dir.File("?.pdb");
    EXPECT_EQ(Verdicts(result.out), (std::vector<std::string>{literal + ": sound Corvel database",
                                                              unmatched + ": cannot be read: " + unmatched +
                                                                  " was not found."}));
}
#endif

}  // namespace

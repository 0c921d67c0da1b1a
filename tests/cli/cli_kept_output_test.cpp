// What mavrix-cli will not write over unasked: an OUT that is a Palm database, another
// program's SQLite database, or a file that cannot be read to tell, and a new OUT named as
// a Palm database; --force writes each. What Mavrix wrote is replaced as before, and an
// OUT whose extension chose no format gets a note.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "tests/support/test_support.h"
#include "tools/pdb_writer/pdb_writer.h"
#include "tools/pdb_writer/sample_database.h"

namespace {

namespace fs = std::filesystem;
using test_support::ReadWholeFile;
using test_support::RunCli;
using test_support::TempDir;
using test_support::TextMode;

constexpr const char* kHint = " (give another output name, or --force to replace it)";

// The start of a SQLite file that another program made: its application_id is not Mavrix's.
pdb_writer::Bytes OtherProgramsSqlite() {
    const std::string magic("SQLite format 3\0", 16);
    pdb_writer::Bytes bytes(4096, 0);
    std::copy(magic.begin(), magic.end(), bytes.begin());
    return bytes;
}

TEST(CliKeptOutput, AFileTheUserKeepsIsLeftAloneUnlessForced) {
    TempDir dir;
    const std::string sample = dir.Write("CorvelDB.pdb", pdb_writer::SampleDatabase());
    const pdb_writer::Bytes backup = pdb_writer::SampleDatabase();
    const struct {
        std::vector<std::string> args;  // OUT last
        std::string name;
        pdb_writer::Bytes bytes;
        std::string what;
    } cases[] = {
        // export a.pdb b.pdb: both databases
        {{"export", sample}, "other.pdb", backup, "it is a Palm database"},
        // merge -o old.pdb new.pdb: the output's name forgotten
        {{"merge", sample, "-o"}, "old.pdb", backup, "it is a Palm database"},
        // a --format does not make a backup replaceable
        {{"export", "--format=json", sample}, "notes.json", backup, "it is a Palm database"},
        // .db asks for sqlite
        {{"export", sample}, "mine.db", OtherProgramsSqlite(), "it is a SQLite database that Mavrix did not write"},
        {{"merge", sample, "--format=sqlite", "-o"}, "mine.sqlite", OtherProgramsSqlite(),
         "it is a SQLite database that Mavrix did not write"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string out = dir.Write(c.name, c.bytes);
        const std::string kept = ReadWholeFile(out);
        std::vector<std::string> args = c.args;
        args.push_back(out);
        const auto refused = RunCli(args);
        EXPECT_EQ(refused.status, 1);
        EXPECT_EQ(refused.err, TextMode("mavrix-cli: will not write over '" + out + "': " + c.what + kHint + "\n"));
        EXPECT_EQ(ReadWholeFile(out), kept);

        args.insert(args.begin() + 1, "--force");
        const auto forced = RunCli(args);
        EXPECT_EQ(forced.status, 0) << forced.err;
        EXPECT_NE(ReadWholeFile(out), kept);
    }
}

// A csv, an empty file and a SQLite database that Mavrix wrote are replaced as always.
TEST(CliKeptOutput, WhatMavrixWroteIsReplacedAsBefore) {
    TempDir dir;
    const std::string sample = dir.Write("CorvelDB.pdb", pdb_writer::SampleDatabase());
    for (const std::string name : {"out.csv", "empty.db", "ours.sqlite"}) {
        SCOPED_TRACE(name);
        const std::string out = dir.Write(name, name == "out.csv" ? pdb_writer::Bytes{'o', 'l', 'd'} : pdb_writer::Bytes{});
        for (int time = 0; time < 2; ++time) {
            const auto result = RunCli({"export", sample, out});
            EXPECT_EQ(result.status, 0) << result.err;
            EXPECT_EQ(result.err, "");
        }
    }
}

TEST(CliKeptOutput, ABatchLeavesAKeptOutputAlone) {
    TempDir dir;
    const std::string sample = dir.Write("CorvelDB.pdb", pdb_writer::SampleDatabase());
    fs::create_directory(dir.File("out"));
    const std::string out = (fs::path(dir.File("out")) / "CorvelDB.csv").string();
    pdb_writer::WriteFile(out, pdb_writer::SampleDatabase());
    const std::string kept = ReadWholeFile(out);

    const auto refused = RunCli({"export", "--output-dir", dir.File("out"), sample});
    EXPECT_EQ(refused.status, 1);
    EXPECT_EQ(refused.err,
              TextMode("mavrix-cli: " + sample + ": not written: '" + out + "' is a Palm database (--force replaces it)\n"));
    EXPECT_EQ(ReadWholeFile(out), kept);

    const auto forced = RunCli({"export", "--force", "--output-dir", dir.File("out"), sample});
    EXPECT_EQ(forced.status, 0) << forced.err;
    EXPECT_EQ(ReadWholeFile(out).substr(0, 5), "date,");
}

// An OUT held by a program writing it cannot be read to tell what it is.
TEST(CliKeptOutput, AnOutputThatCannotBeReadIsLeftAlone) {
    TempDir dir;
    const std::string sample = dir.Write("CorvelDB.pdb", pdb_writer::SampleDatabase());
    const std::string out = dir.Write("out.csv", {'o', 'l', 'd'});
    {
        const test_support::WriterHold writer(out);
        ASSERT_TRUE(writer.holds());
        const auto result = RunCli({"export", sample, out});
        EXPECT_EQ(result.status, 1);
        EXPECT_EQ(result.err, TextMode("mavrix-cli: will not write over '" + out +
                                       "': it could not be read to tell what it is (A sharing violation occurred "
                                       "while accessing " + out + ")" + kHint + "\n"));
    }
    EXPECT_EQ(ReadWholeFile(out), "old");
}

// No format writes a Palm database: a new OUT named .pdb is a slip, unless --format or
// --force says otherwise.
TEST(CliOutputName, ANewPdbIsWrittenOnlyWithFormatOrForce) {
    TempDir dir;
    const std::string sample = dir.Write("CorvelDB.pdb", pdb_writer::SampleDatabase());
    for (const std::string command : {"export", "merge"}) {
        SCOPED_TRACE(command);
        const std::string out = dir.File(command + ".PDB");
        const auto args = [&](const std::vector<std::string>& options) {
            std::vector<std::string> line = {command};
            line.insert(line.end(), options.begin(), options.end());
            if (command == "merge") return line.insert(line.end(), {sample, "-o", out}), line;
            return line.insert(line.end(), {sample, out}), line;
        };
        const auto refused = RunCli(args({}));
        EXPECT_EQ(refused.status, 1);
        EXPECT_EQ(refused.err, TextMode("mavrix-cli: will not write to '" + out +
                                        "': the name is that of a Palm database, which no format writes (give another "
                                        "output name, or --format or --force to write csv to it)\n"));
        EXPECT_FALSE(fs::exists(out));

        const auto formatted = RunCli(args({"--format=csv"}));
        EXPECT_EQ(formatted.status, 0) << formatted.err;
        EXPECT_EQ(formatted.err.find("warning"), std::string::npos) << formatted.err;
        EXPECT_EQ(formatted.err.find("written as csv"), std::string::npos) << formatted.err;
        fs::remove(out);
        const auto forced = RunCli(args({"--force"}));
        EXPECT_EQ(forced.status, 0) << forced.err;
        EXPECT_NE(forced.err.find(TextMode("mavrix-cli: " + out + ": written as csv, since no format has the extension .PDB "
                                           "(--format=F chooses one)\n")),
                  std::string::npos)
            << forced.err;
    }
}

TEST(CliOutputName, AnExtensionOfNoFormatGetsANote) {
    TempDir dir;
    const std::string sample = dir.Write("CorvelDB.pdb", pdb_writer::SampleDatabase());
    const struct {
        std::vector<std::string> options;
        std::string name;
        std::string extension;  // in the note; none: no note
    } cases[] = {
        {{}, "x.tsv", ".tsv"},
        {{}, "x.xlsx", ".xlsx"},
        {{}, "x.json.gz", ".gz"},
        {{}, "x", ""},
        {{}, "x.json", ""},
        {{"--format=csv"}, "y.tsv", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string out = dir.File(c.name);
        std::vector<std::string> args = {"export"};
        args.insert(args.end(), c.options.begin(), c.options.end());
        args.insert(args.end(), {sample, out});
        const auto result = RunCli(args);
        EXPECT_EQ(result.status, 0) << result.err;
        EXPECT_EQ(result.err, c.extension.empty() ? "" : TextMode("mavrix-cli: " + out + ": written as csv, since no format "
                                                                  "has the extension " + c.extension +
                                                                  " (--format=F chooses one)\n"));
    }
    const auto merged = RunCli({"merge", "-o", dir.File("m.tsv"), sample});
    EXPECT_EQ(merged.status, 0) << merged.err;
    EXPECT_NE(merged.err.find(dir.File("m.tsv") + ": written as csv"), std::string::npos) << merged.err;
    const auto toStandardOutput = RunCli({"export", sample, "-"});
    EXPECT_EQ(toStandardOutput.err, "");
}

}  // namespace

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/support/test_support.h"
#include "tools/pdb_writer/sample_database.h"

namespace {

using namespace pdb_writer;
using test_support::RunCli;

// Version 0, made on 9 April 2001 (UTC), three tracks, two data records, the second deleted.
std::vector<Record> SmallRecords() {
    return {
        {SummaryRecord(2, 3, 0)},
        {DefinitionsRecord({{kInteger, 0, "Pulse"}, {kYesNo, 0, "Walked"}, {kTime, 0, "Pill"}}, {})},
        {DataRecord(35527).Integer(182).YesNo(1).Time(8, 30)},
        {DataRecord(35528).Integer(90).YesNo(0).Time(9, 5), 0x80},
    };
}

Bytes SmallDatabase(const std::vector<Record>& records = SmallRecords()) {
    Header header;
    header.creationDate = PalmSeconds(2001, 4, 9, 10, 15, 0);
    header.modificationDate = PalmSeconds(2001, 4, 9, 18, 2, 41);
    return BuildPdb(header, records);
}

// The report of SmallDatabase under UTC: each line ends with one line feed, the date
// lines with their own.
std::string SmallReport(const std::string& path) {
    return "Loading Patient Database file: <" + path + ">\n"
           "\tVersion: 0\n"
           "\tCreation Date: Mon Apr 09 10:15:00 2001\n"
           "\tModification Date: Mon Apr 09 18:02:41 2001\n"
           "\tLast Backup Date: (null)\n"
           " \n"
           "Number of Records = 2\n"
           "Number of Tracks = 3\n"
           "Number of Niners = 0\n"
           "04/09/2001 182 Yes 8:30AM\n"
           "\t* Record Deleted *\n";
}

// Standard output and error are in text mode: on Windows each "\n" arrives as "\r\n".
std::string TextMode(std::string text) {
#ifdef _WIN32
    for (std::size_t at = text.find('\n'); at != std::string::npos; at = text.find('\n', at + 2)) {
        text.insert(at, 1, '\r');
    }
#endif
    return text;
}

// The first `count` lines of a report.
std::string FirstLines(const std::string& text, int count) {
    std::size_t end = 0;
    for (int line = 0; line < count; ++line) end = text.find('\n', end) + 1;
    return text.substr(0, end);
}

TEST(CliReport, SampleReportsWithStatusZero) {
    test_support::TempDir dir;  // a copy: tests run side by side, and a load holds its file
    const auto result = RunCli({"report", dir.Write("CorvelDB.pdb", pdb_writer::SampleDatabase())});
    EXPECT_EQ(result.status, 0);
    EXPECT_EQ(result.err, "");
    EXPECT_NE(result.out.find(TextMode("Number of Tracks = 6\n")), std::string::npos);
}

TEST(CliReport, PrintsExactlyTheReport) {
    test_support::TempDir dir;
    const std::string path = dir.Write("CorvelDB.pdb", SmallDatabase());
    const auto result = RunCli({"report", path});
    EXPECT_EQ(result.status, 0);
    EXPECT_EQ(result.out, TextMode(SmallReport(path)));
    EXPECT_EQ(result.err, "");
}

TEST(CliReport, DatesFollowTheTimeZone) {
    test_support::TempDir dir;
    const std::string path = dir.Write("CorvelDB.pdb", SmallDatabase());
    const auto result = RunCli({"report", path}, "EST5");
    EXPECT_EQ(result.status, 0);
    std::string expected = SmallReport(path);
    for (const auto& [utc, local] : {std::pair<std::string, std::string>{"10:15:00", "05:15:00"},
                                     {"18:02:41", "13:02:41"},
                                     {"04/09/2001", "04/08/2001"}}) {
        expected.replace(expected.find(utc), utc.size(), local);
    }
    EXPECT_EQ(result.out, TextMode(expected));
}

TEST(CliReport, AFailurePrintsTheLinesSoFarThenItsMessage) {
    test_support::TempDir dir;
    auto farRecords = SmallRecords();
    farRecords[3].offset = 0x80000000;

    struct Case {
        std::string path;
        int linesKept;  // of the report that the whole file would give
        std::string message;
    };
    const std::string missing = dir.File("missing.pdb");
    const std::string far = dir.Write("far.pdb", SmallDatabase(farRecords));
    const Case cases[] = {
        {missing, 1, "mavrix-cli: " + missing + " was not found."},
        {far, 10, "mavrix-cli: " + far + ": Seek failed on an unnamed file"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        const auto result = RunCli({"report", c.path});
        EXPECT_EQ(result.status, 1);
        EXPECT_EQ(result.out, TextMode(FirstLines(SmallReport(c.path), c.linesKept)));
        EXPECT_EQ(result.err, TextMode(c.message + "\n"));
    }
}

TEST(CliReport, UsageErrorsExitWithStatusTwo) {
    const std::vector<std::string> cases[] = {{}, {"frobnicate"}, {"report"}, {"report", "a.pdb", "b.pdb"}};
    for (const auto& args : cases) {
        SCOPED_TRACE(testing::PrintToString(args));
        const auto result = RunCli(args);
        EXPECT_EQ(result.status, 2);
        EXPECT_EQ(result.out, "");
        EXPECT_NE(result.err.find(TextMode("Usage: mavrix-cli report FILE\n")), std::string::npos) << result.err;
    }
}

TEST(CliReport, HelpAndVersionGoToStandardOutput) {
    const auto help = RunCli({"--help"});
    EXPECT_EQ(help.status, 0);
    EXPECT_EQ(help.out.rfind(TextMode("Usage: mavrix-cli report FILE\n"), 0), 0u) << help.out;
    EXPECT_EQ(help.err, "");

    const auto version = RunCli({"--version"});
    EXPECT_EQ(version.status, 0);
    EXPECT_EQ(version.out.rfind("mavrix-cli ", 0), 0u) << version.out;
    EXPECT_EQ(version.out.find('\n'), version.out.size() - 1) << "one line";
    EXPECT_EQ(version.err, "");
}

}  // namespace

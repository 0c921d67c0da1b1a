/*
 * Runs the command line tool on small databases written to temporary directories and compares its
 * exit status, standard output and standard error with the texts expected. The helpers build one
 * database and the report it should give, and the two must change together, since tests compare
 * the whole report or its first lines. Status 0 goes with a report, help or version, 1 with a file
 * that cannot be read to its end, and 2 with a wrong command line. Expected reports use plain line
 * feeds and go through TextMode before they are compared.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "tests/support/test_support.h"
#include "tools/pdb_writer/sample_database.h"

namespace {

using namespace pdb_writer;
using test_support::RunCli;
using test_support::TextMode;

// Version 0, made on 9 April 2001 (UTC), three tracks, two data records, the second deleted.
std::vector<Record> SmallRecords() {
    // The report prints day 35527 as 04/09/2001. The summary's 3 and 0 agree with the three tracks
    // and the empty list of choices, and each data record gives its values in the order of the
    // tracks. 0x80 marks the last record as deleted.
    return {
        {SummaryRecord(2, 3, 0)},
        {DefinitionsRecord({{kInteger, 0, "Pulse"}, {kYesNo, 0, "Walked"}, {kTime, 0, "Pill"}}, {})},
        {DataRecord(35527).Integer(182).YesNo(1).Time(8, 30)},
        {DataRecord(35528).Integer(90).YesNo(0).Time(9, 5), 0x80},
    };
}

// The records can be replaced, so that a test may damage one entry and keep the rest of the file.
Bytes SmallDatabase(const std::vector<Record>& records = SmallRecords()) {
    Header header;
    header.creationDate = PalmSeconds(2001, 4, 9, 10, 15, 0);
    header.modificationDate = PalmSeconds(2001, 4, 9, 18, 2, 41);
    return BuildPdb(header, records);
}

// The report of SmallDatabase under UTC: each line ends with one line feed, the date
// lines with their own.
std::string SmallReport(const std::string& path) {
    // Of the second data record only the deletion line is expected: its 90, No and 9:05 must not
    // show.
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

// The first `count` lines of a report.
std::string FirstLines(const std::string& text, int count) {
    std::size_t end = 0;
    // For three lines of one letter each and a count of 2, end goes 0, 2, 4. The text must have at
    // least count line feeds: a find that fails gives npos, and adding 1 wraps it to 0.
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
    // EST5 is five hours behind UTC and has no daylight saving time. The header's times move from
    // 10:15 to 05:15 and from 18:02 to 13:02 within the same day, while the record's date falls
    // back to 04/08/2001 and its 8:30AM stays.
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
    // Index 3 is the second data record, after the summary, the definitions and the first data
    // record. 0x80000000 is 2147483648, the offset that the expected messages name.
    farRecords[3].offset = 0x80000000;

    struct Case {
        std::string path;
        int linesKept;  // of the report that the whole file would give
        std::string message;
    };
    const std::string missing = dir.File("missing.pdb");
    const std::string far = dir.Write("far.pdb", SmallDatabase(farRecords));
    // A missing file still gets the loading line. The far entry comes last, so the ten lines
    // before it are kept: loading, version, three dates, a blank one, three counts and the row of
    // the first data record.
    const Case cases[] = {
        {missing, 1, "mavrix-cli: " + missing + " was not found."},
        {far, 10,
         "mavrix-cli: " + far +
             ": warning: damaged Corvel database: Entries at offset 2^31 or more, where the readers cannot position "
             "and the report and the export stop: 1 (record 3 at offset 2147483648); mavrix-cli check '" + far +
             "' names every finding\n" + "mavrix-cli: Seek failed on " + far +
             " (damaged: entry 3 of 4 is at offset 2147483648, past where the file can be read)"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        const auto result = RunCli({"report", c.path});
        EXPECT_EQ(result.status, 1);
        EXPECT_EQ(result.out, TextMode(FirstLines(SmallReport(c.path), c.linesKept)));
        EXPECT_EQ(result.err, TextMode(c.message + "\n"));
    }
}

// A usage error says in one line what was wrong, and where to look.
TEST(CliReport, UsageErrorsExitWithStatusTwo) {
    // The test writes none of these files, yet expects 2 and not the 1 of a missing file: the
    // arguments are judged first.
    const std::pair<std::vector<std::string>, std::string> cases[] = {
        {{}, "no command given"},
        {{"frobnicate"}, "unknown command 'frobnicate'"},
        {{"report"}, "report takes one FILE"},
        {{"report", "a.pdb", "b.pdb"}, "report takes one FILE"},
        {{"report", "--format=csv", "a.pdb"}, "report takes no option '--format'"},
        {{"report", "-x", "a.pdb"}, "unknown option '-x'"},
        {{"help", "frobnicate"}, "unknown command 'frobnicate'"},
    };
    for (const auto& [args, problem] : cases) {
        SCOPED_TRACE(testing::PrintToString(args));
        const auto result = RunCli(args);
        EXPECT_EQ(result.status, 2);
        EXPECT_EQ(result.out, "");
        EXPECT_EQ(result.err, TextMode("mavrix-cli: " + problem + "\nTry 'mavrix-cli --help'.\n"));
    }
}

// -h and --help anywhere show the help of the command given, if any; "--" ends the
// options, so a file may begin with a dash.
TEST(CliReport, HelpAnywhereAndTheEndOfOptions) {
    const std::pair<std::vector<std::string>, std::string> cases[] = {
        {{"report", "--help"}, "Usage: mavrix-cli report FILE\n"},
        {{"-h", "export"}, "Usage: mavrix-cli export [--format=F]"},
        {{"help", "check"}, "Usage: mavrix-cli check FILE...\n"},
        {{"export", "a.pdb", "b.csv", "--format=xml", "-h"}, "Usage: mavrix-cli export [--format=F]"},
        {{"help"}, "Usage: mavrix-cli report FILE\n       mavrix-cli export"},
    };
    for (const auto& [args, start] : cases) {
        SCOPED_TRACE(testing::PrintToString(args));
        const auto result = RunCli(args);
        EXPECT_EQ(result.status, 0);
        // rfind with position 0 can match only at the start, so this tests for a prefix.
        EXPECT_EQ(result.out.rfind(TextMode(start), 0), 0u) << result.out;
    }
    const auto version = RunCli({"report", "-V"});
    EXPECT_EQ(version.status, 0);
    EXPECT_EQ(version.out.rfind("mavrix-cli ", 0), 0u);

    // "-dashed.pdb" is an unknown option, but after "--" a file (one that is not there).
    EXPECT_EQ(RunCli({"report", "-dashed.pdb"}).status, 2);
    const auto report = RunCli({"report", "--", "-dashed.pdb"});
    EXPECT_EQ(report.status, 1);
    EXPECT_NE(report.err.find("-dashed.pdb was not found."), std::string::npos) << report.err;
}

TEST(CliReport, HelpAndVersionGoToStandardOutput) {
    const auto help = RunCli({"--help"});
    EXPECT_EQ(help.status, 0);
    EXPECT_EQ(help.out.rfind(TextMode("Usage: mavrix-cli report FILE\n"), 0), 0u) << help.out;
    EXPECT_EQ(help.err, "");

    const auto version = RunCli({"--version"});
    EXPECT_EQ(version.status, 0);
    EXPECT_EQ(version.out.rfind("mavrix-cli ", 0), 0u) << version.out;
    // The first line feed being the last byte means one line and nothing after it.
    EXPECT_EQ(version.out.find('\n'), version.out.size() - 1) << "one line";
    EXPECT_EQ(version.err, "");
}

#ifndef _WIN32
// On a terminal of a UTF-8 locale the texts of the database are shown in UTF-8, after
// their control bytes became '?'; elsewhere they keep their bytes.
TEST(CliReport, TextsAreShownInUtf8OnAUtf8Terminal) {
    test_support::TempDir dir;
    const std::string path = dir.Write("CorvelDB.pdb", BuildPdb({}, {{SummaryRecord(1, 1, 1)},
                                                                      {DefinitionsRecord({{kChoice, 0, "Mood"}}, {{{"caf\xe9\x1b\x80"}}})},
                                                                      {DataRecord(35527).Choice(0)}}));
    struct Case {
        const char* locale;
        bool terminal;
        std::string line;
    };
    // In UTF-8 0xE9 becomes C3 A9 and 0x80 becomes E2 82 AC, the euro sign, while the control byte
    // 0x1B is '?' in all three cases. The second and third case each drop one condition, the
    // locale or the terminal, and both keep the bytes.
    const Case cases[] = {
        {"C.UTF-8", true, "04/09/2001 caf\xc3\xa9?\xe2\x82\xac\r\n"},  // a terminal ends its lines with CR LF
        {"C", true, "04/09/2001 caf\xe9?\x80\r\n"},
        {"C.UTF-8", false, "04/09/2001 caf\xe9?\x80\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.locale + std::string(c.terminal ? " on a terminal" : " into a file"));
        const std::string command = "LC_ALL=" + std::string(c.locale) + " TZ=UTC0 " +
                                    test_support::ShellQuote(test_support::CliPath()) + " report " +
                                    test_support::ShellQuote(path);
        const std::string out = dir.File("out");
        // script(1) gives the tool a terminal of its own.
        const std::string run = c.terminal ? "script -qec " + test_support::ShellQuote(command) + " /dev/null >" + test_support::ShellQuote(out)
                                           : command + " >" + test_support::ShellQuote(out);
        // The -e of script hands on the exit status of the tool, so that a failed run on the
        // terminal fails here too.
        ASSERT_EQ(std::system(run.c_str()), 0);
        const std::string shown = test_support::ReadWholeFile(out);
        EXPECT_NE(shown.find(c.line), std::string::npos) << shown;
    }
}
#endif

}  // namespace

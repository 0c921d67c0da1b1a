// mavrix-cli info: what a database holds without its records, as text and as the json
// export's head.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "tests/support/test_support.h"
#include "tools/pdb_writer/sample_database.h"

namespace {

using namespace pdb_writer;
using test_support::ReadWholeFile;
using test_support::RunCli;
using test_support::TempDir;
using test_support::TextMode;

// The json export up to its records: what info --format=json must begin with.
std::string ExportHead(const std::string& database) {
    const std::string json = RunCli({"export", "--format=json", database, "-"}).out;
    const std::size_t records = json.find(",\n\"records\":[");
    return records == std::string::npos ? "(no records member) " + json : json.substr(0, records);
}

// The sample with the entry of record `index` at offset 2^31, where the walk stops.
Bytes SampleUnreachableFrom(std::size_t index) {
    Bytes bytes = SampleDatabase();
    bytes[78 + 8 * index] = 0x80;
    return bytes;
}

// Names and texts that the layout must not take at face value: no name, a name of the
// code page, names that get keys of their own, a tab, a list not held, an empty list, a
// type code of no type, and no data records; choice texts that are empty, hold the list's
// separator or a quote, or look like an escape.
Bytes OddTracks() {
    NinerList texts{{"Gr\xe9" "at", "", "Low\x1b[2J", "a, b", "it's \\x27"}};
    Header header;
    header.name = "";
    return BuildPdb(header, {{SummaryRecord(3, 7, 2)},
                             {DefinitionsRecord({{kInteger, 0, ""},
                                                 {kChoice, 5, "Caf\xe9"},
                                                 {kChoice, 0, "Mood"},
                                                 {kChoice5, 0, "Mood"},
                                                 {9, 0, "date"},
                                                 {kYesNo, 0, "Tab\tName"},
                                                 {kChoice, 1, "Blank"}},
                                                {texts, NinerList{}})}});
}

TEST(CliInfo, TheSampleAsText) {
    TempDir dir;
    const std::string sample = dir.Write("CorvelDB.pdb", SampleDatabase());
    const auto result = RunCli({"info", sample});
    EXPECT_EQ(result.status, 0);
    EXPECT_EQ(result.err, "");
    EXPECT_EQ(result.out, TextMode(sample + "\n"
                                            "  name          CorvelDB\n"
                                            "  version       3\n"
                                            "  created       2026-06-01T08:12:00Z\n"
                                            "  modified      2026-09-30T21:40:13Z\n"
                                            "  last backup   2026-09-30T21:45:02Z\n"
                                            "  entries       121 live, 3 deleted\n"
                                            "  data records  119\n"
                                            "  first record  2026-06-01\n"
                                            "  last record   2026-09-30\n"
                                            "  summary       122 records, 6 tracks, 2 choice lists\n"
                                            "  tracks        6 in force\n"
                                            "    Weight     real\n"
                                            "    Steps      integer\n"
                                            "    Exercised  yesno\n"
                                            "    Pill       time\n"
                                            "    Mood       choice: 'Great', 'Good', 'Fair', 'Low', 'Poor'\n"
                                            "    Sleep      choice: 'Restful', 'Light', 'Broken', 'Short', 'None'\n"));
}

// The head byte for byte as the export writes it, whatever the tracks hold, then the
// record dates.
TEST(CliInfo, JsonIsTheExportsHeadAndTheRecordDates) {
    TempDir dir;
    struct Case {
        std::string name;
        Bytes bytes;
        std::string dates;
    };
    const Case cases[] = {
        {"CorvelDB.pdb", SampleDatabase(), ",\n\"first\":\"2026-06-01\",\"last\":\"2026-09-30\"}\n"},
        {"odd.pdb", OddTracks(), ",\n\"first\":null,\"last\":null}\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string database = dir.Write(c.name, c.bytes);
        const auto result = RunCli({"info", "--format=json", database});
        EXPECT_EQ(result.status, 0);
        EXPECT_EQ(result.out, ExportHead(database) + c.dates);
    }
}

TEST(CliInfo, TextsNamesAndListsAreShownSafelyAndInFull) {
    TempDir dir;
    const std::string odd = dir.Write("odd.pdb", OddTracks());
    const auto result = RunCli({"info", odd});
    EXPECT_EQ(result.status, 0);
    // The keys' column is as wide as the widest key in characters, not in bytes.
    EXPECT_EQ(result.out, TextMode(odd + "\n"
                                         "  name          (empty)\n"
                                         "  version       0\n"
                                         "  created       none\n"
                                         "  modified      none\n"
                                         "  last backup   none\n"
                                         "  entries       2 live, 0 deleted\n"
                                         "  data records  0\n"
                                         "  first record  none\n"
                                         "  last record   none\n"
                                         "  summary       3 records, 7 tracks, 2 choice lists\n"
                                         "  tracks        7 in force\n"
                                         "    Track 1      integer, no name\n"
                                         "    Caf\xc3\xa9         choice: list 5 not held\n"
                                         "    Mood         choice: 'Gr\xc3\xa9" "at', '', 'Low\\x1B[2J', 'a, b', 'it\\x27s \\x5Cx27'\n"
                                         "    Mood (2)     choice, named Mood: 'Gr\xc3\xa9" "at', '', 'Low\\x1B[2J', 'a, b', 'it\\x27s \\x5Cx27'\n"
                                         "    date (2)     unknown (type code 9), named date\n"
                                         "    Tab\\x09Name  yesno\n"
                                         "    Blank        choice: all nine texts empty\n"));
}

// The first and last calendar dates of the live data records: deleted ones and days past
// the year 9999 are not among them.
TEST(CliInfo, RecordDatesAreThoseOfTheLiveDatedRecords) {
    TempDir dir;
    constexpr std::uint32_t kPast9999 = 0xFFFFFFFFu;
    const auto record = [](std::uint32_t day, std::uint8_t attributes = 0) {
        return Record{DataRecord(day).Integer(1), attributes};
    };
    struct Case {
        std::vector<Record> data;
        std::string text;  // the two date lines
        std::string json;  // the end of the object
    };
    const Case cases[] = {
        {{record(DayNumber(2001, 4, 9)), record(DayNumber(1990, 1, 1), 0x80), record(kPast9999),
          record(DayNumber(1999, 12, 31)), record(DayNumber(2005, 1, 1), 0x80)},
         "  first record  1999-12-31\n  last record   2001-04-09\n",
         ",\n\"first\":\"1999-12-31\",\"last\":\"2001-04-09\"}\n"},
        {{record(kPast9999)}, "  first record  none\n  last record   none\n", ",\n\"first\":null,\"last\":null}\n"},
        {{record(DayNumber(1970, 1, 1))}, "  first record  1970-01-01\n  last record   1970-01-01\n",
         ",\n\"first\":\"1970-01-01\",\"last\":\"1970-01-01\"}\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        std::vector<Record> records = {{SummaryRecord(1, 1, 0)}, {DefinitionsRecord({{kInteger, 0, "n"}}, {})}};
        records.insert(records.end(), c.data.begin(), c.data.end());
        const std::string database = dir.Write("dates.pdb", BuildPdb({}, records));
        const auto text = RunCli({"info", database});
        EXPECT_NE(text.out.find(TextMode(c.text)), std::string::npos) << text.out;
        const auto json = RunCli({"info", "--format=json", database});
        EXPECT_TRUE(json.out.ends_with(c.json)) << json.out;
    }
}

// A FILE that cannot be opened is named and left out of the text; in json it keeps its
// place in the array as null.
TEST(CliInfo, AFileThatCannotBeOpenedLeavesTheOthers) {
    TempDir dir;
    const std::string sample = dir.Write("CorvelDB.pdb", SampleDatabase());
    const std::string odd = dir.Write("odd.pdb", OddTracks());
    const std::string missing = dir.File("missing.pdb");

    const auto text = RunCli({"info", sample, missing, odd});
    EXPECT_EQ(text.status, 1);
    EXPECT_EQ(text.out, RunCli({"info", sample}).out + TextMode("\n") + RunCli({"info", odd}).out);
    // The missing FILE's line, then the warning of the odd one (a damaged database).
    EXPECT_EQ(text.err.rfind("mavrix-cli: " + missing, 0), 0u) << text.err;
    EXPECT_EQ(std::count(text.err.begin(), text.err.end(), '\n'), 2) << text.err;
    EXPECT_TRUE(text.err.ends_with(RunCli({"info", odd}).err)) << text.err;

    const auto one = [&](const std::string& database) {
        std::string object = RunCli({"info", "--format=json", database}).out;
        object.pop_back();  // its line end
        return object;
    };
    const auto json = RunCli({"info", "--format=json", missing, sample, missing, odd});
    EXPECT_EQ(json.status, 1);
    EXPECT_EQ(json.out, "[\nnull,\n" + one(sample) + ",\nnull,\n" + one(odd) + "\n]\n");

    EXPECT_EQ(RunCli({"info", "--format=json", sample, odd}).out, "[\n" + one(sample) + ",\n" + one(odd) + "\n]\n");
    const auto alone = RunCli({"info", "--format=json", missing});
    EXPECT_EQ(alone.status, 1);
    EXPECT_EQ(alone.out, "");
}

// A read that fails part way: what came before it, marked as not all, after the warning
// and before the failure's message.
TEST(CliInfo, ADamagedFileIsShownAsFarAsItCanBeRead) {
    TempDir dir;
    const std::string damaged = dir.Write("far.pdb", SampleUnreachableFrom(60));
    const auto text = RunCli({"info", damaged});
    EXPECT_EQ(text.status, 1);
    EXPECT_NE(text.out.find(TextMode("  first record  2026-06-01\n")), std::string::npos) << text.out;
    EXPECT_NE(text.out.find(TextMode("    Sleep      choice: 'Restful', 'Light', 'Broken', 'Short', 'None'\n"
                                     "  not read      the last 64 of the 124 entries\n")),
              std::string::npos)
        << text.out;
    const std::string warning = "mavrix-cli: " + damaged + ": warning: damaged Corvel database: ";
    EXPECT_EQ(text.err.rfind(warning, 0), 0u) << text.err;
    const std::size_t second = text.err.find('\n') + 1;
    EXPECT_EQ(text.err.find("mavrix-cli: Seek failed on " + damaged + " (damaged: ", second), second) << text.err;

    const auto json = RunCli({"info", "--format=json", damaged});
    EXPECT_EQ(json.status, 1);
    const std::string head = ExportHead(dir.Write("CorvelDB.pdb", SampleDatabase()));
    EXPECT_EQ(json.out.rfind(head + ",\n\"first\":\"2026-06-01\",\"last\":", 0), 0u) << json.out;
    EXPECT_TRUE(json.out.ends_with(",\"incomplete\":true}\n")) << json.out;

    // A file cut short reads as the export reads it, with the warning alone.
    Bytes cut = SampleDatabase();
    cut.resize(cut.size() - 40);
    const auto cutShort = RunCli({"info", dir.Write("cut.pdb", cut)});
    EXPECT_EQ(cutShort.status, 0);
    EXPECT_EQ(std::count(cutShort.err.begin(), cutShort.err.end(), '\n'), 1) << cutShort.err;
}

TEST(CliInfo, UsageErrors) {
    struct Case {
        std::vector<std::string> args;
        std::string problem;
    };
    const Case cases[] = {
        {{"info"}, "info takes one FILE or more"},
        {{"info", "--delimiter=;", "a.pdb"}, "info takes no option '--delimiter'"},
        {{"info", "a.pdb", "--no-header"}, "info takes no option '--no-header'"},
        {{"info", "--bom", "a.pdb"}, "info takes no option '--bom'"},
        {{"info", "--output-dir", "out", "a.pdb"}, "info takes no option '--output-dir'"},
        {{"info", "-o", "x", "a.pdb"}, "info takes no option '-o'"},
        {{"info", "--output=x", "a.pdb"}, "info takes no option '--output'"},
        {{"info", "--format=csv", "a.pdb"}, "unknown format 'csv' for info (text or json)"},
        {{"info", "--format", "JSON", "a.pdb"}, "unknown format 'JSON' for info (text or json)"},
        {{"info", "--fromat=json", "a.pdb"}, "unknown option '--fromat'; did you mean '--format'?"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.problem);
        const auto result = RunCli(c.args);
        EXPECT_EQ(result.status, 2);
        EXPECT_EQ(result.out, "");
        EXPECT_EQ(result.err, TextMode("mavrix-cli: " + c.problem + "\nTry 'mavrix-cli --help'.\n"));
    }
    // The last --format counts, as for export.
    TempDir dir;
    const std::string sample = dir.Write("CorvelDB.pdb", SampleDatabase());
    const auto result = RunCli({"info", "--format=json", sample, "--format", "text"});
    EXPECT_EQ(result.status, 0);
    EXPECT_EQ(result.out.rfind(TextMode(sample + "\n  name          CorvelDB\n"), 0), 0u) << result.out;
}

#ifndef _WIN32
// Standard output that is one of the FILEs gets nothing, the others' info neither.
TEST(CliInfo, AStandardOutputThatIsADatabaseIsRefused) {
    TempDir dir;
    const std::string sample = dir.Write("CorvelDB.pdb", SampleDatabase());
    const std::string other = dir.Write("other.pdb", OddTracks());
    const std::string before = ReadWholeFile(other);
    for (const char* format : {"--format=text", "--format=json"}) {
        const auto result =
            test_support::RunCliInShell("", {"info", format, sample, other}, ">> " + test_support::ShellQuote(other));
        EXPECT_EQ(result.status, 1);
        EXPECT_EQ(result.err,
                  "mavrix-cli: will not write to standard output: it is the database '" + other + "' itself\n");
        EXPECT_TRUE(ReadWholeFile(other) == before) << "the database was written";
    }
}
#endif

}  // namespace

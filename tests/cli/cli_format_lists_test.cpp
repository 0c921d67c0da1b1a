// Where mavrix-cli lists its formats: the messages and help made from the table of formats,
// the list for scripts (--list-formats), and the manual page, which is written by hand and
// must follow it.
#include <gtest/gtest.h>

#include <algorithm>
#include <optional>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include "cli/arguments.h"
#include "cli/usage.h"
#include "output/formats.h"
#include "tests/support/test_support.h"
#include "tools/pdb_writer/sample_database.h"

namespace {

using test_support::ReadWholeFile;

// Holds the parser's messages, the help, the tool's output and the manual page to the rows of
// ExportFormats(), some by literal texts and some by walking the table. Parser tests go through
// Problem, or call ParseArguments directly where the parsed options matter; tool tests run
// mavrix-cli and compare its streams and files. Where a test walks the rows their order counts, as
// --list-formats and the manual page must follow it. A new or moved row therefore means changing
// the literal texts here too.
std::vector<std::string> TableNames() {
    std::vector<std::string> names;
    for (const FormatRow& row : ExportFormats()) names.emplace_back(row.name);
    return names;
}

// Splits at runs of whitespace, so an empty field gives an empty vector and compares equal to a
// row without extensions. A carriage return at the end of a line counts as whitespace and stays
// out of the last word.
std::vector<std::string> Words(const std::string& text) {
    std::istringstream in(text);
    std::vector<std::string> words;
    for (std::string word; in >> word;) words.push_back(word);
    return words;
}

// Returns the message alone, or nullopt when the arguments are accepted; what was parsed is
// dropped. The views point into the caller's strings, which must live until the call returns.
std::optional<std::string> Problem(std::vector<std::string_view> args) {
    Arguments parsed;
    return ParseArguments(args, parsed);
}

TEST(FormatLists, MessagesAndHelpListTheFormatsAsSentences) {
    EXPECT_EQ(Problem({"export", "--format=xml", "a", "b"}), "unknown format 'xml' (legacy, csv, json, ndjson, html, sqlite, sql or fhir)");
    // No --format is given: b.json makes the format json, and --bom is refused for a format that
    // was chosen by the name.
    EXPECT_EQ(Problem({"export", "--bom", "a", "b.json"}), "--delimiter, --no-header, --bom and --status need --format=csv");
    const std::string help = HelpText(Command::exportData);
    // The match takes in the line breaks and indentation, so a change of wrapping fails as surely
    // as a new format or extension.
    EXPECT_NE(help.find("\n  --format=F        legacy, csv, json, ndjson, html, sqlite, sql or fhir\n"
                        "                    without it, OUT's extension decides: .csv csv, .json json, .ndjson\n"
                        "                    or .jsonl ndjson, .html or .htm html, .sqlite, .sqlite3 or .db\n"
                        "                    sqlite, .sql sql, .fhir.json fhir; csv for -, any other name and\n"
                        "                    --output-dir\n"),
              std::string::npos)
        << help;
    EXPECT_NE(help.find("\n(.csv, .json, .ndjson, .html, .sqlite, .sql, .fhir.json);\n"), std::string::npos) << help;  // .csv once
}

// Without --format, OUT's name decides, letter case aside, and csv serves every other
// OUT; a --format that the name contradicts is written as asked, after a warning.
TEST(FormatLists, TheFormatFollowsTheOutputsName) {
    // warned is true where --format names one format and OUT's extension belongs to another: json
    // into x.csv warns, json into x.txt does not, as .txt belongs to none. legacy into x.csv
    // passes without a warning.
    struct Case {
        std::vector<std::string_view> args;
        ExportFormat format;
        bool warned;
    };
    // The near misses count as much as the matches: json has no dot and visit.fhir lacks .json, so
    // both fall to csv. visit.fhir.json ends in .json as well as .fhir.json, so a search that
    // stopped at the first match could answer json.
    const Case cases[] = {
        {{"export", "db", "weight.csv"}, ExportFormat::csv, false},
        {{"export", "db", "WEIGHT.CSV"}, ExportFormat::csv, false},
        {{"export", "db", "x.json"}, ExportFormat::json, false},
        {{"export", "db", "x.ndjson"}, ExportFormat::ndjson, false},
        {{"export", "db", "x.JsonL"}, ExportFormat::ndjson, false},
        {{"export", "db", "x.html"}, ExportFormat::html, false},
        {{"export", "db", "x.htm"}, ExportFormat::html, false},
        {{"export", "db", "visit.fhir.json"}, ExportFormat::fhir, false},  // the longest extension wins
        {{"export", "db", "VISIT.FHIR.JSON"}, ExportFormat::fhir, false},
        {{"export", "db", "visit.fhir"}, ExportFormat::csv, false},
        {{"export", "--format=fhir", "db", "x.json"}, ExportFormat::fhir, true},
        {{"export", "db", "x.txt"}, ExportFormat::csv, false},
        {{"export", "db", "json"}, ExportFormat::csv, false},
        {{"export", "db", "-"}, ExportFormat::csv, false},
        {{"export", "--output-dir", "out", "db"}, ExportFormat::csv, false},
        {{"export", "--format=legacy", "db", "x.csv"}, ExportFormat::legacy, false},
        {{"export", "--format=json", "db", "x.csv"}, ExportFormat::json, true},
        {{"export", "--format=csv", "db", "x.htm"}, ExportFormat::csv, true},
        {{"export", "--format=json", "db", "x.txt"}, ExportFormat::json, false},
        {{"export", "--delimiter=;", "db", "x.csv"}, ExportFormat::csv, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::PrintToString(std::vector<std::string>(c.args.begin(), c.args.end())));
        // A new Arguments for each case, so that no format or warning is left over from the one
        // before.
        Arguments parsed;
        ASSERT_EQ(ParseArguments(c.args, parsed), std::nullopt);
        EXPECT_EQ(parsed.options.format, c.format);
        EXPECT_EQ(parsed.warning.has_value(), c.warned);
    }
    Arguments parsed;
    ASSERT_EQ(ParseArguments(std::vector<std::string_view>{"export", "--format=json", "db", "x.csv"}, parsed), std::nullopt);
    // The parser's warning has neither the "mavrix-cli: " in front nor the line break; both are
    // there once the tool prints it, as the next test expects.
    EXPECT_EQ(parsed.warning, "x.csv: warning: writing json as --format asks, though the name says csv");
}

// The tool writes what the name asks for, and says so when --format contradicts it.
TEST(FormatLists, TheToolWritesWhatTheNameAsksFor) {
    test_support::TempDir dir;
    const std::string sample = dir.Write("CorvelDB.pdb", pdb_writer::SampleDatabase());
    const std::string json = dir.File("x.JSON");
    ASSERT_EQ(test_support::RunCli({"export", sample, json}).status, 0);
    // The same export with its format spelled out and sent to standard output is the reference for
    // both files.
    const std::string asked = test_support::RunCli({"export", "--format=json", sample, "-"}).out;
    // Comparing inside EXPECT_TRUE keeps a mismatch from printing two whole exports.
    EXPECT_TRUE(test_support::ReadWholeFile(json) == asked);
    const std::string csv = dir.File("x.csv");
    const auto warned = test_support::RunCli({"export", "--format=json", sample, csv});
    // The contradiction costs a warning only: the status stays 0 and x.csv holds json.
    EXPECT_EQ(warned.status, 0);
    EXPECT_EQ(warned.err, test_support::TextMode("mavrix-cli: " + csv +
                                                 ": warning: writing json as --format asks, though the name says csv\n"));
    EXPECT_TRUE(test_support::ReadWholeFile(csv) == asked);
}

// Each csv option and each end of a period is taken with exactly the formats whose rows
// say it applies.
TEST(FormatLists, FormatOptionsGoWithTheFormatsThatTakeThem) {
    // applies points to a bool member of FormatRow, so one case can be put to every row:
    // row.*c.applies reads that row's own flag. problem is the message due where the flag is
    // false.
    struct Case {
        std::string_view option;
        bool FormatRow::*applies;
        const char* problem;
    };
    // Each period case gives one end alone, which is enough to need a fitting format. The message
    // spells out the formats, so a new row with periodOptions set changes both literals.
    const Case cases[] = {
        {"--delimiter=;", &FormatRow::csvOptions, "--delimiter, --no-header, --bom and --status need --format=csv"},
        {"--no-header", &FormatRow::csvOptions, "--delimiter, --no-header, --bom and --status need --format=csv"},
        {"--bom", &FormatRow::csvOptions, "--delimiter, --no-header, --bom and --status need --format=csv"},
        {"--status", &FormatRow::csvOptions, "--delimiter, --no-header, --bom and --status need --format=csv"},
        {"--from=2026-06-01", &FormatRow::periodOptions,
         "--from and --to need --format=csv, --format=json, --format=ndjson, --format=html, --format=sqlite, "
         "--format=sql or --format=fhir"},
        {"--to=2026-06-30", &FormatRow::periodOptions,
         "--from and --to need --format=csv, --format=json, --format=ndjson, --format=html, --format=sqlite, "
         "--format=sql or --format=fhir"},
    };
    for (const FormatRow& row : ExportFormats()) {
        const std::string format = "--format=" + std::string(row.name);
        for (const Case& c : cases) {
            SCOPED_TRACE(format + " " + std::string(c.option));
            // The option stands before --format, so it cannot be judged until the later argument
            // has been read.
            const auto problem = Problem({"export", c.option, format, "a", "b"});
            if (row.*c.applies) {
                EXPECT_EQ(problem, std::nullopt);
            } else {
                EXPECT_EQ(problem, c.problem);
            }
        }
    }
}

// Scripts and the completion take the formats from `mavrix-cli --list-formats`: a line
// per row, its name, its extensions and the words of what applies to it.
TEST(FormatLists, ListFormatsPrintsTheTable) {
    const auto run = test_support::RunCli({"--list-formats"});
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(run.err, "");
    std::istringstream lines(run.out);
    for (const FormatRow& row : ExportFormats()) {
        SCOPED_TRACE(std::string(row.name));
        std::string line;
        ASSERT_TRUE(std::getline(lines, line));
        // In a line "ab<tab>x y<tab>file" tab is 2 and secondTab is 6, so the middle field is the
        // 3 characters from 3 on. Without any tab, tab + 1 wraps to 0 and the second search fails
        // too, so the one assertion on secondTab covers both.
        const std::size_t tab = line.find('\t'), secondTab = line.find('\t', tab + 1);
        ASSERT_NE(secondTab, std::string::npos) << line;
        EXPECT_EQ(line.substr(0, tab), row.name);
        EXPECT_EQ(Words(line.substr(tab + 1, secondTab - tab - 1)),
                  std::vector<std::string>(row.extensions.begin(), row.extensions.end()));
        const std::vector<std::string> words = Words(line.substr(secondTab + 1));
        const auto has = [&](const char* word) { return std::find(words.begin(), words.end(), word) != words.end(); };
        // Each word is compared with its flag both ways: a missing word fails, and so does one
        // printed for a row that lacks the property.
        EXPECT_EQ(has("merge"), row.merges);
        EXPECT_EQ(has("csv-options"), row.csvOptions);
        EXPECT_EQ(has("period"), row.periodOptions);
        EXPECT_EQ(has("by-extension"), row.chosenByExtension);
        EXPECT_EQ(has("file"), row.makeFileFormatter != nullptr);
        // The checks above cannot see a word they do not ask for; this loop rejects it.
        for (const std::string& word : words) {
            EXPECT_TRUE(word == "merge" || word == "csv-options" || word == "period" || word == "by-extension" ||
                        word == "file")
                << word;
        }
    }
    // One more read after the last row must fail, or the tool has printed a line that no row
    // accounts for.
    std::string rest;
    EXPECT_FALSE(std::getline(lines, rest)) << rest;
    EXPECT_EQ(Problem({"--list-format"}), "unknown option '--list-format'; did you mean '--list-formats'?");
}

// The option's line under --format, and the entries of the section FORMATS.
TEST(FormatLists, TheManualPageNamesEveryFormatInTheTablesOrder) {
    const std::string page = ReadWholeFile(MAVRIX_SOURCE_DIR "/docs/mavrix-cli.1");
    std::string optionLine = ".BR";  // `.BR legacy ", " csv ", " ... " or " html .`
    const auto rows = ExportFormats();
    // .BR sets its arguments in bold and roman by turns and joins them without spaces, so the
    // separators are quoted arguments. Rows a, b and c give: .BR a ", " b " or " c .
    for (std::size_t index = 0; index < rows.size(); ++index) {
        if (index > 0) optionLine += index + 1 == rows.size() ? " \" or \"" : " \", \"";
        optionLine += ' ';
        optionLine += rows[index].name;
    }
    optionLine += " .\n";
    EXPECT_NE(page.find(".BI \\-\\-format= F\nWrite the format\n.IR F :\n" + optionLine), std::string::npos)
        << "expected " << optionLine;

    const std::size_t section = page.find("\n.SH FORMATS\n");
    ASSERT_NE(section, std::string::npos);
    // The search starts at section + 1, as the heading itself would match. If FORMATS were the
    // last section, find would give npos, and substr would stop at the end of the page.
    const std::string formats = page.substr(section, page.find("\n.SH ", section + 1) - section);
    std::vector<std::string> entries;
    // Only a .TP followed directly by a .B line counts as an entry; its name is the rest of that
    // line.
    for (std::size_t at = formats.find("\n.TP\n.B "); at != std::string::npos; at = formats.find("\n.TP\n.B ", at + 1)) {
        const std::size_t nameBegin = at + std::string_view("\n.TP\n.B ").size();
        entries.push_back(formats.substr(nameBegin, formats.find('\n', nameBegin) - nameBegin));
    }
    EXPECT_EQ(entries, TableNames());
}

}  // namespace

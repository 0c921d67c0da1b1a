// Where mavrix-cli lists its formats: the messages and help made from the table of formats,
// and the bash completion and the manual page, which are written by hand and must follow it.
#include <gtest/gtest.h>

#include <optional>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include "cli/arguments.h"
#include "cli/usage.h"
#include "output/formats.h"
#include "tests/support/test_support.h"

namespace {

using test_support::ReadWholeFile;

std::vector<std::string> TableNames() {
    std::vector<std::string> names;
    for (const FormatRow& row : ExportFormats()) names.emplace_back(row.name);
    return names;
}

std::vector<std::string> Words(const std::string& text) {
    std::istringstream in(text);
    std::vector<std::string> words;
    for (std::string word; in >> word;) words.push_back(word);
    return words;
}

std::optional<std::string> Problem(std::vector<std::string_view> args) {
    Arguments parsed;
    return ParseArguments(args, parsed);
}

TEST(FormatLists, MessagesAndHelpListTheFormatsAsSentences) {
    EXPECT_EQ(Problem({"export", "--format=xml", "a", "b"}), "unknown format 'xml' (legacy, csv, json, ndjson or html)");
    EXPECT_EQ(Problem({"export", "--bom", "a", "b"}), "--delimiter, --no-header and --bom need --format=csv");
    const std::string help = HelpText(Command::exportData);
    EXPECT_NE(help.find("\n  --format=F        legacy (the default), csv, json, ndjson or html\n"), std::string::npos)
        << help;
    EXPECT_NE(help.find("\n(.csv, .json, .ndjson, .html); "), std::string::npos) << help;  // .csv once
}

// Each csv option is taken with exactly the formats whose rows say it applies.
TEST(FormatLists, CsvOptionsGoWithTheFormatsThatTakeThem) {
    for (const FormatRow& row : ExportFormats()) {
        const std::string format = "--format=" + std::string(row.name);
        for (const std::string_view option : {"--delimiter=;", "--no-header", "--bom"}) {
            SCOPED_TRACE(format + " " + std::string(option));
            const auto problem = Problem({"export", option, format, "a", "b"});
            if (row.csvOptions) {
                EXPECT_EQ(problem, std::nullopt);
            } else {
                EXPECT_EQ(problem, "--delimiter, --no-header and --bom need --format=csv");
            }
        }
    }
}

TEST(FormatLists, TheCompletionOffersEveryFormatInTheTablesOrder) {
    const std::string script = ReadWholeFile(MAVRIX_SOURCE_DIR "/cli/mavrix-cli.bash-completion");
    const std::string assignment = "\n_mavrix_cli_formats=\"";
    const std::size_t begin = script.find(assignment);
    ASSERT_NE(begin, std::string::npos);
    const std::size_t valueBegin = begin + assignment.size();
    const std::string value = script.substr(valueBegin, script.find('"', valueBegin) - valueBegin);
    EXPECT_EQ(Words(value), TableNames());
}

// The option's line under --format, and the entries of the section FORMATS.
TEST(FormatLists, TheManualPageNamesEveryFormatInTheTablesOrder) {
    const std::string page = ReadWholeFile(MAVRIX_SOURCE_DIR "/docs/mavrix-cli.1");
    std::string optionLine = ".BR";  // `.BR legacy " (the default), " csv ", " ... " or " html .`
    const auto rows = ExportFormats();
    for (std::size_t index = 0; index < rows.size(); ++index) {
        if (index > 0) {
            const bool byDefault = rows[index - 1].format == ExportOptions{}.format;
            optionLine += " \"";
            if (byDefault) optionLine += " (the default)";
            optionLine += index + 1 == rows.size() ? " or \"" : ", \"";
        }
        optionLine += ' ';
        optionLine += rows[index].name;
    }
    optionLine += " .\n";
    EXPECT_NE(page.find(".BI \\-\\-format= F\nWrite the format\n.IR F :\n" + optionLine), std::string::npos)
        << "expected " << optionLine;

    const std::size_t section = page.find("\n.SH FORMATS\n");
    ASSERT_NE(section, std::string::npos);
    const std::string formats = page.substr(section, page.find("\n.SH ", section + 1) - section);
    std::vector<std::string> entries;
    for (std::size_t at = formats.find("\n.TP\n.B "); at != std::string::npos; at = formats.find("\n.TP\n.B ", at + 1)) {
        const std::size_t nameBegin = at + std::string_view("\n.TP\n.B ").size();
        entries.push_back(formats.substr(nameBegin, formats.find('\n', nameBegin) - nameBegin));
    }
    EXPECT_EQ(entries, TableNames());
}

}  // namespace

// A file name never forges a line, acts on the terminal or reorders what it shows:
// messages, verdict lines, the batch's lines and the report's Loading line show its
// control characters, bidirectional ones too, as \xNN.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>

#include "tests/support/test_support.h"
#include "tools/pdb_writer/sample_database.h"

namespace {

#ifndef _WIN32  // Windows names hold no control characters
namespace fs = std::filesystem;
using test_support::RunCli;
using test_support::TempDir;

// Whether `text` is lines of printable bytes alone, each ended by LF.
bool OnlyWholeLines(const std::string& text) {
    return (text.empty() || text.back() == '\n') &&
           std::none_of(text.begin(), text.end(), [](char c) {
               const auto byte = static_cast<unsigned char>(c);
               return (byte < 0x20 && c != '\n' && c != '\t') || byte == 0x7F;
           });
}

TEST(CliNamesOnTerminal, ANameWithControlCharactersStaysOneLine) {
    struct Case {
        std::string stem;
        std::string shown;
    };
    const Case cases[] = {
        {"a\x1b]0;owned\x07\r\nmavrix-cli: forged", "a\\x1B]0;owned\\x07\\x0D\\x0Amavrix-cli: forged"},
        {"csi\xc2\x9b" "2J", "csi\\xC2\\x9B2J"},
        {"report\xe2\x80\xae" "fdp", "report\\xE2\\x80\\xAEfdp"},  // U+202E would show it as "reportpdf"
        {"caf\xc3\xa9", "caf\xc3\xa9"},  // an ordinary name keeps its bytes
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.shown);
        TempDir dir;
        const std::string path = dir.Write(c.stem + ".pdb", pdb_writer::SampleDatabase());
        const std::string shown = dir.path() + "/" + c.shown + ".pdb";

        const auto check = RunCli({"check", path});
        EXPECT_EQ(check.status, 0);
        EXPECT_EQ(check.out.rfind(shown + ": sound Corvel database\n", 0), 0u) << check.out;
        EXPECT_TRUE(OnlyWholeLines(check.out)) << check.out;

        const auto report = RunCli({"report", path});
        EXPECT_EQ(report.status, 0);
        EXPECT_EQ(report.out.rfind("Loading Patient Database file: <" + shown + ">\n", 0), 0u) << report.out;
        EXPECT_TRUE(OnlyWholeLines(report.out));

        const std::string missing = dir.File(c.stem + "-gone.pdb");
        const std::string missingShown = dir.path() + "/" + c.shown + "-gone.pdb";
        const auto failed = RunCli({"report", missing});
        EXPECT_EQ(failed.status, 1);
        EXPECT_EQ(failed.err, "mavrix-cli: " + missingShown + " was not found.\n");
        EXPECT_EQ(failed.out, "Loading Patient Database file: <" + missingShown + ">\n");

        const std::string out = dir.File("out");
        const auto batch = RunCli({"export", "--output-dir", out, path});
        EXPECT_EQ(batch.status, 0);
        EXPECT_EQ(batch.err, "mavrix-cli: " + shown + ": written to " + out + "/" + c.shown + ".csv\n");
        EXPECT_TRUE(fs::is_regular_file(fs::path(out) / (c.stem + ".csv"))) << "the file has its own name";
    }
}
#endif

// A usage error quotes what was typed, control characters escaped as in every message.
TEST(CliNamesOnTerminal, AUsageErrorStaysOneLine) {
    const auto result = test_support::RunCli({"frob\x1b]0;owned\x07"});
    EXPECT_EQ(result.status, 2);
    EXPECT_EQ(result.err, test_support::TextMode("mavrix-cli: unknown command 'frob\\x1B]0;owned\\x07'\n"
                                                 "Try 'mavrix-cli --help'.\n"));
}

}  // namespace

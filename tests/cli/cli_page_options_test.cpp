// The options of the html page through mavrix-cli: --title names the page of an export, a
// batch and a merge; it and --print-table need the html format (tests/browser prints the
// table).
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "cli/arguments.h"
#include "tests/support/test_support.h"

namespace {

using test_support::ReadWholeFile;
using test_support::RunCli;

// Adjacent literals are joined here, so MAVRIX_SOURCE_DIR must expand to a string literal. The
// tests only read this sample; their pages go to a TempDir.
const std::string kSample = MAVRIX_SOURCE_DIR "/examples/CorvelDB.pdb";

// The arguments go straight to ParseArguments, without a run of the program. A case expects
// std::nullopt where the line is accepted, otherwise the exact message.
TEST(CliPageOptions, TitleAndPrintTableGoWithHtmlAlone) {
    struct Case {
        std::vector<std::string_view> args;
        std::optional<std::string> problem;
    };
    // The format may come from --format or from the ending of the output's name: visit.html passes
    // without --format, visit.csv does not. With --output-dir and no --format there is no such
    // name, so --title is refused. A title of blanks alone counts as missing.
    const Case cases[] = {
        {{"export", "--title=Ann Lee", "--print-table", "db", "visit.html"}, std::nullopt},
        {{"export", "--title", "Ann Lee", "--format=html", "--output-dir=out", "a", "b"}, std::nullopt},
        {{"merge", "--title=Ann Lee", "--print-table", "-o", "all.html", "a", "b"}, std::nullopt},
        {{"export", "--title=Ann Lee", "db", "visit.csv"}, "--title needs --format=html"},
        {{"export", "--title=Ann Lee", "--output-dir=out", "db"}, "--title needs --format=html"},
        {{"merge", "--print-table", "-o", "all.json", "a"}, "--print-table needs --format=html"},
        {{"export", "--print-table", "--format=fhir", "db", "-"}, "--print-table needs --format=html"},
        {{"export", "--title= \t", "db", "visit.html"}, "--title needs the page's title"},
        {{"export", "--print-table=yes", "db", "visit.html"}, "--print-table takes no value"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::PrintToString(std::vector<std::string>(c.args.begin(), c.args.end())));
        Arguments parsed;
        EXPECT_EQ(ParseArguments(c.args, parsed), c.problem);
    }
}

// The heading between <h1> and </h1>, and the text of <title>.
std::pair<std::string, std::string> HeadingAndTitle(const std::string& page) {
    // The closing tag is sought from the opening one onwards. For "<h1>Ann Lee</h1>" at 0 the
    // close is at 11, so 11 - 0 - 4 = 7 characters are taken. A missing opening tag gives
    // "(none)", which fails the comparison instead of throwing.
    const auto between = [&page](const std::string& open, const std::string& close) {
        const std::size_t start = page.find(open);
        if (start == std::string::npos) return std::string("(none)");
        return page.substr(start + open.size(), page.find(close, start) - start - open.size());
    };
    return {between("<h1>", "</h1>"), between("<title>", "</title>")};
}

// Without --title the <title> is the heading plus a suffix; with it both hold the given text
// alone. The page is compared as raw html, hence &lt; and &gt;.
TEST(CliPageOptions, TheTitleNamesThePageOfEachCommand) {
    test_support::TempDir dir;
    struct Case {
        std::vector<std::string> args;
        std::string page;  // written by the command
        std::string heading;
        std::string title;
    };
    // The bytes are an en dash in UTF-8. The space after \x93 also ends the escape, which would
    // otherwise take in the C, a hex digit.
    const std::string dash = " \xE2\x80\x93 Corvel database";
    const std::vector<Case> cases = {
        {{"export", kSample, dir.File("one.html")}, "one.html", "CorvelDB", "CorvelDB" + dash},
        {{"export", "--title=Ann <Lee>", kSample, dir.File("two.html")}, "two.html", "Ann &lt;Lee&gt;", "Ann &lt;Lee&gt;"},
        {{"export", "--format=html", "--title=Ann Lee", "--output-dir=" + dir.File("batch"), kSample},
         "batch/CorvelDB.html", "Ann Lee", "Ann Lee"},
        {{"merge", "-o", dir.File("merged.html"), kSample, kSample}, "merged.html", "CorvelDB: history of 2 backups",
         "CorvelDB: history of 2 backups" + dash},
        {{"merge", "--title=Ann Lee, June to September", "-o", dir.File("titled.html"), kSample}, "titled.html",
         "Ann Lee, June to September", "Ann Lee, June to September"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.page);
        const auto run = RunCli(c.args);
        ASSERT_EQ(run.status, 0) << run.err;
        EXPECT_EQ(HeadingAndTitle(ReadWholeFile(dir.File(c.page))), std::make_pair(c.heading, c.title));
    }
}

}  // namespace

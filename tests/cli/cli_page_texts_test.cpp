// The texts of the html page as a browser reads them (tests/browser/page_texts.py, headless
// Chromium): every byte of a name where the page holds it as data, and names that cannot
// reorder the page's text.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "tests/support/test_support.h"
#include "tools/pdb_writer/pdb_writer.h"

namespace {

using namespace pdb_writer;
using test_support::ReadWholeFile;
using test_support::RunCli;

#ifndef _WIN32
// The page's texts as JSON (ASCII, "\r" for a CR, "\u202e" for U+202E).
std::string TextsOf(const test_support::TempDir& dir, const std::string& page) {
    const auto quote = test_support::ShellQuote;
    const std::string texts = dir.File("texts.json");
    const int status = std::system(("python3 " + quote(MAVRIX_SOURCE_DIR "/tests/browser/page_texts.py") + " " +
                                    quote(page) + " >" + quote(texts) + " 2>&1")
                                       .c_str());
    EXPECT_EQ(status, 0) << ReadWholeFile(texts);
    return ReadWholeFile(texts);
}

// Every directional formatting character, in UTF-8: U+061C, U+200E, U+200F, U+202A to
// U+202E, U+2066 to U+2069.
constexpr const char* kDirectional =
    "\xD8\x9C\xE2\x80\x8E\xE2\x80\x8F\xE2\x80\xAA\xE2\x80\xAB\xE2\x80\xAC\xE2\x80\xAD\xE2\x80\xAE"
    "\xE2\x81\xA6\xE2\x81\xA7\xE2\x81\xA8\xE2\x81\xA9";
// They as the page shows them, in JSON.
constexpr const char* kDirectionalShown =
    "\\\\u061C\\\\u200E\\\\u200F\\\\u202A\\\\u202B\\\\u202C\\\\u202D\\\\u202E\\\\u2066\\\\u2067\\\\u2068\\\\u2069";

TEST(CliPageTexts, CrsReadBackAsCrsAndDirectionalCharactersAreShownEscaped) {
    test_support::TempDir dir;
    const std::vector<Track> tracks = {{kChoice, 0, "a\r\nb"}, {kInteger, 0, "c\rd"}, {kInteger, 0, "e\nf"}};
    const std::vector<pdb_writer::NinerList> lists = {{{"x\r\ny", "\r", "lone\rcr"}}};
    const std::vector<Record> records = {{SummaryRecord(3, 3, 1)},
                                         {DefinitionsRecord(tracks, lists)},
                                         {pdb_writer::DataRecord(DayNumber(2026, 6, 1)).Choice(0).Integer(1).Integer(2)},
                                         {pdb_writer::DataRecord(DayNumber(2026, 6, 2)).Choice(2).Integer(3).Integer(4)}};
    const std::string name = std::string("report") + kDirectional + "fdp.pdb";
    const std::string database = dir.Write(name, BuildPdb({}, records));
    const std::string page = dir.File("page.html");
    ASSERT_EQ(RunCli({"export", database, page}).status, 0);

    const std::string texts = TextsOf(dir, page);
    const std::string shownName = std::string("report") + kDirectionalShown + "fdp.pdb";
    EXPECT_NE(texts.find("[\"File\", \"" + shownName + "\"]"), std::string::npos) << texts;
    EXPECT_EQ(texts.find("\\u202e"), std::string::npos) << "no directional character itself";
    // The keys, as headings, titles and columns; the choices' texts as data and labels.
    EXPECT_NE(texts.find("{\"heading\": \"a\\r\\nb\", \"svgTitle\": \"a\\r\\nb\", \"ticks\": "
                         "[[\"x\\r\\ny\", \"x\\r\\ny\"], [\"\\r\", \"\\r\"], [\"lone\\rcr\", \"lone\\rcr\"]]}"),
              std::string::npos)
        << texts;
    EXPECT_NE(texts.find("{\"heading\": \"c\\rd\", \"svgTitle\": \"c\\rd\""), std::string::npos) << texts;
    EXPECT_NE(texts.find("\"summary\": [\"a\\r\\nb\", \"c\\rd\", \"e\\nf\"]"), std::string::npos) << texts;
    EXPECT_NE(texts.find("\"columns\": [\"date\", \"a\\r\\nb\", \"c\\rd\", \"e\\nf\"], \"rows\": "
                         "[[\"2026-06-01\", \"x\\r\\ny\", \"1\", \"2\"], [\"2026-06-02\", \"lone\\rcr\", \"3\", \"4\"]]"),
              std::string::npos)
        << texts;

    // A merge's table of backups shows each path.
    const std::string merged = dir.File("merged.html");
    ASSERT_EQ(RunCli({"merge", "-o", merged, database}).status, 0);
    const std::string mergedTexts = TextsOf(dir, merged);
    EXPECT_NE(mergedTexts.find("\"backups\": [[\"" + dir.File(std::string("report") + kDirectionalShown + "fdp.pdb")),
              std::string::npos)
        << mergedTexts;
    EXPECT_EQ(mergedTexts.find("\\u202e"), std::string::npos);
}
#endif

}  // namespace

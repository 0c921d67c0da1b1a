// The html format: what the page holds beyond what the browser test counts.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "database/load.h"
#include "database/session.h"
#include "output/export.h"
#include "tests/support/string_sink.h"
#include "tests/support/test_support.h"

namespace {

using test_support::StringSink;
using namespace pdb_writer;

ExportOptions Html() {
    ExportOptions options;
    options.format = ExportFormat::html;
    return options;
}

// The page of a database; a failure of the walk is caught, and what was written kept.
std::string PageOf(const Bytes& database, const std::string& name = "CorvelDB.pdb") {
    test_support::TempDir dir;
    const std::string path = dir.Write(name, database);
    DatabaseSession session;
    StringReportList report;
    try {
        LoadDatabase(session, path, report);
    } catch (const CException&) {
    }
    StringSink sink;
    try {
        EXPECT_TRUE(WriteExport(session, Html(), sink));
    } catch (const CException&) {
    }
    return sink.bytes;
}

std::size_t Occurrences(const std::string& text, const std::string& part) {
    std::size_t count = 0;
    for (std::size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++count;
    return count;
}

// Texts of the database reach the page as text, never as markup, and nothing on the page
// asks for anything.
TEST(HtmlPage, TextsAreEscapedAndNothingIsFetched) {
    Header header;
    header.name = "<b>Jo & \"Ann\"";
    const std::string page =
        PageOf(BuildPdb(header, {{SummaryRecord(1, 2, 1)},
                                 {DefinitionsRecord({{kChoice, 0, "<script>x"}, {9, 0, "Odd"}}, {{{"a<b", "caf\xe9"}}})},
                                 {pdb_writer::DataRecord(DayNumber(2001, 4, 9)).Choice(0)}}),
               "Jo & Ann's.pdb");
    EXPECT_EQ(page.find("<script"), std::string::npos);
    EXPECT_EQ(page.find("<b>"), std::string::npos);
    EXPECT_NE(page.find("&lt;b&gt;Jo &amp; &quot;Ann&quot;"), std::string::npos);
    EXPECT_NE(page.find("<td>a&lt;b</td>"), std::string::npos);
    EXPECT_NE(page.find("caf\xc3\xa9"), std::string::npos);
    EXPECT_NE(page.find("Jo &amp; Ann&#39;s.pdb"), std::string::npos) << "the file's name";
    EXPECT_NE(page.find("Type code 9: this track holds no values."), std::string::npos);
    for (const char* fetch : {"http:", "https:", "src=", "url(", "@import"}) {
        EXPECT_EQ(page.find(fetch), std::string::npos) << fetch;
    }
    EXPECT_NE(page.find("default-src 'none'"), std::string::npos) << "the page forbids itself any request";
}

// More records than the plot has pixels: each column drawn as its range, and the table
// holds the first and last 500 records.
TEST(HtmlPage, ALargeDatabaseIsDrawnByPixelColumnAndItsTableCut) {
    std::vector<Record> records = {{SummaryRecord(1200, 2, 0)},
                                   {DefinitionsRecord({{kInteger, 0, "Steps"}, {kTime, 0, "Pill"}}, {})}};
    for (int day = 0; day < 1200; ++day) {
        records.push_back({pdb_writer::DataRecord(DayNumber(2001, 1, 1) + static_cast<std::uint32_t>(day))
                               .Integer(day)
                               .Time(day % 2 == 0 ? 8 : 255, 30)});  // 600 times: every one drawn
    }
    const std::string page = PageOf(BuildPdb({}, records));
    EXPECT_EQ(Occurrences(page, "Each pixel column shows the lowest and the highest value of its days.</figcaption>"), 1u);
    EXPECT_EQ(Occurrences(page, "<circle class=\"mark"), 600u);
    EXPECT_EQ(Occurrences(page, "<tr><td>"), 1000u);
    EXPECT_NE(page.find("<tr><td>2001-01-01</td><td>0</td><td>08:30</td></tr>"), std::string::npos);
    EXPECT_NE(page.find("<tr><td>2004-04-14</td><td>1199</td><td></td></tr>"), std::string::npos);
    EXPECT_NE(page.find("200 records left out"), std::string::npos);
    EXPECT_LT(page.size(), 200000u);
}

// A walk that fails says so at the top; the records before the failure are shown.
TEST(HtmlPage, AFailureIsNamedAtTheTop) {
    Record beyond{pdb_writer::DataRecord(DayNumber(2001, 4, 10)).Integer(2)};
    beyond.offset = 0x80000000;
    const std::string page = PageOf(BuildPdb({}, {{SummaryRecord(2, 1, 0)},
                                                  {DefinitionsRecord({{kInteger, 0, "n"}}, {})},
                                                  {pdb_writer::DataRecord(DayNumber(2001, 4, 9)).Integer(1)},
                                                  beyond}));
    EXPECT_NE(page.find("<p class=\"failure\">Reading the database failed: "), std::string::npos) << page;
    EXPECT_NE(page.find("The page shows the records before the failure."), std::string::npos);
    EXPECT_NE(page.find("<tr><td>2001-04-09</td><td>1</td></tr>"), std::string::npos);
    EXPECT_EQ(page.substr(page.size() - 8), "</html>\n");
}

// A database of very many tracks: the page shows the first 256, and says so.
TEST(HtmlPage, ThePageShowsAtMost256Tracks) {
    const std::vector<Track> tracks(300, Track{kInteger, 0, "n"});
    pdb_writer::DataRecord record(DayNumber(2001, 4, 9));
    for (std::size_t i = 0; i < tracks.size(); ++i) record.Integer(static_cast<std::int32_t>(i));
    const std::string page = PageOf(BuildPdb({}, {{SummaryRecord(1, 300, 0)}, {DefinitionsRecord(tracks, {})}, {record}}));
    EXPECT_EQ(Occurrences(page, "<figure class=\"chart\""), 256u);
    EXPECT_EQ(Occurrences(page, "<th>"), 257u) << "the date and 256 keys";
    EXPECT_NE(page.find("The database defines 300 tracks; the page shows the first 256."), std::string::npos);
}

}  // namespace

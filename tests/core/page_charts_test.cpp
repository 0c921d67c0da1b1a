// The charts of the html page: what a database rewritten while the page reads it leaves,
// and the bars of the share of yes over long spans.
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

#include "database/load.h"
#include "database/session.h"
#include "output/export.h"
#include "tests/support/changing_file.h"
#include "tests/support/string_sink.h"
#include "tests/support/test_support.h"

namespace {

using namespace pdb_writer;
using test_support::ChangingFile;
using test_support::ReadWholeFile;

ExportOptions Html() {
    ExportOptions options;
    options.format = ExportFormat::html;
    return options;
}

std::vector<std::string> Captions(const std::string& page) {
    std::vector<std::string> captions;
    for (std::size_t at = page.find("<figcaption>"); at != std::string::npos; at = page.find("<figcaption>", at + 1)) {
        const std::size_t start = at + 12;
        captions.push_back(page.substr(start, page.find("</figcaption>", start) - start));
    }
    return captions;
}

std::size_t Occurrences(const std::string& text, const std::string& part) {
    std::size_t count = 0;
    for (std::size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++count;
    return count;
}

// Database A, as loaded, and B, what a writer puts in its place: the same layout (so that
// A's record list finds B's records) with other days, earlier and later, and other types,
// so that each chart of A is handed values it cannot hold: a real for the whole number, a
// number for the time of day and for the choice, and a choice with its text for a choice
// track whose list A does not hold.
constexpr int kRecords = 6000;          // 120 KB: the one read of the file is several reads of ChangingFile
constexpr std::size_t kRecordSize = 20;  // A's and B's data records, padded alike
const std::uint32_t kFirstDayA = DayNumber(2001, 1, 1);
std::uint32_t DayOfB(int record) { return DayNumber(1990, 1, 1) + 2 * static_cast<std::uint32_t>(record); }

Record Padded(const pdb_writer::DataRecord& record) {
    Bytes bytes = record.bytes();
    bytes.resize(kRecordSize, 0);
    return {bytes};
}

Bytes Rewritten(bool after) {
    const pdb_writer::NinerList list{{"a", "b", "c", "d", "e", "f", "g", "h", "i"}};
    std::vector<Record> records = {{SummaryRecord(kRecords, 5, 1)}};
    if (!after) {
        records.push_back({DefinitionsRecord(
            {{kInteger, 0, "n"}, {kYesNo, 0, "yn"}, {kTime, 0, "t"}, {kChoice, 0, "c"}, {kChoice, 1, "u"}}, {list})});
        for (int i = 0; i < kRecords; ++i) {
            const auto u = static_cast<std::uint8_t>(i);
            records.push_back(Padded(pdb_writer::DataRecord(kFirstDayA + static_cast<std::uint32_t>(i / 2))
                                         .Integer(i)
                                         .YesNo(i % 3 == 0)
                                         .Time(static_cast<std::uint8_t>(8 + i % 12), u % 60)
                                         .Choice(u % 9)
                                         .Choice(u % 9)));
        }
    } else {
        records.push_back({DefinitionsRecord(
            {{kReal, 0, "n"}, {kYesNo, 0, "yn"}, {kInteger, 0, "t"}, {kInteger, 0, "c"}, {kChoice, 0, "u"}}, {list})});
        for (int i = 0; i < kRecords; ++i) {
            records.push_back(Padded(pdb_writer::DataRecord(DayOfB(i))
                                         .Real(static_cast<float>(i) + 0.5f)
                                         .YesNo(i % 2)
                                         .Integer(i % 2 != 0 ? 24 * 60 + i : -1 - i)
                                         .Integer(i % 2 != 0 ? 9 + i : -1 - i)
                                         .Choice(static_cast<std::uint8_t>(i % 9))));
        }
    }
    return BuildPdb({}, records);
}

// A loaded from disk, then read through a file that turns into B at a given read, and
// delivers at most 32 KB a read.
class PageRewrite : public ::testing::Test {
protected:
    void SetUp() override {
        StringReportList report;
        LoadDatabase(m_session, m_dir.Write("CorvelDB.pdb", Rewritten(false)), report);
    }
    const ChangingFile& Attach(ChangingFile::When when, bool statusChanges) {
        auto file = std::make_unique<ChangingFile>(Rewritten(false), Rewritten(true), when,
                                                   *StatusOfPath(m_dir.File("CorvelDB.pdb")), statusChanges,
                                                   32 * 1024);
        const ChangingFile& changing = *file;
        m_session.File().Attach(std::move(file));
        return changing;
    }
    std::string Page() {
        test_support::StringSink sink;
        EXPECT_TRUE(WriteExport(m_session, Html(), sink));
        return sink.bytes;
    }

    test_support::TempDir m_dir;
    DatabaseSession m_session;
};

struct RewriteCase {
    const char* name;
    ChangingFile::When when;
};

void PrintTo(const RewriteCase& c, std::ostream* out) { *out << c.name; }

class PageRewriteAt : public PageRewrite, public ::testing::WithParamInterface<RewriteCase> {};

// The change is found as for every format: the target stays as it was, and nothing of the
// export is left beside it.
TEST_P(PageRewriteAt, AChangedDatabaseLeavesTheTargetAsItWas) {
    const ChangingFile& file = Attach(GetParam().when, true);
    const std::string target = m_dir.Write("CorvelDB.html", {'o', 'l', 'd'});
    EXPECT_EQ(Export(m_session, target, Html()).outcome, ExportOutcome::databaseChanged);
    ASSERT_TRUE(file.Changed());
    EXPECT_EQ(ReadWholeFile(target), "old");
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(m_dir.path()), {}), 2) << "no temporary file left";
}

// A rewrite that keeps the size and the modification time cannot be told: the page is made
// whole of what fits the first walk's days and the charts' kinds.
TEST_P(PageRewriteAt, ARewriteThatCannotBeToldStillGivesAWholePage) {
    const ChangingFile& file = Attach(GetParam().when, false);
    const std::string page = Page();
    ASSERT_TRUE(file.Changed());
    ASSERT_GE(page.size(), 8u);
    EXPECT_EQ(page.substr(page.size() - 8), "</html>\n");
    EXPECT_EQ(Captions(page).size(), 5u);
}

// The page reads the file once, in its first walk: a rewrite is met before that read or
// in its course (its second walk reads memory, so a rewrite between the two walks can no
// longer be seen; PageRewrite.TheSecondWalkReadsNoByteOfTheFile).
INSTANTIATE_TEST_SUITE_P(Moments, PageRewriteAt,
                         ::testing::Values(RewriteCase{"BeforeTheRead", {0, 0}},
                                           RewriteCase{"DuringTheRead", {0, 2}}),
                         [](const auto& info) { return std::string(info.param.name); });

// Both walks of the page take the bytes of one read of the file: a writer that rewrites it
// after that read, where a second reading from its start would meet B, is not seen, and
// the page is A's alone.
TEST_F(PageRewrite, TheSecondWalkReadsNoByteOfTheFile) {
    const std::string ofA = Page();
    const ChangingFile& file = Attach({1, 0}, true);
    EXPECT_EQ(Page(), ofA);
    EXPECT_FALSE(file.Changed());
}

// A yes/no record on the second day of every `months`-th month from January of
// `firstYear`, `count` of them (the calendar's first day is 1904-01-02): a bar a month
// while the range touches no more months than the plot has pixel columns, past that a bar
// for each calendar period that keeps them within the plot. Bars and ticks that start
// before the calendar are drawn from its first day.
struct BarCase {
    const char* name;
    int firstYear;
    int months;  // between the records
    int count;
    const char* period;
    std::size_t bars;
};

void PrintTo(const BarCase& c, std::ostream* out) { *out << c.name; }

class PageBars : public ::testing::TestWithParam<BarCase> {};

TEST_P(PageBars, TheBarsOfTheShareOfYesStayWithinThePlot) {
    const BarCase& c = GetParam();
    std::vector<Record> records = {{SummaryRecord(static_cast<std::int16_t>(c.count), 1, 0)},
                                   {DefinitionsRecord({{kYesNo, 0, "yn"}}, {})}};
    for (int i = 0; i < c.count; ++i) {
        const int month = i * c.months;
        records.push_back({pdb_writer::DataRecord(DayNumber(c.firstYear + month / 12, month % 12 + 1, 2)).YesNo(1)});
    }
    test_support::TempDir dir;
    DatabaseSession session;
    StringReportList report;
    LoadDatabase(session, dir.Write("CorvelDB.pdb", BuildPdb({}, records)), report);
    test_support::StringSink sink;
    ASSERT_TRUE(WriteExport(session, Html(), sink));
    const std::string& page = sink.bytes;

    EXPECT_NE(page.find(std::string("the bars show the share of yes per ") + c.period + "."), std::string::npos);
    EXPECT_EQ(Occurrences(page, "<rect "), c.bars);
    for (const std::string mark : {"<rect x=\"", "<text class=\"date-label\" x=\""}) {
        for (std::size_t at = page.find(mark); at != std::string::npos; at = page.find(mark, at + 1)) {
            const double x = std::stod(page.substr(at + mark.size()));
            EXPECT_GE(x, 70) << mark;
            EXPECT_LE(x, 870) << mark;
        }
    }
    EXPECT_GE(Occurrences(page, "class=\"date-label\""), 2u);
}

INSTANTIATE_TEST_SUITE_P(Spans, PageBars,
                         ::testing::Values(BarCase{"TheFirstMonthsOfTheCalendar", 1904, 1, 6, "month", 6},
                                           BarCase{"OneMonthMoreThanThePlotHasColumns", 2001, 1, 801, "2 months", 401},
                                           BarCase{"TheWholeCalendar", 1904, 12, 8096, "20 years", 405}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace

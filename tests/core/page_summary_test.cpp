// The page's summary: whether each track has enough data (its days with a value and its
// longest gap), and a period compared with the one of the same length before it.
#include <gtest/gtest.h>

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "database/load.h"
#include "database/session.h"
#include "decode/exact_values.h"
#include "output/export.h"
#include "output/page/chart_coverage.h"
#include "tests/support/string_sink.h"
#include "tests/support/test_support.h"

namespace {

using namespace pdb_writer;

std::string PageOf(const Bytes& database, std::optional<std::int64_t> from, std::optional<std::int64_t> to) {
    test_support::TempDir dir;
    DatabaseSession session;
    StringReportList report;
    LoadDatabase(session, dir.Write("CorvelDB.pdb", database), report);
    ExportOptions options;
    options.format = ExportFormat::html;
    options.fromDay = from;
    options.toDay = to;
    test_support::StringSink sink;
    EXPECT_TRUE(WriteExport(session, options, sink));
    return sink.bytes;
}

// The cells of a track's summary row after its figures.
std::string CellsAfterFigures(const std::string& page, const std::string& key) {
    const std::size_t row = page.find("<tr><td>" + key + "</td>", page.find("<table class=\"summary\">"));
    if (row == std::string::npos) return "";
    const std::size_t start = page.find("</td><td class=\"days\">", row) + 5;
    return page.substr(start, page.find("</tr>", row) - start);
}

// The longest run without a value is the earliest of the longest; days outside the period
// count for nothing, and a period without a gap has none.
TEST(PageCoverage, DaysWithAValueAndTheLongestGap) {
    struct Case {
        std::vector<std::uint32_t> days;
        std::uint32_t first, last;
        std::uint32_t with;
        std::optional<DayGap> gap;
    };
    const Case cases[] = {
        {{}, 10, 13, 0, DayGap{10, 13}},
        {{10, 11, 12, 13}, 10, 13, 4, std::nullopt},
        {{11, 13}, 10, 13, 2, DayGap{10, 10}},
        {{10, 14, 15, 20}, 10, 20, 4, DayGap{16, 19}},
        {{5, 12, 25}, 10, 20, 1, DayGap{13, 20}},
        {{7}, 7, 7, 1, std::nullopt},
        {{0, kLastCalendarDay}, 0, kLastCalendarDay, 2, DayGap{1, kLastCalendarDay - 1}},
    };
    for (const Case& c : cases) {
        const Coverage coverage = CoverageOf(c.days, c.first, c.last);
        EXPECT_EQ(coverage.daysWithValue, c.with) << c.first << " to " << c.last;
        EXPECT_EQ(coverage.periodDays, c.last - c.first + 1);
        ASSERT_EQ(coverage.longestGap.has_value(), c.gap.has_value()) << c.first << " to " << c.last;
        if (c.gap) {
            EXPECT_EQ(coverage.longestGap->from, c.gap->from);
            EXPECT_EQ(coverage.longestGap->to, c.gap->to);
        }
    }
}

// The period's days are its ends as given, else the first and last record's date: a period
// chosen past the records counts its days without one, at either end.
TEST(PageCoverage, ThePeriodCountsItsDaysAsGiven) {
    std::vector<Record> records = {{SummaryRecord(3, 1, 0)}, {DefinitionsRecord({{kYesNo, 0, "yn"}}, {})}};
    // Out of date order, two on one day.
    for (const int day : {20, 10, 12, 10}) records.push_back({pdb_writer::DataRecord(DayNumber(2026, 6, day)).YesNo(true)});
    const Bytes database = BuildPdb({}, records);
    struct Case {
        std::optional<std::int64_t> from, to;
        const char* cells;
    };
    const auto day = [](int d) { return std::optional<std::int64_t>(DayNumber(2026, 6, d)); };
    const Case cases[] = {
        {std::nullopt, std::nullopt,
         "<td class=\"days\"><span class=\"days\">3</span> of <span class=\"period-days\">11</span></td><td class=\"gap\">"
         "<span class=\"gap-from\">2026-06-13</span> to <span class=\"gap-to\">2026-06-19</span> (<span class=\"gap-days\">7"
         "</span>&nbsp;days)</td>"},
        {day(1), day(20),
         "<td class=\"days\"><span class=\"days\">3</span> of <span class=\"period-days\">20</span></td><td class=\"gap\">"
         "<span class=\"gap-from\">2026-06-01</span> to <span class=\"gap-to\">2026-06-09</span> (<span class=\"gap-days\">9"
         "</span>&nbsp;days)</td>"},
        {std::nullopt, day(30),  // from the first record on
         "<td class=\"days\"><span class=\"days\">3</span> of <span class=\"period-days\">21</span></td><td class=\"gap\">"
         "<span class=\"gap-from\">2026-06-21</span> to <span class=\"gap-to\">2026-06-30</span> (<span class=\"gap-days\">10"
         "</span>&nbsp;days)</td>"},
        {day(11), day(11),
         "<td class=\"days\"><span class=\"days\">0</span> of <span class=\"period-days\">1</span></td><td class=\"gap\">"
         "<span class=\"gap-from\">2026-06-11</span> (<span class=\"gap-days\">1</span>&nbsp;day)</td>"},
    };
    for (const Case& c : cases) {
        const std::string cells = CellsAfterFigures(PageOf(database, c.from, c.to), "yn");
        EXPECT_EQ(cells.substr(0, std::string(c.cells).size()), c.cells);
    }
}

// With a period, the columns Before hold the records of the period of the same length just
// before it, their mean, share of yes, median time or most frequent choice, and the change
// to the period's; empty where that period holds no value. A record before that period, or
// without a date, is in none.
TEST(PageSummary, APeriodIsComparedWithTheOneBeforeIt) {
    std::vector<Record> records = {
        {SummaryRecord(6, 4, 1)},
        {DefinitionsRecord({{kReal, 0, "w"}, {kYesNo, 0, "yn"}, {kTime, 0, "t"}, {kChoice, 0, "c"}}, {{{"Good", "Poor"}}})}};
    struct Day {
        std::uint32_t day;
        float w;
        bool yes;
        std::uint8_t hour, minute;
        std::uint8_t choice;
    };
    for (const Day& d : {Day{DayNumber(2026, 5, 29), 1000, false, 23, 0, 1},  // before the period before
                         Day{DayNumber(2026, 5, 31), 81, false, 8, 20, 0}, Day{DayNumber(2026, 5, 30), 80, true, 8, 0, 0},
                         Day{DayNumber(2026, 6, 1), 82.5f, true, 8, 30, 1}, Day{DayNumber(2026, 6, 2), 83.5f, true, 8, 50, 1},
                         Day{kLastCalendarDay + 1, 1000, false, 23, 0, 1}}) {
        records.push_back({pdb_writer::DataRecord(d.day).Real(d.w).YesNo(d.yes).Time(d.hour, d.minute).Choice(d.choice)});
    }
    const Bytes database = BuildPdb({}, records);
    const auto compared = [](const char* count, const char* before, const char* change) {
        return std::string("<td class=\"before-records number\"><span class=\"before-records\">") + count +
               "</span></td><td class=\"before\">" + before + "</td><td class=\"change-before\">" + change + "</td>";
    };
    const std::vector<std::pair<std::string, std::string>> rows = {
        {"w", compared("2", "mean <span class=\"before-mean\">80.5</span>", "<span class=\"change-mean\">+2.5</span>")},
        {"yn", compared("2", "yes <span class=\"before-yes\">50 %</span>", "<span class=\"change-yes\">+50</span> percentage points")},
        {"t", compared("2", "median <span class=\"before-median\">08:10</span>", "<span class=\"change-median\">+30</span> min")},
        {"c", compared("2", "most often <span class=\"before-most\">Good</span>", "")},
    };
    const std::string empty = "<td class=\"before-records number\"></td><td class=\"before\"></td><td class=\"change-before\"></td>";
    struct Case {
        const char* name;
        std::optional<std::int64_t> from, to;
        bool comparedWithValues;
        const char* sentence;
    };
    const Case cases[] = {
        {"both ends", DayNumber(2026, 6, 1), DayNumber(2026, 6, 2), true,
         "The columns Before compare it with the 2 days before it, <span class=\"before-from\">2026-05-30</span> to "
         "<span class=\"before-to\">2026-05-31</span>."},
        {"to the last record", DayNumber(2026, 6, 1), std::nullopt, true, "the 2 days before it"},
        {"from the first record: nothing before it", std::nullopt, DayNumber(2026, 6, 2), false, "the 5 days before it"},
    };
    for (const Case& c : cases) {
        const std::string page = PageOf(database, c.from, c.to);
        EXPECT_NE(page.find(c.sentence), std::string::npos) << c.name;
        EXPECT_NE(page.find("<th class=\"number\">Records before</th><th>Before</th><th>Change</th>"), std::string::npos) << c.name;
        for (const auto& [key, cells] : rows) {
            const std::string after = CellsAfterFigures(page, key);
            const std::string wanted = c.comparedWithValues ? cells : empty;
            EXPECT_EQ(after.substr(after.size() - std::min(after.size(), wanted.size())), wanted) << c.name << ": " << key;
        }
    }
    const std::string whole = PageOf(database, std::nullopt, std::nullopt);
    EXPECT_EQ(whole.find("<th class=\"number\">Records before</th>"), std::string::npos) << "no period, nothing to compare";
    EXPECT_EQ(whole.find("<td class=\"before-records"), std::string::npos);
}

}  // namespace

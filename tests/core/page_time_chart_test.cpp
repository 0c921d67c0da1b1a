// A time chart of the html page: its axis spans its times, and a row under them marks the
// days without a time.
#include <gtest/gtest.h>

#include <cstdint>
#include <optional>
#include <regex>
#include <string>
#include <utility>
#include <vector>

#include "database/load.h"
#include "database/session.h"
#include "output/export.h"
#include "tests/support/string_sink.h"
#include "tests/support/test_support.h"

namespace {

using namespace pdb_writer;

// A time on a day; an hour of 255 leaves it unset.
struct Timed {
    std::uint32_t day;
    std::uint8_t hour, minute;
};

std::string PageOf(const std::vector<Timed>& times) {
    std::vector<Record> records = {{SummaryRecord(static_cast<std::int16_t>(times.size()), 1, 0)},
                                   {DefinitionsRecord({{kTime, 0, "t"}}, {})}};
    for (const Timed& t : times) records.push_back({pdb_writer::DataRecord(t.day).Time(t.hour, t.minute)});
    test_support::TempDir dir;
    DatabaseSession session;
    StringReportList report;
    LoadDatabase(session, dir.Write("CorvelDB.pdb", BuildPdb({}, records)), report);
    ExportOptions options;
    options.format = ExportFormat::html;
    test_support::StringSink sink;
    EXPECT_TRUE(WriteExport(session, options, sink));
    return sink.bytes;
}

std::vector<std::string> Matches(const std::string& text, const std::string& pattern) {
    std::vector<std::string> found;
    const std::regex expression(pattern);
    for (auto at = std::sregex_iterator(text.begin(), text.end(), expression); at != std::sregex_iterator(); ++at) {
        found.push_back((*at)[1]);
    }
    return found;
}

std::vector<std::string> ValueLabels(const std::string& page) {
    const std::size_t axis = page.find("<g class=\"value-axis\">");
    return Matches(page.substr(axis, page.find("</g>\n", axis) - axis), "class=\"value-label\"[^>]*>([^<]*)<");
}

// Whole hours around the earliest and the latest time, at a step of 1, 2, 3, 4 or 6 hours
// that gives at most six steps; the whole day where no time is set.
TEST(PageTimeChart, TheAxisSpansTheTimes) {
    const std::uint32_t day = DayNumber(2026, 6, 1);
    struct Case {
        std::vector<Timed> times;
        std::vector<std::string> labels;
    };
    const Case cases[] = {
        {{{day, 7, 2}, {day + 1, 9, 58}}, {"07:00", "08:00", "09:00", "10:00"}},
        {{{day, 8, 0}}, {"08:00", "09:00"}},
        {{{day, 1, 0}, {day + 1, 10, 30}}, {"00:00", "02:00", "04:00", "06:00", "08:00", "10:00", "12:00"}},
        {{{day, 5, 0}, {day + 1, 20, 0}}, {"03:00", "06:00", "09:00", "12:00", "15:00", "18:00", "21:00"}},
        {{{day, 0, 10}, {day + 1, 23, 50}}, {"00:00", "04:00", "08:00", "12:00", "16:00", "20:00", "24:00"}},
        {{{day, 255, 255}}, {"00:00", "04:00", "08:00", "12:00", "16:00", "20:00", "24:00"}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(ValueLabels(PageOf(c.times)), c.labels) << c.labels.front() << " to " << c.labels.back();
    }
}

// A day with a record whose time is unset, and a day without a record, are days without a
// time: a run of them is one mark under its days, with its dates and count, and the caption
// counts them. Runs closer than a pixel are one mark.
TEST(PageTimeChart, TheDaysWithoutATimeAreMarked) {
    const std::uint32_t june = DayNumber(2026, 6, 1);
    const std::string page = PageOf({{june, 8, 0}, {june + 1, 255, 255}, {june + 3, 9, 0}, {june + 4, 8, 30}});
    // 200 units a day: the run of the 2nd and 3rd from 3 units before the one to 3 after the other.
    EXPECT_EQ(Matches(page, "(<rect class=\"no-time\"[^>]*>)"),
              std::vector<std::string>{"<rect class=\"no-time\" data-from=\"2026-06-02\" data-to=\"2026-06-03\" data-days=\"2\" "
                                       "x=\"267\" y=\"168\" width=\"206\" height=\"8\" fill=\"#D55E00\" fill-opacity=\"0.6\">"});
    EXPECT_NE(page.find("<title>2026-06-02 to 2026-06-03: no time</title>"), std::string::npos);
    EXPECT_NE(page.find("<figcaption>Median 08:30 of 3 recorded times; no time on 2 of 5 days, marked in the row below the "
                        "times.</figcaption>"),
              std::string::npos);
    EXPECT_NE(page.find(">no time</text>"), std::string::npos) << "the row's label";

    const std::string everyDay = PageOf({{june, 8, 0}, {june + 1, 9, 0}});
    EXPECT_EQ(everyDay.find("<rect class=\"no-time\""), std::string::npos);
    EXPECT_NE(everyDay.find("; no time on 0 of 2 days.</figcaption>"), std::string::npos);

    // A time every other day over 2001 days: 0.4 units a day, one mark of every day between.
    std::vector<Timed> sparse;
    for (std::uint32_t d = 0; d <= 2000; d += 2) sparse.push_back({june + d, 8, 0});
    const std::string far = PageOf(sparse);
    EXPECT_EQ(Matches(far, "<rect class=\"no-time\" ([^>]*)>"),
              std::vector<std::string>{"data-from=\"2026-06-02\" data-to=\"2031-11-21\" data-days=\"1000\" x=\"70\" y=\"168\" "
                                       "width=\"800\" height=\"8\" fill=\"#D55E00\" fill-opacity=\"0.6\""});
    EXPECT_NE(far.find("<title>2026-06-02 to 2031-11-21: no time on 1000 of 1999 days</title>"), std::string::npos);
}

}  // namespace

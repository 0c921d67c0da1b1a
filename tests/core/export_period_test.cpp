// The period of an export (--from, --to): the data records kept in each format, and what
// json and the page say of it.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <optional>
#include <string>
#include <vector>

#include "database/load.h"
#include "database/session.h"
#include "decode/exact_values.h"
#include "output/export.h"
#include "output/export_period.h"
#include "tests/support/string_sink.h"
#include "tests/support/test_support.h"

namespace {

using test_support::StringSink;
using namespace pdb_writer;

// One integer track "n"; each record's value tells it apart in every format.
struct Dated {
    // The day number as the data record stores it. Day 0 is 1904-01-02, and 0xFFFFFFFF is a number
    // too large for any calendar date.
    std::uint32_t day;
    int value;
};
// The days lie one day to each side of both ends of June 2026, so a period off by one at either
// end keeps or drops a wrong record. All values have four digits and differ, so none is found
// inside another's text.
const Dated kRecords[] = {
    {DayNumber(2026, 5, 31), 7001},  // before
    {DayNumber(2026, 6, 1), 7002},   // on the first day
    {DayNumber(2026, 6, 15), 7003},  // inside
    {DayNumber(2026, 6, 30), 7004},  // on the last day
    {DayNumber(2026, 7, 1), 7005},   // after
    {0xFFFFFFFF, 7006},              // no calendar date
};

// Each test gets its own fixture, with the database written to a temporary directory and loaded
// before the test body runs. The exports then only read the session, so one test can export it
// many times with different options.
class PeriodExport : public testing::Test {
protected:
    PeriodExport() {
        std::vector<Record> records = {{SummaryRecord(1, 1, 0)}, {DefinitionsRecord({{kInteger, 0, "n"}}, {})}};
        // One data record for each entry, in the same order, holding the value of the single
        // track.
        for (const Dated& record : kRecords) records.push_back({pdb_writer::DataRecord(record.day).Integer(record.value)});
        StringReportList report;
        LoadDatabase(m_session, m_dir.Write("CorvelDB.pdb", BuildPdb({}, records)), report);
    }
    // The whole export as one string. A failed write is reported without ending the test, so the
    // checks after it still run on the bytes that were written.
    std::string In(const ExportOptions& options) {
        StringSink sink;
        EXPECT_TRUE(WriteExport(m_session, options, sink));
        return sink.bytes;
    }

    // Declared before the session, so it is destroyed after it: the directory outlasts whatever
    // the session holds of the file.
    test_support::TempDir m_dir;
    DatabaseSession m_session;
};

// Null stands for an open end. A text that is no date would give the same empty result, so the
// cases here must use real dates.
std::optional<std::int64_t> Day(const char* date) {
    if (date == nullptr) return std::nullopt;
    return DayNumberOfDate(date);
}

// How a record of `value` shows in a format.
std::string Shown(ExportFormat format, int value) {
    // The characters around the number tie it to the end of a record: 7003 is sought as ",7003"
    // with a line end in csv, and as "\"n\":7003}" in json. This works because "n" is the last
    // field of each record.
    const std::string text = std::to_string(value);
    switch (format) {
        case ExportFormat::csv:
            return "," + text + "\r\n";
        case ExportFormat::json:
        case ExportFormat::ndjson:
            return "\"n\":" + text + "}";
        case ExportFormat::html:
            return "<td class=\"number\">" + text + "</td>";
        case ExportFormat::sql:
            return "," + text + ")";
        case ExportFormat::legacy:
        case ExportFormat::sqlite:  // a file of its own: read back by the sqlite tests
        case ExportFormat::fhir:    // leaves out a record without a date: tests/cli/cli_fhir_test.cpp
            break;
    }
    // Reached only by the formats that have no pattern above, which the test below does not loop
    // over.
    return text;
}

TEST_F(PeriodExport, EachFormatKeepsTheRecordsOfThePeriod) {
    struct Case {
        const char* from;
        const char* to;
        std::vector<int> kept;
    };
    // Both ends belong to the period: June 1 to June 30 keeps 7002 and 7004. The record without a
    // calendar date, 7006, is kept only when neither end is given; even 1900 to 9999 drops it. The
    // last case ends on day -1, so days must be compared as signed numbers: as 32 unsigned bits,
    // -1 would be 4294967295 and keep every record.
    const Case cases[] = {
        {nullptr, nullptr, {7001, 7002, 7003, 7004, 7005, 7006}},
        {"2026-06-01", "2026-06-30", {7002, 7003, 7004}},
        {"2026-06-01", nullptr, {7002, 7003, 7004, 7005}},
        {nullptr, "2026-06-30", {7001, 7002, 7003, 7004}},
        {"2026-06-15", "2026-06-15", {7003}},
        {"1900-01-01", "9999-12-31", {7001, 7002, 7003, 7004, 7005}},
        {"2026-08-01", nullptr, {}},
        {nullptr, "1904-01-01", {}},  // before day number 0
    };
    for (const ExportFormat format :
         {ExportFormat::csv, ExportFormat::json, ExportFormat::ndjson, ExportFormat::html, ExportFormat::sql}) {
        for (const Case& c : cases) {
            SCOPED_TRACE(testing::Message() << "format " << static_cast<int>(format) << ", from "
                                            << (c.from ? c.from : "-") << ", to " << (c.to ? c.to : "-"));
            ExportOptions options;
            options.format = format;
            options.fromDay = Day(c.from);
            options.toDay = Day(c.to);
            const std::string out = In(options);
            for (const Dated& record : kRecords) {
                const bool kept = std::find(c.kept.begin(), c.kept.end(), record.value) != c.kept.end();
                // Compared with the expectation both ways, so a record wrongly kept fails just as
                // one wrongly dropped does.
                EXPECT_EQ(out.find(Shown(format, record.value)) != std::string::npos, kept) << record.value;
            }
        }
    }
}

TEST_F(PeriodExport, JsonAndThePageSayThePeriodOnlyWhenOneIsGiven) {
    struct Case {
        const char* from;
        const char* to;
        const char* json;  // the member after "database", or null for none
        const char* page;  // the facts' line, or null for none
    };
    // An open end is null in json, while the page names only the end that is given. The year 0001
    // shows that years are filled with zeros to four digits, also for days long before day number
    // 0.
    const Case cases[] = {
        {nullptr, nullptr, nullptr, nullptr},
        {"2026-06-01", nullptr, "\"period\":{\"from\":\"2026-06-01\",\"to\":null},\n",
         "<dt>Period</dt><dd>from 2026-06-01</dd>\n"},
        {nullptr, "2026-06-30", "\"period\":{\"from\":null,\"to\":\"2026-06-30\"},\n",
         "<dt>Period</dt><dd>to 2026-06-30</dd>\n"},
        {"0001-02-03", "2026-06-30", "\"period\":{\"from\":\"0001-02-03\",\"to\":\"2026-06-30\"},\n",
         "<dt>Period</dt><dd>0001-02-03 to 2026-06-30</dd>\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "from " << (c.from ? c.from : "-") << ", to " << (c.to ? c.to : "-"));
        ExportOptions options;
        options.fromDay = Day(c.from);
        options.toDay = Day(c.to);
        options.format = ExportFormat::json;
        const std::string json = In(options);
        // The three characters skipped are the brace, the comma and the line feed, so this is
        // where the next member starts.
        const std::size_t head = json.find("},\n") + 3;  // the end of "database"
        // Ten characters are the length of "summary" with its quotes and colon. It must follow
        // "database" directly when there is no period, and must not when there is one.
        EXPECT_EQ(json.compare(head, 10, "\"summary\":") == 0, c.json == nullptr);
        if (c.json != nullptr) {
            EXPECT_EQ(json.substr(head, std::string(c.json).size()), c.json);
        }
        options.format = ExportFormat::ndjson;
        // The line format carries no word of the period, even when one is given.
        EXPECT_EQ(In(options).find("period"), std::string::npos);
        options.format = ExportFormat::html;
        const std::string page = In(options);
        EXPECT_EQ(page.find("<dt>Period</dt>") != std::string::npos, c.page != nullptr);
        EXPECT_EQ(page.find("<p class=\"period\">") != std::string::npos, c.page != nullptr) << "the summary's line";
        if (c.page != nullptr) {
            EXPECT_NE(page.find(c.page), std::string::npos);
            // Cuts the wording out from between the tags, such as "from 2026-06-01", to check that
            // the summary's sentence uses the same words as the facts.
            const std::string period(std::strstr(c.page, "<dd>") + 4, std::strstr(c.page, "</dd>"));
            EXPECT_NE(page.find("<p class=\"period\">Of the data records dated " + period + ". "), std::string::npos);
        }
    }
}

TEST(PeriodDates, OnlyDatesOfTheCalendarAreRead) {
    // From 1904-01-01 there are 66 years of 365 days and 17 leap days, 24107 in all; counting from
    // January 2 leaves 24106.
    EXPECT_EQ(DayNumberOfDate("1970-01-01"), 24106);
    EXPECT_EQ(DayNumberOfDate("1904-01-02"), 0);
    EXPECT_EQ(DayNumberOfDate("1904-01-01"), -1);
    EXPECT_EQ(DayNumberOfDate("9999-12-31"), kLastCalendarDay);
    // There and back again: a leap day, then the year 0000, whose day number is negative.
    EXPECT_EQ(DateOfDayNumber(*DayNumberOfDate("2024-02-29")), "2024-02-29");
    EXPECT_EQ(DateOfDayNumber(*DayNumberOfDate("0000-01-01")), "0000-01-01");
    // Days that the calendar lacks, which have the form of a date, and texts that do not.
    for (const char* text : {"2026-02-30", "2025-02-29", "2026-13-01", "2026-00-10", "2026-06-00"}) {
        EXPECT_EQ(DayNumberOfDate(text), std::nullopt) << text;
        EXPECT_TRUE(HasDateForm(text)) << text;
    }
    // Each text breaks the form in one way: a missing digit, a sign in a digit's place, other
    // separators, a character too many, or no date at all.
    for (const char* text : {"2026-6-1", "2026-06-1", "+026-06-01", "2026/06/01", "2026-06-01x", "word", ""}) {
        EXPECT_EQ(DayNumberOfDate(text), std::nullopt) << text;
        EXPECT_FALSE(HasDateForm(text)) << text;
    }
}

// Each end of a period as mavrix-cli and the Windows program read it: the day, or the
// problem in the command line's words with the period left as it was.
TEST(PeriodDates, EachEndIsSetOrTheProblemNamesItsOption) {
    // The form is judged before the calendar: 2026-13-01 has the form and is called no day of the
    // calendar, while 2026-6-1 gets the message about the form.
    const struct {
        PeriodEnd end;
        const char* date;
        const char* problem;  // null: the day is set
    } cases[] = {
        {PeriodEnd::from, "2026-06-01", nullptr},
        {PeriodEnd::to, "2024-02-29", nullptr},
        {PeriodEnd::to, "2026-02-30", "--to=2026-02-30: 2026-02-30 is not a day of the calendar"},
        {PeriodEnd::from, "2026-13-01", "--from=2026-13-01: 2026-13-01 is not a day of the calendar"},
        {PeriodEnd::from, "2026-6-1", "--from takes a date YYYY-MM-DD, not '2026-6-1'"},
        {PeriodEnd::to, "", "--to takes a date YYYY-MM-DD, not ''"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.date);
        ExportOptions options;
        // Both ends start at a day that no case sets, so an end that was wrongly changed or
        // cleared shows.
        options.fromDay = options.toDay = 5;
        const std::optional<std::string> problem = SetPeriodEnd(options, c.end, c.date);
        EXPECT_EQ(problem, c.problem ? std::optional<std::string>(c.problem) : std::nullopt);
        // After a problem the end must still hold the 5 it started with.
        const std::optional<std::int64_t> set = c.problem ? 5 : *DayNumberOfDate(c.date);
        EXPECT_EQ(c.end == PeriodEnd::from ? options.fromDay : options.toDay, set);
        EXPECT_EQ(c.end == PeriodEnd::from ? options.toDay : options.fromDay, 5) << "the other end changed";
    }
}

// The same options are carried through three steps: one end open, both ends on the same day, then
// the last day one before the first. Only the last is a problem, and its text names both dates.
TEST(PeriodDates, OnlyAFirstDayAfterTheLastIsOutOfOrder) {
    ExportOptions options;
    options.fromDay = Day("2026-07-01");
    EXPECT_EQ(PeriodOrderProblem(options), std::nullopt) << "an open end";
    options.toDay = Day("2026-07-01");
    EXPECT_EQ(PeriodOrderProblem(options), std::nullopt) << "one day";
    options.toDay = Day("2026-06-30");
    EXPECT_EQ(PeriodOrderProblem(options), "--from 2026-07-01 comes after --to 2026-06-30");
}

}  // namespace

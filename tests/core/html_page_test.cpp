// The html format: what the page holds beyond what the browser test counts.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <memory>
#include <regex>
#include <string>
#include <utility>
#include <vector>

#include "database/load.h"
#include "database/session.h"
#include "database/table.h"
#include "output/export.h"
#include "output/page/chart_texts.h"
#include "output/merge_words.h"
#include "output/page/html_text.h"
#include "output/page/page_charts.h"
#include "output/page/page_text.h"
#include "output/piece_writer.h"
#include "tests/support/failing_file.h"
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
std::string PageOf(const Bytes& database, const std::string& name = "CorvelDB.pdb", const ExportOptions& options = Html()) {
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
        EXPECT_TRUE(WriteExport(session, options, sink));
    } catch (const CException&) {
    }
    return sink.bytes;
}

// What `write` writes through a PageText.
template <typename Write>
std::string Written(Write write) {
    StringSink sink;
    PieceWriter out(sink);
    PageText page(out);
    write(page);
    out.WriteOut();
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

// A CR, which a browser's parser reads as an LF, as a reference; a directional formatting
// character as its code point where the page shows a text, as it is in a data attribute.
TEST(HtmlText, CrsAndDirectionalFormattingCharacters) {
    const struct {
        const char* text;
        const char* shown;
        const char* exactly;
    } cases[] = {
        {"a\rb\r\n", "a&#13;b&#13;\n", "a&#13;b&#13;\n"},
        {"x\xE2\x80\xAEtxt.exe", "x\\u202Etxt.exe", "x\xE2\x80\xAEtxt.exe"},
        {"\xD8\x9C\xE2\x80\x8E\xE2\x80\x8F\xE2\x80\xAA\xE2\x81\xA6\xE2\x81\xA9",
         "\\u061C\\u200E\\u200F\\u202A\\u2066\\u2069",
         "\xD8\x9C\xE2\x80\x8E\xE2\x80\x8F\xE2\x80\xAA\xE2\x81\xA6\xE2\x81\xA9"},
        // Their neighbours, and a character cut short, stay as they are.
        {"\xD8\x9B\xE2\x80\x8D\xE2\x80\xA9\xE2\x80\xAF\xE2\x81\xA5\xE2\x81\xAA\xE2\x80",
         "\xD8\x9B\xE2\x80\x8D\xE2\x80\xA9\xE2\x80\xAF\xE2\x81\xA5\xE2\x81\xAA\xE2\x80",
         "\xD8\x9B\xE2\x80\x8D\xE2\x80\xA9\xE2\x80\xAF\xE2\x81\xA5\xE2\x81\xAA\xE2\x80"},
        {"<&'\">\xE2\x80\xAE", "&lt;&amp;&#39;&quot;&gt;\\u202E", "&lt;&amp;&#39;&quot;&gt;\xE2\x80\xAE"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(HtmlEscaped(c.text), c.shown) << c.text;
        EXPECT_EQ(HtmlEscapedExactly(c.text), c.exactly) << c.text;
        EXPECT_EQ(Written([&c](PageText& page) { page << EscapedText{c.text}; }), c.shown) << "in place: " << c.text;
    }
}

// The drawings' numbers as they are written in place: a tenth at most, rounded half away
// from zero, a minus kept on a tenth below zero and dropped where it rounds to 0; a date
// past the year 9999 as nothing.
TEST(PageText, CoordinatesAndDates) {
    const struct {
        double value;
        const char* text;
    } cases[] = {
        {0, "0"}, {70, "70"}, {123.45, "123.5"}, {0.96, "1"}, {-24.5, "-24.5"},
        {-0.05, "-0.1"}, {-0.04, "0"}, {-3.25, "-3.3"}, {12345.75, "12345.8"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(Written([&c](PageText& page) { page << Coordinate{c.value}; }), c.text) << c.value;
    }
    EXPECT_EQ(Written([](PageText& page) { page << DateOf{kLastCalendarDay} << '|' << DateOf{kLastCalendarDay + 1} << '|'; }),
              "9999-12-31||");
    EXPECT_EQ(Written([](PageText& page) { page << std::uint64_t{4294967296} << ' ' << -7; }), "4294967296 -7");
}

// Each chart is titled with its track's key, as the table's columns are: an empty name
// and a repeated one are told apart.
TEST(HtmlPage, ChartsAreTitledWithTheirKeys) {
    const std::string page = PageOf(BuildPdb(
        {}, {{SummaryRecord(1, 3, 0)},
             {DefinitionsRecord({{kInteger, 0, "Steps"}, {kInteger, 0, ""}, {kInteger, 0, "Steps"}}, {})},
             {pdb_writer::DataRecord(DayNumber(2001, 4, 9)).Integer(1).Integer(2).Integer(3)}}));
    for (const char* key : {"Steps", "Track 2", "Steps (2)"}) {
        EXPECT_NE(page.find("<h2>" + std::string(key) + "</h2>"), std::string::npos) << key;
        EXPECT_EQ(Occurrences(page, "\">" + std::string(key) + "</title>"), 1u) << key;
    }
    EXPECT_EQ(page.find("<h2></h2>"), std::string::npos);
}

// The captions of yes/no and choice tracks count records, of which a day may hold several.
TEST(HtmlPage, CaptionsCountRecordsNotDays) {
    std::vector<Record> records = {{SummaryRecord(3, 2, 1)}, {DefinitionsRecord({{kYesNo, 0, "yn"}, {kChoice, 0, "c"}}, {{{"a", "b"}}})}};
    for (int i = 0; i < 3; ++i) records.push_back({pdb_writer::DataRecord(DayNumber(2001, 4, 9)).YesNo(i != 2).Choice(i == 2)});
    const std::string page = PageOf(BuildPdb({}, records));
    EXPECT_NE(page.find("<figcaption>Yes on 2 of 3 records (67 %);"), std::string::npos) << page;
    EXPECT_NE(page.find("<figcaption>a 2, b 1 (3 records).</figcaption>"), std::string::npos);
}

// The median of the times: the middle one, or the mean of the two middle ones rounded
// down to the minute.
TEST(HtmlPage, TheMedianTimeIsTheMeanOfTheMiddleTwo) {
    struct Case {
        std::vector<std::pair<int, int>> times;
        const char* median;
    };
    for (const Case& c : std::vector<Case>{{{{1, 4}, {12, 0}, {18, 18}, {22, 50}}, "15:09"},
                                          {{{22, 50}, {1, 4}, {12, 0}}, "12:00"},
                                          {{{7, 0}, {7, 1}}, "07:00"},
                                          {{{0, 1}, {23, 59}}, "12:00"}, {{{0, 1}, {23, 58}}, "11:59"},
                                          {{{23, 59}}, "23:59"}}) {
        std::vector<Record> records = {{SummaryRecord(static_cast<std::int16_t>(c.times.size()), 1, 0)},
                                       {DefinitionsRecord({{kTime, 0, "t"}}, {})}};
        for (std::size_t i = 0; i < c.times.size(); ++i) {
            records.push_back({pdb_writer::DataRecord(DayNumber(2001, 4, 9) + static_cast<std::uint32_t>(i))
                                   .Time(static_cast<std::uint8_t>(c.times[i].first), static_cast<std::uint8_t>(c.times[i].second))});
        }
        EXPECT_NE(PageOf(BuildPdb({}, records)).find("<figcaption>Median " + std::string(c.median) + " of "), std::string::npos)
            << c.median;
    }
}

// Numbers are joined by a line; times are points alone, which a line would carry across
// days without a time and across midnight.
TEST(HtmlPage, TimesAreDrawnAsPointsAlone) {
    std::vector<Record> records = {{SummaryRecord(3, 2, 0)}, {DefinitionsRecord({{kInteger, 0, "n"}, {kTime, 0, "t"}}, {})}};
    for (int i = 0; i < 3; ++i) {
        records.push_back({pdb_writer::DataRecord(DayNumber(2001, 4, 9) + static_cast<std::uint32_t>(i))
                               .Integer(i)
                               .Time(i == 1 ? 0 : 23, 30)});
    }
    const std::string page = PageOf(BuildPdb({}, records));
    const std::size_t timeChart = page.find("id=\"track-2\"");
    ASSERT_NE(timeChart, std::string::npos);
    EXPECT_EQ(Occurrences(page.substr(0, timeChart), "<path class=\"line\""), 1u) << "the number's line";
    EXPECT_EQ(Occurrences(page.substr(timeChart), "<path class=\"line\""), 0u);
    EXPECT_EQ(Occurrences(page.substr(timeChart), "<circle class=\"mark"), 3u);
}

// A month whose records hold no yes is drawn as a thin mark at the baseline, told apart
// from a month without records, which stays empty.
TEST(HtmlPage, AMonthOfNoYesIsAVisibleZero) {
    const std::string page = PageOf(BuildPdb({}, {{SummaryRecord(2, 1, 0)},
                                                  {DefinitionsRecord({{kYesNo, 0, "yn"}}, {})},
                                                  {pdb_writer::DataRecord(DayNumber(2001, 1, 9)).YesNo(false)},
                                                  {pdb_writer::DataRecord(DayNumber(2001, 3, 9)).YesNo(true)}}));
    EXPECT_EQ(Occurrences(page, "<rect "), 2u) << "no bar for February";
    const std::size_t zero = page.find("<rect class=\"zero\"");
    ASSERT_NE(zero, std::string::npos);
    const std::size_t height = page.find("height=\"", zero) + 8;
    EXPECT_GT(std::stod(page.substr(height)), 0);
    EXPECT_EQ(Occurrences(page, "class=\"zero\""), 1u);
}

// The labels of the value axes, in order.
std::vector<std::string> ValueLabels(const std::string& page) {
    std::vector<std::string> labels;
    const std::regex label("class=\"value-label\"[^>]*>([^<]*)<");
    for (auto at = std::sregex_iterator(page.begin(), page.end(), label); at != std::sregex_iterator(); ++at) {
        labels.push_back((*at)[1]);
    }
    return labels;
}

// A mean shows one decimal more than the most precise value of its series, however small,
// but none that the sum of the values, or their singles, cannot hold; the change no more
// than its two values hold; the value axis's labels name each tick at the precision of the
// step. No derived figure, mean or axis label, between 10^-9 and 10^15 is written with an
// exponent; past them, the figure is in scientific notation.
TEST(HtmlPage, DerivedFiguresShowTheDecimalsOfTheirSeries) {
    struct Case {
        std::vector<double> values;
        bool real;
        const char* mean;
        std::vector<std::string> labels;  // of the value axis; empty: not looked at
        bool plain = true;                // no text of the chart has an exponent
        const char* change = nullptr;     // the summary's; null: not looked at
    };
    for (const Case& c : std::vector<Case>{
             {{1, 2, 2}, false, "mean 1.7,", {"1", "1.2", "1.4", "1.6", "1.8", "2"}},
             {{23138800, 23138801, 23138801}, false, "mean 23138800.7,", {}},
             {{82, 82.4f, 88.2f}, true, "mean 84.2,", {"82", "84", "86", "88", "90"}},
             {{1.5, 2.25, 3}, true, "mean 2.25,", {}},
             {{0.125, 0.25, 0.25}, true, "mean 0.2083,", {}},
             {{2, 2}, true, "mean 2,", {}},
             {{-1, 1}, false, "mean 0,", {}},
             // Singles far below 10^-9: the ticks and the mean at their own precision, not 0.
             {{1e-20, 2e-20, 3e-20}, true, "mean 2e-20,", {"5e-21", "1e-20", "1.5e-20", "2e-20", "2.5e-20", "3e-20"}, false},
             {{1.5e-10, 2.5e-10}, true, "mean 2e-10,", {"1.4e-10", "1.6e-10", "1.8e-10", "2e-10", "2.2e-10", "2.4e-10", "2.6e-10"}, false},
             // Past 10^15, a step finer than six significant digits: each tick its own label.
             {{1e15, 1.0000005e15}, true, "mean 1e+15,", {"9.999998e+14", "1e+15", "1.0000002e+15", "1.0000004e+15", "1.0000006e+15"}, false},
             // The sum of 10^14 and two hundredths holds a sixty-fourth: no decimal of the
             // mean (33333333458944.007) is held, where 33333333458944.01 was shown.
             {{1e14, 0.01, 0.01}, true, "mean 33333333458944,", {}, false},
             // A tiny value beside others: their mean and change hold no more decimals than
             // the singles of 941.03 and 112.273 hold of them (351.101008097, +828.757026672).
             {{112.273, 1e-40, 941.03}, true, "mean 351.101,", {}, false, "+828.757"},
         }) {
        std::vector<Record> records = {{SummaryRecord(static_cast<std::int16_t>(c.values.size()), 1, 0)},
                                       {DefinitionsRecord({{c.real ? kReal : kInteger, 0, "n"}}, {})}};
        for (std::size_t i = 0; i < c.values.size(); ++i) {
            pdb_writer::DataRecord record(DayNumber(2001, 4, 9) + static_cast<std::uint32_t>(i));
            if (c.real) record.Real(static_cast<float>(c.values[i]));
            else record.Integer(static_cast<std::int32_t>(c.values[i]));
            records.push_back({record});
        }
        const std::string page = PageOf(BuildPdb({}, records));
        EXPECT_NE(page.find(c.mean), std::string::npos) << c.mean;
        if (c.change != nullptr) {
            EXPECT_NE(page.find("change <span class=\"change\">" + std::string(c.change) + "</span>"), std::string::npos) << c.change;
        }
        if (!c.labels.empty()) {
            EXPECT_EQ(ValueLabels(page), c.labels) << c.mean;
        }
        if (c.plain) {
            EXPECT_FALSE(std::regex_search(page.substr(page.find("<figure")), std::regex("[0-9]e[-+]?[0-9]"))) << c.mean;
        }
    }
}

// The attribute `name` of the element that starts at `at`.
std::string Attribute(const std::string& page, std::size_t at, const std::string& name) {
    const std::size_t start = page.find(" " + name + "=\"", at) + name.size() + 3;
    return page.substr(start, page.find('"', start) - start);
}

// Labels stay inside the drawing, taking a character to be 6 units wide at least (a digit
// of the 11px labels is some 6.2): the last date of a daily axis, the value labels of a
// number chart, whatever their length, and choice labels, up to 12 characters; their
// column widens on every chart alike. A longer choice label is cut with "…" and carries its
// whole text as its title, also where the cut text has as many bytes as the whole.
TEST(HtmlPage, LabelsStayInsideTheChart) {
    // Every label of `page` inside its drawing; the charts' left edge.
    const auto check = [](const std::string& page, std::size_t charts, const char* name) {
        std::vector<std::string> viewBoxes;
        for (std::size_t at = page.find("<svg "); at != std::string::npos; at = page.find("<svg ", at + 1)) {
            viewBoxes.push_back(Attribute(page, at, "viewBox"));
        }
        EXPECT_EQ(viewBoxes.size(), charts) << name;
        for (const std::string& viewBox : viewBoxes) {
            EXPECT_EQ(viewBox.substr(0, viewBox.rfind(' ')), viewBoxes[0].substr(0, viewBoxes[0].rfind(' '))) << "the charts line up";
        }
        const double left = std::stod(viewBoxes[0]);
        const double right = left + std::stod(viewBoxes[0].substr(viewBoxes[0].find(' ', viewBoxes[0].find(' ') + 1)));
        // The width of the text that starts at `at`: ASCII, but a cut label's "…", one character.
        const auto width = [&page](std::size_t at) {
            std::size_t start = page.find('>', at) + 1;
            if (page.compare(start, 7, "<title>") == 0) start = page.find("</title>", start) + 8;
            return static_cast<double>(CodePoints(page.substr(start, page.find('<', start) - start))) * 6.2;
        };
        std::size_t dates = 0;
        for (std::size_t at = page.find("<text class=\"date-label"); at != std::string::npos;
             at = page.find("<text class=\"date-label", at + 1), ++dates) {
            const double x = std::stod(Attribute(page, at, "x"));
            const bool end = Attribute(page, at, "class") == "date-label end";
            EXPECT_LE(end ? x : x + width(at) / 2, right) << name << ": " << page.substr(at, 80);
            EXPECT_GE(end ? x - width(at) : x - width(at) / 2, left) << name << ": " << page.substr(at, 80);
        }
        EXPECT_EQ(dates, 7 * charts) << name << ": a tick a day on every chart";
        for (std::size_t at = page.find("<text class=\"value-label\""); at != std::string::npos;
             at = page.find("<text class=\"value-label\"", at + 1)) {
            EXPECT_GE(std::stod(Attribute(page, at, "x")) - width(at), left) << name << ": " << page.substr(at, 80);  // ended at x
        }
        return left;
    };

    std::vector<Record> records = {
        {SummaryRecord(7, 2, 1)},
        {DefinitionsRecord({{kInteger, 0, "n"}, {kChoice, 0, "c"}}, {{{"Quite good", "Moderately good", "a<b", "Extraordinary!"}}})}};
    for (int i = 0; i < 7; ++i) {
        records.push_back({pdb_writer::DataRecord(DayNumber(2001, 4, 9) + static_cast<std::uint32_t>(i))
                               .Integer(i)
                               .Choice(static_cast<std::uint8_t>(i % 4))});
    }
    const std::string page = PageOf(BuildPdb({}, records));
    EXPECT_GE(64 - 12 * 6, check(page, 2, "choices")) << "room for 12 characters";
    EXPECT_NE(page.find(">Quite good</text>"), std::string::npos);
    EXPECT_NE(page.find("><title>Moderately good</title>Moderately\xE2\x80\xA6</text>"), std::string::npos);
    EXPECT_NE(page.find("><title>Extraordinary!</title>Extraordina\xE2\x80\xA6</text>"), std::string::npos);
    EXPECT_NE(page.find(">a&lt;b</text>"), std::string::npos);

    records = {{SummaryRecord(7, 1, 0)}, {DefinitionsRecord({{kReal, 0, "w"}}, {})}};
    for (int i = 0; i < 7; ++i) {
        records.push_back({pdb_writer::DataRecord(DayNumber(2001, 4, 9) + static_cast<std::uint32_t>(i)).Real(i % 2 == 0 ? -3e9f : 0)});
    }
    const std::string numbers = PageOf(BuildPdb({}, records));
    check(numbers, 1, "long numbers");
    EXPECT_NE(numbers.find(">-3000000000</text>"), std::string::npos);
}

// The trend: at each day that has a value, the mean of every value of the 7 days ending
// on it; days without a value count for nothing, and a week without one leaves it out.
TEST(HtmlPage, TheTrendIsTheMeanOfTheLastSevenDays) {
    struct Case {
        std::vector<DayValues> days;
        std::vector<TrendPoint> trend;
    };
    for (const Case& c : std::vector<Case>{
             {{{0, 1, 2}, {1, 1, 4}, {3, 1, 9}, {6, 1, 1}, {7, 1, 10}, {10, 1, 6}},
              {{0, 2}, {1, 3}, {3, 5}, {6, 4}, {7, 6}, {10, 17.0 / 3}}},
             {{{5, 1, 3}, {2, 1, 1}, {5, 1, 5}}, {{2, 1}, {5, 3}}},  // in any order; two values of day 5 count twice
             {{{0, 1, 10}, {6, 1, 2}}, {{0, 10}, {6, 6}}},
             {{{0, 1, 10}, {7, 1, 2}}, {{0, 10}, {7, 2}}},
         }) {
        const std::vector<TrendPoint> trend = TrendMeans(c.days);
        ASSERT_EQ(trend.size(), c.trend.size());
        for (std::size_t i = 0; i < trend.size(); ++i) {
            EXPECT_EQ(trend[i].day, c.trend[i].day);
            EXPECT_DOUBLE_EQ(trend[i].mean, c.trend[i].mean) << "day " << trend[i].day;
        }
    }
}

// A number chart of more than 14 values draws its trend as one lighter line, named in the
// caption and broken where the value line is: after more than a week without a value.
TEST(HtmlPage, ANumberChartOfMoreThan14ValuesDrawsItsTrend) {
    struct Case {
        std::vector<std::uint32_t> days;
        std::size_t starts;  // of the trend's path: 0 for none
    };
    for (const Case& c : std::vector<Case>{{{0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13}, 0},
                                          {{0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 20}, 1},
                                          {{0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 22}, 2}}) {
        std::vector<Record> records = {{SummaryRecord(static_cast<std::int16_t>(c.days.size()), 1, 0)},
                                       {DefinitionsRecord({{kInteger, 0, "n"}}, {})}};
        for (std::size_t i = 0; i < c.days.size(); ++i) {
            records.push_back({pdb_writer::DataRecord(DayNumber(2001, 4, 9) + c.days[i]).Integer(static_cast<std::int32_t>(i * i))});
        }
        const std::string page = PageOf(BuildPdb({}, records));
        const std::size_t trend = page.find("<path class=\"trend\"");
        EXPECT_EQ(page.find("The lighter line is the mean of the last 7 days.</figcaption>") != std::string::npos, c.starts != 0);
        ASSERT_EQ(trend != std::string::npos, c.starts != 0) << c.days.size();
        if (trend == std::string::npos) continue;
        EXPECT_EQ(Occurrences(page, "<path class=\"trend\""), 1u);
        const std::string path = Attribute(page, trend, "d");
        EXPECT_EQ(Occurrences(path, "M"), c.starts) << path;
        EXPECT_EQ(Occurrences(path, "L"), c.days.size() - c.starts) << path;
    }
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
    EXPECT_EQ(Occurrences(page.substr(page.find("<details")), "<tr><td>"), 1000u);
    EXPECT_NE(page.find("<tr><td>2001-01-01</td><td class=\"number\">0</td><td>08:30</td></tr>"), std::string::npos);
    EXPECT_NE(page.find("<tr><td>2004-04-14</td><td class=\"number\">1199</td><td></td></tr>"), std::string::npos);
    EXPECT_NE(page.find("200 records left out"), std::string::npos);
    const std::size_t trend = page.find("<path class=\"trend\"");
    ASSERT_NE(trend, std::string::npos);
    EXPECT_EQ(Occurrences(page, "<path class=\"trend\""), 1u) << "one path for every column";
    EXPECT_EQ(Occurrences(Attribute(page, trend, "d"), "M"), 1u);
    EXPECT_EQ(Occurrences(Attribute(page, trend, "d"), "L"), static_cast<std::size_t>(kPlotWidth - 1)) << "a point a column";
    EXPECT_LT(page.size(), 250000u);
}

// The day number of a "YYYY-MM-DD".
std::uint32_t DayOfText(const std::string& date) {
    return DayNumber(std::stoi(date.substr(0, 4)), std::stoi(date.substr(5, 2)), std::stoi(date.substr(8, 2)));
}

// A pixel column stands under its days as the date axis places them, within half a pixel,
// and the trend's point of a column on it: whether a column holds one day or several.
TEST(HtmlPage, PixelColumnsStandUnderTheirDates) {
    struct Case {
        int records;
        int perDay;
    };
    for (const Case& c : {Case{900, 100}, Case{1001, 1}, Case{2400, 2}}) {
        std::vector<Record> records = {{SummaryRecord(static_cast<std::int16_t>(c.records), 1, 0)},
                                       {DefinitionsRecord({{kInteger, 0, "n"}}, {})}};
        for (int i = 0; i < c.records; ++i) {
            records.push_back({pdb_writer::DataRecord(DayNumber(2001, 1, 1) + static_cast<std::uint32_t>(i / c.perDay)).Integer(i % 7)});
        }
        const std::string page = PageOf(BuildPdb({}, records));
        // The date scale, from the first and last tick.
        std::vector<std::pair<std::uint32_t, double>> ticks;
        const std::regex tick("<g class=\"tick\" data-value=\"([0-9-]{10})\"><line class=\"grid\" x1=\"([0-9.]+)\"");
        for (auto at = std::sregex_iterator(page.begin(), page.end(), tick); at != std::sregex_iterator(); ++at) {
            ticks.emplace_back(DayOfText((*at)[1]), std::stod((*at)[2]));
        }
        ASSERT_GE(ticks.size(), 2u);
        const auto x = [&ticks](std::uint32_t day) {
            const auto& [firstDay, firstX] = ticks.front();
            const auto& [lastDay, lastX] = ticks.back();
            return firstX + (static_cast<double>(day) - firstDay) * (lastX - firstX) / (static_cast<double>(lastDay) - firstDay);
        };
        std::vector<double> columns;
        const std::regex range("<path class=\"range\" d=\"M([0-9.]+) [^\"]*\"><title>([0-9-]{10})(?: to ([0-9-]{10}))?:");
        for (auto at = std::sregex_iterator(page.begin(), page.end(), range); at != std::sregex_iterator(); ++at) {
            const double column = std::stod((*at)[1]);
            const std::string first = (*at)[2], last = (*at)[3].matched ? (*at)[3].str() : first;
            EXPECT_GE(column, x(DayOfText(first)) - 0.55) << c.records << ": " << at->str();
            EXPECT_LE(column, x(DayOfText(last)) + 0.55) << c.records << ": " << at->str();
            columns.push_back(column);
        }
        EXPECT_GT(columns.size(), 8u);
        const std::size_t trend = page.find("<path class=\"trend\"");
        ASSERT_NE(trend, std::string::npos);
        const std::string path = Attribute(page, trend, "d");
        const std::regex point("[ML]([0-9.]+) ");
        for (auto at = std::sregex_iterator(path.begin(), path.end(), point); at != std::sregex_iterator(); ++at) {
            EXPECT_NE(std::find(columns.begin(), columns.end(), std::stod((*at)[1])), columns.end()) << c.records << ": " << at->str();
        }
    }
}

// Every data mark carries its date and value as its title, which a browser shows on hover:
// a point, a pixel column (its dates, its lowest and highest value, or the choices it
// holds) and a bar of the share of yes.
TEST(HtmlPage, EveryMarkHasATitle) {
    const auto check = [](const std::string& page, const std::vector<std::string>& titles) {
        for (const std::string& title : titles) EXPECT_NE(page.find("<title>" + title + "</title>"), std::string::npos) << title;
        std::size_t marks = 0;
        for (const std::regex& mark : {std::regex("<circle [^>]*>"), std::regex("<rect [^>]*>"), std::regex("<path class=\"range[^>]*>")}) {
            for (auto at = std::sregex_iterator(page.begin(), page.end(), mark); at != std::sregex_iterator(); ++at, ++marks) {
                EXPECT_EQ(page.compare(static_cast<std::size_t>(at->position() + at->length()), 7, "<title>"), 0) << at->str();
            }
        }
        EXPECT_GT(marks, 0u);
        for (std::size_t at = page.find("<svg "); at != std::string::npos; at = page.find("<svg ", at + 1)) {
            const std::string id = Attribute(page, at, "aria-labelledby");
            EXPECT_EQ(Attribute(page, at, "role"), "img");
            EXPECT_NE(page.find("<title id=\"" + id.substr(0, id.find(' ')) + "\">", at), std::string::npos) << id;
            EXPECT_NE(page.find("<desc id=\"" + id.substr(id.find(' ') + 1) + "\">", at), std::string::npos) << id;
        }
    };
    const std::vector<Track> tracks = {{kReal, 0, "w"}, {kYesNo, 0, "yn"}, {kTime, 0, "t"}, {kChoice, 0, "c"}};
    const pdb_writer::NinerList list{{"Good", "Poor"}};
    check(PageOf(BuildPdb({}, {{SummaryRecord(2, 4, 1)},
                               {DefinitionsRecord(tracks, {list})},
                               {pdb_writer::DataRecord(DayNumber(2026, 6, 2)).Real(82.4f).YesNo(true).Time(9, 35).Choice(1)},
                               {pdb_writer::DataRecord(DayNumber(2026, 7, 3)).Real(80).YesNo(false).Time(255, 0).Choice(0)}})),
          {"2026-06-02: 82.4", "2026-06-02: Yes", "2026-06-02: 09:35", "2026-06-02: Poor", "2026-07-03: No",
           "2026-07-03: Good", "2026-06: 100 % yes, 1 of 1 record", "2026-07: 0 % yes, 0 of 1 record"});

    std::vector<Record> records = {{SummaryRecord(1700, 4, 1)}, {DefinitionsRecord(tracks, {list})}};
    for (int i = 0; i < 1700; ++i) {  // two records a day: a pixel column holds one day or two
        records.push_back({pdb_writer::DataRecord(DayNumber(2001, 1, 1) + static_cast<std::uint32_t>(i / 2))
                               .Real(static_cast<float>(i))
                               .YesNo(i % 2 == 0)
                               .Time(static_cast<std::uint8_t>(8 + i % 2), 0)
                               .Choice(static_cast<std::uint8_t>(i % 2))});
    }
    check(PageOf(BuildPdb({}, records)), {"2001-01-01 to 2001-01-02: 0 to 3", "2001-01-01 to 2001-01-02: Yes",
                                          "2001-01-01 to 2001-01-02: 08:00 to 09:00", "2001-01-01 to 2001-01-02: Good, Poor",
                                          "2001-01: 50 % yes, 31 of 62 records"});
}

// The summary before the charts: a row per track with its kind in words, the records that
// hold a value, their first and last date, the figures of its kind, and the days that hold
// a value; the first and last value are those of the earliest and the latest day, whatever
// the order of the records, and of choices as often chosen the first in the list is named.
TEST(HtmlPage, TheSummaryGivesEachTracksFigures) {
    const std::vector<Track> tracks = {{kReal, 0, "w"},  {kInteger, 0, "n"}, {kYesNo, 0, "yn"},
                                       {kTime, 0, "t"},  {kChoice, 0, "c"},  {kTime, 0, "never"},
                                       {9, 0, "odd"}};
    std::vector<Record> records = {{SummaryRecord(4, 7, 1)}, {DefinitionsRecord(tracks, {{{"Good", "Poor", "a<b"}}})}};
    struct Day {
        int day;
        float w;
        std::int32_t n;
        bool yes;
        std::uint8_t hour, minute;
        std::uint8_t choice;
    };
    for (const Day& d : {Day{3, 80.5f, 5, true, 12, 0, 2}, Day{1, 82, 9, false, 1, 4, 2}, Day{2, 79.9f, 5, true, 22, 50, 0},
                         Day{4, 82.2f, 3, true, 18, 18, 0}}) {
        records.push_back({pdb_writer::DataRecord(DayNumber(2026, 6, d.day))
                               .Real(d.w).Integer(d.n).YesNo(d.yes).Time(d.hour, d.minute).Choice(d.choice)
                               .Time(255, 255)});
    }
    const std::string page = PageOf(BuildPdb({}, records));
    const std::size_t summary = page.find("<table class=\"summary\">");
    ASSERT_NE(summary, std::string::npos);
    EXPECT_LT(summary, page.find("<figure")) << "the summary comes first";
    const std::string dates = "<td>2026-06-01</td><td>2026-06-04</td><td class=\"figures\">";
    // Every day of the four holds a value of each track but "never" and "odd".
    const std::string everyDay =
        "</td><td class=\"days\"><span class=\"days\">4</span> of <span class=\"period-days\">4</span></td><td class=\"gap\">none</td></tr>";
    for (const std::string& row : std::vector<std::string>{
             "<tr><td>w</td><td>number</td><td class=\"number\">4</td>" + dates + "first <span class=\"first\">82</span>, last "
             "<span class=\"last\">82.2</span>, change <span class=\"change\">+0.2</span>, lowest <span class=\"lowest\">79.9"
             "</span>, highest <span class=\"highest\">82.2</span>, mean <span class=\"mean\">81.15</span>" + everyDay,
             "<tr><td>n</td><td>whole number</td><td class=\"number\">4</td>" + dates + "first <span class=\"first\">9</span>, "
             "last <span class=\"last\">3</span>, change <span class=\"change\">-6</span>, lowest <span class=\"lowest\">3"
             "</span>, highest <span class=\"highest\">9</span>, mean <span class=\"mean\">5.5</span>" + everyDay,
             "<tr><td>yn</td><td>yes/no</td><td class=\"number\">4</td>" + dates + "yes <span class=\"yes\">75 %</span> (3 of 4)" +
                 everyDay,
             "<tr><td>t</td><td>time</td><td class=\"number\">4</td>" + dates + "median <span class=\"median\">15:09</span>, "
             "earliest <span class=\"earliest\">01:04</span>, latest <span class=\"latest\">22:50</span>" + everyDay,
             "<tr><td>c</td><td>choice</td><td class=\"number\">4</td>" + dates + "most often <span class=\"most\">Good</span>; "
             "<span class=\"choice\">Good</span> <span class=\"count\">2</span>, <span class=\"choice\">a&lt;b</span> "
             "<span class=\"count\">2</span>" + everyDay,
             "<tr><td>never</td><td>time</td><td class=\"number\">0</td><td></td><td></td><td class=\"figures\">no values</td>"
             "<td class=\"days\"><span class=\"days\">0</span> of <span class=\"period-days\">4</span></td><td class=\"gap\">"
             "<span class=\"gap-from\">2026-06-01</span> to <span class=\"gap-to\">2026-06-04</span> (<span class=\"gap-days\">4"
             "</span>&nbsp;days)</td></tr>",
             "<tr><td>odd</td><td>unknown</td><td class=\"number\">0</td><td></td><td></td><td class=\"figures\">holds no values</td>"
             "<td class=\"days\"></td><td class=\"gap\"></td></tr>"}) {
        EXPECT_NE(page.find(row, summary), std::string::npos) << row;
    }
    EXPECT_EQ(page.find("<p class=\"period\">"), std::string::npos) << "no period given";
}

// Records without a calendar date (past the year 9999) are in no chart and no figure, and
// the summary says how many it leaves out; a page without them has no such line.
TEST(HtmlPage, TheSummarySaysHowManyUndatedRecordsItLeavesOut) {
    struct Case {
        int undated;
        const char* line;  // null: none
    };
    for (const Case& c : {Case{0, nullptr},
                          Case{1, "<p class=\"undated\">The summary and the charts leave out 1 record without a calendar date "
                                  "(past the year 9999).</p>"},
                          Case{2, "<p class=\"undated\">The summary and the charts leave out 2 records without a calendar date "
                                  "(past the year 9999).</p>"}}) {
        std::vector<Record> records = {{SummaryRecord(static_cast<std::int16_t>(2 + c.undated), 1, 0)},
                                       {DefinitionsRecord({{kInteger, 0, "n"}}, {})},
                                       {pdb_writer::DataRecord(DayNumber(2001, 4, 9)).Integer(1)},
                                       {pdb_writer::DataRecord(DayNumber(2001, 4, 10)).Integer(2)}};
        for (int i = 0; i < c.undated; ++i) records.push_back({pdb_writer::DataRecord(kLastCalendarDay + 1 + i).Integer(50)});
        const std::string page = PageOf(BuildPdb({}, records));
        const std::size_t summary = page.find("<section class=\"summary\"");
        EXPECT_EQ(page.find("<p class=\"undated\">") != std::string::npos, c.line != nullptr) << c.undated;
        if (c.line != nullptr) {
            EXPECT_EQ(page.find(c.line), page.find("<table class=\"summary\">") - std::string(c.line).size() - 1) << "above the table";
        }
        EXPECT_NE(page.find("<td class=\"number\">2</td><td>2001-04-09</td><td>2001-04-10</td>", summary), std::string::npos)
            << "the dated values alone";
        EXPECT_NE(page.find(", mean <span class=\"mean\">1.5</span>"), std::string::npos) << c.undated;
    }
}

// The data table names yes and no as the charts do, and marks its numbers' cells, which
// the page aligns to the right.
TEST(HtmlPage, TheDataTableSaysYesOrNoAndAlignsItsNumbers) {
    const std::string page = PageOf(BuildPdb({}, {{SummaryRecord(2, 3, 0)},
                                                  {DefinitionsRecord({{kInteger, 0, "n"}, {kYesNo, 0, "yn"}, {kReal, 0, "w"}}, {})},
                                                  {pdb_writer::DataRecord(DayNumber(2001, 4, 9)).Integer(-3).YesNo(true).Real(0.5f)},
                                                  {pdb_writer::DataRecord(DayNumber(2001, 4, 10)).Integer(7).YesNo(false).Real(2)}}));
    EXPECT_NE(page.find("<th>date</th><th class=\"number\">n</th><th>yn</th><th class=\"number\">w</th>"), std::string::npos);
    EXPECT_NE(page.find("<tr><td>2001-04-09</td><td class=\"number\">-3</td><td>Yes</td><td class=\"number\">0.5</td></tr>"),
              std::string::npos);
    EXPECT_NE(page.find("<tr><td>2001-04-10</td><td class=\"number\">7</td><td>No</td><td class=\"number\">2</td></tr>"),
              std::string::npos);
    EXPECT_NE(page.find("td.number{text-align:right"), std::string::npos);
}

// A choice is counted by its text: at its own number where the chart's list has that text
// there, else at the first slot that has it, and not at all when none has it.
TEST(HtmlPage, AChoiceIsPlacedByItsText) {
    const ChartChoices list{{"Good", "", "Poor", "Good", "", "", "", "", ""}, {}};
    const char slots[][kSlotTextSize] = {"Good", "Poor", "Fair", ""};
    struct Case {
        std::uint8_t number;
        const char* slot;
        int placed;  // -1 for none
    };
    for (const Case& c : std::vector<Case>{{0, slots[0], 0}, {3, slots[0], 3}, {5, slots[0], 0}, {0, slots[1], 2},
                                          {2, slots[2], -1}, {1, slots[3], 1}, {8, slots[3], 8}, {0, slots[3], 1},
                                          {1, nullptr, -1}}) {
        const double placed = ChartValue(ChoiceValue{0, c.number, c.slot}, list);
        EXPECT_EQ(std::isnan(placed) ? -1 : placed, c.placed) << int{c.number} << " " << (c.slot ? c.slot : "-");
    }
    EXPECT_TRUE(std::isnan(ChartValue(ChoiceValue{0, 0, slots[0]}, {}))) << "a chart whose list is not held";
    const ChartChoices found{list.texts, {slots[0], nullptr, nullptr, nullptr}};
    EXPECT_EQ(ChartValue(ChoiceValue{0, 0, slots[0]}, found), 0) << "the chart's own slot";
    EXPECT_EQ(ChartValue(ChoiceValue{0, 3, slots[0]}, found), 3) << "another slot of the same text";
}

// The date axis names days and months for people, the year at the first tick and at the
// first of each new year, at the finest step of at most eight ticks, and four at least
// where the range has four days (a step finer where the coarser one gives fewer); each tick
// carries its date for scripts; the header's times are written "YYYY-MM-DD HH:MM UTC".
TEST(HtmlPage, DatesAreWrittenForPeople) {
    struct Case {
        std::uint32_t first, last;
        std::vector<std::string> labels;
        const char* firstTick;
    };
    for (const Case& c : std::vector<Case>{
             {DayNumber(2026, 12, 30), DayNumber(2027, 1, 2), {"30 Dec 2026", "31 Dec", "1 Jan 2027", "2 Jan"}, "2026-12-30"},
             {DayNumber(2026, 6, 1), DayNumber(2026, 9, 30), {"Jun 2026", "Jul", "Aug", "Sep"}, "2026-06-01"},
             // 57 days that hold a single first of a month: fortnights, so that the axis has four ticks.
             {DayNumber(2026, 7, 2), DayNumber(2026, 8, 28), {"2 Jul 2026", "16 Jul", "30 Jul", "13 Aug", "27 Aug"}, "2026-07-02"},
             // Two months: fortnights, not the two firsts of a month.
             {DayNumber(2026, 6, 1), DayNumber(2026, 7, 31), {"1 Jun 2026", "15 Jun", "29 Jun", "13 Jul", "27 Jul"}, "2026-06-01"},
             // Nine fortnights are too many, and three months too few: the fortnights.
             {DayNumber(2026, 1, 2), DayNumber(2026, 4, 28),
              {"2 Jan 2026", "16 Jan", "30 Jan", "13 Feb", "27 Feb", "13 Mar", "27 Mar", "10 Apr", "24 Apr"}, "2026-01-02"},
             {DayNumber(2026, 6, 1), DayNumber(2026, 6, 3), {"1 Jun 2026", "2 Jun", "3 Jun"}, "2026-06-01"},
             {DayNumber(2026, 6, 1), DayNumber(2026, 6, 9), {"1 Jun 2026", "3 Jun", "5 Jun", "7 Jun", "9 Jun"}, "2026-06-01"},
             // Years from the first of January within the range, the first day too.
             {DayNumber(2000, 1, 1), DayNumber(2030, 6, 1), {"2000", "2005", "2010", "2015", "2020", "2025", "2030"}, "2000-01-01"},
             {DayNumber(2026, 10, 15), DayNumber(2027, 3, 20), {"Nov 2026", "Dec", "Jan 2027", "Feb", "Mar"}, "2026-11-01"},
             {DayNumber(2001, 4, 9), DayNumber(2004, 4, 9), {"Jul 2001", "Jan 2002", "Jul", "Jan 2003", "Jul", "Jan 2004"},
              "2001-07-01"},
             {DayNumber(2001, 4, 9), DayNumber(2009, 4, 9), {"2002", "2003", "2004", "2005", "2006", "2007", "2008", "2009"},
              "2002-01-01"}}) {
        Header header;
        header.creationDate = 3865824720;  // 2026-07-02 08:12 UTC
        const std::string page = PageOf(BuildPdb(header, {{SummaryRecord(2, 1, 0)},
                                                          {DefinitionsRecord({{kInteger, 0, "n"}}, {})},
                                                          {pdb_writer::DataRecord(c.first).Integer(1)},
                                                          {pdb_writer::DataRecord(c.last).Integer(2)}}));
        std::vector<std::string> labels;
        const std::regex label("class=\"date-label[^\"]*\"[^>]*>([^<]*)<");
        for (auto at = std::sregex_iterator(page.begin(), page.end(), label); at != std::sregex_iterator(); ++at) {
            labels.push_back((*at)[1]);
        }
        EXPECT_EQ(labels, c.labels) << c.firstTick;
        EXPECT_NE(page.find("<g class=\"date-axis\"><g class=\"tick\" data-value=\"" + std::string(c.firstTick) + "\">"),
                  std::string::npos);
        EXPECT_NE(page.find("<dt>Created</dt><dd>2026-07-02 08:12 UTC</dd>"), std::string::npos);
    }
}

// A walk that fails (a bad sector under the last record) says so at the top; the records
// before the failure are shown.
TEST(HtmlPage, AFailureIsNamedAtTheTop) {
    const Bytes database = BuildPdb({}, {{SummaryRecord(2, 1, 0)},
                                         {DefinitionsRecord({{kInteger, 0, "n"}}, {})},
                                         {pdb_writer::DataRecord(DayNumber(2001, 4, 9)).Integer(1)},
                                         {pdb_writer::DataRecord(DayNumber(2001, 4, 10)).Integer(2)}});
    test_support::TempDir dir;
    const std::string path = dir.Write("CorvelDB.pdb", database);
    DatabaseSession session;
    session.Open(path);
    session.File().Attach(std::make_unique<test_support::FailingFile>(database, database.size() - 2, *StatusOfPath(path)));
    StringSink sink;
    EXPECT_THROW(WriteExport(session, Html(), sink), CFileException);
    const std::string& page = sink.bytes;
    EXPECT_NE(page.find("<p class=\"failure\">Reading the database failed: "), std::string::npos) << page;
    EXPECT_NE(page.find("The page shows the records before the failure."), std::string::npos);
    EXPECT_NE(page.find("<tr><td>2001-04-09</td><td class=\"number\">1</td></tr>"), std::string::npos);
    EXPECT_EQ(page.substr(page.size() - 8), "</html>\n");
}

// The damage block of a page: `text` between the block's heading and its end; empty when
// the page has none. It stands in <main> before the summary.
std::string DamageText(const std::string& page) {
    const std::size_t block = page.find("<section class=\"damage\"");
    if (block == std::string::npos) return "";
    EXPECT_LT(page.find("</header>\n<main>\n"), block);
    EXPECT_LT(block, page.find("<section class=\"summary\"")) << "the block comes before the summary";
    const std::string heading = "<h2>Damaged database</h2>\n";
    const std::size_t text = page.find(heading, block);
    EXPECT_NE(text, std::string::npos);
    return page.substr(text + heading.size(), page.find("</section>", block) - text - heading.size());
}

// A damaged file says what was left out and what is cut, with the records its figures are
// made of; a sound one has no block and none of its style. The cut record's row is marked
// and its lost cells are empty; the lost values count for nothing in the summary.
TEST(HtmlPage, ADamagedDatabaseSaysWhatItLost) {
    const auto data = [](int day, std::int32_t n, std::int32_t m) {
        return Record{pdb_writer::DataRecord(DayNumber(2001, 4, day)).Integer(n).Integer(m)};  // 12 bytes
    };
    const auto at = [](Record record, std::uint32_t offset) {
        record.offset = offset;
        return record;
    };
    const Record head[] = {{SummaryRecord(3, 2, 0)}, {DefinitionsRecord({{kInteger, 0, "n"}, {kInteger, 0, "m"}}, {})}};
    const std::string cutMark = "<p>In the data table, the row of a record cut short is marked \xE2\x80\x9C" "cut short\xE2\x80\x9D.</p>\n";
    struct Case {
        const char* name;
        std::vector<Record> data;
        std::size_t cutBytes;  // taken off the end of the file
        std::optional<int> fromDay;
        std::string text;  // of the block
    };
    const std::vector<Case> cases = {
        {"sound", {data(9, 1, 2), data(10, 3, 4)}, 0, {}, ""},
        {"the last field cut",
         {data(9, 1, 2), data(10, 3, 4)}, 3, {},
         "<p>This copy of the database is damaged: 1 record is cut short (its last fields are missing, shown empty).</p>\n" +
             cutMark + "<p>The summary and the charts are made from the 2 records that are in the file, without the missing fields.</p>"},
        {"the last date cut",
         {data(9, 1, 2), data(10, 3, 4)}, 9, {},
         "<p>This copy of the database is damaged: 1 record that is missing from the file is left out.</p>\n"
         "<p>The summary and the charts are made from the 1 record that is in the file, without the missing fields.</p>"},
        {"every kind of loss, in a period",
         {data(8, 9, 9), data(9, 1, 2), at(data(11, 5, 6), 0x10000), at(data(12, 7, 8), 0x10010), at(data(13, 7, 8), 0x80000000),
          data(10, 3, 4)},
         3, 9,
         "<p>This copy of the database is damaged: 2 records that are missing from the file are left out, 1 record whose place in "
         "the file cannot be read is left out, and 1 record is cut short (its last fields are missing, shown empty).</p>\n" +
             cutMark + "<p>The summary and the charts are made from the 2 records dated within the period that are in the file, "
             "without the missing fields.</p>"},
        {"no record in the file",
         {at(data(9, 1, 2), 0x10000), at(data(10, 3, 4), 0x10000)}, 0, {},
         "<p>This copy of the database is damaged: 2 records that are missing from the file are left out.</p>\n"
         "<p>No data record is in the file: the summary and the charts have no values.</p>"},
    };
    for (const Case& c : cases) {
        std::vector<Record> records(std::begin(head), std::end(head));
        records.insert(records.end(), c.data.begin(), c.data.end());
        Bytes database = BuildPdb({}, records);
        database.resize(database.size() - c.cutBytes);
        ExportOptions options = Html();
        if (c.fromDay) options.fromDay = DayNumber(2001, 4, *c.fromDay);
        const std::string page = PageOf(database, "CorvelDB.pdb", options);
        EXPECT_EQ(DamageText(page), c.text) << c.name;
        EXPECT_EQ(page.find(".damage{") != std::string::npos, !c.text.empty()) << c.name << ": its style";
        EXPECT_EQ(page.find("class=\"cut\"") != std::string::npos, c.cutBytes == 3) << c.name;
        if (c.cutBytes == 3) {
            EXPECT_NE(page.find("<tr class=\"cut\"><td>2001-04-10</td><td class=\"number\">3</td><td class=\"lost\"></td></tr>"),
                      std::string::npos)
                << c.name;
            EXPECT_NE(page.find("<tr><td>m</td><td>whole number</td><td class=\"number\">1</td><td>2001-04-09</td><td>2001-04-09</td>"),
                      std::string::npos)
                << c.name << ": the lost value is not counted";
        }
    }
}

// A walk of a table as a merge of `sources`: the rows are those of the table walked.
class AsMerged : public TableWalk {
public:
    AsMerged(const TableWalk& rows, std::vector<TableSource> sources) : m_rows(rows), m_sources(std::move(sources)) {}
    void Walk(TableVisitor& visitor) const override {
        struct Merged : TableVisitor {
            Merged(TableVisitor& to, const std::vector<TableSource>& sources) : to(to), sources(sources) {}
            void OnTable(const Table& table) override {
                Table merged = table;
                merged.merged = true;
                merged.sources = sources;
                to.OnTable(merged);
            }
            void OnRow(const TableRow& row) override { to.OnRow(row); }
            void OnEnd(const CException* failure) override { to.OnEnd(failure); }
            TableVisitor& to;
            const std::vector<TableSource>& sources;
        } merged(visitor, m_sources);
        m_rows.Walk(merged);
    }
    std::span<const TableSource> Sources() const override { return m_sources; }
    std::vector<TableColumn> Columns() const override { return m_rows.Columns(); }

private:
    const TableWalk& m_rows;
    std::vector<TableSource> m_sources;
};

// The page of a merge names each damaged backup by its path with what it lost, and says
// how many cut records another backup holds whole; a sound backup is not named.
TEST(HtmlPage, AMergeNamesEachDamagedBackup) {
    test_support::TempDir dir;
    const std::string path =
        dir.Write("CorvelDB.pdb", BuildPdb({}, {{SummaryRecord(1, 1, 0)},
                                                {DefinitionsRecord({{kInteger, 0, "n"}}, {})},
                                                {pdb_writer::DataRecord(DayNumber(2001, 4, 9)).Integer(1)}}));
    DatabaseSession session;
    StringReportList report;
    LoadDatabase(session, path, report);
    const SessionTable rows(session);
    std::vector<TableSource> sources(3);
    sources[0].path = "new/CorvelDB.pdb";
    sources[1].path = "old/<Corvel>.pdb";
    sources[1].counts.absent = 3;
    sources[1].counts.cut = 1;
    sources[2].path = "laptop/CorvelDB.pdb";
    sources[2].counts.unreachable = 2;
    sources[2].counts.repaired = 1;
    StringSink sink;
    ASSERT_TRUE(WriteExport(AsMerged(rows, sources), Html(), sink));
    EXPECT_EQ(DamageText(sink.bytes),
              "<p>Backups merged are damaged; what is missing from them is in the timeline only where another backup holds it:</p>\n<ul>\n"
              "<li>old/&lt;Corvel&gt;.pdb: 3 records that are missing from the file are left out, and 1 record is cut short "
              "(its last fields are missing, shown empty).</li>\n"
              "<li>laptop/CorvelDB.pdb: 2 records whose place in the file cannot be read are left out.</li>\n</ul>\n"
              "<p>1 record cut short in one backup is shown whole, as another backup holds it whole.</p>\n"
              "<p>In the data table, the row of a record cut short is marked \xE2\x80\x9C" "cut short\xE2\x80\x9D.</p>\n"
              "<p>The summary and the charts are made from the 1 record of the timeline.</p>");

    sources[1].counts = sources[2].counts = {};
    StringSink sound;
    ASSERT_TRUE(WriteExport(AsMerged(rows, sources), Html(), sound));
    EXPECT_EQ(sound.bytes.find("damage"), std::string::npos);
}

// The page of a merge reads from the top: the head, the damage block, the summary, the
// charts, then the backups and the data, each folded; the backups' legend says the words
// of their columns, the merge's own.
TEST(HtmlPage, TheFoldedTablesComeAfterTheCharts) {
    test_support::TempDir dir;
    const std::string path =
        dir.Write("CorvelDB.pdb", BuildPdb({}, {{SummaryRecord(1, 1, 0)},
                                                {DefinitionsRecord({{kInteger, 0, "n"}}, {})},
                                                {pdb_writer::DataRecord(DayNumber(2001, 4, 9)).Integer(1)}}));
    DatabaseSession session;
    StringReportList report;
    LoadDatabase(session, path, report);
    const SessionTable rows(session);
    std::vector<TableSource> sources(2);
    sources[0].path = "new/CorvelDB.pdb";
    sources[1].path = "old/CorvelDB.pdb";
    sources[1].rank = 2;
    sources[1].counts.absent = 3;
    StringSink sink;
    ASSERT_TRUE(WriteExport(AsMerged(rows, sources), Html(), sink));
    const std::string& page = sink.bytes;
    std::size_t before = 0;
    for (const char* part : {"<h1>", "</header>", "<section class=\"damage\"", "<section class=\"summary\"",
                             "<figure class=\"chart\"", "<details class=\"sources\"><summary>The backups merged: 2</summary>",
                             "<p class=\"legend\">", "<table class=\"sources\">", "</details>", "<details class=\"data\">"}) {
        const std::size_t at = page.find(part, before);
        EXPECT_NE(at, std::string::npos) << part << " after " << before;
        before = at;
    }
    const std::size_t legend = page.find("<p class=\"legend\">");
    const std::string legendLine = page.substr(legend, page.find("</p>", legend) - legend);
    for (const MergeCountWords& count : kMergeCounts) EXPECT_NE(legendLine.find(count.words), std::string::npos) << count.words;
    EXPECT_EQ(legendLine.find('\n'), std::string::npos);
}

// A database of very many tracks: the page shows the first 256, and says so.
TEST(HtmlPage, ThePageShowsAtMost256Tracks) {
    const std::vector<Track> tracks(300, Track{kInteger, 0, "n"});
    pdb_writer::DataRecord record(DayNumber(2001, 4, 9));
    for (std::size_t i = 0; i < tracks.size(); ++i) record.Integer(static_cast<std::int32_t>(i));
    const std::string page = PageOf(BuildPdb({}, {{SummaryRecord(1, 300, 0)}, {DefinitionsRecord(tracks, {})}, {record}}));
    EXPECT_EQ(Occurrences(page, "<figure class=\"chart\""), 256u);
    EXPECT_EQ(Occurrences(page.substr(page.find("<details")), "</th>"), 257u) << "the date and 256 keys";
    EXPECT_EQ(Occurrences(page, "<tr><td>n"), 256u) << "a summary row a track shown";
    EXPECT_NE(page.find("The database defines 300 tracks; the page shows the first 256."), std::string::npos);
}

}  // namespace

// The html page with a track profile: the units, targets and decimals that it gives the
// number tracks, on the axes, captions, titles and summary rows.
#include <gtest/gtest.h>

#include <regex>
#include <string>
#include <utility>
#include <vector>

#include "database/load.h"
#include "database/session.h"
#include "database/track_profile.h"
#include "output/export.h"
#include "output/page/chart_texts.h"
#include "tests/support/string_sink.h"
#include "tests/support/test_support.h"

namespace {

using namespace pdb_writer;

// The page of `database` with the profile of `profileText`, or with none for null.
std::string PageOf(const Bytes& database, const char* profileText) {
    test_support::TempDir dir;
    DatabaseSession session;
    StringReportList report;
    LoadDatabase(session, dir.Write("CorvelDB.pdb", database), report);
    ExportOptions options;
    options.format = ExportFormat::html;
    std::optional<TrackProfile> profile;
    if (profileText != nullptr) {
        profile = TrackProfile::Parse(profileText, "tracks.json");
        options.profile = &*profile;
    }
    test_support::StringSink sink;
    EXPECT_TRUE(WriteExport(session, options, sink));
    return sink.bytes;
}

// Weight (a real), Steps (a whole number) and Pill (yes/no) over four days.
Bytes Sample() {
    std::vector<Record> records = {{SummaryRecord(4, 3, 0)},
                                   {DefinitionsRecord({{kReal, 0, "Weight"}, {kInteger, 0, "Steps"}, {kYesNo, 0, "Pill"}}, {})}};
    const float weights[] = {82, 82.45f, 79.9f, 80.1f};
    for (int i = 0; i < 4; ++i) {
        records.push_back({pdb_writer::DataRecord(DayNumber(2026, 6, 1) + static_cast<std::uint32_t>(i))
                               .Real(weights[i])
                               .Integer(7000 + 1000 * i)
                               .YesNo(i % 2 == 0)});
    }
    return BuildPdb({}, records);
}

constexpr const char* kProfile = R"({"tracks": {
  "Weight": {"unit": "kg", "target": {"low": 60, "high": 80.1}, "decimals": 1},
  "Steps": {"name": "Steps", "type": "integer", "unit": "", "display": ""},
  "Pill": {"unit": "{tbl}"}
}})";

// The chart of a track: from its <figure> to the next.
std::string Chart(const std::string& page, int number) {
    const std::size_t start = page.find("<figure class=\"chart\" id=\"track-" + std::to_string(number) + "\"");
    return start == std::string::npos ? "" : page.substr(start, page.find("</figure>", start) - start);
}

// The summary's row of a track.
std::string SummaryRow(const std::string& page, const std::string& key) {
    const std::size_t start = page.find("<tr><td>" + key + "</td>", page.find("<table class=\"summary\">"));
    return start == std::string::npos ? "" : page.substr(start, page.find("</tr>", start) - start);
}

std::vector<std::string> Matches(const std::string& text, const std::string& pattern) {
    std::vector<std::string> found;
    const std::regex expression(pattern);
    for (auto at = std::sregex_iterator(text.begin(), text.end(), expression); at != std::sregex_iterator(); ++at) {
        found.push_back((*at)[1]);
    }
    return found;
}

// The unit is written wherever a number of the track is: its heading and title, every value
// label, every mark's title, the caption and the summary row; values at the profile's
// decimals, rounded as written (82.45 to 82.5). A number track that the profile gives no
// unit says so; a yes/no track shows no unit.
TEST(PageProfile, TheUnitIsWrittenWithEveryNumber) {
    const std::string page = PageOf(Sample(), kProfile);
    const std::string weight = Chart(page, 1);
    EXPECT_NE(weight.find("<h2>Weight (kg)</h2>"), std::string::npos);
    EXPECT_NE(weight.find("\">Weight (kg)</title>"), std::string::npos) << "the drawing's title";
    const std::vector<std::string> labels = Matches(weight, "class=\"value-label\"[^>]*>([^<]*)<");
    ASSERT_FALSE(labels.empty());
    for (const std::string& label : labels) EXPECT_EQ(label.substr(label.size() - 3), " kg") << label;
    EXPECT_EQ(Matches(weight, "<circle [^>]*><title>([^<]*)</title>"),
              (std::vector<std::string>{"2026-06-01: 82.0 kg", "2026-06-02: 82.5 kg", "2026-06-03: 79.9 kg", "2026-06-04: 80.1 kg"}));
    EXPECT_NE(weight.find("<figcaption>Lowest 79.9 kg on 2026-06-03, highest 82.5 kg on 2026-06-02, mean 81.1 kg, last 80.1 kg "
                          "on 2026-06-04; 4 values. The band is the target, 60 to 80.1 kg.</figcaption>"),
              std::string::npos)
        << weight;
    EXPECT_EQ(SummaryRow(page, "Weight"),
              "<tr><td>Weight</td><td></td><td class=\"number\">4</td><td>2026-06-01</td><td>2026-06-04</td><td class=\"figures\">"
              "first <span class=\"first\">82.0</span> kg, last <span class=\"last\">80.1</span> kg, change <span class=\"change\">"
              "-1.9</span> kg, lowest <span class=\"lowest\">79.9</span> kg, highest <span class=\"highest\">82.5</span> kg, mean "
              "<span class=\"mean\">81.1</span> kg; in target on <span class=\"in-target\">2</span> of 4 records (50 %)</td>"
              "<td class=\"days\"><span class=\"days\">4</span> of <span class=\"period-days\">4</span></td><td class=\"gap\">none</td>")
        << "the unit says that it is a number";

    const std::string steps = Chart(page, 2);
    EXPECT_NE(steps.find("<h2>Steps</h2>"), std::string::npos);
    EXPECT_NE(steps.find("; 4 values. No unit recorded.</figcaption>"), std::string::npos) << steps;
    EXPECT_NE(SummaryRow(page, "Steps").find("mean <span class=\"mean\">8500</span>; no unit recorded</td>"), std::string::npos);
    EXPECT_EQ(steps.find("<rect"), std::string::npos) << "no target, no band";

    const std::string pill = Chart(page, 3);
    EXPECT_NE(pill.find("<h2>Pill</h2>"), std::string::npos);
    EXPECT_EQ(pill.find("tbl"), std::string::npos);
    EXPECT_EQ(pill.find("unit"), std::string::npos);
}

// The target is a band across the plot from its low to its high on the value axis's scale,
// titled with it; the axis reaches it where the values do not; a target open at one end
// reaches the axis's end. The values counted in it are those within its ends, a real
// compared as the single that the file holds (80.1 is in a target up to 80.1).
TEST(PageProfile, TheTargetIsABandAndItsRecordsAreCounted) {
    struct Case {
        const char* target;
        const char* title;
        const char* inTarget;
        double low, high;  // of the band; NaN: the axis's end
    };
    const double end = std::nan("");
    for (const Case& c : {Case{R"({"low": 60, "high": 80.1})", "Target 60 to 80.1 kg", "2</span> of 4 records (50 %)", 60, 80.1},
                          Case{R"({"low": 80.1})", "Target at least 80.1 kg", "3</span> of 4 records (75 %)", 80.1, end},
                          Case{R"({"high": 79.9})", "Target at most 79.9 kg", "1</span> of 4 records (25 %)", end, 79.9},
                          Case{R"({"low": 90, "high": 100})", "Target 90 to 100 kg", "0</span> of 4 records (0 %)", 90, 100}}) {
        const std::string profile = std::string(R"({"tracks": {"Weight": {"unit": "kg", "target": )") + c.target + "}}}";
        const std::string page = PageOf(Sample(), profile.c_str());
        const std::string chart = Chart(page, 1);
        EXPECT_NE(SummaryRow(page, "Weight").find("; in target on <span class=\"in-target\">" + std::string(c.inTarget)),
                  std::string::npos)
            << c.target;
        // The value scale from the axis's ticks.
        const std::regex tick("<g class=\"tick\" data-value=\"([^\"]*)\"><line class=\"grid\" x1=\"[^\"]*\" y1=\"([^\"]*)\"");
        std::vector<std::pair<double, double>> ticks;  // value, y
        const std::size_t axis = chart.find("<g class=\"value-axis\">");
        const std::string ticksText = chart.substr(axis, chart.find("</g>\n", axis) - axis);
        for (auto at = std::sregex_iterator(ticksText.begin(), ticksText.end(), tick); at != std::sregex_iterator(); ++at) {
            ticks.emplace_back(std::stod((*at)[1]), std::stod((*at)[2]));
        }
        ASSERT_GE(ticks.size(), 2u) << c.target;
        const auto y = [&ticks](double value) {
            const auto& [v0, y0] = ticks.front();
            const auto& [v1, y1] = ticks.back();
            return y0 + (value - v0) * (y1 - y0) / (v1 - v0);
        };
        const std::size_t band = chart.find("<rect class=\"target\"");
        ASSERT_NE(band, std::string::npos) << c.target;
        const std::string rect = chart.substr(band, chart.find("</rect>", band) - band);
        const auto attribute = [&rect](const std::string& name) {
            const std::size_t at = rect.find(" " + name + "=\"");
            return at == std::string::npos ? std::string() : rect.substr(at + name.size() + 3, rect.find('"', at + name.size() + 3) - at - name.size() - 3);
        };
        const double top = std::stod(attribute("y")), bottom = top + std::stod(attribute("height"));
        EXPECT_NEAR(top, std::isnan(c.high) ? ticks.back().second : y(c.high), 0.1) << c.target;
        EXPECT_NEAR(bottom, std::isnan(c.low) ? ticks.front().second : y(c.low), 0.1) << c.target;
        EXPECT_EQ(attribute("data-low"), std::isnan(c.low) ? "" : DecimalText(c.low, 1)) << c.target;
        EXPECT_EQ(attribute("data-high"), std::isnan(c.high) ? "" : DecimalText(c.high, 1)) << c.target;
        EXPECT_NE(rect.find("><title>" + std::string(c.title) + "</title>"), std::string::npos) << rect;
        EXPECT_LT(band, chart.find("<path class=\"line\"")) << "under the series";
    }
}

// The profile's decimals round a value's text as it was written, half away from zero.
TEST(PageProfile, ValuesAreRoundedAsWritten) {
    const struct {
        const char* text;
        int decimals;
        const char* rounded;
    } cases[] = {
        {"82.45", 1, "82.5"}, {"-82.45", 1, "-82.5"}, {"82.449", 1, "82.4"}, {"9.96", 1, "10.0"}, {"999.95", 1, "1000.0"},
        {"82", 2, "82.00"},   {"12.5", 0, "13"},      {"0.05", 1, "0.1"},    {"-0.04", 1, "0.0"}, {"1.5e-07", 7, "0.0000002"},
        {"3e+09", 1, "3000000000.0"}, {"1.25e+02", 0, "125"},
    };
    for (const auto& c : cases) EXPECT_EQ(RoundedText(c.text, c.decimals), c.rounded) << c.text;
}

// Without a profile the page names no unit and draws no band, and a profile that says
// nothing of any track (a starting profile's empty members) leaves it byte for byte so; one
// that says something of another track says that a number track has no unit.
TEST(PageProfile, OnlyAProfileBringsUnitsAndTheirAbsence) {
    const std::string plain = PageOf(Sample(), nullptr);
    EXPECT_EQ(plain.find("unit"), std::string::npos);
    EXPECT_EQ(plain.find("target"), std::string::npos);
    EXPECT_NE(plain.find("<h2>Weight</h2>"), std::string::npos);
    EXPECT_EQ(PageOf(Sample(), R"({"tracks": {}})"), plain);
    EXPECT_EQ(PageOf(Sample(), R"({"tracks": {"Weight": {"name": "Weight", "type": "real", "unit": "", "display": "",
                                   "code": {"system": "", "code": "", "display": ""}, "target": {"low": null, "high": null},
                                   "decimals": null}}})"),
              plain);

    const std::string other = PageOf(Sample(), R"({"tracks": {"Pill": {"unit": "{tbl}"}}})");
    EXPECT_NE(Chart(other, 1).find("No unit recorded."), std::string::npos);
    EXPECT_NE(SummaryRow(other, "Weight").find("; no unit recorded</td>"), std::string::npos);
    EXPECT_EQ(other.find("<rect class=\"target\""), std::string::npos);
}

}  // namespace

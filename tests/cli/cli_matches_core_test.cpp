// What mavrix-cli writes is what the core makes, byte for byte, also for outputs of many
// 64 KiB pieces.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "output/byte_sink.h"
#include "tests/support/legacy_csv_export.h"
#include "database/load.h"
#include "database/session.h"
#include "database/report_list.h"
#include "tests/support/string_sink.h"
#include "tests/support/test_support.h"

namespace {

using test_support::StringSink;
using namespace pdb_writer;
using test_support::RunCli;
using test_support::TextMode;

// Every field type, a deleted record now and then, some 200 KB of report.
Bytes LongDatabase() {
    // The calls that build a data record below must follow this order of types: integer, real,
    // yes/no, time, choice. "Poor, low" holds a comma, so the CSV comparison also covers a text
    // with a delimiter inside.
    std::vector<Record> records = {
        {SummaryRecord(4000, 5, 1)},
        {DefinitionsRecord({{kInteger, 0, "Steps"}, {kReal, 0, "Weight"}, {kYesNo, 0, "Walked"},
                            {kTime, 0, "Pill"}, {kChoice, 0, "Mood"}},
                           {{{"Good", "Fair", "Poor, low"}}})},
    };
    // 4000 consecutive days, 2001-01-01 to 2011-12-14. Attribute 0x80 marks a record deleted: days
    // 0, 97, 194 and so on up to 3977, 42 in all.
    for (int day = 0; day < 4000; ++day) {
        // The values vary by day so that a lost or repeated piece of output shows up. Steps start
        // at -5000 and turn positive at day 136 (136 * 37 - 5000 = 32); the choice index stays
        // within the three texts.
        records.push_back({DataRecord(DayNumber(2001, 1, 1) + static_cast<std::uint32_t>(day))
                               .Integer(day * 37 - 5000)
                               .Real(70.0f + static_cast<float>(day % 300) / 7.0f)
                               .YesNo(static_cast<std::uint8_t>(day % 2))
                               .Time(static_cast<std::uint8_t>(day % 24), static_cast<std::uint8_t>(day % 60))
                               .Choice(static_cast<std::uint8_t>(day % 3)),
                           static_cast<std::uint8_t>(day % 97 == 0 ? 0x80 : 0)});
    }
    return BuildPdb({}, records);
}

TEST(CliMatchesCore, TheReportAndTheCsvOfALongDatabase) {
    test_support::TempDir dir;
    const std::string path = dir.Write("CorvelDB.pdb", LongDatabase());

    std::string report;
    std::string csv;
    {
        // The zone must be set before the load, which makes the report lines. The block ends its
        // scope before the first RunCli.
        test_support::ScopedTimeZone zone("UTC0");  // as RunCli's
        DatabaseSession session;
        StringReportList lines;
        LoadDatabase(session, path, lines);
        for (const std::string& line : lines.lines) {
            report += line;
            if (line.empty() || line.back() != '\n') report += '\n';  // the header's dates end with their own
        }
        StringSink sink;
        ASSERT_TRUE(WriteCsv(session, sink));
        csv = sink.bytes;
    }
    // Guards the point of the test: outputs of 64 KiB or less would pass below without crossing a
    // piece boundary.
    ASSERT_GT(report.size(), 64u * 1024);
    ASSERT_GT(csv.size(), 64u * 1024);

    const auto printed = RunCli({"report", path});
    EXPECT_EQ(printed.status, 0) << printed.err;
    // Compared inside EXPECT_TRUE because EXPECT_EQ would print both long strings on a mismatch.
    // Only the report goes through TextMode; the CSV must match untranslated, on standard output
    // as in a file.
    EXPECT_TRUE(printed.out == TextMode(report)) << "the report differs from the core's";

    const auto streamed = RunCli({"export", "--format=legacy", path, "-"});
    EXPECT_EQ(streamed.status, 0) << streamed.err;
    EXPECT_TRUE(streamed.out == csv) << "the CSV on standard output differs from the core's";

    const std::string out = dir.File("out.csv");
    const auto exported = RunCli({"export", "--format=legacy", path, out});
    EXPECT_EQ(exported.status, 0) << exported.err;
    EXPECT_TRUE(test_support::ReadWholeFile(out) == csv) << "the CSV file differs from the core's";
}

}  // namespace

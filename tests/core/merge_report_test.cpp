// The merge as the Windows program shows it (ReportMerge): each backup's lines in rank
// order, the history's extent, and each record with the file name of its backup.
#include <gtest/gtest.h>

#include <array>
#include <cstdlib>
#include <string>
#include <vector>

#include "output/checked_merge.h"
#include "output/merge_report.h"
#include "tests/support/test_support.h"

namespace {

using namespace pdb_writer;

const std::uint32_t kDay = DayNumber(2026, 3, 1);

// A backup modified on `month` of 2026 of one choice track "Mood" whose first text is
// `firstText`, a record per {unique id, day from kDay, choice}.
std::string WriteBackup(const test_support::TempDir& dir, const std::string& name, int month,
                        const std::vector<std::array<std::uint32_t, 3>>& rows, const std::string& firstText = "Poor") {
    Header header;
    header.modificationDate = PalmSeconds(2026, month, 1);
    std::vector<Record> records = {{SummaryRecord(static_cast<std::int16_t>(rows.size() + 2), 1, 1)},
                                   {DefinitionsRecord({{kChoice, 0, "Mood"}}, {{{firstText, "Good"}}})}};
    for (const auto& [uniqueID, day, choice] : rows) {
        records.push_back({pdb_writer::DataRecord(kDay + day).Choice(static_cast<std::uint8_t>(choice)), 0, uniqueID});
    }
    return dir.Write(name, BuildPdb(header, records));
}

// A list as a terminal is: no control byte of a database's text may reach it.
class TerminalLikeList : public StringReportList {
public:
    bool KeepsControlBytes() const override { return false; }
};

TEST(MergeReport, BackupLinesThenTheHistoryWithEachRecordsFileName) {
    test_support::TempDir dir;
    const std::string older = WriteBackup(dir, "older.pdb", 1, {{1, 1, 0}, {2, 0, 1}}, "Po\x1b[2Jor");
    const std::string newer = WriteBackup(dir, "newer.pdb", 2, {{2, 0, 1}, {3, 4, 1}});
    const std::string notes = dir.Write("notes.pdb", Bytes{'d', 'a', 't', 'e', ',', 'x', '\n'});
    const std::vector<std::string> paths = {older, newer, notes};
    const CheckedMerge merge(paths);

    TerminalLikeList report;
    report.lines = {"of an earlier load"};
    ReportMerge(merge, report);
    // In rank order, the newest first.
    const std::vector<std::string> expected = {
        newer + " (rank 1 of 3, modified 2026-02-01 00:00 UTC): 2 records: 2 new",
        older + " (rank 2 of 3, modified 2026-01-01 00:00 UTC): 2 records: 1 new, 1 already in a newer backup",
        notes + ": not a Corvel database: it looks like a text or CSV file; left out of the merge",
        notes + " (rank 3 of 3, modified none): 0 records",
        "The history holds 3 records from 03/01/2026 to 03/05/2026",
        "03/01/2026 Good\tnewer.pdb",
        "03/02/2026 Po?[2Jor\tolder.pdb",
        "03/05/2026 Good\tnewer.pdb",
    };
    EXPECT_EQ(report.lines, expected);
    EXPECT_FALSE(merge.Failed(0));
    EXPECT_TRUE(merge.Failed(2));
}

#ifndef _WIN32  // the Windows runtime reads the zone once, at its first conversion
// The list gives its dates in the zone as it is when listed, though reading the backups
// read no zone: a zone west of UTC shows the day before.
TEST(MergeReport, TheDatesAreInTheZoneAsItIsWhenListed) {
    test_support::TempDir dir;
    const std::vector<std::string> paths = {WriteBackup(dir, "backup.pdb", 1, {{1, 0, 1}})};
    const test_support::ScopedTimeZone utc("UTC0");
    ::setenv("TZ", "EST5", 1);  // changed since the zone was last read
    const CheckedMerge merge(paths);
    StringReportList report;
    ReportMerge(merge, report);
    ASSERT_FALSE(report.lines.empty());
    EXPECT_EQ(report.lines.back(), "02/28/2026 Good\tbackup.pdb");
}
#endif

TEST(MergeReport, AHistoryOfNoRecordsSaysSo) {
    test_support::TempDir dir;
    const std::vector<std::string> paths = {dir.File("missing.pdb")};
    const CheckedMerge merge(paths);
    StringReportList report;
    ReportMerge(merge, report);
    ASSERT_EQ(report.lines.size(), 3u);
    EXPECT_EQ(report.lines[0].rfind(paths[0], 0), 0u) << report.lines[0];  // why it could not be read
    EXPECT_EQ(report.lines[2], "The history holds no records");
    EXPECT_TRUE(merge.Failed(0));
}

}  // namespace

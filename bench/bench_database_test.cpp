// The benchmark's backups: neighbours share records for any count, so that the merge's
// figures measure records met again, and the windows start at the first data record.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <iterator>
#include <string>
#include <vector>

#include "bench/bench_database.h"

namespace {

constexpr std::uint32_t kFirstID = 0x100000;  // the unique id of the first data record

// The unique ids of a backup's data records, from its entry list (records 0 and 1 left out).
std::vector<std::uint32_t> DataRecordIDs(const pdb_writer::Bytes& file) {
    const int entries = file[76] << 8 | file[77];
    std::vector<std::uint32_t> ids;
    for (int entry = 2; entry < entries; ++entry) {
        const std::size_t at = 78 + 8 * static_cast<std::size_t>(entry) + 5;
        ids.push_back(std::uint32_t{file[at]} << 16 | std::uint32_t{file[at + 1]} << 8 | file[at + 2]);
    }
    return ids;
}

struct Cut {
    int count;
    int records;
    bool reachesLastRecord;  // spread over the whole database, as when neighbours stay close enough
};

class BenchBackups : public testing::TestWithParam<Cut> {};

TEST_P(BenchBackups, NeighboursShareAtLeastHalfTheirRecords) {
    const Cut cut = GetParam();
    const std::vector<pdb_writer::Bytes> backups = bench_database::BenchBackups(cut.count, cut.records);
    ASSERT_EQ(backups.size(), static_cast<std::size_t>(cut.count));
    std::vector<std::uint32_t> previous;
    for (std::size_t index = 0; index < backups.size(); ++index) {
        const std::vector<std::uint32_t> ids = DataRecordIDs(backups[index]);
        ASSERT_EQ(ids.size(), static_cast<std::size_t>(cut.records)) << "backup " << index + 1;
        if (index == 0) {
            EXPECT_EQ(ids.front(), kFirstID);
        } else {
            std::vector<std::uint32_t> shared;
            std::set_intersection(previous.begin(), previous.end(), ids.begin(), ids.end(), std::back_inserter(shared));
            EXPECT_GE(shared.size(), static_cast<std::size_t>(cut.records / 2)) << "backups " << index << " and " << index + 1;
        }
        previous = ids;
    }
    const std::uint32_t lastID = kFirstID + bench_database::kEntries - 3;
    EXPECT_EQ(previous.back() == lastID, cut.reachesLastRecord);
}

INSTANTIATE_TEST_SUITE_P(Counts, BenchBackups,
                         testing::Values(Cut{2, bench_database::kBackupRecords, false},
                                         Cut{3, bench_database::kBackupRecords, false},
                                         Cut{4, bench_database::kBackupRecords, false},
                                         Cut{20, bench_database::kBackupRecords, true},
                                         Cut{1000, 500, true}, Cut{3, 500, false}),
                         [](const testing::TestParamInfo<Cut>& cut) {
                             return std::to_string(cut.param.count) + "_of_" + std::to_string(cut.param.records);
                         });

TEST(BenchBackupsRefuse, CountsAndSizesThatCutNothing) {
    for (const auto& [count, records] : {std::pair{0, 100}, {3, 1}, {3, bench_database::kEntries}}) {
        EXPECT_THROW(bench_database::BenchBackups(count, records), std::invalid_argument) << count << " of " << records;
    }
}

}  // namespace

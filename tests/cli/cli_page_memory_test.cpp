// The memory that the html page takes: bounded by the page, not by the span of the dates.
#include <gtest/gtest.h>

#ifndef _WIN32
#include <fcntl.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>

#include <string>
#include <vector>

#include "tests/support/test_support.h"

extern char** environ;

namespace {

using namespace pdb_writer;

#if defined(__SANITIZE_ADDRESS__)
constexpr bool kSanitized = true;  // the sanitizers' shadow memory would be counted
#else
constexpr bool kSanitized = false;
#endif

// Runs mavrix-cli with `args`, its output streams discarded, and gives its exit status and
// its peak resident memory in KiB.
struct MeasuredRun {
    int status = -1;
    long peakKiB = 0;
};

MeasuredRun RunMeasured(std::vector<std::string> args) {
    args.insert(args.begin(), test_support::CliPath());
    std::vector<char*> argv;
    for (std::string& arg : args) argv.push_back(arg.data());
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    pid_t child = 0;
    MeasuredRun run;
    if (posix_spawn(&child, argv[0], &actions, nullptr, argv.data(), environ) == 0) {
        int status = 0;
        rusage usage{};
        if (wait4(child, &status, 0, &usage) == child && WIFEXITED(status)) run.status = WEXITSTATUS(status);
        run.peakKiB = usage.ru_maxrss;
    }
    posix_spawn_file_actions_destroy(&actions);
    return run;
}

// A file of about 1 MB: 300 yes/no tracks (the page draws 256) and a record in each of
// 3300 months spread from the calendar's first day to its last, about 8000 years.
TEST(CliPageMemory, AFileOfOneMegabyteTakesLessThan64MegabytesForThePage) {
    if (kSanitized) GTEST_SKIP() << "the sanitizers' overhead is no measure of the page";
    constexpr int kTracks = 300, kRecords = 3300;
    const std::uint32_t first = DayNumber(1904, 1, 2), last = DayNumber(9999, 12, 31);
    std::vector<Record> records = {{SummaryRecord(kRecords, kTracks, 0)},
                                   {DefinitionsRecord(std::vector<Track>(kTracks, Track{kYesNo, 0, "yn"}), {})}};
    for (int i = 0; i < kRecords; ++i) {
        pdb_writer::DataRecord record(first + static_cast<std::uint32_t>(std::uint64_t{last - first} * i / (kRecords - 1)));
        for (int track = 0; track < kTracks; ++track) record.YesNo((i + track) % 3 == 0);
        records.push_back({record});
    }
    const Bytes database = BuildPdb({}, records);
    ASSERT_LE(database.size(), 1u << 20);
    test_support::TempDir dir;
    const MeasuredRun run =
        RunMeasured({"export", "--format=html", dir.Write("CorvelDB.pdb", database), dir.File("CorvelDB.html")});
    EXPECT_EQ(run.status, 0);
    EXPECT_GT(run.peakKiB, 0);
    EXPECT_LT(run.peakKiB, 64 * 1024);
}

}  // namespace
#endif

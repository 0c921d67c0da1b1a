// mavrix-cli export --output-dir --jobs=N: the inputs exported side by side give what one
// at a time gives, the same bytes, the same lines in the order of the inputs and the same
// status; an interruption removes the temporary file of every job under way.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#ifndef _WIN32
#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <thread>
#endif

#include "tests/support/salvage_corpus.h"
#include "tests/support/test_support.h"
#include "tools/pdb_writer/sample_database.h"

namespace {

namespace fs = std::filesystem;
using namespace pdb_writer;
using test_support::ReadWholeFile;
using test_support::RunCli;
using test_support::TempDir;

// One database of `days` daily records of a track.
Bytes DaysOfSteps(int days) {
    std::vector<Record> records = {{SummaryRecord(static_cast<std::uint16_t>(days), 1, 0)},
                                   {DefinitionsRecord({{kInteger, 0, "Steps"}}, {})}};
    for (int day = 0; day < days; ++day) {
        records.push_back({DataRecord(DayNumber(2001, 1, 1) + static_cast<std::uint32_t>(day)).Integer(day * 7)});
    }
    return BuildPdb({}, records);
}

// The names in `folder`, sorted, and each file's bytes.
std::vector<std::pair<std::string, std::string>> FilesIn(const std::string& folder) {
    std::vector<std::pair<std::string, std::string>> files;
    for (const auto& entry : fs::directory_iterator(folder)) {
        files.emplace_back(entry.path().filename().string(), ReadWholeFile(entry.path().string()));
    }
    std::sort(files.begin(), files.end());
    return files;
}

// `text` with every `from` replaced by `to`.
std::string Replaced(std::string text, const std::string& from, const std::string& to) {
    for (std::size_t at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size())) {
        text.replace(at, from.size(), to);
    }
    return text;
}

// Many small databases: a long one first, whose export ends after those behind it begin
// and end, the damaged and foreign copies of the salvage corpus, copies of the sample, a
// missing file, and an input whose output name is taken by a Palm database.
TEST(CliBatchJobs, AnyNumberOfJobsGivesTheOutputsAndLinesOfOneAtATime) {
    TempDir dir;
    std::vector<std::string> inputs = {dir.Write("long.pdb", DaysOfSteps(20000))};
    for (const std::string& path : test_support::WriteSalvageCorpus(dir)) inputs.push_back(path);
    for (int copy = 0; copy < 24; ++copy) {
        fs::create_directories(dir.File("copies/" + std::to_string(copy)));
        inputs.push_back(dir.Write("copies/" + std::to_string(copy) + "/CorvelDB.pdb", SampleDatabase()));
    }
    inputs.insert(inputs.begin() + 5, dir.File("missing.pdb"));
    inputs.insert(inputs.begin() + 9, dir.Write("kept.pdb", SampleDatabase()));

    for (const char* format : {"legacy", "json"}) {
        SCOPED_TRACE(format);
        // Both folders' names are as long, so that the lines differ by them alone.
        const std::string one = dir.File(std::string("one-") + format);
        const std::string eight = dir.File(std::string("many") + format);
        for (const std::string& out : {one, eight}) {
            fs::create_directories(out);
            const std::string kept = (fs::path(out) / (std::string("kept.") + (format[0] == 'l' ? "csv" : "json"))).string();
            pdb_writer::WriteFile(kept, SampleDatabase());
        }
        const auto batch = [&](const std::string& out, const char* jobs) {
            std::vector<std::string> args = {"export", std::string("--format=") + format, "--output-dir", out, jobs};
            args.insert(args.end(), inputs.begin(), inputs.end());
            return RunCli(args);
        };
        const auto alone = batch(one, "--jobs=1");
        const auto together = batch(eight, "--jobs=8");
        EXPECT_EQ(alone.status, 1);
        EXPECT_EQ(together.status, alone.status);
        EXPECT_EQ(Replaced(together.err, eight, one), alone.err);
        EXPECT_TRUE(FilesIn(eight) == FilesIn(one));
    }
}

TEST(CliBatchJobs, UsageErrors) {
    struct Case {
        std::vector<std::string> args;
        const char* message;
    };
    const Case cases[] = {
        {{"export", "--jobs=0", "--output-dir=out", "a.pdb"}, "--jobs takes a number of exports at once, 1 or more, not '0'"},
        {{"export", "--jobs=two", "--output-dir=out", "a.pdb"}, "not 'two'"},
        {{"export", "--jobs=-1", "--output-dir=out", "a.pdb"}, "not '-1'"},
        {{"export", "--jobs=4x", "--output-dir=out", "a.pdb"}, "not '4x'"},
        {{"export", "--jobs=", "--output-dir=out", "a.pdb"}, "not ''"},
        {{"export", "--output-dir=out", "a.pdb", "--jobs"}, "--jobs needs a value"},
        {{"export", "--jobs=2", "a.pdb", "b.csv"}, "--jobs needs --output-dir: one export is one job"},
        {{"merge", "--jobs=2", "-o", "x.csv", "a.pdb"}, "merge takes no option '--jobs'"},
        {{"report", "--jobs=2", "a.pdb"}, "report takes no option '--jobs'"},
        {{"check", "--jobs=2", "a.pdb"}, "check takes no option '--jobs'"},
        {{"info", "--jobs=2", "a.pdb"}, "info takes no option '--jobs'"},
    };
    for (const Case& c : cases) {
        const auto result = RunCli(c.args);
        EXPECT_EQ(result.status, 2) << c.message;
        EXPECT_NE(result.err.find(c.message), std::string::npos) << result.err;
    }
}

#ifndef _WIN32
// The hidden names in `folder`: a temporary file, or the private folder of sqlite's.
std::vector<std::string> HiddenNamesIn(const std::string& folder) {
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(folder)) {
        const std::string name = entry.path().filename().string();
        if (name[0] == '.') names.push_back(name);
    }
    return names;
}

// A sqlite export's file has a name (in a private folder) while it is written: with
// several written at once, each is removed. The batch is long, so that the signal comes
// while its jobs write.
TEST(CliBatchJobs, AnInterruptionRemovesTheTemporaryFileOfEveryJob) {
    TempDir dir;
    // 1900 tracks (within SQLite's columns) of 2000 records past the end of a small file.
    std::vector<Record> records = {{SummaryRecord(2000, 1900, 0)},
                                   {DefinitionsRecord(std::vector<Track>(1900, Track{kInteger, 0, "t"}), {})}};
    for (int i = 0; i < 2000; ++i) records.push_back({{}, 0, 0, 0x7FFFFFF0u});
    const Bytes wide = BuildPdb({}, records);
    std::vector<std::string> inputs;
    for (int copy = 0; copy < 64; ++copy) inputs.push_back(dir.Write(std::to_string(copy) + ".pdb", wide));
    const std::string out = dir.File("out");
    fs::create_directories(out);

    for (const int signal : {SIGINT, SIGTERM}) {
        SCOPED_TRACE(signal);
        const pid_t child = fork();
        if (child == 0) {
            const int null = ::open("/dev/null", O_WRONLY);
            dup2(null, STDERR_FILENO);
            std::vector<const char*> argv = {"mavrix-cli", "export", "--format=sqlite", "--jobs=4", "--output-dir",
                                             out.c_str()};
            for (const std::string& input : inputs) argv.push_back(input.c_str());
            argv.push_back(nullptr);
            execv(test_support::CliPath(), const_cast<char* const*>(argv.data()));
            _exit(127);
        }
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
        while (HiddenNamesIn(out).size() < 2 && std::chrono::steady_clock::now() < deadline) {
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        const bool several = HiddenNamesIn(out).size() >= 2;
        kill(child, several ? signal : SIGKILL);
        int status = 0;
        waitpid(child, &status, 0);
        ASSERT_TRUE(several) << "no two jobs wrote at once";
        EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == signal);
        EXPECT_EQ(HiddenNamesIn(out), std::vector<std::string>{});
    }
}
#endif

}  // namespace

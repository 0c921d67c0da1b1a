// How mavrix-cli export treats OUT itself: a FIFO, with or without a reader, and names as
// long as the system takes.
#include <gtest/gtest.h>

#ifndef _WIN32
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <initializer_list>
#include <string>
#include <thread>
#include <vector>

#include "tests/support/descriptor_reading.h"
#include "tests/support/test_support.h"
#include "tools/pdb_writer/pdb_writer.h"

namespace {

namespace fs = std::filesystem;
using namespace pdb_writer;
using test_support::ReadToTheEnd;
using test_support::ReadWholeFile;
using test_support::RunCli;
using test_support::TempDir;

// A database whose CSV (some 100 KB) is more than a pipe holds, so that the export waits
// for its reader.
std::string BigDatabaseIn(const TempDir& dir) {
    // The summary announces 4000 records and one track. The 4000 consecutive days from 1 January
    // 2001 then hold 0, 7, 14 and so on up to 3999 * 7 = 27993, so a lost, doubled or swapped part
    // of the CSV changes its bytes.
    std::vector<Record> records = {{SummaryRecord(4000, 1, 0)}, {DefinitionsRecord({{kInteger, 0, "Steps"}}, {})}};
    for (int day = 0; day < 4000; ++day) {
        records.push_back({DataRecord(DayNumber(2001, 1, 1) + static_cast<std::uint32_t>(day)).Integer(day * 7)});
    }
    return dir.Write("CorvelDB.pdb", BuildPdb({}, records));
}

// The sorted names of everything in `folder`. A directory is listed in no fixed order, so sorting
// lets the tests compare with a literal list; that exact list also shows up a leftover temporary
// file.
std::vector<std::string> NamesIn(const std::string& folder) {
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(folder)) names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

// mavrix-cli export, started in the background with its output streams thrown away;
// `ignored`, if not 0, a signal that it inherits as ignored (as nohup starts a program).
pid_t StartExport(const std::string& database, const std::string& out, int ignored = 0) {
    const pid_t child = fork();
    if (child == 0) {
        if (ignored != 0) ::signal(ignored, SIG_IGN);
        const int null = ::open("/dev/null", O_WRONLY);
        dup2(null, STDOUT_FILENO);
        dup2(null, STDERR_FILENO);
        execl(test_support::CliPath(), "mavrix-cli", "export", "--format=csv", database.c_str(), out.c_str(),
              static_cast<char*>(nullptr));
        _exit(127);
    }
    return child;
}

// How `child` ended ("signal N", "exit N"), or "still running" once 20 seconds passed;
// it is then killed.
std::string EndOf(pid_t child) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    int status = 0;
    while (waitpid(child, &status, WNOHANG) == 0) {
        if (std::chrono::steady_clock::now() > deadline) {
            kill(child, SIGKILL);
            waitpid(child, &status, 0);
            return "still running";
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    // A tool that caught SIGINT and then called exit(130) would give "exit 130", not "signal 2";
    // the interruption test relies on the difference.
    return WIFSIGNALED(status) ? "signal " + std::to_string(WTERMSIG(status)) : "exit " + std::to_string(WEXITSTATUS(status));
}

// Waits (20 seconds at most) until `child` waits in the kernel where the name of its wait
// holds one of `words`; false at once when it ended.
bool WaitsIn(pid_t child, std::initializer_list<const char*> words) {
    const std::string proc = "/proc/" + std::to_string(child);
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (std::chrono::steady_clock::now() < deadline) {
        const std::string stat = ReadWholeFile(proc + "/stat");  // "PID (NAME) STATE ..."
        if (stat.find(") Z") != std::string::npos) return false;
        const std::string where = ReadWholeFile(proc + "/wchan");
        for (const char* word : words) {
            if (where.find(word) != std::string::npos) return true;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    return false;
}

// The csv of `database`, written to a file and removed again, which is more than a pipe
// holds: a writer into a FIFO must wait for its reader to take some.
std::string MoreThanAPipeHolds(const TempDir& dir, const std::string& database) {
    const std::string file = dir.File("file.csv");
    EXPECT_EQ(RunCli({"export", "--format=csv", database, file}).status, 0);
    const std::string bytes = ReadWholeFile(file);
    EXPECT_GT(bytes.size(), 65536u);
    fs::remove(file);
    return bytes;
}

// Waits until `child` waits in the kernel for the other end of a FIFO.
bool WaitsForTheFifosReader(pid_t child) { return WaitsIn(child, {"partner", "fifo"}); }

TEST(CliOutputFile, AnInterruptionEndsTheWaitForAFifosReader) {
    TempDir dir;
    const std::string database = BigDatabaseIn(dir);
    const std::string fifo = dir.File("out.csv");
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    for (int signal : {SIGINT, SIGTERM, SIGHUP}) {
        SCOPED_TRACE(signal);
        const pid_t child = StartExport(database, fifo);
        // Signalled any earlier, the child might die before it opened the FIFO, and the test would
        // say nothing about the wait.
        ASSERT_TRUE(WaitsForTheFifosReader(child));
        kill(child, signal);
        EXPECT_EQ(EndOf(child), "signal " + std::to_string(signal));
        EXPECT_EQ(NamesIn(dir.path()), (std::vector<std::string>{"CorvelDB.pdb", "out.csv"}));
    }
}

// Started with the signal ignored (nohup, a shell's background job), the export lives
// through it, both while it waits for the reader and while it waits to write more.
TEST(CliOutputFile, ASignalIgnoredAtTheStartLeavesTheExportWhole) {
    TempDir dir;
    const std::string database = BigDatabaseIn(dir);
    const std::string expected = MoreThanAPipeHolds(dir, database);

    const std::string fifo = dir.File("out.csv");
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    for (int signal : {SIGINT, SIGTERM, SIGHUP}) {
        SCOPED_TRACE(signal);
        const pid_t child = StartExport(database, fifo, signal);
        ASSERT_TRUE(WaitsForTheFifosReader(child));
        kill(child, signal);
        const int reader = ::open(fifo.c_str(), O_RDONLY | O_NONBLOCK);  // never waits for a writer that ended
        ASSERT_GE(reader, 0);
        pollfd ready{reader, POLLIN, 0};
        ASSERT_EQ(poll(&ready, 1, 20000), 1);
        ASSERT_EQ(fcntl(reader, F_SETFL, fcntl(reader, F_GETFL) & ~O_NONBLOCK), 0);
        EXPECT_TRUE(WaitsIn(child, {"pipe_write"}));  // the pipe is full
        kill(child, signal);
        const std::string got = ReadToTheEnd(reader);
        ::close(reader);
        EXPECT_EQ(EndOf(child), "exit 0");
        EXPECT_TRUE(got == expected);
        EXPECT_EQ(NamesIn(dir.path()), (std::vector<std::string>{"CorvelDB.pdb", "out.csv"}));
    }
}

TEST(CliOutputFile, AFifosReaderGetsTheWholeExport) {
    TempDir dir;
    const std::string database = BigDatabaseIn(dir);
    const std::string expected = MoreThanAPipeHolds(dir, database);

    const std::string fifo = dir.File("out.csv");
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    for (const bool readerFirst : {true, false}) {
        SCOPED_TRACE(readerFirst ? "reader first" : "reader after the export began");
        int reader = -1;
        pid_t child = -1;
        if (readerFirst) {
            reader = ::open(fifo.c_str(), O_RDONLY | O_NONBLOCK);
            ASSERT_GE(reader, 0);
            child = StartExport(database, fifo);
            pollfd ready{reader, POLLIN, 0};  // a read before the writer came would end at once
            ASSERT_EQ(poll(&ready, 1, 20000), 1);
            ASSERT_EQ(fcntl(reader, F_SETFL, fcntl(reader, F_GETFL) & ~O_NONBLOCK), 0);
        } else {
            child = StartExport(database, fifo);
            ASSERT_TRUE(WaitsForTheFifosReader(child));
            reader = ::open(fifo.c_str(), O_RDONLY);
            ASSERT_GE(reader, 0);
        }
        const std::string got = ReadToTheEnd(reader);
        ::close(reader);
        EXPECT_EQ(EndOf(child), "exit 0");
        EXPECT_EQ(got.size(), expected.size());
        EXPECT_TRUE(got == expected);
        EXPECT_EQ(NamesIn(dir.path()), (std::vector<std::string>{"CorvelDB.pdb", "out.csv"}));
    }
}

// The temporary file beside OUT must fit the system's limit on a name too.
TEST(CliOutputFile, NamesUpToTheSystemsLimitAreWrittenAndReplaced) {
    TempDir dir;
    const std::string database = BigDatabaseIn(dir);
    const std::string reference = dir.File("reference.csv");
    ASSERT_EQ(RunCli({"export", database, reference}).status, 0);
    const std::string expected = ReadWholeFile(reference);
    fs::remove(reference);

    std::string accented;  // 248 bytes, two to a letter
    while (accented.size() < 244) accented += "\xc3\xa9";
    // The names take 251 + 4 = 255, 244 + 4 = 248 and 238 + 4 = 242 bytes. With the usual limit of
    // 255, even the shortest leaves room for just 13 more bytes in the name of a temporary file.
    const std::string names[] = {std::string(251, 'n') + ".csv", accented + ".csv", std::string(238, 'n') + ".csv"};
    for (const std::string& name : names) {
        SCOPED_TRACE(name.size());
        const std::string out = dir.File(name);
        for (const bool earlier : {false, true}) {
            SCOPED_TRACE(earlier ? "over an earlier, longer file" : "a new file");
            // The 5000 extra bytes would remain as a tail of x's if the export wrote over the old
            // file without cutting it off.
            if (earlier) WriteFile(out, Bytes(expected.size() + 5000, 'x'));
            const auto result = RunCli({"export", database, out});
            EXPECT_EQ(result.status, 0);
            EXPECT_EQ(result.err, "");
            EXPECT_TRUE(ReadWholeFile(out) == expected);
            EXPECT_EQ(NamesIn(dir.path()), (std::vector<std::string>{"CorvelDB.pdb", name}));
        }
        fs::remove(out);
    }
}

}  // namespace
#endif

// The temporary file beside a target: its name within the system's limit, and a target
// whose name is as long as the system takes replaced whole.
#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <filesystem>
#include <string>
#include <vector>

#ifndef _WIN32
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>
#endif

#include "platform/replacing_file.h"
#include "platform/temporary_name.h"
#include "tests/support/test_support.h"
#include "tools/pdb_writer/pdb_writer.h"

namespace {

namespace fs = std::filesystem;
using test_support::ReadWholeFile;

TEST(TemporaryName, OnlyTheTargetsNameGivesWayToTheLimit) {
    const std::string e = "\xc3\xa9";  // two bytes of UTF-8
    const struct {
        std::string name;
        std::size_t limit;
        std::string expected;
    } cases[] = {
        {"out.csv", 255, ".out.csv.42.tmp"},
        {"out.csv", 15, ".out.csv.42.tmp"},  // exactly the limit
        {"out.csv", 14, ".out.cs.42.tmp"},
        {"ab" + e + e, 13, ".ab" + e + ".42.tmp"},  // the cut would split the last letter
        {"ab" + e + e, 12, ".ab" + e + ".42.tmp"},
        {"ab" + e + e, 11, ".ab.42.tmp"},
        {"ab\xe9\xe9", 11, ".ab\xe9.42.tmp"},  // Latin-1, not UTF-8: cut where it falls
        {std::string(8, '\x80'), 13, std::string(".").append(5, '\x80').append(".42.tmp")},
        {e, 8, "..42.tmp"},  // no room for any of the name
        {"out.csv", 3, "..42.tmp"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name + " " + std::to_string(c.limit));
        EXPECT_EQ(TemporaryName(".", c.name, "42", c.limit), c.expected);
    }
}

// Writes `bytes` as the new version of `target`; gives the temporary file's name as it was
// while it was written (none for a file without a name, which gets one within Commit).
std::string Replace(const std::string& target, const std::string& bytes) {
    ReplacingFile file;
    EXPECT_EQ(file.Open(target, FileStatus{}), ReplacingFile::OpenResult::opened) << file.Error();
    const std::string temporary = fs::path(file.TemporaryPath()).filename().string();
    EXPECT_TRUE(file.Write(bytes.data(), bytes.size()));
    EXPECT_TRUE(file.Commit()) << file.Error();
    return temporary;
}

std::vector<std::string> NamesIn(const std::string& folder) {
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(folder)) names.push_back(entry.path().filename().string());
    return names;
}

// The longest name that the system takes in `folder`: 255 bytes, and on Windows no more
// than the rest of MAX_PATH (260 with its end).
std::size_t LongestNameIn(const std::string& folder) {
    std::size_t longest = 255;
#ifdef _WIN32
    longest = std::min(longest, 259 - fs::absolute(folder).string().size() - 1);
#else
    (void)folder;
#endif
    return longest;
}

TEST(ReplacingFile, ATargetNameAsLongAsTheSystemTakesIsReplaced) {
    for (const std::size_t shorter : {0, 12}) {
        test_support::TempDir dir;
        const std::string name = std::string(LongestNameIn(dir.path()) - shorter - 4, 'n') + ".csv";
        SCOPED_TRACE(name.size());
        const std::string target = dir.File(name);
        const std::string temporary = Replace(target, "first");
        if (!temporary.empty()) {
            EXPECT_LE(temporary.size(), 255u);
            EXPECT_EQ(temporary.substr(1, 100), name.substr(0, 100));  // still tells whose it is
        }
        EXPECT_EQ(ReadWholeFile(target), "first");

        Replace(target, "second");  // over an earlier, longer version
        EXPECT_EQ(ReadWholeFile(target), "second");
        EXPECT_EQ(NamesIn(dir.path()), std::vector<std::string>{name});
    }
}

#ifdef _WIN32
// A device is written as it is, as /dev/null is on Linux: no file is made beside it, and
// nothing is renamed over it.
TEST(ReplacingFile, AWindowsDeviceIsWrittenAsItIs) {
    for (const std::string device : {"NUL", "nul", "\\\\.\\NUL"}) {
        SCOPED_TRACE(device);
        ReplacingFile file;
        ASSERT_EQ(file.Open(device, FileStatus{}), ReplacingFile::OpenResult::opened) << file.Error();
        EXPECT_EQ(file.TemporaryPath(), "");
        EXPECT_TRUE(file.Write("bytes", 5));
        EXPECT_TRUE(file.Commit()) << file.Error();
    }
    ReplacingFile refused;
    EXPECT_EQ(refused.Open("NUL", FileStatus{}, ReplacingFile::Target::regularOnly),
              ReplacingFile::OpenResult::couldNotOpen);
}
#endif

}  // namespace

#ifndef _WIN32
// On Linux the new file has no name while it is written (O_TMPFILE, which the tests' file
// systems allow): a kill then leaves nothing beside the target.
TEST(ReplacingFile, AKillDuringTheWriteLeavesNothing) {
    test_support::TempDir dir;
    const std::string target = dir.Write("out.csv", pdb_writer::Bytes{'o', 'l', 'd'});
    const pid_t child = fork();
    if (child == 0) {
        ReplacingFile file;
        if (file.Open(target, FileStatus{}) == ReplacingFile::OpenResult::opened && file.Write("new", 3)) {
            ::raise(SIGKILL);
        }
        _exit(1);
    }
    int status = 0;
    ::waitpid(child, &status, 0);
    EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL);
    EXPECT_EQ(NamesIn(dir.path()), std::vector<std::string>{"out.csv"});
    EXPECT_EQ(ReadWholeFile(target), "old");
}

// A target kept to regular files has its own name replaced: a link there is refused, and
// one planted while the new file is written is replaced rather than followed.
TEST(ReplacingFile, ARegularOnlyTargetNeverWritesThroughALink) {
    test_support::TempDir dir;
    const std::string outside = dir.Write("outside.txt", pdb_writer::Bytes{'k', 'e', 'e', 'p'});
    fs::create_directory(dir.File("out"));
    const std::string target = dir.File("out/x.csv");

    fs::create_symlink(outside, target);
    ReplacingFile refused;
    EXPECT_EQ(refused.Open(target, FileStatus{}, ReplacingFile::Target::regularOnly),
              ReplacingFile::OpenResult::couldNotOpen);
    EXPECT_EQ(refused.Error(), ELOOP);
    fs::remove(target);

    ReplacingFile file;
    ASSERT_EQ(file.Open(target, FileStatus{}, ReplacingFile::Target::regularOnly), ReplacingFile::OpenResult::opened);
    ASSERT_TRUE(file.Write("new", 3));
    fs::create_symlink(outside, target);  // planted after the look
    ASSERT_TRUE(file.Commit());
    EXPECT_FALSE(fs::is_symlink(fs::symlink_status(target)));
    EXPECT_EQ(ReadWholeFile(target), "new");
    EXPECT_EQ(ReadWholeFile(outside), "keep");
}
#endif

// A batch writes regular files of its output folder alone: a name planted there as a
// symbolic link, a FIFO or a folder never sends an output elsewhere.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#ifndef _WIN32
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

#include "tests/support/test_support.h"
#include "tools/pdb_writer/sample_database.h"

namespace {

#ifndef _WIN32
namespace fs = std::filesystem;
using test_support::ReadWholeFile;
using test_support::RunCli;
using test_support::TempDir;

// Plants four kinds of irregular file under names the batch would write, exports five inputs in
// one run, then checks the messages and that nothing was written through or into those names.
TEST(CliBatchOutputs, ANameThatIsNotARegularFileIsLeftAloneAndTheOthersGoOn) {
    TempDir dir;
    const std::string out = dir.File("out");
    fs::create_directories(out);
    const std::string elsewhere = dir.Write("elsewhere.txt", {'k', 'e', 'e', 'p'});
    const std::string wouldBeCreated = dir.File("created.csv");
    fs::create_directories(dir.File("in"));
    const auto input = [&](const std::string& stem) { return dir.File("in/" + stem + ".pdb"); };
    const auto inOut = [&](const std::string& stem) { return out + "/" + stem + ".csv"; };

    fs::create_symlink(elsewhere, inOut("link"));
    // The link's target does not exist, so an open that followed the link would create it.
    fs::create_symlink(wouldBeCreated, inOut("dangling"));
    ASSERT_EQ(mkfifo(inOut("fifo").c_str(), 0600), 0);
    fs::create_directory(inOut("folder"));
    // A reader of the FIFO, so that a write into it would not wait.
    const int reader = ::open(inOut("fifo").c_str(), O_RDONLY | O_NONBLOCK);
    ASSERT_GE(reader, 0);

    // The plain name comes last: its CSV can only appear if the four refusals before it did not
    // end the batch.
    const std::string stems[] = {"link", "dangling", "fifo", "folder", "plain"};
    std::vector<std::string> args = {"export", "--output-dir", out};
    for (const std::string& stem : stems) args.push_back(dir.Write("in/" + stem + ".pdb", pdb_writer::SampleDatabase()));
    const auto batch = RunCli(args);

    // The status tells of the refusals even though the last input was written.
    EXPECT_EQ(batch.status, 1);
    const auto refused = [&](const std::string& stem, const std::string& reason) {
        return "mavrix-cli: " + input(stem) + ": not written: '" + inOut(stem) + "' " + reason + "\n";
    };
    // Compares the whole error stream, so an extra line or another order than that of the
    // arguments fails.
    EXPECT_EQ(batch.err, refused("link", "is a symbolic link") + refused("dangling", "is a symbolic link") +
                             refused("fifo", "is a FIFO") + refused("folder", "is a folder") + "mavrix-cli: " +
                             input("plain") + ": written to " + inOut("plain") + "\n");
    EXPECT_EQ(ReadWholeFile(elsewhere), "keep");
    // symlink_status looks at the name itself, so even a dangling link left there would count as
    // existing.
    EXPECT_FALSE(fs::exists(fs::symlink_status(wouldBeCreated)));
    EXPECT_TRUE(fs::is_symlink(fs::symlink_status(inOut("link"))));
    EXPECT_TRUE(fs::is_symlink(fs::symlink_status(inOut("dangling"))));
    char byte;
    // With O_NONBLOCK the read returns at once: 0 when no writer holds the FIFO, -1 when one does
    // but sent nothing, 1 if a byte arrived.
    EXPECT_LE(::read(reader, &byte, 1), 0) << "the FIFO was written";
    ::close(reader);
    EXPECT_TRUE(fs::is_empty(inOut("folder")));
    EXPECT_TRUE(ReadWholeFile(inOut("plain")) == RunCli({"export", input("plain"), "-"}).out);
}
#endif

}  // namespace

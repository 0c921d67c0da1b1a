// An OUT that names one of the process's own descriptors (/dev/stdout, /dev/stderr,
// /dev/fd/N, /proc/self/fd/N) is written where the descriptor stands, as `-` is: a file
// opened with `>>` keeps its lines, a pipe gets the output.
#include <gtest/gtest.h>

#ifndef _WIN32
#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "tests/support/descriptor_reading.h"
#include "tests/support/test_support.h"
#include "tools/pdb_writer/sample_database.h"

namespace {

using test_support::ReadToTheEnd;
using test_support::ReadWholeFile;
using test_support::RunCli;
using test_support::TempDir;

// How one run ended, as Finish reports it. The stream that was the descriptor under test keeps its
// empty default here, which is why the tests expect "" for it and look for its bytes in the log or
// the pipe instead.
struct Ended {
    int status = -1;
    std::string out;  // standard output, where it is not `descriptor`
    std::string err;  // standard error, the same
};

// mavrix-cli with `args`, started with `fd` as its descriptor `descriptor`; its standard
// output and error, where they are not that descriptor, go to files of `scratch`.
pid_t Start(const std::vector<std::string>& args, int descriptor, int fd, const TempDir& scratch) {
    // Finish opens these two names again, so both calls must be given the same `scratch`.
    const std::string out = scratch.File("stdout"), err = scratch.File("stderr");
    const pid_t child = fork();
    if (child == 0) {
        dup2(::open(out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600), STDOUT_FILENO);
        dup2(::open(err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600), STDERR_FILENO);
        // This comes after the two redirections so that it wins over them: with descriptor 1 or 2
        // it replaces the scratch file just put there, and with 3 both scratch files stay in
        // place. Where `fd` already is `descriptor`, dup2 changes nothing and it stays open across
        // execv.
        dup2(fd, descriptor);
        std::vector<char*> argv = {const_cast<char*>("mavrix-cli")};
        for (const std::string& arg : args) argv.push_back(const_cast<char*>(arg.c_str()));
        // execv finds the end of the arguments by this null pointer.
        argv.push_back(nullptr);
        execv(test_support::CliPath(), argv.data());
        // Reached only when execv fails. _exit leaves without flushing the stdio buffers copied
        // from the test process or running its exit handlers; 127 then fails the check for status
        // 0.
        _exit(127);
    }
    // Returned without waiting, so that the caller can close its own copy of `fd` and drain a pipe
    // while the child runs.
    return child;
}

// Blocks until the child ends, so a pipe the child writes to has to be read to its end first.
Ended Finish(pid_t child, int descriptor, const TempDir& scratch) {
    int status = 0;
    waitpid(child, &status, 0);
    Ended ended;
    // A death by signal becomes 128 plus its number, such as 139 for signal 11, and so never
    // passes for status 0.
    ended.status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    if (descriptor != STDOUT_FILENO) ended.out = ReadWholeFile(scratch.File("stdout"));
    if (descriptor != STDERR_FILENO) ended.err = ReadWholeFile(scratch.File("stderr"));
    return ended;
}

struct Name {
    const char* out;
    int descriptor;
};
// Descriptor 3 is neither standard stream, so its runs have both of those captured apart from the
// data. The doubled slash is another spelling of the same path.
constexpr Name kNames[] = {{"/dev/stdout", 1},     {"/dev/fd/1", 1}, {"/proc/self/fd/1", 1}, {"/dev//stdout", 1},
                           {"/dev/stderr", 2},     {"/dev/fd/2", 2}, {"/proc/self/fd/2", 2}, {"/dev/fd/3", 3},
                           {"/proc/self/fd/3", 3}};

TEST(CliOutputDescriptor, ANamedDescriptorIsWrittenWhereItStands) {
    TempDir dir;
    const std::string database = dir.Write("CorvelDB.pdb", pdb_writer::SampleDatabase());
    // What `-` gives is the reference: each run below, under whatever name, must yield these same
    // bytes.
    const std::string exported = RunCli({"export", database, "-"}).out;
    const std::string merged = RunCli({"merge", "-o", "-", database}).out;
    ASSERT_FALSE(exported.empty());
    ASSERT_FALSE(merged.empty());
    for (const Name& name : kNames) {
        const std::vector<std::string> runs[] = {{"export", database, name.out}, {"merge", "-o", name.out, database}};
        for (const auto& args : runs) {
            SCOPED_TRACE(args[0] + " " + name.out);
            const std::string& expected = args[0] == "export" ? exported : merged;
            // A merge's lines, then what OUT holds: not said where OUT is standard error,
            // whose data would end with it.
            const std::string messages =
                args[0] == "export" ? "" : "mavrix-cli: " + database + " (rank 1 of 1, modified 2026-09-30 21:40 UTC): 119 records: 119 new\n";
            const std::string outcome =
                args[0] == "export" || name.descriptor == 2 ? "" : "mavrix-cli: " + std::string(name.out) + ": 119 records from 2026-06-01 to 2026-09-30, from 1 backup\n";
            {
                SCOPED_TRACE("appended to a file");
                const std::string log = dir.File("log.csv");
                // Written afresh for each run, as the log's name is reused. A run that truncated
                // the log or wrote from its start would lose this line and fail the comparison.
                pdb_writer::WriteFile(log, pdb_writer::Bytes{'e', 'a', 'r', 'l', 'i', 'e', 'r', '\n'});
                const int fd = ::open(log.c_str(), O_WRONLY | O_APPEND);
                ASSERT_GE(fd, 0);
                TempDir scratch;
                const pid_t child = Start(args, name.descriptor, fd, scratch);
                ::close(fd);
                const Ended ended = Finish(child, name.descriptor, scratch);
                EXPECT_EQ(ended.status, 0);
                EXPECT_EQ(ended.err, name.descriptor == 2 ? "" : messages + outcome);
                // For a merge into /dev/fd/2 the log holds "earlier", then the line on the backup,
                // then the data, since the messages share the descriptor. For descriptors 1 and 3
                // it holds only "earlier" and the data.
                EXPECT_TRUE(ReadWholeFile(log) == "earlier\n" + (name.descriptor == 2 ? messages : "") + expected);
            }
            {
                SCOPED_TRACE("into a pipe");
                int ends[2];
                ASSERT_EQ(pipe(ends), 0);
                TempDir scratch;
                const pid_t child = Start(args, name.descriptor, ends[1], scratch);
                ::close(ends[1]);
                // The end of the pipe comes only once every write end is closed, the parent's copy
                // included, hence the close before this read. Reading comes before Finish because
                // a child facing a full pipe would block and never exit.
                const std::string piped = ReadToTheEnd(ends[0]);
                ::close(ends[0]);
                const Ended ended = Finish(child, name.descriptor, scratch);
                EXPECT_EQ(ended.status, 0);
                // For descriptor 1 this is empty because Finish does not read that file; for 2 and
                // 3 it shows that no output strayed to standard output.
                EXPECT_EQ(ended.out, "");
                EXPECT_EQ(ended.err, name.descriptor == 2 ? "" : messages + outcome);
                EXPECT_TRUE(piped == (name.descriptor == 2 ? messages : "") + expected);
            }
        }
    }
}

// As for `-`: never into a database being read, and never a format that needs a file of
// its own; standard input, and a descriptor that is not open for writing, are refused.
TEST(CliOutputDescriptor, WhatCannotGoThereIsRefused) {
    TempDir dir;
    const std::string database = dir.Write("CorvelDB.pdb", pdb_writer::SampleDatabase());
    const std::string before = ReadWholeFile(database);
    const std::string quoted = test_support::ShellQuote(database);
    const std::string scratch = test_support::ShellQuote(dir.File("scratch"));
    struct Case {
        std::vector<std::string> args;
        std::string redirection;  // of standard output and more
        // 1 for an OUT refused because of what it stands for, 2 for a usage error, whose message
        // also ends with the line on --help.
        int status;
        std::string err;
    };
    const std::string itself = "' itself\n";
    // The redirections that attach the database, `>>` and `3<>`, open it without truncating, so
    // the shell itself leaves it intact for the comparison. `9>&-` closes descriptor 9, and `9<
    // /dev/null` opens it for reading only.
    const Case cases[] = {
        {{"export", database, "/dev/stdout"}, ">> " + quoted, 1,
         "mavrix-cli: will not write to '/dev/stdout': it is the database '" + database + itself},
        {{"export", database, "/dev/fd/3"}, "3<> " + quoted + " >" + scratch, 1,
         "mavrix-cli: will not write to '/dev/fd/3': it is the database '" + database + itself},
        {{"merge", "-o", "/proc/self/fd/1", database}, ">> " + quoted, 1,
         "mavrix-cli: will not write to '/proc/self/fd/1': it is one of the backups being merged\n"},
        {{"export", "--format=sqlite", database, "/dev/stdout"}, "", 2,
         "mavrix-cli: --format=sqlite writes a file: OUT cannot be /dev/stdout (standard output)\n"
         "Try 'mavrix-cli --help'.\n"},
        {{"merge", "--format=sqlite", "-o", "/dev/fd/4", database}, "", 2,
         "mavrix-cli: --format=sqlite writes a file: OUT cannot be /dev/fd/4 (descriptor 4)\n"
         "Try 'mavrix-cli --help'.\n"},
        {{"export", database, "/dev/stdin"}, "", 1, "mavrix-cli: will not write to '/dev/stdin': it is standard input\n"},
        {{"export", database, "/dev/fd/0"}, "", 1, "mavrix-cli: will not write to '/dev/fd/0': it is standard input\n"},
        {{"export", database, "/dev/fd/9"}, "9>&-", 1, "mavrix-cli: /dev/fd/9: descriptor 9 is not open\n"},
        {{"export", database, "/dev/fd/9"}, "9< /dev/null", 1,
         "mavrix-cli: /dev/fd/9: descriptor 9 is not open for writing\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.args[0] + " " + c.redirection);
        // Run through a shell because the redirections are shell syntax.
        const auto result = test_support::RunCliInShell("", c.args, c.redirection);
        EXPECT_EQ(result.status, c.status);
        EXPECT_EQ(result.err, c.err);
        // Compared after each case, so a changed database is reported under the case that changed
        // it.
        EXPECT_TRUE(ReadWholeFile(database) == before) << "the database was written";
    }
}

}  // namespace
#endif

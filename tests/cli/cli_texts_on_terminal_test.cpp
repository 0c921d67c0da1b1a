// An export or a merge written to a terminal shows the controls of the database's texts as
// \xNN, as info does; into a file or a pipe the bytes stay exact.
#include <gtest/gtest.h>

#ifndef _WIN32
#include <fcntl.h>
#include <pty.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <string>
#include <vector>

#include "tests/support/test_support.h"
#include "tools/pdb_writer/pdb_writer.h"

namespace {

using namespace pdb_writer;
using test_support::RunCli;
using test_support::TempDir;

// mavrix-cli with `args`, its standard output a terminal that passes every byte as it is
// (raw: no LF becomes CR LF); standard error thrown away. Gives what the terminal got.
std::string OnATerminal(const std::vector<std::string>& args, int& status) {
    termios raw{};
    cfmakeraw(&raw);
    int terminal = -1;
    const pid_t child = forkpty(&terminal, nullptr, &raw, nullptr);
    if (child == 0) {
        dup2(::open("/dev/null", O_WRONLY), STDERR_FILENO);
        std::vector<char*> argv = {const_cast<char*>("mavrix-cli")};
        for (const std::string& arg : args) argv.push_back(const_cast<char*>(arg.c_str()));
        argv.push_back(nullptr);
        execv(test_support::CliPath(), argv.data());
        _exit(127);
    }
    std::string shown;
    char piece[4096];
    for (;;) {  // until the program closed its end (EIO)
        const ssize_t got = read(terminal, piece, sizeof piece);
        if (got < 0 && errno == EINTR) continue;
        if (got <= 0) break;
        shown.append(piece, static_cast<std::size_t>(got));
    }
    ::close(terminal);
    int raw_status = 0;
    waitpid(child, &raw_status, 0);
    status = WIFEXITED(raw_status) ? WEXITSTATUS(raw_status) : -1;
    return shown;
}

// Whether `bytes` hold a control that acts on a terminal: a C0 control but the tab, the
// LF and the CR of a CR LF; DEL; a C1 control in UTF-8.
bool ActsOnATerminal(const std::string& bytes) {
    for (std::size_t at = 0; at < bytes.size(); ++at) {
        const auto byte = static_cast<unsigned char>(bytes[at]);
        const auto next = at + 1 < bytes.size() ? static_cast<unsigned char>(bytes[at + 1]) : 0;
        if (byte == '\t' || byte == '\n' || (byte == '\r' && next == '\n')) continue;
        if (byte < 0x20 || byte == 0x7F || (byte == 0xC2 && next >= 0x80 && next <= 0x9F)) return true;
    }
    return false;
}

// The choice texts: one that retitles the window, one whose 0x9D is U+009D (OSC) in
// UTF-8, one that goes back over its line, and a tab, which moves nothing.
Bytes HostileTexts() {
    return BuildPdb({}, {{SummaryRecord(4, 1, 1)},
                         {DefinitionsRecord({{kChoice, 0, "Mood"}}, {{{"\x1b]0;owned\x07", "a\x9d", "back\rover", "tab\there"}}})},
                         {DataRecord(DayNumber(2001, 4, 9)).Choice(0)},
                         {DataRecord(DayNumber(2001, 4, 10)).Choice(1)},
                         {DataRecord(DayNumber(2001, 4, 11)).Choice(2)},
                         {DataRecord(DayNumber(2001, 4, 12)).Choice(3)}});
}

TEST(CliTextsOnTerminal, ControlsOfTextsAreEscapedOnATerminalAndKeptElsewhere) {
    TempDir dir;
    const std::string database = dir.Write("CorvelDB.pdb", HostileTexts());
    const std::string csvLines = "date,Mood\r\n"
                                 "2001-04-09,\x1b]0;owned\x07\r\n"
                                 "2001-04-10,a\xc2\x9d\r\n"
                                 "2001-04-11,\"back\rover\"\r\n"
                                 "2001-04-12,tab\there\r\n";
    const std::string csvShown = "date,Mood\r\n"
                                 "2001-04-09,\\x1B]0;owned\\x07\r\n"
                                 "2001-04-10,a\\xC2\\x9D\r\n"
                                 "2001-04-11,\"back\\x0Dover\"\r\n"
                                 "2001-04-12,tab\there\r\n";
    const auto piped = RunCli({"export", database, "-"});
    EXPECT_EQ(piped.status, 0);
    EXPECT_EQ(piped.out, csvLines);
    int status = -1;
    for (const std::string out : {"-", "/dev/stdout"}) {
        SCOPED_TRACE(out);
        EXPECT_EQ(OnATerminal({"export", database, out}, status), csvShown);
        EXPECT_EQ(status, 0);
    }
    const std::string merged = RunCli({"merge", "-o", "-", database}).out;
    const std::string mergedShown = OnATerminal({"merge", "-o", "-", database}, status);
    EXPECT_EQ(status, 0);
    EXPECT_TRUE(ActsOnATerminal(merged));
    EXPECT_FALSE(ActsOnATerminal(mergedShown)) << mergedShown;
    EXPECT_NE(mergedShown.find("\\x1B]0;owned\\x07"), std::string::npos) << mergedShown;

    // Every format that goes to standard output.
    for (const char* format : {"legacy", "json", "ndjson", "html", "sql"}) {
        SCOPED_TRACE(format);
        const std::string option = std::string("--format=") + format;
        const std::string exact = RunCli({"export", option, database, "-"}).out;
        const std::string shown = OnATerminal({"export", option, database, "-"}, status);
        EXPECT_EQ(status, 0);
        EXPECT_FALSE(ActsOnATerminal(shown)) << shown;
        EXPECT_EQ(std::count(shown.begin(), shown.end(), '\n'), std::count(exact.begin(), exact.end(), '\n'));
        if (std::string(format) == "legacy") {  // bytes of Windows-1252, as stored
            EXPECT_NE(exact.find("\x1b]0;owned\x07"), std::string::npos);
            EXPECT_NE(shown.find("\\x1B]0;owned\\x07"), std::string::npos);
            EXPECT_NE(shown.find("a\x9d"), std::string::npos) << "a lone byte above 0x7F is no control";
        }
    }
}

}  // namespace
#endif

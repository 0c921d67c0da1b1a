// mavrix-cli never writes the database, never leaves a half-written or overexposed export,
// and never lets a text of the database act on the terminal.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#ifndef _WIN32
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <thread>
#endif

#include "platform/file.h"
#include "tests/support/test_support.h"
#include "tools/pdb_writer/sample_database.h"

namespace {

namespace fs = std::filesystem;
using namespace pdb_writer;
using test_support::ReadWholeFile;
using test_support::RunCli;
using test_support::TempDir;

// One data record whose only choice text is `text`.
Bytes OneChoice(const std::string& trackName, const std::string& text) {
    // The choice is number 0, so it selects the single entry of the only list, and `text` ends the
    // one data line. The caller relies on that when it compares the tail of the report.
    return BuildPdb({}, {{SummaryRecord(1, 1, 1)},
                         {DefinitionsRecord({{kChoice, 0, trackName}}, {{{text}}})},
                         {DataRecord(DayNumber(2001, 4, 9)).Choice(0)}});
}

TEST(CliUserData, ControlBytesOfTextsReachTheReportAsQuestionMarks) {
    TempDir dir;
    struct Case {
        std::string text;
        std::string shown;
    };
    // Each control byte becomes one question mark, never a run folded into one: five bytes in the
    // fourth case give five marks. 0x7F counts as a control byte, while 0x80 and 0xE9 pass
    // unchanged.
    const Case cases[] = {
        {"\x1b]0;owned\x07", "?]0;owned?"},  // would retitle the window
        {"a\nforged line", "a?forged line"},
        {"back\rover", "back?over"},
        {"\x01\x08\x0b\x1f\x7f", "?????"},
        {"tab\there", "tab\there"},  // a tab moves nothing
        {"caf\xe9 \x80", "caf\xe9 \x80"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.shown);
        const std::string path = dir.Write("CorvelDB.pdb", OneChoice("Mood", c.text));
        const auto report = RunCli({"report", path});
        EXPECT_EQ(report.status, 0);
        const std::string line = "04/09/2001 " + c.shown + "\n";
        // Must stop the test here: with a report shorter than `line`, the unsigned subtraction
        // below would wrap and `substr` would throw.
        ASSERT_GE(report.out.size(), line.size());
#ifndef _WIN32
        EXPECT_EQ(report.out.substr(report.out.size() - line.size()), line);
#endif
        // The CSV keeps the bytes.
        const auto csv = RunCli({"export", "--format=legacy", path, "-"});
        // None of these texts holds a quote, so a field that is quoted still contains the text as
        // one unbroken run that a plain search finds.
        EXPECT_NE(csv.out.find(c.text), std::string::npos);
    }
}

#ifndef _WIN32
std::string SampleIn(const TempDir& dir) { return dir.Write("CorvelDB.pdb", SampleDatabase()); }

// The names in a folder, sorted.
std::vector<std::string> NamesIn(const std::string& folder) {
    // The iterator gives entries in no fixed order, hence the sort before callers compare whole
    // lists. Names that start with a dot are included, which is how a leftover temporary file
    // shows up.
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(folder)) names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

// A database of `days` data records of one integer and one choice track.
Bytes ManyDays(int days) {
    std::vector<Record> records = {
        {SummaryRecord(static_cast<std::int16_t>(days), 2, 1)},
        {DefinitionsRecord({{kInteger, 0, "Steps"}, {kChoice, 0, "Mood"}}, {{{"Good", "Fair", "Poor"}}})},
    };
    // Dates repeat after 9000 records while the other fields go on. Record 9001 has the date
    // 2001-01-02 again, 63007 steps and choice 1, "Fair".
    for (int day = 0; day < days; ++day) {
        records.push_back({DataRecord(DayNumber(2001, 1, 1) + static_cast<std::uint32_t>(day % 9000))
                               .Integer(day * 7)
                               .Choice(static_cast<std::uint8_t>(day % 3))});
    }
    return BuildPdb({}, records);
}

// Every reader that follows the common CSV rules (a quote only as a field's first
// character) finds each text in its own column.
TEST(CliUserData, AStrictCsvReaderKeepsEveryColumnInPlace) {
    TempDir dir;
    const std::vector<std::string> texts = {"plain", "a,b", "say \"q\"", "two\r\nlines", "lone\rcr", "lone\nlf", ",", "\""};
    pdb_writer::NinerList list;
    std::vector<Track> tracks;
    DataRecord record(DayNumber(2001, 4, 9));
    for (std::size_t i = 0; i < texts.size(); ++i) {
        list.choices[i] = texts[i];
        tracks.push_back({kChoice, 0, "n," + texts[i]});
        record.Choice(static_cast<std::uint8_t>(i));
    }
    tracks.push_back({kInteger, 0, "last"});
    record.Integer(42);
    const std::string path = dir.Write("CorvelDB.pdb", BuildPdb({}, {{SummaryRecord(1, static_cast<std::int16_t>(tracks.size()), 1)},
                                                                     {DefinitionsRecord(tracks, {list})},
                                                                     {record}}));
    const std::string csv = dir.File("out.csv");
    ASSERT_EQ(RunCli({"export", "--format=legacy", path, csv}).status, 0);

    // Python's csv module with its default settings; each field printed as its code
    // points, one row a line.
    const std::string script = dir.File("read.py");
    pdb_writer::WriteFile(script, [] {
        const std::string text =
            "import csv, sys\n"
            "with open(sys.argv[1], newline='', encoding='latin-1') as f:\n"
            "    for row in csv.reader(f):\n"
            "        print('|'.join(','.join(str(ord(c)) for c in field) for field in row))\n";
        return Bytes(text.begin(), text.end());
    }());
    const auto rows = test_support::RunPython(script, {csv});
    ASSERT_EQ(rows.status, 0) << rows.output;
    const auto codes = [](const std::string& field) {
        std::string out;
        for (unsigned char c : field) out += (out.empty() ? "" : ",") + std::to_string(c);
        return out;
    };
    std::string header = codes("Date");
    std::string data = codes("04/09/2001 ");
    for (const std::string& text : texts) {
        header += "|" + codes(" n," + text);
        data += "|" + codes(" " + text);
    }
    header += "|" + codes(" last");
    data += "|" + codes(" 42");
    EXPECT_EQ(rows.output, header + "\n" + data + "\n");
}

TEST(CliUserData, AStandardOutputThatIsTheDatabaseIsRefusedBeforeAByteIsWritten) {
    TempDir dir;
    const std::string database = SampleIn(dir);
    const std::string before = ReadWholeFile(database);
    const std::string hardLink = dir.File("hard.pdb");
    // A second name for the same file: comparing paths would not recognize it, only the identity
    // of the file does.
    fs::create_hard_link(database, hardLink);
    const std::string quoted = test_support::ShellQuote(database);
    // These forms open the file without emptying it. A plain ">" would make the shell truncate the
    // database before mavrix-cli even starts, and there would be nothing left to protect.
    std::vector<std::string> redirections = {">> " + quoted, "1<> " + quoted, ">> " + test_support::ShellQuote(hardLink)};
    if (fs::exists("/proc/self/fd")) redirections.push_back("3>> " + quoted + " >>/proc/self/fd/3");

    const std::vector<std::string> commands[] = {{"report", database}, {"export", database, "-"}};
    for (const auto& args : commands) {
        for (const std::string& redirection : redirections) {
            SCOPED_TRACE(args[0] + " " + redirection);
            const auto result = test_support::RunCliInShell("", args, redirection);
            EXPECT_EQ(result.status, 1);
            // The message names the path given as argument, also when the output reached the file
            // through the hard link or a descriptor.
            EXPECT_EQ(result.err, "mavrix-cli: will not write to standard output: it is the database '" + database + "' itself\n");
            EXPECT_TRUE(ReadWholeFile(database) == before) << "the database was written";
        }
    }
}

TEST(CliUserData, AnExportThatFailsHalfWayLeavesTheTargetAsItWas) {
    TempDir dir;
    const std::string big = dir.Write("big.pdb", ManyDays(3000));  // a CSV of some 70 KB
    const std::string earlier = dir.File("earlier.csv");
    ASSERT_EQ(RunCli({"export", SampleIn(dir), earlier}).status, 0);
    const std::string earlierBytes = ReadWholeFile(earlier);

    // The same folder listing is expected for both targets: the existing file stays, and new.csv
    // must not appear at all.
    for (const std::string& out : {earlier, dir.File("new.csv")}) {
        SCOPED_TRACE(out);
        // Files of at most 16 KiB: past them the system's signal would end the program
        // unseen, so mavrix-cli ignores it and the write fails with EFBIG.
        const auto result = test_support::RunCliInShell("ulimit -f 32;", {"export", big, out});
        EXPECT_EQ(result.status, 1);
        EXPECT_EQ(result.err, "mavrix-cli: " + out + ": Could not write file, the export is incomplete (File too large)\n");
        EXPECT_EQ(NamesIn(dir.path()), (std::vector<std::string>{"CorvelDB.pdb", "big.pdb", "earlier.csv"}));
    }
    EXPECT_EQ(ReadWholeFile(earlier), earlierBytes);
}

// Whether `child` holds a file open in `folder` that has no name (O_TMPFILE), which /proc
// shows as "FOLDER/#INODE (deleted)".
bool HoldsAFileWithoutANameIn(pid_t child, const std::string& folder) {
    std::error_code error;
    for (const auto& entry : fs::directory_iterator("/proc/" + std::to_string(child) + "/fd", error)) {
        const std::string target = fs::read_symlink(entry.path(), error).string();
        if (target.rfind(folder + "/#", 0) == 0) return true;
    }
    return false;
}

// Started in the background, mavrix-cli export is stopped by `signal` as soon as its new
// file exists (a hidden name beside OUT, or a file without a name); gives how the program
// ended.
int InterruptExport(const std::string& database, const std::string& out, int signal, const char* format) {
    const pid_t child = fork();
    if (child == 0) {
        const int null = ::open("/dev/null", O_WRONLY);
        dup2(null, STDOUT_FILENO);
        dup2(null, STDERR_FILENO);
        execl(test_support::CliPath(), "mavrix-cli", "export", format, database.c_str(), out.c_str(),
              static_cast<char*>(nullptr));
        _exit(127);
    }
    const std::string prefix = "." + fs::path(out).filename().string() + ".";
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    bool seen = false;
    const std::string folder = fs::path(out).parent_path().string();
    while (!seen && std::chrono::steady_clock::now() < deadline) {
        for (const std::string& name : NamesIn(folder)) seen = seen || name.rfind(prefix, 0) == 0;
        seen = seen || HoldsAFileWithoutANameIn(child, folder);
        if (!seen) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    kill(child, seen ? signal : SIGKILL);
    int status = 0;
    waitpid(child, &status, 0);
    return WIFSIGNALED(status) ? WTERMSIG(status) : -WEXITSTATUS(status);
}

// 2000 records of `tracks` tracks past the end of a small file: of 20000 tracks, a legacy
// CSV of some 120 MB (it reads them as zeros; the typed formats leave them out).
std::string WideDatabaseIn(const TempDir& dir, const std::string& name, std::int16_t tracks) {
    std::vector<Record> records = {{SummaryRecord(2000, tracks, 0)},
                                   {DefinitionsRecord(std::vector<Track>(tracks, Track{kInteger, 0, "t"}), {})}};
    for (int i = 0; i < 2000; ++i) records.push_back({{}, 0, 0, 0x7FFFFFF0u});
    return dir.Write(name, BuildPdb({}, records));
}

// `count` records of `tracks` integer tracks, all in the file: an export that takes a while
// in every format.
std::string LongDatabaseIn(const TempDir& dir, const std::string& name, std::int16_t tracks, int count) {
    std::vector<Record> records = {{SummaryRecord(static_cast<std::int16_t>(count), tracks, 0)},
                                   {DefinitionsRecord(std::vector<Track>(tracks, Track{kInteger, 0, "t"}), {})}};
    for (int i = 0; i < count; ++i) {
        pdb_writer::DataRecord record(DayNumber(2001, 1, 1) + static_cast<std::uint32_t>(i));
        for (int track = 0; track < tracks; ++track) record.Integer(track);
        records.push_back({record});
    }
    return dir.Write(name, BuildPdb({}, records));
}

// A kill too: the new file has no name while it is written, where the file system allows.
// The sqlite format's private folder goes with its file.
TEST(CliUserData, AnInterruptedExportLeavesNoNewFileAndNoTemporaryFile) {
    TempDir dir;
    const std::string database = WideDatabaseIn(dir, "CorvelDB.pdb", 20000);
    const std::string narrower = LongDatabaseIn(dir, "narrower.pdb", 1900, 300);  // within SQLite's columns
    const std::string earlier = dir.Write("earlier.csv", {'o', 'l', 'd'});
    const std::string earlierDatabase = dir.Write("earlier.sqlite", {'o', 'l', 'd'});

    const struct {
        const std::string& database;
        std::string out;
        int signal;
    } cases[] = {{database, earlier, SIGINT},
                 {database, dir.File("new.csv"), SIGTERM},
                 {database, dir.File("new.csv"), SIGHUP},
                 {database, earlier, SIGKILL},
                 {database, dir.File("new.csv"), SIGKILL},
                 {narrower, earlierDatabase, SIGINT},
                 {narrower, dir.File("new.sqlite"), SIGTERM}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.out + " " + std::to_string(c.signal));
        EXPECT_EQ(InterruptExport(c.database, c.out, c.signal, c.out.ends_with(".csv") ? "--format=legacy" : "--format=sqlite"),
                  c.signal);
        EXPECT_EQ(NamesIn(dir.path()), (std::vector<std::string>{"CorvelDB.pdb", "earlier.csv", "earlier.sqlite",
                                                                 "narrower.pdb"}));
        EXPECT_EQ(ReadWholeFile(earlier), "old");
        EXPECT_EQ(ReadWholeFile(earlierDatabase), "old");
    }
}

TEST(CliUserData, AnExportIsNoMoreReadableThanTheDatabase) {
    TempDir dir;
    // mavrix-cli inherits this mask, so the expected bits don't depend on the one the tests were
    // started with.
    const mode_t umask = ::umask(022);
    // The expected bits are those that database, existing target and umask all allow, without
    // execute bits. 0666 loses 022 and becomes 0644; 0644 over a target of 0600 stays at 0600.
    const struct {
        unsigned database;
        int existing;  // the target's bits before, or -1 for no target
        unsigned expected;
    } cases[] = {
        {0600, -1, 0600},
        {0640, -1, 0640},
        {0644, -1, 0644},
        {0666, -1, 0644},   // the umask applies on top
        {0755, -1, 0644},   // no execute bits
        {0644, 0600, 0600},  // nor wider than the file it replaces
        {0600, 0644, 0600},
    };
    for (const auto& c : cases) {
        // The trace shows the modes in decimal: 0600 appears as 384.
        SCOPED_TRACE(std::to_string(c.database) + " " + std::to_string(c.existing));
        const std::string database = SampleIn(dir);
        ASSERT_EQ(::chmod(database.c_str(), c.database), 0);
        const std::string out = dir.File("out.csv");
        // Removes the export of the previous round, so that rows with -1 really start without a
        // target. A missing file is no error here.
        fs::remove(out);
        if (c.existing >= 0) {
            pdb_writer::WriteFile(out, {'x'});
            // An explicit `chmod` is not subject to the umask, so the target has exactly the bits
            // of the table.
            ASSERT_EQ(::chmod(out.c_str(), static_cast<mode_t>(c.existing)), 0);
        }
        ASSERT_EQ(RunCli({"export", database, out}).status, 0);
        struct stat info {};
        ASSERT_EQ(::stat(out.c_str(), &info), 0);
        EXPECT_EQ(info.st_mode & 07777, c.expected);
    }
    ::umask(umask);
}

TEST(CliUserData, ReadersWorkSideBySideAndAWriterKeepsThemOut) {
    TempDir dir;
    const std::string database = SampleIn(dir);
    {
        // The block ends this reader's life before the writer below asks for the file for itself.
        CFile otherReader;
        ASSERT_TRUE(otherReader.Open(database));
        EXPECT_EQ(RunCli({"report", database}).status, 0);
    }
    const test_support::WriterHold writer(database);
    // Without the writer's hold the next run would succeed for the wrong reason, so the test goes
    // no further.
    ASSERT_TRUE(writer.holds());
    const auto result = RunCli({"report", database});
    EXPECT_EQ(result.status, 1);
    EXPECT_EQ(result.err, "mavrix-cli: A sharing violation occurred while accessing " + database + ".\n");
}

TEST(CliUserData, ADatabaseCutShortWhileItIsReadEndsWithStatusOne) {
    TempDir dir;
    // The report is far larger than a pipe usually holds. As the parent reads only one byte at
    // first, the child blocks in the middle of its output and can't finish before the file is cut.
    const std::string database = dir.Write("CorvelDB.pdb", ManyDays(40000));  // a report of some 1 MB
    const std::string err = dir.File("err.txt");
    int pipeEnds[2];
    ASSERT_EQ(pipe(pipeEnds), 0);
    const pid_t child = fork();
    if (child == 0) {
        dup2(pipeEnds[1], STDOUT_FILENO);
        dup2(::open(err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600), STDERR_FILENO);
        close(pipeEnds[0]);
        execl(test_support::CliPath(), "mavrix-cli", "report", database.c_str(), static_cast<char*>(nullptr));
        _exit(127);
    }
    // The parent must give up its copy of the write end, or the reading loop below would never see
    // the end of the output.
    close(pipeEnds[1]);
    // Once the report has begun, a writer that takes no lock cuts the file short.
    char first = 0;
    ASSERT_EQ(read(pipeEnds[0], &first, 1), 1);
    // 4096 bytes end inside the entry list, which alone takes 8 × 40002 = 320016 bytes, so all the
    // records are gone.
    ASSERT_EQ(::truncate(database.c_str(), 4096), 0);
    char piece[65536];
    // Draining the pipe lets the blocked child go on to the point where it misses its data.
    // Closing the read end instead would end it by SIGPIPE.
    while (read(pipeEnds[0], piece, sizeof piece) > 0) {
    }
    close(pipeEnds[0]);
    int status = 0;
    waitpid(child, &status, 0);
    // Death by a signal, as an access to a vanished part of a mapped file would cause, fails here
    // before the status is looked at.
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 1);
    EXPECT_EQ(ReadWholeFile(err), "mavrix-cli: " + database + " changed while it was read; run again once nothing writes it\n");
}

TEST(CliUserData, HelpAndVersionThatCannotBeWrittenEndWithStatusOne) {
    // Every write to this device fails with ENOSPC, which stands in for a full disk. Systems
    // without it skip the test.
    if (!fs::exists("/dev/full")) GTEST_SKIP() << "no /dev/full here";
    for (const char* option : {"--help", "--version"}) {
        SCOPED_TRACE(option);
        const auto result = test_support::RunCliInShell("", {option}, ">/dev/full");
        EXPECT_EQ(result.status, 1);
        EXPECT_EQ(result.err, "mavrix-cli: standard output: could not write the text (No space left on device)\n");
    }
}
#endif

}  // namespace

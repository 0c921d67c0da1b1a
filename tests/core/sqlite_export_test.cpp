// The sqlite export's file: built where nobody else can point its name at another file,
// and every failure with its reason.
#include <gtest/gtest.h>

#include <sqlite3.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <memory>
#include <set>
#include <string>
#include <vector>

#ifdef _WIN32
#include <windows.h>
#else
#include <fcntl.h>
#include <sched.h>
#include <signal.h>
#include <sys/mount.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#endif

#include "database/load.h"
#include "database/report_list.h"
#include "database/session.h"
#include "output/export.h"
#include "tests/support/changing_file.h"
#include "tests/support/test_support.h"
#include "tools/pdb_writer/sample_database.h"

namespace {

namespace fs = std::filesystem;
using namespace pdb_writer;
using test_support::ReadWholeFile;
using test_support::TempDir;

const ExportOptions kSqlite{.format = ExportFormat::sqlite};

std::vector<std::string> NamesIn(const std::string& folder) {
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(folder)) names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

// The one value of `sql` in the SQLite database at `path`, or the library's message.
std::string QueryOne(const std::string& path, const std::string& sql) {
    sqlite3* db = nullptr;
    std::string value;
    if (sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READONLY, nullptr) == SQLITE_OK) {
        sqlite3_stmt* statement = nullptr;
        if (sqlite3_prepare_v2(db, sql.c_str(), -1, &statement, nullptr) == SQLITE_OK &&
            sqlite3_step(statement) == SQLITE_ROW) {
            value = reinterpret_cast<const char*>(sqlite3_column_text(statement, 0));
        } else {
            value = sqlite3_errmsg(db);
        }
        sqlite3_finalize(statement);
    }
    sqlite3_close(db);
    return value;
}

#ifndef _WIN32
// A database of the user's that has nothing to do with the export.
std::string UnrelatedDatabase(const std::string& path) {
    sqlite3* db = nullptr;
    sqlite3_open(path.c_str(), &db);
    sqlite3_exec(db, "CREATE TABLE mine (x); INSERT INTO mine VALUES (42)", nullptr, nullptr, nullptr);
    sqlite3_close(db);
    return ReadWholeFile(path);
}
#endif

// Runs `then` once, right after the step that opens the new file: the moment between the
// new file's creation and SQLite's open of it.
class AfterOpen : public ExportGuard {
public:
    explicit AfterOpen(std::function<void(const ReplacingFile&)> then) : m_then(std::move(then)) {}
    void Guard(const std::function<void()>& step, const ReplacingFile& file) override {
        step();
        if (!m_done) m_then(file);
        m_done = true;
    }

private:
    std::function<void(const ReplacingFile&)> m_then;
    bool m_done = false;
};

class SqliteExport : public ::testing::Test {
protected:
    void SetUp() override {
        StringReportList report;
        LoadDatabase(m_session, m_dir.Write("CorvelDB.pdb", SampleDatabase()), report);
    }

    TempDir m_dir;
    DatabaseSession m_session;
};

#ifndef _WIN32
// Anyone who may write OUT's folder may rename what the export made there and put a
// symbolic link in its place: to a database of the user's for a file, to a folder of such
// databases under the names it held for a folder. Nothing of the export goes through them.
TEST_F(SqliteExport, NamesSwappedBesideOutRedirectNothing) {
    fs::create_directory(m_dir.File("shared"));
    fs::create_directory(m_dir.File("elsewhere"));
    const std::string decoy = m_dir.File("decoy.sqlite");
    const std::string decoyBytes = UnrelatedDatabase(decoy);
    const std::string out = m_dir.File("shared/out.sqlite");
    const std::set<std::string> before = {"CorvelDB.pdb"};
    std::vector<std::string> planted;  // the links, and what each decoy folder holds

    AfterOpen swap([&](const ReplacingFile&) {
        for (const std::string& name : NamesIn(m_dir.File("shared"))) {
            const std::string path = m_dir.File("shared/" + name);
            fs::rename(path, path + ".moved");
            if (fs::is_directory(path + ".moved")) {
                const std::string folder = m_dir.File("elsewhere/" + name);
                fs::create_directory(folder);
                for (const std::string& inner : NamesIn(path + ".moved")) {
                    fs::copy_file(decoy, folder + "/" + inner);
                    planted.push_back(folder + "/" + inner);
                }
                fs::create_directory_symlink(folder, path);
            } else {
                fs::create_symlink(decoy, path);
            }
        }
    });
    ASSERT_EQ(Export(m_session, out, kSqlite, &swap).outcome, ExportOutcome::written);

    EXPECT_FALSE(fs::is_symlink(fs::symlink_status(out)));
    EXPECT_EQ(QueryOne(out, "SELECT count(*) FROM sources"), "1");
    EXPECT_TRUE(ReadWholeFile(decoy) == decoyBytes) << "the user's database was written";
    for (const std::string& copy : planted) EXPECT_TRUE(ReadWholeFile(copy) == decoyBytes) << copy << " was written";
    EXPECT_FALSE(planted.empty()) << "the new file is in a folder of its own";
}

// Only the export's own user could change a name inside its private folder; a file put
// there in place of the one created is found once SQLite opened it, before anything is
// written, and OUT is left as it was. (On Windows the file is held without the sharing
// that its removal needs.)
TEST_F(SqliteExport, AFileOtherThanTheOneCreatedIsRefused) {
    const std::string decoy = m_dir.File("decoy.sqlite");
    const std::string decoyBytes = UnrelatedDatabase(decoy);
    const std::string out = m_dir.Write("out.sqlite", {'o', 'l', 'd'});
    AfterOpen replace([&](const ReplacingFile& file) {
        ASSERT_TRUE(file.ForLibrary());
        const fs::path inner = fs::path(file.PrivateFolder()) / fs::path(file.ForLibrary()->path).filename();
        fs::remove(inner);
        fs::copy_file(decoy, inner);
    });
    const ExportResult result = Export(m_session, out, kSqlite, &replace);
    EXPECT_EQ(result.outcome, ExportOutcome::writeFailed);
    EXPECT_EQ(result.reason, "the file opened is not the one created for the export");
    EXPECT_EQ(ReadWholeFile(out), "old");
    EXPECT_EQ(NamesIn(m_dir.path()), (std::vector<std::string>{"CorvelDB.pdb", "decoy.sqlite", "out.sqlite"}));
}
#endif

#ifdef _WIN32
// Another program can neither rename nor remove the private folder or its file while
// SQLite is to open it.
TEST_F(SqliteExport, ThePrivateFolderAndItsFileAreHeld) {
    const std::string out = m_dir.File("out.sqlite");
    AfterOpen tryToMove([&](const ReplacingFile& file) {
        ASSERT_FALSE(file.PrivateFolder().empty());
        EXPECT_FALSE(::MoveFileA(file.PrivateFolder().c_str(), m_dir.File("moved").c_str()));
        EXPECT_FALSE(::DeleteFileA(file.TemporaryPath().c_str()));
        EXPECT_FALSE(::MoveFileA(file.TemporaryPath().c_str(), m_dir.File("moved.sqlite").c_str()));
    });
    ASSERT_EQ(Export(m_session, out, kSqlite, &tryToMove).outcome, ExportOutcome::written);
    EXPECT_EQ(QueryOne(out, "SELECT count(*) FROM sources"), "1");
    EXPECT_EQ(NamesIn(m_dir.path()), (std::vector<std::string>{"CorvelDB.pdb", "out.sqlite"}));
}
#endif

// A database whose summary counts `tracks` integer tracks, of which its definitions hold
// `defined`, and one record.
Bytes Tracks(int tracks, int defined) {
    return BuildPdb({}, {{SummaryRecord(1, static_cast<std::int16_t>(tracks), 0)},
                         {DefinitionsRecord(std::vector<Track>(defined, Track{kInteger, 0, "t"}), {})},
                         {DataRecord(DayNumber(2001, 4, 9)).Integer(1)}});
}

// A limit of the format's own is told in its words.
TEST_F(SqliteExport, TooManyTracksAreToldAsSuch) {
    StringReportList report;
    LoadDatabase(m_session, m_dir.Write("wide.pdb", Tracks(2000, 2000)), report);
    const ExportResult result = Export(m_session, m_dir.File("wide.sqlite"), kSqlite);
    EXPECT_EQ(result.outcome, ExportOutcome::writeFailed);
    EXPECT_EQ(result.osError, 0);
    EXPECT_EQ(result.reason, "too many tracks for a SQLite table: 2000, at most 1995");
}

// Rewritten under the export so that SQLite refuses what it is given: what is told is the
// change, as for every format, not the refusal that followed from it.
TEST_F(SqliteExport, AChangeOfTheDatabaseIsToldEvenWhereSqliteThenFailed) {
    StringReportList report;
    const std::string path = m_dir.Write("narrow.pdb", Tracks(1, 1));
    LoadDatabase(m_session, path, report);
    m_session.File().Attach(std::make_unique<test_support::ChangingFile>(
        Tracks(1, 1), Tracks(2000, 1), test_support::ChangingFile::When{0, 0}, *StatusOfPath(path), true));
    const std::string out = m_dir.Write("narrow.sqlite", {'o', 'l', 'd'});
    EXPECT_EQ(Export(m_session, out, kSqlite).outcome, ExportOutcome::databaseChanged);
    EXPECT_EQ(ReadWholeFile(out), "old");
}

#ifndef _WIN32
// Runs `export` in a child process, after `prepare` there; gives the result's outcome and
// system code as "outcome/code", or what went wrong.
std::string InAChild(const std::function<bool()>& prepare, const std::function<ExportResult()>& exportIt) {
    int pipe[2];
    if (::pipe(pipe) != 0) return "no pipe";
    const pid_t child = fork();
    if (child == 0) {
        ::close(pipe[0]);
        std::string text = "could not prepare";
        if (prepare()) {
            const ExportResult result = exportIt();
            text = std::to_string(static_cast<int>(result.outcome)) + "/" + std::to_string(result.osError);
        }
        (void)!::write(pipe[1], text.data(), text.size());
        _exit(0);
    }
    ::close(pipe[1]);
    std::string text;
    char piece[256];
    for (ssize_t got; (got = ::read(pipe[0], piece, sizeof piece)) > 0;) text.append(piece, static_cast<std::size_t>(got));
    ::close(pipe[0]);
    int status = 0;
    waitpid(child, &status, 0);
    return text;
}

std::string Failed(long osError) {
    return std::to_string(static_cast<int>(ExportOutcome::writeFailed)) + "/" + std::to_string(osError);
}

// A database whose sqlite file is some 600 KB.
Bytes LargeDatabase() {
    std::vector<Record> records = {{SummaryRecord(2, 1, 0)}, {DefinitionsRecord({{kInteger, 0, "n"}}, {})}};
    for (int i = 0; i < 20000; ++i) records.push_back({DataRecord(DayNumber(2000, 1, 1) + i / 3).Integer(i), 0, 1u + i});
    return BuildPdb({}, records);
}

TEST_F(SqliteExport, TheFileSizeLimitIsToldAsTheSystemsReason) {
    StringReportList report;
    LoadDatabase(m_session, m_dir.Write("large.pdb", LargeDatabase()), report);
    const std::string out = m_dir.Write("large.sqlite", {'o', 'l', 'd'});
    const std::string got = InAChild(
        [] {
            ::signal(SIGXFSZ, SIG_IGN);
            const rlimit limit{64 * 1024, 64 * 1024};
            return ::setrlimit(RLIMIT_FSIZE, &limit) == 0;
        },
        [&] { return Export(m_session, out, kSqlite); });
    EXPECT_EQ(got, Failed(EFBIG));
    EXPECT_EQ(ReadWholeFile(out), "old");
    EXPECT_EQ(NamesIn(m_dir.path()), (std::vector<std::string>{"CorvelDB.pdb", "large.pdb", "large.sqlite"}));
}

// A full disk: a small tmpfs, mounted in a mount namespace of the child's own (of a user
// namespace too where the test does not run as root). Skipped where neither is allowed.
TEST_F(SqliteExport, AFullDiskIsToldAsTheSystemsReason) {
    StringReportList report;
    LoadDatabase(m_session, m_dir.Write("large.pdb", LargeDatabase()), report);
    const std::string small = m_dir.File("small");
    fs::create_directory(small);
    const std::string out = small + "/large.sqlite";
    const std::string got = InAChild(
        [&] {
            const uid_t uid = ::geteuid();
            const gid_t gid = ::getegid();
            if (::unshare(uid == 0 ? CLONE_NEWNS : CLONE_NEWUSER | CLONE_NEWNS) != 0) return false;
            if (uid != 0) {
                const auto write = [](const char* file, const std::string& text) {
                    const int fd = ::open(file, O_WRONLY);
                    const bool written = fd >= 0 && ::write(fd, text.data(), text.size()) == static_cast<ssize_t>(text.size());
                    if (fd >= 0) ::close(fd);
                    return written;
                };
                if (!write("/proc/self/setgroups", "deny") ||
                    !write("/proc/self/uid_map", std::to_string(uid) + " " + std::to_string(uid) + " 1") ||
                    !write("/proc/self/gid_map", std::to_string(gid) + " " + std::to_string(gid) + " 1")) {
                    return false;
                }
            }
            return ::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) == 0 &&
                   ::mount("tmpfs", small.c_str(), "tmpfs", 0, "size=128k") == 0;
        },
        [&] {
            const ExportResult result = Export(m_session, out, kSqlite);
            // What is left in the full folder, seen from inside the namespace.
            if (!NamesIn(fs::path(out).parent_path().string()).empty()) return ExportResult{ExportOutcome::written, -1};
            return result;
        });
    if (got == "could not prepare") GTEST_SKIP() << "no tmpfs of the test's own here";
    EXPECT_EQ(got, Failed(ENOSPC));
}
#endif

}  // namespace

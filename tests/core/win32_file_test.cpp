// The Win32 backend of CFile: the hold without sharing as other Windows programs meet it,
// and the names that are not files on disk.
#ifdef _WIN32

#include <windows.h>

#include <gtest/gtest.h>

#include "decode/database_file.h"
#include "database/load.h"
#include "database/report_list.h"
#include "tests/support/test_support.h"
#include "tools/pdb_writer/sample_database.h"

namespace {

using test_support::TempDir;

// What a plain CreateFileA, as any other program makes it, gets while the file is held:
// the system error, or 0 when it opened the file.
DWORD OtherProgramOpenError(const std::string& path, DWORD access) {
    const HANDLE handle = ::CreateFileA(path.c_str(), access, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                                        OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (handle == INVALID_HANDLE_VALUE) return ::GetLastError();
    ::CloseHandle(handle);
    return 0;
}

std::vector<std::string> Load(DatabaseSession& session, const std::string& path) {
    StringReportList report;
    LoadDatabase(session, path, report);
    return report.lines;
}

TEST(Win32File, TheLoadedDatabaseIsHeldWithoutSharingUntilClosed) {
    TempDir dir;
    const std::string path = dir.Write("CorvelDB.pdb", pdb_writer::SampleDatabase());
    DatabaseSession session;
    const std::vector<std::string> firstReport = Load(session, path);
    ASSERT_TRUE(session.File().IsOpen());

    EXPECT_EQ(OtherProgramOpenError(path, GENERIC_READ), static_cast<DWORD>(ERROR_SHARING_VIOLATION));
    EXPECT_EQ(OtherProgramOpenError(path, GENERIC_WRITE), static_cast<DWORD>(ERROR_SHARING_VIOLATION));
    CFile other;
    CFileException error;
    EXPECT_FALSE(other.Open(path, CFile::modeRead, &error));
    EXPECT_EQ(error.m_cause, CFileException::sharingViolation);
    EXPECT_EQ(error.GetErrorMessage(), "A sharing violation occurred while accessing " + path + ".");

    EXPECT_EQ(Load(session, path), firstReport) << "loading the held database again reads it again";
    session.File().Close();
    EXPECT_EQ(OtherProgramOpenError(path, GENERIC_READ), 0u);
}

// Devices (NUL, CON, COM1) open like files, but a read from one can wait for input for ever.
TEST(Win32File, NamesThatAreNoFileOnDiskAreRefused) {
    struct Case {
        std::string path;
        int cause;
    };
    const Case cases[] = {
        {"NUL", CFileException::accessDenied},
        {"bad<name>.pdb", CFileException::badPath},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        CFile file;
        CFileException error;
        EXPECT_FALSE(file.Open(c.path, CFile::modeRead, &error));
        EXPECT_EQ(error.m_cause, c.cause);
        EXPECT_NE(error.GetErrorMessage().find(c.path), std::string::npos) << error.GetErrorMessage();
        EXPECT_FALSE(file.IsOpen());
    }
}

}  // namespace

#endif  // _WIN32

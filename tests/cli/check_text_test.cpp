// The check's verdict on a terminal, beside the report's first line: the file's name on
// one line, its control characters escaped.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "output/check_text.h"
#include "database/check.h"
#include "database/load.h"
#include "platform/exceptions.h"
#include "tests/support/test_support.h"
#include "tools/pdb_writer/sample_database.h"

namespace {

using namespace pdb_writer;
using test_support::TempDir;

#ifndef _WIN32  // Windows names hold no control characters
TEST(TerminalText, TheLoadingLineAndTheVerdictShowTheNameOnOneLine) {
    TempDir dir;
    const std::string name = "a\x1b[2J\r\nb.pdb";
    const std::string shown = dir.path() + "/a\\x1B[2J\\x0D\\x0Ab.pdb";
    const std::string path = dir.Write(name, SampleDatabase());

    DatabaseSession session;
    StringReportList report;
    LoadDatabase(session, path, report);
    ASSERT_FALSE(report.lines.empty());
    EXPECT_EQ(report.lines.front(), "Loading Patient Database file: <" + shown + ">");
    EXPECT_EQ(FormatCheck(CheckDatabase(path)).front(), shown + ": sound Corvel database");

    // A failure's sentence names the file too.
    const std::string missing = dir.File("gone\n.pdb");
    const std::string missingShown = dir.path() + "/gone\\x0A.pdb";
    EXPECT_EQ(FormatCheck(CheckDatabase(missing)),
              std::vector<std::string>{missingShown + ": cannot be read: " + missingShown + " was not found."});
    try {
        LoadDatabase(session, missing, report);
        ADD_FAILURE() << "the load of a missing file succeeded";
    } catch (const CFileException&) {
    }
    EXPECT_EQ(report.lines, std::vector<std::string>{"Loading Patient Database file: <" + missingShown + ">"});
}
#endif

}  // namespace

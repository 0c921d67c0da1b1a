// The database is only ever read: a load and an export, whether they run to their end or
// stop at a bad entry, leave its bytes and its modification time as they were.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>

#include "decode/byte_cursor.h"
#include "tests/support/legacy_csv_export.h"
#include "database/load.h"
#include "tests/support/test_support.h"
#include "tools/pdb_writer/sample_database.h"

namespace {

namespace fs = std::filesystem;
using namespace pdb_writer;

// The sample with one more data entry, at an offset of 2^31: both walks stop there.
Bytes SampleWithRefusedOffset() {
    Bytes bytes = SampleDatabase();
    const std::size_t lastEntry = 78 + 8 * std::size_t{ByteCursor(bytes, 76).U16()} - 8;
    bytes[lastEntry] = 0x80;
    bytes[lastEntry + 1] = bytes[lastEntry + 2] = bytes[lastEntry + 3] = 0;
    return bytes;
}

struct NeverWrittenCase {
    const char* name;
    Bytes (*database)();
    bool walksToTheEnd;
};

class NeverWritten : public testing::TestWithParam<NeverWrittenCase> {};

TEST_P(NeverWritten, LoadAndExportLeaveBytesAndModificationTime) {
    test_support::TempDir dir;
    const std::string path = dir.Write("CorvelDB.pdb", GetParam().database());
    // A time long past, so that any write, even of the same bytes, would move it.
    const fs::file_time_type modified = fs::last_write_time(path) - std::chrono::hours(24 * 365);
    fs::last_write_time(path, modified);
    const std::string bytes = test_support::ReadWholeFile(path);

    DatabaseSession session;
    StringReportList report;
    for (int pass = 0; pass < 2; ++pass) {  // the second load closes and reopens the same file
        bool loaded = true;
        try {
            LoadDatabase(session, path, report);
        } catch (const CFileException&) {
            loaded = false;
        }
        EXPECT_EQ(loaded, GetParam().walksToTheEnd);
        bool exported = true;
        try {
            EXPECT_EQ(ExportCsv(session, dir.File("export.csv")).outcome, ExportOutcome::written);
        } catch (const CFileException&) {
            exported = false;
        }
        EXPECT_EQ(exported, GetParam().walksToTheEnd);
    }
    session.File().Close();

    EXPECT_EQ(test_support::ReadWholeFile(path), bytes);
    EXPECT_EQ(fs::last_write_time(path), modified);
    EXPECT_FALSE(test_support::ReadWholeFile(dir.File("export.csv")).empty());
}

INSTANTIATE_TEST_SUITE_P(Databases, NeverWritten,
                         testing::Values(NeverWrittenCase{"Sample", SampleDatabase, true},
                                         NeverWrittenCase{"WalkStopsAtOffset2To31", SampleWithRefusedOffset, false}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace

// An input larger than any handheld's database, as a video given by mistake is: what the
// check, the typed exports and the report make of it without holding it in memory.
#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>

#include "database/load.h"
#include "database/report_list.h"
#include "database/session.h"
#include "tests/support/test_support.h"

namespace {

using namespace pdb_writer;
using test_support::RunCli;
using test_support::TextMode;

// A database of two data records whose second lies just past kLargestDatabase, the bytes
// before it a hole of zeros (sparse on disk).
std::string WriteLargeDatabase(const test_support::TempDir& dir) {
    Bytes bytes = BuildPdb({}, {{SummaryRecord(2, 1, 0)},
                                {DefinitionsRecord({{kInteger, 0, "n"}}, {})},
                                {DataRecord(DayNumber(2001, 4, 9)).Integer(7)},
                                {DataRecord(DayNumber(2001, 4, 10)).Integer(8)}});
    const std::size_t entry = kPdbHeaderSize + 3 * kPdbRecordEntrySize;
    const std::size_t last = std::size_t{bytes[entry]} << 24 | std::size_t{bytes[entry + 1]} << 16 |
                             std::size_t{bytes[entry + 2]} << 8 | bytes[entry + 3];
    const Bytes record(bytes.begin() + static_cast<std::ptrdiff_t>(last), bytes.end());
    const std::uint64_t far = kLargestDatabase + 100;
    for (int shift = 24, at = 0; shift >= 0; shift -= 8, ++at) bytes[entry + at] = static_cast<std::uint8_t>(far >> shift);
    bytes.resize(last);
    const std::string path = dir.Write("video.pdb", bytes);
    std::fstream file(path, std::ios::in | std::ios::out | std::ios::binary);
    file.seekp(static_cast<std::streamoff>(far));
    file.write(reinterpret_cast<const char*>(record.data()), static_cast<std::streamsize>(record.size()));
    return file.good() ? path : "";
}

// The check says so from the file's size alone, the typed exports refuse it and leave no
// output, and the report reads it as designed, the far record too, which the session reads
// from the file rather than holding what lies before it.
TEST(CliLargeInput, AFileLargerThanAnyDatabaseIsRefusedAndReportedAsDesigned) {
    test_support::TempDir dir;
    const std::string input = WriteLargeDatabase(dir);
    ASSERT_FALSE(input.empty());

    const auto check = RunCli({"check", input});
    EXPECT_EQ(check.status, 1);
    EXPECT_EQ(check.out.rfind(TextMode(input + ": not a Corvel database\n"), 0), 0u) << check.out;
    EXPECT_NE(check.out.find("The file has 268435564 bytes, more than the 268435456 that a handheld's database can have."),
              std::string::npos)
        << check.out;

    const std::string refusal = TextMode("mavrix-cli: " + input + ": not a Corvel database\n");
    for (const char* format : {"csv", "html", "sqlite"}) {
        SCOPED_TRACE(format);
        const std::string out = dir.File(std::string("video.") + format);
        const auto exported = RunCli({"export", std::string("--format=") + format, input, out});
        EXPECT_EQ(exported.status, 1);
        EXPECT_EQ(exported.err, refusal);
        EXPECT_FALSE(std::filesystem::exists(out));
    }

    const auto report = RunCli({"report", input});
    EXPECT_EQ(report.status, 0) << report.err;
    EXPECT_NE(report.out.find(TextMode("04/09/2001 7\n")), std::string::npos) << report.out;
    EXPECT_NE(report.out.find(TextMode("04/10/2001 8\n")), std::string::npos) << report.out;

    DatabaseSession session;
    StringReportList lines;
    LoadDatabase(session, input, lines);
    EXPECT_LT(session.File().HeldStart() + session.File().Held().size(), 4096u) << "records 0 and 1 alone are held";
}

}  // namespace

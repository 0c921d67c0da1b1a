// What an existing output file is: a Palm database by its header, a SQLite database by its
// magic and application_id, which Mavrix's own sqlite export carries; anything else, and a
// file that is not there, may be replaced.
#include <gtest/gtest.h>

#include <sqlite3.h>

#include <filesystem>
#include <string>

#include "database/load.h"
#include "database/report_list.h"
#include "output/existing_output.h"
#include "output/export.h"
#include "tests/support/test_support.h"
#include "tools/pdb_writer/sample_database.h"

namespace {

using namespace pdb_writer;
using Kind = ExistingOutput::Kind;

// The start of a SQLite file: its magic, then zeros but for the application_id at 68.
Bytes SqliteHead(std::uint32_t applicationId, std::size_t size = 100) {
    // The length 16 is given because the NUL after the 3 is part of the magic; a string made from
    // the literal alone would stop before it.
    const std::string magic("SQLite format 3\0", 16);
    Bytes bytes(size, 0);
    // The smaller of the two lengths is copied, so that a head shorter than the magic is not
    // written past its end.
    std::copy(magic.begin(), magic.begin() + static_cast<std::ptrdiff_t>(std::min(size, magic.size())), bytes.begin());
    // The id is stored with its high byte first, at 68 to 71. The size is tested for each byte, so
    // a head of 70 bytes holds only the upper half of the id.
    for (int at = 0; at < 4 && 68 + at < static_cast<int>(size); ++at) {
        bytes[68 + at] = static_cast<std::uint8_t>(applicationId >> (24 - 8 * at));
    }
    return bytes;
}

Bytes Text(const std::string& text) { return Bytes(text.begin(), text.end()); }

TEST(ExistingOutput, IsToldByItsFirstBytes) {
    Header otherProgram;
    otherProgram.name = "MemoDB";
    otherProgram.type = "DATA";
    otherProgram.creator = "memo";
    // The header claims 60000 records though the file is built with none: the header alone
    // decides, whether or not the list it announces fits in the file.
    Header listPastTheEnd;
    listPastTheEnd.numRecords = 60000;
    // 32 characters fill the whole name field and leave no place for the zero that ends a name.
    Header nameWithoutEnd;
    nameWithoutEnd.name = std::string(32, 'n');
    Header typeNotText;
    typeNotText.type = std::string("\x01\x02\x03\x04", 4);
    // Each line is 28 bytes, so the 20 lines make 560, well past the 78 bytes of a Palm header:
    // the csv is told by its content and not by being too short.
    std::string lines;
    for (int line = 0; line < 20; ++line) lines += "2026-06-01,82.4,\"Fair, ok\"\r\n";
    const Bytes sample = SampleDatabase();
    // The cases come in near pairs: 78 bytes of the sample are a Palm database and 77 are not, and
    // Mavrix's own id counts only when all four of its bytes are there.
    const struct {
        const char* what;
        Bytes bytes;
        Kind kind;
    } cases[] = {
        {"a Corvel database", sample, Kind::palmDatabase},
        {"another program's Palm database", BuildPdb(otherProgram, {}), Kind::palmDatabase},
        {"a record list past the end", BuildPdb(listPastTheEnd, {}), Kind::palmDatabase},
        {"the header alone", Bytes(sample.begin(), sample.begin() + 78), Kind::palmDatabase},
        {"a header cut short", Bytes(sample.begin(), sample.begin() + 77), Kind::replaceable},
        {"a name without its end", BuildPdb(nameWithoutEnd, {}), Kind::replaceable},
        {"a type that is no text", BuildPdb(typeNotText, {}), Kind::replaceable},
        {"a csv", Text(lines), Kind::replaceable},
        {"an empty file", {}, Kind::replaceable},
        {"Mavrix's SQLite", SqliteHead(kMavrixSqliteApplicationId), Kind::replaceable},
        {"another program's SQLite", SqliteHead(0x0F055112), Kind::otherSqlite},
        {"a SQLite without an application_id", SqliteHead(0), Kind::otherSqlite},
        {"a SQLite cut short before its application_id", SqliteHead(kMavrixSqliteApplicationId, 70), Kind::otherSqlite},
    };
    test_support::TempDir dir;
    // The file name is the same in every case, so only the bytes can make the kind differ.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(ExistingOutputAt(dir.Write("out", c.bytes)).kind, c.kind);
    }
    // A missing file and a folder have no first bytes to tell them by. Both are replaceable, so
    // this kind does not promise that the path can be written.
    EXPECT_EQ(ExistingOutputAt(dir.File("missing")).kind, Kind::replaceable);
    std::filesystem::create_directory(dir.File("folder"));
    EXPECT_EQ(ExistingOutputAt(dir.File("folder")).kind, Kind::replaceable);
}

TEST(ExistingOutput, AFileThatCannotBeReadIsNamedWithItsReason) {
    test_support::TempDir dir;
    const std::string out = dir.Write("out.csv", Text("date\r\n"));
    // The hold has to outlive the call below. If it did not take, the file would read as plain csv
    // text, hence the ASSERT before going on.
    const test_support::WriterHold writer(out);
    ASSERT_TRUE(writer.holds());
    const ExistingOutput existing = ExistingOutputAt(out);
    EXPECT_EQ(existing.kind, Kind::unreadable);
    EXPECT_EQ(existing.failure.m_cause, CFileException::sharingViolation);
    EXPECT_EQ(existing.failure.m_strFileName, out);
}

// The sqlite export marks its file, so that the next export replaces it; a SQLite file
// that the library made for another program is not marked.
TEST(ExistingOutput, TheSqliteExportIsMarkedAsMavrixs) {
    test_support::TempDir dir;
    DatabaseSession session;
    StringReportList report;
    LoadDatabase(session, dir.Write("CorvelDB.pdb", SampleDatabase()), report);
    ExportOptions options;
    options.format = ExportFormat::sqlite;
    const std::string ours = dir.File("ours.sqlite");
    // An ASSERT, since a missing file is replaceable too: after an export that wrote nothing, the
    // next check would pass without having seen a mark.
    ASSERT_EQ(Export(session, ours, options).outcome, ExportOutcome::written);
    EXPECT_EQ(ExistingOutputAt(ours).kind, Kind::replaceable);

    const std::string theirs = dir.File("theirs.db");
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open(theirs.c_str(), &db), SQLITE_OK);
    // SQLite leaves a new file empty until something is written, and an empty file is replaceable;
    // the table gives it a real header, whose application_id stays 0.
    EXPECT_EQ(sqlite3_exec(db, "CREATE TABLE notes (text TEXT); INSERT INTO notes VALUES ('keep')", nullptr, nullptr, nullptr),
              SQLITE_OK);
    sqlite3_close(db);
    EXPECT_EQ(ExistingOutputAt(theirs).kind, Kind::otherSqlite);
}

}  // namespace

#include <gtest/gtest.h>

#include <memory>

#include <cstdio>
#include <filesystem>

#include "decode/corvel_layout.h"
#include "tests/support/legacy_csv_export.h"
#include "database/load.h"
#include "database/session.h"
#include "tests/support/test_support.h"
#include "tools/pdb_writer/sample_database.h"

namespace {

using namespace pdb_writer;
using test_support::ReadWholeFile;

const std::uint32_t kApril9 = DayNumber(2001, 4, 9);
const std::uint32_t kApril10 = DayNumber(2001, 4, 10);

const std::vector<Track> kExampleTracks = {{kInteger, 0, "Weight"}, {kYesNo, 0, "Walked"}, {kTime, 0, "Pill"}};

// The summary and the definitions, then `data`.
std::vector<Record> Database(const std::vector<Track>& tracks, const std::vector<pdb_writer::NinerList>& niners,
                             std::vector<Record> data) {
    std::vector<Record> records = {
        {SummaryRecord(static_cast<std::int16_t>(data.size()), static_cast<std::int16_t>(tracks.size()),
                       static_cast<std::int16_t>(niners.size()))},
        {DefinitionsRecord(tracks, niners)},
    };
    records.insert(records.end(), data.begin(), data.end());
    return records;
}

// The database of the worked example: two data records, then a deleted one.
std::vector<Record> ExampleDatabase() {
    return Database(kExampleTracks, {},
                    {{DataRecord(kApril9).Integer(182).YesNo(1).Time(8, 30)},
                     {DataRecord(kApril10).Integer(180).YesNo(0).Time(0, 0)},
                     {DataRecord(kApril10).Integer(181).YesNo(1).Time(9, 15), 0x80}});
}

constexpr const char* kExampleCsv =
    "Date, Weight, Walked, Pill\r\n"
    "04/09/2001 , 182, Yes, 8:30AM\r\n"
    "04/10/2001 , 180, No,  \r\n";

class CsvExport : public ::testing::Test {
protected:

    // Loads the database into the session as the open command does. Every load gets a
    // file of its own: the one loaded before is still held without sharing.
    void Load(const std::vector<Record>& records) { LoadPath(m_dir.Write(NextName(), BuildPdb({}, records))); }
    void LoadPath(const std::string& path) {
        StringReportList report;
        LoadDatabase(Session(), path, report);
    }

    // Exports to a fresh file and gives its bytes.
    std::string Export() {
        const std::string path = m_dir.File(NextName() + ".csv");
        EXPECT_EQ(ExportCsv(Session(), path).outcome, ExportOutcome::written);
        return ReadWholeFile(path);
    }

    std::string NextName() { return "file" + std::to_string(m_files++); }

    test_support::TempDir m_dir;
    test_support::ScopedTimeZone m_zone{"UTC0"};
    // A session for the test, as a front end holds one: the summary and definitions
    // carry from one load to the next.
    DatabaseSession& Session() { return *m_session; }
    void NewSession() { m_session = std::make_unique<DatabaseSession>(); }
    std::unique_ptr<DatabaseSession> m_session = std::make_unique<DatabaseSession>();
    int m_files = 0;
};

TEST_F(CsvExport, WorkedExampleByteForByte) {
    Load(ExampleDatabase());
    EXPECT_EQ(Export(), kExampleCsv);
}

TEST_F(CsvExport, DatabaseWithoutTracksGivesEmptyHeaderAndDateOnlyLines) {
    Load(Database({}, {}, {{DataRecord(kApril9)}, {DataRecord(kApril10)}}));
    EXPECT_EQ(Export(), "\r\n04/09/2001 \r\n04/10/2001 \r\n");
}

TEST_F(CsvExport, DeletedRecordOneGivesNoHeaderAndDecodesWithTheDefinitionsInForce) {
    std::vector<Record> withoutDefinitions = ExampleDatabase();
    withoutDefinitions[1].attributes = 0x80;

    Load(withoutDefinitions);  // no definitions read yet: each record is its day number alone
    EXPECT_EQ(Export(), "04/09/2001 \r\n04/10/2001 \r\n");

    Load(ExampleDatabase());
    Load(withoutDefinitions);  // the example's definitions stay in force
    EXPECT_EQ(Export(), "04/09/2001 , 182, Yes, 8:30AM\r\n04/10/2001 , 180, No,  \r\n");
}

TEST_F(CsvExport, WithoutRecordsTheFileIsCutToZeroBytes) {
    const std::string path = m_dir.File("old.csv");
    WriteFile(path, Bytes(100, 'x'));
    ASSERT_EQ(ExportCsv(Session(), path).outcome, ExportOutcome::written);  // before any load
    EXPECT_EQ(ReadWholeFile(path), "");

    Load(ExampleDatabase());
    EXPECT_THROW(LoadPath(m_dir.File("missing.pdb")), CFileException);
    WriteFile(path, Bytes(100, 'x'));
    ASSERT_EQ(ExportCsv(Session(), path).outcome, ExportOutcome::written);  // after a failed load
    EXPECT_EQ(ReadWholeFile(path), "");
}

TEST_F(CsvExport, TwoExportsInARowAreEqual) {
    LoadPath(m_dir.Write("sample.pdb", SampleDatabase()));
    const std::string first = Export();
    const std::string header = "Date, Weight, Steps, Exercised, Pill, Mood, Sleep\r\n";
    EXPECT_EQ(first.substr(0, header.size()), header);
    EXPECT_EQ(Export(), first);
}

TEST_F(CsvExport, OffsetOfTwoToThe31StopsTheWalkAndKeepsTheLinesBefore) {
    for (const std::uint8_t attributes : {0x00, 0x80}) {  // positioning comes before the deleted test
        SCOPED_TRACE(attributes);
        std::vector<Record> records = ExampleDatabase();
        records.insert(records.begin() + 3, Record{{}, attributes, 0, 0x80000000u});
        EXPECT_THROW(Load(records), CFileException);  // the load stops at the same entry

        const std::string path = m_dir.File(NextName() + ".csv");
        try {
            ExportCsv(Session(), path);
            ADD_FAILURE() << "the walk went past the entry";
        } catch (const CFileException& failure) {
            EXPECT_EQ(failure.m_cause, CFileException::badSeek);
        }
        EXPECT_EQ(ReadWholeFile(path), "Date, Weight, Walked, Pill\r\n04/09/2001 , 182, Yes, 8:30AM\r\n");
    }
}

TEST_F(CsvExport, TargetThatCannotBeCreated) {
    Load(ExampleDatabase());
    for (const std::string& path : {m_dir.File("missing/out.csv"), m_dir.path()}) {
        SCOPED_TRACE(path);
        EXPECT_EQ(ExportCsv(Session(), path).outcome, ExportOutcome::couldNotOpen);
    }
    EXPECT_FALSE(std::filesystem::exists(m_dir.File("missing")));
    EXPECT_STREQ(ExportOutcomeMessage(ExportOutcome::couldNotOpen), "Could not open file, try again");
}

TEST_F(CsvExport, FullDiskIsAWriteFailure) {
    if (!std::filesystem::exists("/dev/full")) GTEST_SKIP() << "no /dev/full here";
    Load(ExampleDatabase());
    EXPECT_EQ(ExportCsv(Session(), "/dev/full").outcome, ExportOutcome::writeFailed);  // one short piece, at the end
    EXPECT_STREQ(ExportOutcomeMessage(ExportOutcome::writeFailed),
                 "Could not write file, the export is incomplete");

    // Seen at the first of many pieces, long before the bad offset at the end: the walk
    // stops there.
    std::vector<Record> data;
    for (int day = 0; day < 5000; ++day) data.push_back({DataRecord(kApril9).Integer(day).YesNo(1).Time(8, 30)});
    data.push_back({{}, 0, 0, 0x80000000u});
    EXPECT_THROW(Load(Database(kExampleTracks, {}, data)), CFileException);
    std::FILE* full = std::fopen("/dev/full", "wb");
    ASSERT_NE(full, nullptr);
    std::setvbuf(full, nullptr, _IONBF, 0);
    EXPECT_FALSE(WriteCsv(Session(), full));
    std::fclose(full);
}

// The blank before a quoted text goes inside its quotes: strict readers take a quote only
// as a field's first character.
TEST_F(CsvExport, TextsWithCommaQuoteOrLineBreakAreQuotedWithTheirBlank) {
    const pdb_writer::NinerList plainChoices{{"plain"}};
    const pdb_writer::NinerList choices{{"a,b", "say \"q\"", "two\r\nlines", "plain", "lone\rcr", "lone\nlf"}};
    std::vector<Record> records =
        Database({{kInteger, 0, "Wt, kg"}, {kChoice, 1, "The \"mood\""}, {kChoice5, 1, "Plain"}, {kChoice, 0, "P"}},
                 {plainChoices, choices},
                 {{DataRecord(kApril9).Integer(5).Choice(0).Choice(3).Choice(0)},
                  {DataRecord(kApril10).Integer(6).Choice(1).Choice(2).Choice(0)},
                  {DataRecord(kApril10).Integer(7).Choice(4).Choice(5).Choice(0)}});
    const std::string dataLines =
        "04/09/2001 , 5,\" a,b\", plain, plain\r\n"
        "04/10/2001 , 6,\" say \"\"q\"\"\",\" two\r\nlines\", plain\r\n"
        "04/10/2001 , 7,\" lone\rcr\",\" lone\nlf\", plain\r\n";
    Load(records);
    EXPECT_EQ(Export(), "Date,\" Wt, kg\",\" The \"\"mood\"\"\", Plain, P\r\n" + dataLines);

    records[1].attributes = 0x80;  // the same texts from the definitions in force
    Load(records);
    EXPECT_EQ(Export(), dataLines);
}

TEST_F(CsvExport, ValuesWithoutTextKeepTheirSeparator) {
    // A day outside 1970 to 2038, a type code above 5, a choice outside its list, infinite reals.
    Load(Database({{9, 0, "Odd"}, {kChoice, 0, "Mood"}, {kReal, 0, "Up"}, {kReal, 0, "Down"}},
                  {{{"Great"}}},
                  {{DataRecord(0).Choice(12).RealBits(0x7F800000u).RealBits(0xFF800000u)}}));
    EXPECT_EQ(Export(), "Date, Odd, Mood, Up, Down\r\n??/??/???? , , , inf, -inf\r\n");
}

// The target is replaced whole or not at all, and never by the database itself.
TEST_F(CsvExport, TheDatabaseItselfIsNeverATarget) {
    const std::string database = m_dir.Write("CorvelDB.pdb", BuildPdb({}, ExampleDatabase()));
    const std::string before = ReadWholeFile(database);
    std::vector<std::string> names = {database};
    std::error_code unsupported;
    std::filesystem::create_hard_link(database, m_dir.File("hard.csv"), unsupported);
    if (!unsupported) names.push_back(m_dir.File("hard.csv"));
    std::filesystem::create_symlink(database, m_dir.File("link.csv"), unsupported);
    if (!unsupported) names.push_back(m_dir.File("link.csv"));
    LoadPath(database);
    for (const std::string& name : names) {
        SCOPED_TRACE(name);
        EXPECT_EQ(ExportCsv(Session(), name).outcome, ExportOutcome::isTheDatabase);
    }
    Session().File().Close();  // Windows holds it without sharing
    EXPECT_TRUE(ReadWholeFile(database) == before);
    EXPECT_STREQ(ExportOutcomeMessage(ExportOutcome::isTheDatabase), "Could not open file, try again");
}

#ifndef _WIN32  // Windows holds the database without sharing: no writer can change it
TEST_F(CsvExport, ASymbolicLinkHasTheFileItPointsToReplaced) {
    Load(ExampleDatabase());
    const std::string real = m_dir.Write("real.csv", {'o', 'l', 'd'});
    const std::string link = m_dir.File("link.csv");
    std::filesystem::create_symlink("real.csv", link);  // relative to the link's folder
    EXPECT_EQ(ExportCsv(Session(), link).outcome, ExportOutcome::written);
    EXPECT_TRUE(std::filesystem::is_symlink(link));
    EXPECT_EQ(ReadWholeFile(real), kExampleCsv);
}

TEST_F(CsvExport, ADatabaseChangedSinceItWasOpenedLeavesTheTargetAsItWas) {
    const std::string database = m_dir.Write("CorvelDB.pdb", BuildPdb({}, ExampleDatabase()));
    LoadPath(database);
    const std::string earlier = m_dir.Write("earlier.csv", {'o', 'l', 'd'});
    std::filesystem::resize_file(database, 100);  // a writer that takes no lock cut it short
    for (const std::string& target : {earlier, m_dir.File("new.csv")}) {
        SCOPED_TRACE(target);
        EXPECT_EQ(ExportCsv(Session(), target).outcome, ExportOutcome::databaseChanged);
    }
    EXPECT_EQ(ReadWholeFile(earlier), "old");
    EXPECT_FALSE(std::filesystem::exists(m_dir.File("new.csv")));
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(m_dir.path()), {}), 2) << "no temporary file left";
}
#endif

}  // namespace

// The load: the report lines, the record list and the file it leaves behind.
#include <gtest/gtest.h>

#include <memory>

#include <optional>
#include <string>
#include <vector>

#include "decode/corvel_layout.h"
#include "database/load.h"
#include "database/session.h"
#include "tests/support/test_support.h"

namespace {

using namespace pdb_writer;
using test_support::TempDir;

// A database of version 0 made on 9 April 2001 (UTC) with three tracks and two data
// records, the second deleted.
std::vector<Record> ExampleRecords() {
    // The summary's 2 counts the data records, the deleted one included, and not the four entries.
    // Attribute 0x80 marks a record as deleted: its line is then the deletion marker and its
    // values are not shown.
    return {
        {SummaryRecord(2, 3, 0)},
        {DefinitionsRecord({{kInteger, 0, "Pulse"}, {kYesNo, 0, "Walked"}, {kTime, 0, "Pill"}}, {})},
        {DataRecord(35527).Integer(182).YesNo(1).Time(8, 30)},
        {DataRecord(35528).Integer(90).YesNo(0).Time(9, 5), 0x80},
    };
}

// The two dates come out as written only because the fixture sets the time zone to UTC. A backup
// date of 0 lies before 1970 and shows as (null).
Header ExampleHeader() {
    Header header;
    header.version = 0;
    header.creationDate = PalmSeconds(2001, 4, 9, 10, 15, 0);
    header.modificationDate = PalmSeconds(2001, 4, 9, 18, 2, 41);
    header.lastBackupDate = 0;
    return header;
}

std::vector<std::string> ExampleLines(const std::string& path) {
    return {
        "Loading Patient Database file: <" + path + ">",
        "\tVersion: 0",
        "\tCreation Date: Mon Apr 09 10:15:00 2001\n",
        "\tModification Date: Mon Apr 09 18:02:41 2001\n",
        "\tLast Backup Date: (null)",
        " ",
        "Number of Records = 2",
        "Number of Tracks = 3",
        "Number of Niners = 0",
        "04/09/2001 182 Yes 8:30AM",
        "\t* Record Deleted *",
    };
}

// Load runs LoadDatabase on one session and one report for the whole test, so a second call shows
// what an earlier load leaves behind. After a failure both keep what they had received by then,
// and the tests check that too.
class DatabaseLoad : public testing::Test {
protected:

    // Loads `path`; the failure's message, if it ended with one.
    std::optional<std::string> Load(const std::string& path) {
        try {
            LoadDatabase(Session(), path, m_report);
        } catch (const CException& failure) {
            return failure.GetErrorMessage();
        }
        return std::nullopt;
    }
    std::vector<std::string>& Lines() { return m_report.lines; }

    // Declared first and so destroyed last: the session is gone before the directory is.
    TempDir m_dir;
    test_support::ScopedTimeZone m_zone{"UTC0"};
    // A session for the test, as a front end holds one: the summary and definitions
    // carry from one load to the next.
    DatabaseSession& Session() { return *m_session; }
    void NewSession() { m_session = std::make_unique<DatabaseSession>(); }
    std::unique_ptr<DatabaseSession> m_session = std::make_unique<DatabaseSession>();
    StringReportList m_report;
};

TEST_F(DatabaseLoad, WorkedExampleGivesItsElevenLines) {
    const std::string path = m_dir.Write("CorvelDB.pdb", BuildPdb(ExampleHeader(), ExampleRecords()));
    EXPECT_EQ(Load(path), std::nullopt);
    EXPECT_EQ(Lines(), ExampleLines(path));
    // The list has one element for each entry of the file, summary and definitions included,
    // whatever the summary's own count says.
    EXPECT_EQ(Session().Records().size(), 4u);
    EXPECT_TRUE(Session().File().IsOpen()) << "the file stays open for the export";
}

TEST_F(DatabaseLoad, FewRecordsGiveThePrefixOfTheReport) {
    // Records 0 and 1 only: the header lines, then the summary lines, record 1 adds none.
    const std::pair<std::size_t, std::size_t> cases[] = {{0, 5}, {1, 9}, {2, 9}, {3, 10}};
    for (const auto& [records, lines] : cases) {
        SCOPED_TRACE(std::to_string(records) + " records");
        auto all = ExampleRecords();
        // Only the entries are cut: the summary still says 2 records and 3 tracks, and the report
        // repeats that while the walk ends with the entries there are.
        all.resize(records);
        const std::string path = m_dir.Write("few.pdb", BuildPdb(ExampleHeader(), all));
        EXPECT_EQ(Load(path), std::nullopt);
        auto expected = ExampleLines(path);
        expected.resize(lines);
        EXPECT_EQ(Lines(), expected);
        EXPECT_EQ(Session().Records().size(), records);
        // The session keeps the file open after a load, and the next round writes few.pdb again.
        Session().File().Close();
    }
}

TEST_F(DatabaseLoad, HeaderAndSummaryValuesAreShownAsStored) {
    Header header;
    header.version = 0xFFFF;
    // Stored dates count from 1904, and 1970 begins at 2082844800. This one is 2147483647 seconds
    // after that, the largest signed 32-bit value; the next is one second before 1970 and gives
    // (null), and the last is exactly 0.
    header.creationDate = 4230328447u;
    header.modificationDate = 2082844799;
    header.lastBackupDate = 2082844800;
    const std::string path = m_dir.Write("signed.pdb", BuildPdb(header, {
        {SummaryRecord(-7, 0, 5)},  // a record count that is not the number of entries
        {Bytes{}},
        {DataRecord(35527).Integer(5)},  // no tracks: the date alone
    }));
    EXPECT_EQ(Load(path), std::nullopt);
    // The version 0xFFFF is shown as a signed word, -1. A date that converts brings its own line
    // break, while (null) has none.
    EXPECT_EQ(Lines(), (std::vector<std::string>{
                           "Loading Patient Database file: <" + path + ">",
                           "\tVersion: -1",
                           "\tCreation Date: Tue Jan 19 03:14:07 2038\n",
                           "\tModification Date: (null)",
                           "\tLast Backup Date: Thu Jan 01 00:00:00 1970\n",
                           " ",
                           "Number of Records = -7",
                           "Number of Tracks = 0",
                           "Number of Niners = 5",
                           "04/09/2001",
                       }));
}

TEST_F(DatabaseLoad, FieldsFollowEachOtherAndCodesAboveFiveTakeNoBytes) {
    // Seven tracks but six values: the track of type 6 takes no bytes, so the real is read right
    // after the integer. Choice 2 is looked up in list 1, giving e, and the later choice 1 in list
    // 0, giving b.
    const std::string path = m_dir.Write("fields.pdb", BuildPdb({}, {
        {SummaryRecord(1, 7, 2)},
        {DefinitionsRecord({{kInteger}, {6}, {kReal}, {kChoice, 1}, {kTime}, {kChoice5, 0}, {kYesNo}},
                           {{{"a", "b"}}, {{"c", "d", "e"}}})},
        {DataRecord(35527).Integer(-3).Real(7.25f).Choice(2).Time(14, 30).Choice(1).YesNo(0)},
    }));
    EXPECT_EQ(Load(path), std::nullopt);
    // The two blanks before 7.2500 are the separator of the type 6 track, which has no text, and
    // that of the real.
    EXPECT_EQ(Lines().back(), "04/09/2001 -3  7.2500 e 2:30PM b No");
}

TEST_F(DatabaseLoad, LongDataLinesAreNeverCut) {
    constexpr int kTracks = 5000;
    const std::vector<Track> tracks(kTracks, Track{kInteger});
    DataRecord data(35527);
    for (int track = 0; track < kTracks; ++track) data.Integer(100000 + track);
    const std::string path = m_dir.Write("wide.pdb", BuildPdb({}, {
        {SummaryRecord(1, kTracks, 0)}, {DefinitionsRecord(tracks, {})}, {data}}));
    EXPECT_EQ(Load(path), std::nullopt);
    const std::string& line = Lines().back();
    // Ten characters of date, then a blank and six digits for each track: 10 + 5000 * 7 = 35010.
    // The values start at 100000 so that all have the same width.
    EXPECT_EQ(line.size(), 10u + kTracks * 7u);
    EXPECT_EQ(line.substr(0, 25), "04/09/2001 100000 100001 ");
    EXPECT_EQ(line.substr(line.size() - 7), " 104999");
}

TEST_F(DatabaseLoad, DeletedSummaryAtTheFirstLoadLeavesNoTracks) {
    auto records = ExampleRecords();
    records[0].attributes = 0x80;
    const std::string path = m_dir.Write("nosummary.pdb", BuildPdb(ExampleHeader(), records));
    EXPECT_EQ(Load(path), std::nullopt);
    auto expected = ExampleLines(path);
    // The blank line and the three summary lines go, and one deletion marker takes their place.
    // The first data line moves from index 9 to 6 and is the date alone, as no track count was
    // read.
    expected.erase(expected.begin() + 5, expected.begin() + 9);
    expected.insert(expected.begin() + 5, "\t* Record Deleted *");
    expected[6] = "04/09/2001";
    EXPECT_EQ(Lines(), expected);
}

// A deleted record 1 leaves the definitions of the last record 1 read in force; a data
// line shows as many of their tracks as both they and the summary hold.
TEST_F(DatabaseLoad, DeletedDefinitionsKeepTheEarlierOnes) {
    // Each call writes second.pdb anew, so another file has to be loaded between two calls to make
    // the session let go of it. Its own four yes/no tracks are deleted and must not shape the data
    // line; the raw bytes at the end leave data for further tracks.
    auto second = [&](std::int16_t trackCount) {
        return m_dir.Write("second.pdb", BuildPdb({}, {
            {SummaryRecord(1, trackCount, 0)},
            {DefinitionsRecord({{kYesNo}, {kYesNo}, {kYesNo}, {kYesNo}}, {}), 0x80},
            {DataRecord(35527).Integer(77).YesNo(1).Time(9, 5).Raw({1, 1, 1, 1})},
        }));
    };

    EXPECT_EQ(Load(second(3)), std::nullopt);
    EXPECT_EQ(Lines().back(), "04/09/2001") << "no definitions at the first load";

    const std::string first = m_dir.Write("first.pdb", BuildPdb({}, {
        {SummaryRecord(1, 1, 0)}, {DefinitionsRecord({{kInteger}}, {})}, {DataRecord(35528).Integer(5)}}));
    EXPECT_EQ(Load(first), std::nullopt);
    EXPECT_EQ(Load(second(3)), std::nullopt);
    // The smaller count wins: 1 track held against 3 in the summary. Below it is 3 held against 2,
    // so the time 9:05 is left out.
    EXPECT_EQ(Lines().back(), "04/09/2001 77") << "one track held, though the summary says 3";
    EXPECT_EQ(Session().Summary().trackCount, 3);

    const std::string wide = m_dir.Write("wide.pdb", BuildPdb({}, {
        {SummaryRecord(1, 3, 0)}, {DefinitionsRecord({{kInteger}, {kYesNo}, {kTime}}, {})}}));
    EXPECT_EQ(Load(wide), std::nullopt);
    EXPECT_EQ(Load(second(2)), std::nullopt);
    EXPECT_EQ(Lines().back(), "04/09/2001 77 Yes") << "the summary's two of three tracks";
}

TEST_F(DatabaseLoad, LoadingTheSameFileAgainGivesTheSameLines) {
    const std::string path = m_dir.Write("CorvelDB.pdb", BuildPdb(ExampleHeader(), ExampleRecords()));
    EXPECT_EQ(Load(path), std::nullopt);
    const auto first = Lines();
    // The session still holds this very file open when the second load begins. The report and the
    // record list must be replaced, not added to, or there would be 22 lines and 8 records.
    EXPECT_EQ(Load(path), std::nullopt);
    EXPECT_EQ(Lines(), first);
    EXPECT_EQ(Session().Records().size(), 4u);
}

TEST_F(DatabaseLoad, ASecondFileLeavesOnlyItOpen) {
    const std::string first = m_dir.Write("first.pdb", BuildPdb(ExampleHeader(), ExampleRecords()));
    const std::string second = m_dir.Write("second.pdb", BuildPdb({}, {{SummaryRecord(0, 0, 0)}}));
    EXPECT_EQ(Load(first), std::nullopt);
    EXPECT_EQ(Load(second), std::nullopt);
    // Five header lines and four summary lines; nothing of the first file's report remains.
    EXPECT_EQ(Lines().size(), 9u);
    EXPECT_EQ(Session().Records().size(), 1u);

    EXPECT_FALSE(test_support::IsHeldByAReader(first)) << "the first file was let go";
    EXPECT_TRUE(test_support::IsHeldByAReader(second)) << "the second is held";
}

TEST_F(DatabaseLoad, AnOffsetOf2To31StopsTheWalkDeletedOrNot) {
    struct Case {
        std::size_t index;
        std::uint32_t offset;
        std::uint8_t attributes;
        std::size_t linesKept;
    };
    // linesKept counts the lines given before the walk reaches the bad entry. Positioning comes
    // before the deleted test, so a deleted record at 0x80000000 fails without giving its marker,
    // while at 0x7FFFFFFF the marker appears and the report is whole.
    const Case cases[] = {
        {0, 0x80000000, 0, 5},
        {1, 0x80000000, 0, 9},
        {2, 0xFFFFFFFF, 0, 9},
        {3, 0x80000000, 0x80, 10},
        {3, 0x7FFFFFFF, 0x80, 11},  // the largest offset that positions: past the end, no error
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "record " << c.index << " at " << c.offset);
        auto records = ExampleRecords();
        records[c.index].offset = c.offset;
        records[c.index].attributes = c.attributes;
        const std::string path = m_dir.Write("far.pdb", BuildPdb(ExampleHeader(), records));
        const auto failure = Load(path);
        auto expected = ExampleLines(path);
        expected.resize(c.linesKept);
        EXPECT_EQ(Lines(), expected);
        // Eleven lines are the whole report, so that count stands for the case without a failure.
        EXPECT_EQ(failure, c.linesKept == 11 ? std::nullopt : std::optional<std::string>("Seek failed on an unnamed file"));
        // All four entries are listed even when the walk stops at record 0: the list is complete
        // before the first record is visited.
        EXPECT_EQ(Session().Records().size(), 4u);
        Session().File().Close();
    }
}

TEST_F(DatabaseLoad, AFailedOpenReportsItsOwnCauseAndLeavesNothing) {
    const std::string good = m_dir.Write("good.pdb", BuildPdb(ExampleHeader(), ExampleRecords()));
    const std::string held = m_dir.Write("held.pdb", BuildPdb(ExampleHeader(), ExampleRecords()));
    const std::string missing = m_dir.File("missing.pdb");
    const test_support::WriterHold writer(held);
    // Without the writer's hold the second case would load normally and prove nothing about
    // sharing.
    ASSERT_TRUE(writer.holds());

    const std::pair<std::string, std::string> cases[] = {
        {missing, missing + " was not found."},
        {held, "A sharing violation occurred while accessing " + held + "."},
        {m_dir.path(), "Access to " + m_dir.path() + " was denied."},
    };
    for (const auto& [path, message] : cases) {
        SCOPED_TRACE(path);
        // Loaded again in each round, so that the failing open has an earlier file, record list
        // and report to clear away.
        ASSERT_EQ(Load(good), std::nullopt);
        EXPECT_EQ(Load(path), message);
        // The line with the path is given before the file is opened, so it stands even when the
        // open fails.
        EXPECT_EQ(Lines(), std::vector<std::string>{"Loading Patient Database file: <" + path + ">"});
        EXPECT_TRUE(Session().Records().empty());
        EXPECT_FALSE(Session().File().IsOpen());
        EXPECT_FALSE(test_support::IsHeldByAReader(good)) << "the file of the earlier load was let go";
    }
}

// A database of tens of thousands of entries (more than a signed count holds) loads
// with about one read of the system per buffer.
TEST_F(DatabaseLoad, ALargeLoadReadsTheFileInBuffers) {
    constexpr int kDataRecords = 40000;
    std::vector<Track> tracks;
    for (int round = 0; round < 2; ++round) {
        for (std::uint8_t type = 0; type <= 5; ++type) tracks.push_back({type, 0, "t"});
    }
    // 40000 does not fit a signed word and is stored as -25536. The load still visits every entry,
    // since the walk does not go by this count.
    std::vector<Record> records = {{SummaryRecord(static_cast<std::int16_t>(kDataRecords), 12, 1)},
                                   {DefinitionsRecord(tracks, {{{"x", "y"}}})}};
    for (int day = 0; day < kDataRecords; ++day) {
        DataRecord data(35527 + day % 3000);
        // The values follow the type codes 0 to 5 in order, twice, as the tracks do; in another
        // order the fields would be read with the wrong types.
        for (int round = 0; round < 2; ++round) data.Integer(day).Real(0.5f).YesNo(1).Time(9, 5).Choice(1).Choice(0);
        // Day 0 is a multiple of 97, so the first data record is deleted and the first line with
        // values is that of day 1, 04/10/2001.
        records.push_back({data, static_cast<std::uint8_t>(day % 97 == 0 ? 0x80 : 0)});
    }
    const Bytes bytes = BuildPdb({}, records);
    const std::string path = m_dir.Write("large.pdb", bytes);

    const auto readsBefore = Session().File().SystemReadCount();
    EXPECT_EQ(Load(path), std::nullopt);
    const auto reads = Session().File().SystemReadCount() - readsBefore;
    // The 16 allows for some reads beyond the full buffers. One system read per record would
    // already take 40000 and break the limit.
    EXPECT_LE(reads, bytes.size() / CFile::kBufferSize + 16) << "file of " << bytes.size() << " bytes";

    ASSERT_EQ(Lines().size(), 9u + kDataRecords);
    EXPECT_EQ(Lines()[9], "\t* Record Deleted *");
    EXPECT_EQ(Lines()[10], "04/10/2001 1 0.5000 Yes 9:05AM y x 1 0.5000 Yes 9:05AM y x");
}

}  // namespace

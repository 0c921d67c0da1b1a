// Deliberately broken databases: each load ends normally or with its designed failure,
// and never crashes, hangs or reads outside a buffer (the sanitizer build runs these).
#include <gtest/gtest.h>

#include <memory>

#include <fstream>
#include <optional>
#include <string>
#include <vector>

#include "decode/corvel_layout.h"
#include "database/load.h"
#include "database/session.h"
#include "tests/support/test_support.h"

namespace {

using namespace pdb_writer;

const std::string kBadSeek = "Seek failed on an unnamed file";
const std::string kOutOfMemory = "Out of memory.";

std::vector<Record> SmallRecords() {
    return {
        {SummaryRecord(3, 4, 1)},
        {DefinitionsRecord({{kInteger, 0, "Steps"}, {kYesNo, 0, "Walked"}, {kTime, 0, "Pill"}, {kChoice, 0, "Mood"}},
                           {{{"Low", "Fair", "Good"}}})},
        {DataRecord(35527).Integer(4200).YesNo(1).Time(8, 30).Choice(2)},
        {DataRecord(35528).Integer(-1).YesNo(0).Time(0, 0).Choice(9), 0x80},
        {DataRecord(35529).Integer(77).YesNo(255).Time(12, 5).Choice(1)},
    };
}

class BrokenFiles : public testing::Test {
protected:

    // Loads the bytes; the failure's message, if the load ended with one.
    std::optional<std::string> Load(const Bytes& bytes) {
        Session().File().Close();  // the scratch file is written again for each case
        const std::string path = m_dir.File("broken.pdb");
        std::ofstream(path, std::ios::binary | std::ios::trunc)
            .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
        try {
            LoadDatabase(Session(), path, m_report);
        } catch (const CException& failure) {
            return failure.GetErrorMessage();
        }
        return std::nullopt;
    }
    const std::vector<std::string>& Lines() const { return m_report.lines; }

    test_support::TempDir m_dir;
    test_support::ScopedTimeZone m_zone{"UTC0"};
    // A session for the test, as a front end holds one: the summary and definitions
    // carry from one load to the next.
    DatabaseSession& Session() { return *m_session; }
    void NewSession() { m_session = std::make_unique<DatabaseSession>(); }
    std::unique_ptr<DatabaseSession> m_session = std::make_unique<DatabaseSession>();
    StringReportList m_report;
};

// Cut anywhere, a database still loads: missing bytes read as zero. Once the entry count
// is whole, each entry still gives its lines.
TEST_F(BrokenFiles, TruncatedAtEveryLength) {
    const Bytes full = BuildPdb({}, SmallRecords());
    ASSERT_EQ(Load(full), std::nullopt);
    const std::vector<std::string> fullLines = Lines();
    ASSERT_EQ(fullLines.size(), 12u);

    for (std::size_t length = 0; length <= full.size(); ++length) {
        SCOPED_TRACE("length " + std::to_string(length));
        NewSession();  // the summary and definitions of the round before do not carry over
        ASSERT_EQ(Load(Bytes(full.begin(), full.begin() + static_cast<std::ptrdiff_t>(length))), std::nullopt);
        ASSERT_EQ(Lines().size(), length < kPdbHeaderSize ? 5u : fullLines.size());
        EXPECT_EQ(Lines()[1], "\tVersion: 0");
        EXPECT_EQ(Lines()[4], "\tLast Backup Date: (null)");
        EXPECT_EQ(Session().Records().size(), Session().Header().numRecords);
    }
    EXPECT_EQ(Lines(), fullLines);
}

struct BrokenCase {
    const char* name;
    std::vector<Record> records;
    std::optional<std::string> failure;
    std::vector<std::string> lastLines;  // the report's last lines
};

void PrintTo(const BrokenCase& c, std::ostream* out) { *out << c.name; }

class BrokenCases : public BrokenFiles, public testing::WithParamInterface<BrokenCase> {};

TEST_P(BrokenCases, GiveTheirLinesAndFailure) {
    const BrokenCase& c = GetParam();
    EXPECT_EQ(Load(BuildPdb({}, c.records)), c.failure);
    ASSERT_GE(Lines().size(), c.lastLines.size());
    const std::vector<std::string> last(Lines().end() - static_cast<std::ptrdiff_t>(c.lastLines.size()), Lines().end());
    EXPECT_EQ(last, c.lastLines);
}

std::vector<Record> With(std::vector<Record> records, std::size_t index, std::optional<std::uint32_t> offset,
                         std::optional<Bytes> bytes = std::nullopt) {
    if (offset) records[index].offset = offset;
    if (bytes) records[index].bytes = *bytes;
    return records;
}

std::vector<Record> TwentyIntegerTracks(std::int16_t trackCount, std::int16_t ninerCount) {
    DataRecord data(35527);
    for (int track = 0; track < 20; ++track) data.Integer(track);
    return {{SummaryRecord(1, trackCount, ninerCount)},
            {DefinitionsRecord(std::vector<Track>(20, Track{kInteger}), {})},
            {data}};
}

INSTANTIATE_TEST_SUITE_P(
    Cases, BrokenCases,
    testing::Values(
        BrokenCase{"DataRecordPastTheEnd", With(SmallRecords(), 4, 1000000), std::nullopt,
                   {"\t* Record Deleted *", "??/??/???? 0 No   Low"}},
        BrokenCase{"DataRecordCutByTheEnd", With(SmallRecords(), 4, std::nullopt, Bytes{0, 0, 0x8A, 0xC7, 0, 0}),
                   std::nullopt, {"\t* Record Deleted *", "04/09/2001 0 No   Low"}},
        BrokenCase{"SummaryPastTheEnd", With(SmallRecords(), 0, 0x40000000), std::nullopt,
                   {" ", "Number of Records = 0", "Number of Tracks = 0", "Number of Niners = 0", "04/09/2001",
                    "\t* Record Deleted *", "04/11/2001"}},
        // Zero definitions: four integer tracks, reading on into the next record and past the end.
        BrokenCase{"DefinitionsPastTheEnd", With(SmallRecords(), 1, 0x7FFFFFFF), std::nullopt,
                   {"04/09/2001 4200 17309186 35528 -1", "\t* Record Deleted *", "04/11/2001 77 -15989503 0 0"}},
        BrokenCase{"AllOffsetsAtTheStart", With(With(SmallRecords(), 0, 0), 2, 0), std::nullopt,
                   {"Number of Niners = 0", "??/??/????", "\t* Record Deleted *", "04/11/2001"}},
        BrokenCase{"OffsetOf2To32Minus1", With(SmallRecords(), 3, 0xFFFFFFFF), kBadSeek,
                   {"Number of Niners = 1", "04/09/2001 4200 Yes 8:30AM Good"}},
        BrokenCase{"NegativeTracksWithNonNegativeBlock",
                   {{SummaryRecord(1, -1, 1)}, {DefinitionsRecord({}, {{{"a"}}})}, {DataRecord(35527).Integer(5)}},
                   std::nullopt, {"Number of Tracks = -1", "Number of Niners = 1", "04/09/2001"}},
        BrokenCase{"NegativeNinersWithNonNegativeBlock", TwentyIntegerTracks(20, -1), std::nullopt,
                   {"Number of Niners = -1", "04/09/2001 0 1 2 3 4 5 6 7 8"}},  // the block holds nine tracks
        BrokenCase{"NegativeBlockSize", TwentyIntegerTracks(20, -2), kOutOfMemory,
                   {"Number of Tracks = 20", "Number of Niners = -2"}},
        BrokenCase{"MostNegativeCounts", TwentyIntegerTracks(-32768, -32768), kOutOfMemory,
                   {"Number of Niners = -32768"}}),
    [](const testing::TestParamInfo<BrokenCase>& info) { return std::string(info.param.name); });

TEST_F(BrokenFiles, LargestCountsBeyondTheFileDecodeZeros) {
    ASSERT_EQ(Load(BuildPdb({}, TwentyIntegerTracks(32767, 32767))), std::nullopt);
    ASSERT_EQ(Lines().size(), 10u);
    EXPECT_EQ(Lines()[8], "Number of Niners = 32767");
    const std::string& line = Lines().back();
    // 20 tracks as written, then 32747 tracks from the data record's bytes and zeros:
    // integers, whose fields reach past the end of the file.
    ASSERT_EQ(line.size(), 10u + 2 * 32767 + 10);
    EXPECT_EQ(line.substr(0, 23), "04/09/2001 0 1 2 3 4 5 ");
    EXPECT_EQ(line.substr(line.size() - 6), " 0 0 0");
}

// The header promises 65535 entries; the file ends after it. Every entry reads as zero:
// a live record at offset 0, the header itself.
TEST_F(BrokenFiles, FullEntryCountInATinyFile) {
    Header header;
    header.numRecords = 0xFFFF;
    ASSERT_EQ(Load(BuildPdb(header, {})), std::nullopt);
    EXPECT_EQ(Session().Records().size(), 65535u);
    ASSERT_EQ(Lines().size(), 5u + 4 + 65533);
    EXPECT_EQ(Lines()[6], "Number of Records = 0");  // name bytes 10 to 15: zero
    EXPECT_EQ(Lines().back(), "??/??/????");        // day number "Corv"
}

// Random counts, offsets, attributes and bytes, from a fixed seed.
TEST_F(BrokenFiles, RandomDatabasesEndNormallyOrWithTheirFailure) {
    test_support::RandomSource random(20260601);
    auto count = [&]() -> std::int16_t {
        switch (random.Below(4)) {
            case 0: return static_cast<std::int16_t>(random());  // anything, negatives included
            case 1: return static_cast<std::int16_t>(random.Below(5)) - 2;
            default: return static_cast<std::int16_t>(random.Below(40));
        }
    };

    int failures = 0;
    for (int round = 0; round < 300; ++round) {
        SCOPED_TRACE("round " + std::to_string(round));
        NewSession();  // the summary and definitions of the round before do not carry over
        Header header;
        header.name = std::string(reinterpret_cast<const char*>(random.Bytes(32).data()), 32);
        header.version = static_cast<std::uint16_t>(random());
        header.creationDate = random();

        std::vector<Record> records;
        const std::uint32_t recordCount = random.Below(12);
        for (std::uint32_t index = 0; index < recordCount; ++index) {
            Record record;
            if (index == 0) {
                record.bytes = SummaryRecord(count(), count(), count());
            } else {
                record.bytes = random.Bytes(random.Below(index == 1 ? 3000 : 80));
            }
            record.attributes = random.Below(5) == 0 ? 0x80 : static_cast<std::uint8_t>(random() & 0x7F);
            switch (random.Below(12)) {
                case 0: record.offset = random.Below(400); break;                       // anywhere, the header too
                case 1: record.offset = 0x01000000 + random.Below(0x7F000000); break;   // past the end
                case 2: record.offset = 0x80000000u + random.Below(0x7FFFFFFF); break;  // refused
                default: break;                                                  // where the writer puts it
            }
            records.push_back(record);
        }
        if (random.Below(6) == 0) header.numRecords = static_cast<std::uint16_t>(random.Below(20));
        Bytes bytes = BuildPdb(header, records, random.Bytes(random.Below(64)));
        if (random.Below(4) == 0) bytes.resize(random.Below(static_cast<std::uint32_t>(bytes.size()) + 1));

        const auto failure = Load(bytes);
        if (failure) {
            ++failures;
            EXPECT_TRUE(*failure == kBadSeek || *failure == kOutOfMemory) << *failure;
        } else {
            EXPECT_EQ(Session().Records().size(), Session().Header().numRecords);
        }
        ASSERT_GE(Lines().size(), 5u);
    }
    EXPECT_GT(failures, 0) << "the random cases should reach the failures too";
}

}  // namespace

// Reading the summary and the definitions records.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "decode/corvel_layout.h"
#include "decode/database_file.h"
#include "tests/support/test_support.h"

namespace {

using pdb_writer::Bytes;

// Each test puts its bytes in a real file through Over and reads them with m_file. m_dir is
// declared before m_file, so the handle is destroyed before the directory.
class CorvelRecords : public testing::Test {
protected:
    CFile& Over(const Bytes& bytes) {
        // Every call writes the same record.bin, so the handle from the call before lets go of it
        // first.
        m_file.Close();
        m_file.Open(m_dir.Write("record.bin", bytes));
        EXPECT_TRUE(m_file.IsOpen());
        return m_file;
    }

    test_support::TempDir m_dir;
    CFile m_file;
};

TEST_F(CorvelRecords, SummaryTakesTheLastThreeOfEightSignedWords) {
    Bytes bytes;
    for (std::uint16_t word : {0x1111, 0x2222, 0x3333, 0x4444, 0x5555}) pdb_writer::Append16(bytes, word);
    // 0x8001 is 32769 - 65536 = -32767 as a signed word, and 0xFFFF is -1. The last one, 0x7777,
    // is the ninth word of the file and shows where reading stopped.
    for (std::uint16_t word : {0x8001, 0x0003, 0xFFFF, 0x7777}) pdb_writer::Append16(bytes, word);
    CFile& file = Over(bytes);
    const CorvelSummary summary = ReadSummary(file);
    EXPECT_EQ(summary.recordCount, -32767);
    EXPECT_EQ(summary.trackCount, 3);
    EXPECT_EQ(summary.ninerCount, -1);
    std::uint8_t next[2];
    ASSERT_EQ(file.Read(next, 2), 2u) << "exactly sixteen bytes are consumed";
    EXPECT_EQ(next[0], 0x77);
}

TEST_F(CorvelRecords, DefinitionsHoldTheTracksAndListsOfTheSummary) {
    using namespace pdb_writer;
    Bytes bytes = DefinitionsRecord({{kReal, 0, "Weight"}, {kChoice, 1, "Mood"}},
                                    {{{"a"}}, {{"x", "y", "z"}}});
    bytes.push_back(0xEE);  // beyond the block: not read
    CFile& file = Over(bytes);
    const CorvelDefinitions definitions = ReadDefinitions(file, {9, 2, 2});
    EXPECT_EQ(definitions.trackCount, 2);
    EXPECT_EQ(definitions.ninerCount, 2);
    // Two tracks of 18 bytes, two lists of 192 and three spare bytes make 423; the 0xEE that
    // follows the record must not land in the spare ones.
    EXPECT_EQ(definitions.block.size(), 2u * 18 + 2u * 192 + 3);
    EXPECT_EQ(definitions.block.back(), 0) << "the spare bytes are zero";
    EXPECT_EQ(definitions.Track(1).typeCode, kChoice);
    EXPECT_EQ(definitions.Track(1).ninerIndex, 1);
    EXPECT_EQ(SlotText(definitions.Track(0).name), "Weight");
    EXPECT_EQ(definitions.ChoiceText(1, 2), "z");
    EXPECT_EQ(definitions.recordSize, 0) << "the walk sets the record size";
    EXPECT_EQ(ComputeRecordSize(definitions), 4 + 4 + 1);
}

// The counts the definitions remember never promise more than the block holds.
TEST_F(CorvelRecords, CountsOutsideTheLimitsHoldOnlyWhatTheBlockHolds) {
    struct Case {
        std::int32_t tracks, niners;
        std::int32_t heldTracks, heldNiners;
    };
    // The sizes noted beside the cases leave out the three spare bytes: -1 track and 1 niner give
    // -18 + 192 = 174, while the block itself has 177.
    const Case cases[] = {
        {0, 0, 0, 0},
        {-1, 1, 0, 0},      // block 174: less than one list
        {-10, 2, 0, 1},     // block 204: one list
        {20, -1, 9, 0},     // block 168: nine tracks
        {-32768, 32767, 0, 29695},  // block 6291264 - 589824: 29695 whole lists
        {200, -18, 8, 0},   // block 144: eight tracks
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.tracks << " tracks, " << c.niners << " niners");
        CFile& file = Over(Bytes(100, 0x04));  // type 4, list 4 everywhere the file has bytes
        const CorvelDefinitions definitions = ReadDefinitions(file, {0, c.tracks, c.niners});
        EXPECT_EQ(definitions.trackCount, c.heldTracks);
        EXPECT_EQ(definitions.ninerCount, c.heldNiners);
        EXPECT_EQ(definitions.block.size(), static_cast<std::size_t>(c.tracks * 18 + c.niners * 192 + 3));
        // Every lookup stays inside the block (the sanitizers watch).
        for (std::int32_t track = 0; track < definitions.trackCount; ++track) {
            // Tracks are 18 bytes apart: track 5 starts at byte 90, inside the file, and track 6
            // at 108, where the block holds zeros.
            EXPECT_EQ(definitions.Track(track).typeCode, track < 6 ? 4 : 0);  // the file has 100 bytes
        }
        // The lists asked for run from 0 to 294, so all cases but the one holding 29695 are also
        // asked for lists they do not hold.
        for (std::uint32_t list = 0; list < 300; list += 7) EXPECT_EQ(definitions.ChoiceText(list, 8), "");
    }
}

}  // namespace

// The container's readers: numbers, texts, blocks, the header and the record entries,
// and what each yields where the file ends early.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "decode/database_file.h"
#include "tests/support/test_support.h"

namespace {

using pdb_writer::Bytes;

// A CFile over the given bytes.
class Readers : public testing::Test {
protected:
    // Each call rewrites the same data.bin and reopens the fixture's one CFile, so a case that
    // loops closes m_file before calling again. The check is an EXPECT because an ASSERT can't be
    // used in a function that returns a value.
    CFile& Over(const Bytes& bytes) {
        m_file.Open(m_dir.Write("data.bin", bytes));
        EXPECT_TRUE(m_file.IsOpen());
        return m_file;
    }
    // The next byte of the file, to show where a reader left the position.
    int NextByte() {
        // -1 lies outside 0 to 255, so the end of the file can't be mistaken for a byte that was
        // read.
        std::uint8_t byte = 0;
        return m_file.Read(&byte, 1) == 1 ? byte : -1;
    }

    // Declared before m_file, so it is destroyed after it: the CFile goes first, then the
    // directory holding its file.
    test_support::TempDir m_dir;
    CFile m_file;
};

TEST_F(Readers, BigEndianNumbers) {
    struct Case {
        Bytes bytes;
        // The 16-bit reader sign-extends and the 32-bit one doesn't: FF FE gives 65534 - 65536 =
        // -2, while FF FE 00 00 stays 0xFFFE0000.
        std::int32_t value16;
        std::uint32_t value32;
    };
    const Case cases[] = {
        {{0x01, 0x02, 0x03, 0x04}, 258, 0x01020304},
        {{0xFF, 0xFE, 0x00, 0x00}, -2, 0xFFFE0000},
        {{0x00, 0x01, 0x00, 0x00}, 1, 65536},
        {{0x00, 0x00, 0x01, 0x02}, 0, 258},
        {{0x80, 0x00, 0x00, 0x00}, -32768, 0x80000000},
        {{0x7F, 0xFF, 0xFF, 0xFF}, 32767, 0x7FFFFFFF},
        {{0xFF, 0xFF, 0xFF, 0xFF}, -1, 0xFFFFFFFF},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::PrintToString(c.bytes));
        Bytes bytes = c.bytes;
        // A marker behind the four bytes: reading it next proves that the 32-bit read stopped
        // right after them.
        bytes.push_back(0x5A);
        CFile& file = Over(bytes);
        EXPECT_EQ(ReadBigEndian16(file), c.value16);
        file.Seek(0);
        EXPECT_EQ(ReadBigEndian32(file), c.value32);
        EXPECT_EQ(NextByte(), 0x5A) << "the readers consume exactly their width";
        m_file.Close();
    }
}

TEST_F(Readers, NumbersCutShortByTheEndReadZeroBytes) {
    CFile& file = Over({0x12, 0x01, 0x02, 0x03});
    // Only 0x03 is left. It becomes the high byte and the missing low byte counts as zero, which
    // gives 0x0300.
    file.Seek(3);
    EXPECT_EQ(ReadBigEndian16(file), 0x0300);
    file.Seek(1);
    EXPECT_EQ(ReadBigEndian32(file), 0x01020300u);
    // The read before ran into the end, so from here not one byte is delivered and the value is
    // plain zero.
    EXPECT_EQ(ReadBigEndian32(file), 0u);
    EXPECT_EQ(ReadBigEndian16(file), 0);
}

TEST_F(Readers, TextOfAFixedCount) {
    struct Case {
        std::string bytes;
        std::int32_t count;
        std::string text;
        int nextByte;  // after the read; -1 at the end of the file
    };
    // Texts with an inner NUL need an explicit length or a joined string, as a bare literal would
    // end at the NUL. In the fourth case the count of 9 covers five letters, the NUL and FGH,
    // which leaves x as the next byte.
    const Case cases[] = {
        {"DATAx", 4, "DATA", 'x'},                 // no NUL: all count bytes
        {std::string("A\0BCx", 5), 4, "A", 'x'},   // bytes after the NUL are consumed and dropped
        {std::string("\0ABCx", 5), 4, "", 'x'},
        {"ABCDE" + std::string(1, '\0') + "FGHx", 9, "ABCDE", 'x'},
        {"AB", 8, "AB", -1},                       // cut short: the missing bytes end the text
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::PrintToString(c.bytes));
        CFile& file = Over(Bytes(c.bytes.begin(), c.bytes.end()));
        EXPECT_EQ(ReadText(file, c.count), c.text);
        EXPECT_EQ(NextByte(), c.nextByte);
        m_file.Close();
    }
}

TEST_F(Readers, TextWithoutACountReadsToTheNulOrTheEnd) {
    const std::string bytes("HELLO\0WORLD", 11);
    CFile& file = Over(Bytes(bytes.begin(), bytes.end()));
    // The NUL is consumed but not returned, so the next read starts at the W.
    EXPECT_EQ(ReadText(file, 0), "HELLO");
    // A negative count acts like 0; here the end of the file closes the text instead of a NUL.
    EXPECT_EQ(ReadText(file, -1), "WORLD");
    EXPECT_EQ(ReadText(file, 0), "");
}

TEST_F(Readers, BlockZeroFillsWhatTheFileDidNotDeliverAndTheSpareBytes) {
    CFile& file = Over({1, 2, 3, 4, 5, 6, 7, 8, 9, 10});
    file.Seek(6);
    // Four bytes are delivered, four are zero-filled to reach the size of 8, and three spare zeros
    // follow: 11 in all.
    EXPECT_EQ(ReadBlock(file, 8), (std::vector<std::uint8_t>{7, 8, 9, 10, 0, 0, 0, 0, 0, 0, 0}));
    file.Seek(0);
    EXPECT_EQ(ReadBlock(file, 3), (std::vector<std::uint8_t>{1, 2, 3, 0, 0, 0}));
    // The spare bytes are not taken from the file: after a block of 3 the position is at the
    // fourth byte.
    EXPECT_EQ(NextByte(), 4);
    // A position far past the end delivers nothing, so a block of 2 is 2 + 3 zeros.
    file.Seek(1000);
    EXPECT_EQ(ReadBlock(file, 2), (std::vector<std::uint8_t>(5, 0)));
    EXPECT_EQ(ReadBlock(file, 0), (std::vector<std::uint8_t>(3, 0)));
}

TEST_F(Readers, NegativeBlockSizeIsOutOfMemory) {
    CFile& file = Over({1, 2, 3});
    // -1 and -6 lie on either side of the three spare bytes: -1 + 3 would be a valid length of 2,
    // yet it has to be refused as well.
    for (const std::int32_t size : {-1, -6, INT32_MIN}) {
        try {
            ReadBlock(file, size);
            ADD_FAILURE() << "no CMemoryException for " << size;
        } catch (const CMemoryException& error) {
            EXPECT_EQ(error.GetErrorMessage(), "Out of memory.");
        }
    }
}

// Every field distinct, so a field read from a neighbour's place shows.
TEST_F(Readers, HeaderFieldByField) {
    pdb_writer::Header fields;
    fields.name = "ABCDE" + std::string(1, '\0') + "junk after the NUL";
    // The top bit is set to show the sign: 0x8008 is 32776, read as 32776 - 65536 = -32760.
    fields.attributes = 0x8008;
    fields.version = 0xFFFF;
    fields.creationDate = 0xC0000001;
    fields.modificationDate = 0xC0000002;
    fields.lastBackupDate = 0xC0000003;
    fields.modificationNumber = 0x11223344;
    fields.appInfoID = 0x55667788;
    fields.sortInfoID = 0x99AABBCC;
    fields.type = "DATA";
    // A leading NUL makes the text empty, but all four bytes must still be consumed, or
    // uniqueIDSeed after it would come out shifted.
    fields.creator = std::string(1, '\0') + "xyz";
    fields.uniqueIDSeed = 0xDDEEFF00;
    fields.nextRecordListID = 0x01020304;
    // No entries are written, so the value read back has to be the stored count and not a tally of
    // entries.
    fields.numRecords = 0x8001;

    CFile& file = Over(pdb_writer::BuildPdb(fields, {}));
    file.Seek(50);  // the header read positions at 0 itself
    PdbHeader header;
    ReadPdbHeader(file, header);
    EXPECT_EQ(header.name, "ABCDE");
    EXPECT_EQ(header.attributes, -32760);
    EXPECT_EQ(header.version, -1);
    EXPECT_EQ(header.creationDate, 0xC0000001u);
    EXPECT_EQ(header.modificationDate, 0xC0000002u);
    EXPECT_EQ(header.lastBackupDate, 0xC0000003u);
    EXPECT_EQ(header.modificationNumber, 0x11223344u);
    EXPECT_EQ(header.appInfoID, 0x55667788u);
    EXPECT_EQ(header.sortInfoID, 0x99AABBCCu);
    EXPECT_EQ(header.type, "DATA");
    EXPECT_EQ(header.creator, "");
    EXPECT_EQ(header.uniqueIDSeed, 0xDDEEFF00u);
    EXPECT_EQ(header.nextRecordListID, 0x01020304u);
    EXPECT_EQ(header.numRecords, 0x8001) << "the entry count is unsigned";
}

TEST_F(Readers, HeaderNameWithoutNulIsAll32Bytes) {
    pdb_writer::Header fields;
    fields.name = std::string(32, 'N');
    // Nonzero bytes directly behind the full name: a name read past its 32 bytes would pick them
    // up, and the attributes would then be wrong.
    fields.attributes = 0x0102;
    CFile& file = Over(pdb_writer::BuildPdb(fields, {}));
    PdbHeader header;
    ReadPdbHeader(file, header);
    EXPECT_EQ(header.name, std::string(32, 'N'));
    EXPECT_EQ(header.attributes, 0x0102);
}

TEST_F(Readers, HeaderCutShortReadsZeros) {
    pdb_writer::Header fields;
    fields.version = 7;
    fields.creationDate = 0x01020304;
    fields.numRecords = 5;
    Bytes bytes = pdb_writer::BuildPdb(fields, {});
    // creationDate starts at 32 + 2 + 2 = 36, so its bytes 01 and 02 survive and the lower two
    // read as zero: 0x01020000.
    bytes.resize(38);  // the end falls inside creationDate
    CFile& file = Over(bytes);
    PdbHeader header;
    // A leftover value, to show that a field beyond the end is overwritten with zero and not left
    // as it was.
    header.lastBackupDate = 99;
    ReadPdbHeader(file, header);
    EXPECT_EQ(header.version, 7);
    EXPECT_EQ(header.creationDate, 0x01020000u);
    EXPECT_EQ(header.lastBackupDate, 0u);
    EXPECT_EQ(header.type, "");
    EXPECT_EQ(header.numRecords, 0);
}

TEST_F(Readers, RecordEntriesFollowTheHeader) {
    // The offsets are arbitrary and the records empty, since reading an entry only takes its
    // numbers and does not go to the place they name.
    std::vector<pdb_writer::Record> records = {
        {{}, 0x40, 0x123456, 0x01020304},
        {{}, 0x80, 0xABCDEF, 0xFFFFFFFF},
    };
    CFile& file = Over(pdb_writer::BuildPdb({}, records));
    PdbHeader header;
    ReadPdbHeader(file, header);
    ASSERT_EQ(header.numRecords, 2);
    PdbRecordEntry first, second, third;
    // No seek comes between these reads: the header read ends where the first entry begins, and
    // each entry read ends at the next one.
    ReadRecordEntry(file, first);
    ReadRecordEntry(file, second);
    EXPECT_EQ(first.offset, 0x01020304u);
    EXPECT_EQ(first.attributes, 0x40);
    EXPECT_EQ(first.uniqueID, 0x123456u);
    EXPECT_EQ(second.offset, 0xFFFFFFFFu);
    EXPECT_EQ(second.attributes, 0x80);
    EXPECT_EQ(second.uniqueID, 0xABCDEFu);

    // The records hold no data, so the file ends with the two gap bytes. The bytes left are EF 00
    // 00; with a missing fourth as zero they form the offset 0xEF000000, and nothing remains for
    // the other fields.
    file.Seek(static_cast<std::int32_t>(kPdbHeaderSize + 2 * kPdbRecordEntrySize + 2 - 3));
    ReadRecordEntry(file, third);  // three bytes left: the last of the uniqueID and the two gap bytes
    EXPECT_EQ(third.offset, 0xEF000000u);
    EXPECT_EQ(third.attributes, 0);
    EXPECT_EQ(third.uniqueID, 0u);
}

TEST(DeletedTest, OnlyBit0x80Counts) {
    // 0x7F sets all the other bits and still isn't deleted, while 0x81 and 0xC0 show that further
    // bits beside 0x80 don't matter.
    const std::pair<std::uint8_t, bool> cases[] = {
        {0x80, true}, {0xC0, true}, {0x81, true}, {0x90, true}, {0xFF, true},
        {0x00, false}, {0x40, false}, {0x7F, false},
    };
    for (const auto& [attributes, deleted] : cases) {
        PdbRecordEntry entry;
        entry.attributes = attributes;
        // The conversion to int prints the attributes as a number; a uint8_t would be streamed as
        // a character.
        EXPECT_EQ(IsDeleted(entry), deleted) << "attributes " << int{attributes};
    }
}

}  // namespace

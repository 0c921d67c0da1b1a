/*
 * Reads numbers, texts, blocks and the header and record entries of a Palm database from a CFile.
 * Reads start at the current position and move it on, so the order of calls matters: ReadPdbHeader
 * goes to the start itself, and calls of ReadRecordEntry right after it give the entries one by
 * one. PdbHeaderOf and IsPalmDatabaseHeader work on bytes already in memory.
 */
#include "decode/database_file.h"

#include <algorithm>
#include <array>
#include <new>

#include "decode/byte_cursor.h"

namespace {

// `Size` bytes from the current position; those past the end of the file are zero.
template <std::size_t Size>
std::array<std::uint8_t, Size> ReadFixed(CFile& file) {
    std::array<std::uint8_t, Size> bytes{};
    file.Read(bytes.data(), Size);
    return bytes;
}

}  // namespace

// The temporary array lives until the end of the full expression, so the cursor can still read
// from it.
std::int32_t ReadBigEndian16(CFile& file) { return ByteCursor(ReadFixed<2>(file)).S16(); }

std::uint32_t ReadBigEndian32(CFile& file) { return ByteCursor(ReadFixed<4>(file)).U32(); }

std::string ReadText(CFile& file, std::int32_t count) {
    std::string text;
    if (count <= 0) {
        unsigned char byte = 0;
        while (file.Read(&byte, 1) == 1 && byte != 0) text.push_back(static_cast<char>(byte));
        return text;
    }
    // Filled with NULs first, so that after a short read the text ends where the file did.
    text.assign(static_cast<std::size_t>(count), '\0');
    file.Read(text.data(), static_cast<std::uint32_t>(count));
    text.resize(std::min(text.find('\0'), text.size()));  // npos keeps it whole
    return text;
}

void ReadBlock(CFile& file, std::int32_t size, std::vector<std::uint8_t>& block) {
    if (size < 0) throw CMemoryException();
    try {
        block.resize(static_cast<std::size_t>(size) + 3);
    } catch (const std::bad_alloc&) {
        throw CMemoryException();
    }
    const std::uint32_t got = file.Read(block.data(), static_cast<std::uint32_t>(size));
    // A reused block may still hold bytes of an earlier record, so the rest is cleared from `got`
    // on: with a size of 10 and 6 bytes read, places 6 to 12.
    std::fill(block.begin() + got, block.end(), 0);  // what the file did not deliver, and the 3 spare bytes
}

std::vector<std::uint8_t> ReadBlock(CFile& file, std::int32_t size) {
    std::vector<std::uint8_t> block;
    ReadBlock(file, size, block);
    return block;
}

void ReadPdbHeader(CFile& file, PdbHeader& header) {
    file.Seek(0);
    header = PdbHeaderOf(ReadFixed<kPdbHeaderSize>(file));
}

PdbHeader PdbHeaderOf(std::span<const std::uint8_t, kPdbHeaderSize> bytes) {
    PdbHeader header;
    // The cursor moves on by the width of each read, so the reads must keep the order of the file:
    // 32 + 2 × 2 + 6 × 4 + 2 × 4 + 2 × 4 + 2 = 78 bytes.
    ByteCursor cursor(bytes);
    header.name = cursor.Text(32);
    header.attributes = cursor.S16();
    header.version = cursor.S16();
    header.creationDate = cursor.U32();
    header.modificationDate = cursor.U32();
    header.lastBackupDate = cursor.U32();
    header.modificationNumber = cursor.U32();
    header.appInfoID = cursor.U32();
    header.sortInfoID = cursor.U32();
    header.type = cursor.Text(4);
    header.creator = cursor.Text(4);
    header.uniqueIDSeed = cursor.U32();
    header.nextRecordListID = cursor.U32();
    header.numRecords = cursor.U16();
    return header;
}

void ReadRecordEntry(CFile& file, PdbRecordEntry& entry) {
    const auto bytes = ReadFixed<kPdbRecordEntrySize>(file);
    ByteCursor cursor(bytes);
    entry.offset = cursor.U32();
    entry.attributes = cursor.U8();
    entry.uniqueID = cursor.U24();
}

bool IsPalmDatabaseHeader(std::span<const std::uint8_t> head) {
    // Comes first, because the checks below look at bytes up to 67.
    if (head.size() < kPdbHeaderSize) return false;
    constexpr std::size_t kNameSize = 32, kTypeAt = 60, kCreatorEnd = 68;
    const auto name = head.first(kNameSize);
    if (std::find(name.begin(), name.end(), 0) == name.end()) return false;
    return std::all_of(head.begin() + kTypeAt, head.begin() + kCreatorEnd,
                       [](std::uint8_t byte) { return byte >= 0x20 && byte <= 0x7E; });
}

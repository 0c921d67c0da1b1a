#include "decode/database_file.h"

#include <algorithm>
#include <new>

CFile DatabaseFile;

std::int32_t ReadBigEndian16(CFile& file) {
    unsigned char bytes[2] = {0, 0};
    file.Read(bytes, 2);
    return static_cast<std::int16_t>(static_cast<std::uint16_t>(bytes[0] << 8 | bytes[1]));
}

std::uint32_t ReadBigEndian32(CFile& file) {
    unsigned char bytes[4] = {0, 0, 0, 0};
    file.Read(bytes, 4);
    return std::uint32_t{bytes[0]} << 24 | std::uint32_t{bytes[1]} << 16 |
           std::uint32_t{bytes[2]} << 8 | bytes[3];
}

std::string ReadText(CFile& file, std::int32_t count) {
    std::string text;
    if (count <= 0) {
        unsigned char byte = 0;
        while (file.Read(&byte, 1) == 1 && byte != 0) text.push_back(static_cast<char>(byte));
        return text;
    }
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
    std::fill(block.begin() + got, block.end(), 0);  // what the file did not deliver, and the 3 spare bytes
}

std::vector<std::uint8_t> ReadBlock(CFile& file, std::int32_t size) {
    std::vector<std::uint8_t> block;
    ReadBlock(file, size, block);
    return block;
}

void ReadPdbHeader(CFile& file, PdbHeader& header) {
    file.Seek(0);
    header.name = ReadText(file, 32);
    header.attributes = ReadBigEndian16(file);
    header.version = ReadBigEndian16(file);
    header.creationDate = ReadBigEndian32(file);
    header.modificationDate = ReadBigEndian32(file);
    header.lastBackupDate = ReadBigEndian32(file);
    header.modificationNumber = ReadBigEndian32(file);
    header.appInfoID = ReadBigEndian32(file);
    header.sortInfoID = ReadBigEndian32(file);
    header.type = ReadText(file, 4);
    header.creator = ReadText(file, 4);
    header.uniqueIDSeed = ReadBigEndian32(file);
    header.nextRecordListID = ReadBigEndian32(file);
    header.numRecords = static_cast<std::uint16_t>(ReadBigEndian16(file));
}

void ReadRecordEntry(CFile& file, PdbRecordEntry& entry) {
    entry.offset = ReadBigEndian32(file);
    unsigned char bytes[4] = {0, 0, 0, 0};
    file.Read(bytes, 4);
    entry.attributes = bytes[0];
    entry.uniqueID = std::uint32_t{bytes[1]} << 16 | std::uint32_t{bytes[2]} << 8 | bytes[3];
}

// The Palm database container and its readers.
//
// File layout, every number big-endian:
//   offset  width  field
//   0       32     name               text, NUL-terminated inside the field
//   32      2      attributes
//   34      2      version            signed
//   36      4      creationDate       seconds since 1904-01-01 00:00
//   40      4      modificationDate
//   44      4      lastBackupDate
//   48      4      modificationNumber
//   52      4      appInfoID
//   56      4      sortInfoID
//   60      4      type               text
//   64      4      creator            text
//   68      4      uniqueIDSeed
//   72      4      nextRecordListID   never followed
//   76      2      numRecords         taken unsigned: 0 to 65535 entries
//   78      8 × numRecords            record entries:
//                  +0 offset (4), +4 attributes (1, bit 0x80 = deleted), +5 uniqueID (3)
//
// Every byte that a reader needs past the end of the file reads as zero.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "platform/file.h"

// The header's dates count seconds from 1904-01-01 00:00 UTC: this many before 1970.
inline constexpr std::int64_t kPalmToUnixSeconds = 2082844800;  // 24107 days

struct PdbHeader {
    std::string name;
    std::int32_t attributes = 0;
    std::int32_t version = 0;
    std::uint32_t creationDate = 0;
    std::uint32_t modificationDate = 0;
    std::uint32_t lastBackupDate = 0;
    std::uint32_t modificationNumber = 0;
    std::uint32_t appInfoID = 0;
    std::uint32_t sortInfoID = 0;
    std::string type;
    std::string creator;
    std::uint32_t uniqueIDSeed = 0;
    std::uint32_t nextRecordListID = 0;
    std::uint16_t numRecords = 0;
};

struct PdbRecordEntry {
    std::uint32_t offset = 0;
    std::uint8_t attributes = 0;
    std::uint32_t uniqueID = 0;  // 24 bits
};

inline constexpr std::uint32_t kPdbHeaderSize = 78;
inline constexpr std::uint32_t kPdbRecordEntrySize = 8;

inline bool IsDeleted(const PdbRecordEntry& entry) { return (entry.attributes & 0x80) != 0; }

// A 16-bit number, signed, widened with its sign.
std::int32_t ReadBigEndian16(CFile& file);
std::uint32_t ReadBigEndian32(CFile& file);

// Consumes `count` bytes and gives those before the first NUL. A count of 0 or less
// reads up to a NUL or the end of the file.
std::string ReadText(CFile& file, std::int32_t count);

// Reads `size` bytes into a new buffer of size + 3 bytes; bytes not delivered and the
// three spare bytes are zero. A negative size, or one that cannot be had, throws
// CMemoryException.
std::vector<std::uint8_t> ReadBlock(CFile& file, std::int32_t size);
// The same into `block`, whose storage a walk reuses from record to record.
void ReadBlock(CFile& file, std::int32_t size, std::vector<std::uint8_t>& block);

// Positions at 0 and reads the 78-byte header, field by field.
void ReadPdbHeader(CFile& file, PdbHeader& header);
// The header of the 78 bytes that start a file (zeros past those it has).
PdbHeader PdbHeaderOf(std::span<const std::uint8_t, kPdbHeaderSize> bytes);

// Reads one 8-byte entry from the current position.
void ReadRecordEntry(CFile& file, PdbRecordEntry& entry);

// Whether `head`, the first bytes of a file, is the header of a Palm database: 78 bytes
// or more, a name that ends (NUL) inside its 32 bytes, and a type and a creator of four
// printable ASCII characters each. Text (csv, json, a page, sql) never is, nor is a
// SQLite file; a backup whose record list is damaged still is.
bool IsPalmDatabaseHeader(std::span<const std::uint8_t> head);

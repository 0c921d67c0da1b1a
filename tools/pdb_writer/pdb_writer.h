// Builds Corvel database files from a description: for the tests, the sample and the
// benchmark. Everything can be set, including what no handheld would write.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace pdb_writer {

using Bytes = std::vector<std::uint8_t>;

struct Header {
    std::string name = "CorvelDB";  // up to 32 bytes, NULs allowed; padded with zeros
    std::uint16_t attributes = 0x0008;
    std::uint16_t version = 0;
    std::uint32_t creationDate = 0;
    std::uint32_t modificationDate = 0;
    std::uint32_t lastBackupDate = 0;
    std::uint32_t modificationNumber = 0;
    std::uint32_t appInfoID = 0;
    std::uint32_t sortInfoID = 0;
    std::string type = "DATA";  // 4 bytes, padded with zeros
    std::string creator = "CrvL";
    std::uint32_t uniqueIDSeed = 0;
    std::uint32_t nextRecordListID = 0;
    std::optional<std::uint16_t> numRecords;  // default: the number of records given
};

struct Record {
    Bytes bytes;
    std::uint8_t attributes = 0;  // 0x80: deleted
    std::uint32_t uniqueID = 0;
    std::optional<std::uint32_t> offset;  // an entry pointing here; its bytes are then not placed
};

// Header, entries, two gap bytes, the records' bytes in order, then `trailer`.
Bytes BuildPdb(const Header& header, const std::vector<Record>& records, const Bytes& trailer = {});

// Record 0: eight 16-bit words, the last three the counts.
Bytes SummaryRecord(std::int16_t recordCount, std::int16_t trackCount, std::int16_t ninerCount);

struct Track {
    std::uint8_t typeCode;
    std::uint8_t ninerIndex = 0;
    std::string name;  // up to 16 bytes; 16 leaves no NUL
};

struct NinerList {
    std::array<std::string, 9> choices;  // up to 16 bytes each
};

// Record 1: the track definitions, then the niner lists.
Bytes DefinitionsRecord(const std::vector<Track>& tracks, const std::vector<NinerList>& niners);

enum TypeCode : std::uint8_t { kInteger = 0, kReal = 1, kYesNo = 2, kTime = 3, kChoice = 4, kChoice5 = 5 };

// A data record: the day number, then fields appended in track order.
class DataRecord {
public:
    explicit DataRecord(std::uint32_t dayNumber);
    DataRecord& Integer(std::int32_t value);
    DataRecord& Real(float value);
    DataRecord& RealBits(std::uint32_t bits);
    DataRecord& YesNo(std::uint8_t value);
    DataRecord& Time(std::uint8_t hour, std::uint8_t minute);
    DataRecord& Choice(std::uint8_t value);
    DataRecord& Raw(const Bytes& bytes);
    const Bytes& bytes() const { return m_bytes; }
    operator Bytes() const { return m_bytes; }

private:
    Bytes m_bytes;
};

// The day number of a calendar date (24106 is 1970-01-01).
std::uint32_t DayNumber(int year, int month, int day);
// Seconds since 1904-01-01 00:00 UTC, as the header's dates count them.
std::uint32_t PalmSeconds(int year, int month, int day, int hour = 0, int minute = 0, int second = 0);

// A small fixed generator of numbers, so that generated databases do not depend on the C
// library's rand(): the same on every run and every platform.
class Sequence {
public:
    explicit Sequence(std::uint32_t seed) : m_state(seed) {}
    // A number from 0 to below - 1.
    std::uint32_t Next(std::uint32_t below) {
        m_state = m_state * 1103515245u + 12345u;
        return (m_state >> 16) % below;
    }

private:
    std::uint32_t m_state;
};

void Append16(Bytes& out, std::uint16_t value);
void Append32(Bytes& out, std::uint32_t value);

// Writes the bytes to `path`; throws std::runtime_error on failure.
void WriteFile(const std::string& path, const Bytes& bytes);

}  // namespace pdb_writer

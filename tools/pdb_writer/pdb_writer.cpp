/*
 * Serializes a Palm database image into a growing byte vector, high byte first, and writes it to
 * disk. Record bodies are prepared first, by the summary and definitions functions or by chained
 * DataRecord calls, whose call order is the field order. BuildPdb then lays out header, record
 * table, bodies and trailer. Nothing is checked against the rest, so callers can also produce
 * inconsistent files.
 */
#include "tools/pdb_writer/pdb_writer.h"

#include <cstdio>
#include <cstring>
#include <stdexcept>

namespace pdb_writer {

namespace {

// Longer text is cut at width and shorter text is zero-filled, so text of exactly width bytes ends
// up with no terminating zero.
void AppendFixedText(Bytes& out, const std::string& text, std::size_t width) {
    for (std::size_t i = 0; i < width; ++i) {
        out.push_back(i < text.size() ? static_cast<std::uint8_t>(text[i]) : 0);
    }
}

// Days from 1970-01-01 to a civil date (proleptic Gregorian).
std::int64_t DaysFromCivil(int year, int month, int day) {
    // January and February count as months of the previous year, which puts the leap day last.
    year -= month <= 2;
    // Subtracting 399 makes the division round down for negative years: -1 gives era -1, not 0.
    const std::int64_t era = (year >= 0 ? year : year - 399) / 400;
    const int yearOfEra = static_cast<int>(year - era * 400);
    // Months run from March as 0; April 1 gives (153 + 2) / 5 = 31, the length of March.
    const int dayOfYear = (153 * (month + (month > 2 ? -3 : 9)) + 2) / 5 + day - 1;
    const int dayOfEra = yearOfEra * 365 + yearOfEra / 4 - yearOfEra / 100 + dayOfYear;
    return era * 146097 + dayOfEra - 719468;
}

}  // namespace

void Append16(Bytes& out, std::uint16_t value) {
    out.push_back(static_cast<std::uint8_t>(value >> 8));
    out.push_back(static_cast<std::uint8_t>(value));
}

void Append32(Bytes& out, std::uint32_t value) {
    Append16(out, static_cast<std::uint16_t>(value >> 16));
    Append16(out, static_cast<std::uint16_t>(value));
}

Bytes BuildPdb(const Header& header, const std::vector<Record>& records, const Bytes& trailer) {
    Bytes out;
    AppendFixedText(out, header.name, 32);
    Append16(out, header.attributes);
    Append16(out, header.version);
    Append32(out, header.creationDate);
    Append32(out, header.modificationDate);
    Append32(out, header.lastBackupDate);
    Append32(out, header.modificationNumber);
    Append32(out, header.appInfoID);
    Append32(out, header.sortInfoID);
    AppendFixedText(out, header.type, 4);
    AppendFixedText(out, header.creator, 4);
    Append32(out, header.uniqueIDSeed);
    Append32(out, header.nextRecordListID);
    // An explicit count changes only this field; the table below still gets one entry per record.
    Append16(out, header.numRecords.value_or(static_cast<std::uint16_t>(records.size())));

    // Bodies start after the 78-byte header, 8 bytes per table entry and 2 padding bytes; two
    // records give 78 + 16 + 2 = 96.
    std::uint32_t next = static_cast<std::uint32_t>(78 + 8 * records.size() + 2);
    for (const Record& record : records) {
        Append32(out, record.offset.value_or(next));
        out.push_back(record.attributes);
        out.push_back(static_cast<std::uint8_t>(record.uniqueID >> 16));
        Append16(out, static_cast<std::uint16_t>(record.uniqueID));
        // A record with an explicit offset has no body written, so it must not advance next, or
        // later offsets would be wrong.
        if (!record.offset) next += static_cast<std::uint32_t>(record.bytes.size());
    }
    out.push_back(0);
    out.push_back(0);
    for (const Record& record : records) {
        if (!record.offset) out.insert(out.end(), record.bytes.begin(), record.bytes.end());
    }
    out.insert(out.end(), trailer.begin(), trailer.end());
    return out;
}

Bytes SummaryRecord(std::int16_t recordCount, std::int16_t trackCount, std::int16_t ninerCount) {
    Bytes out;
    for (int unused = 0; unused < 5; ++unused) Append16(out, 0);
    Append16(out, static_cast<std::uint16_t>(recordCount));
    Append16(out, static_cast<std::uint16_t>(trackCount));
    Append16(out, static_cast<std::uint16_t>(ninerCount));
    return out;
}

// Each track takes 18 bytes. Each list takes 48 zero bytes plus 16 per choice, with no count or
// padding for absent choices.
Bytes DefinitionsRecord(const std::vector<Track>& tracks, const std::vector<NinerList>& niners) {
    Bytes out;
    for (const Track& track : tracks) {
        out.push_back(track.typeCode);
        out.push_back(track.ninerIndex);
        AppendFixedText(out, track.name, 16);
    }
    for (const NinerList& list : niners) {
        out.insert(out.end(), 48, 0);
        for (const std::string& choice : list.choices) AppendFixedText(out, choice, 16);
    }
    return out;
}

DataRecord::DataRecord(std::uint32_t dayNumber) { Append32(m_bytes, dayNumber); }

DataRecord& DataRecord::Integer(std::int32_t value) {
    Append32(m_bytes, static_cast<std::uint32_t>(value));
    return *this;
}

DataRecord& DataRecord::Real(float value) {
    std::uint32_t bits;
    // Copying the bits keeps the float's exact pattern, where a cast would convert its value; 1.0f
    // becomes 3F 80 00 00.
    std::memcpy(&bits, &value, sizeof bits);
    return RealBits(bits);
}

DataRecord& DataRecord::RealBits(std::uint32_t bits) {
    Append32(m_bytes, bits);
    return *this;
}

DataRecord& DataRecord::YesNo(std::uint8_t value) {
    m_bytes.push_back(value);
    return *this;
}

DataRecord& DataRecord::Time(std::uint8_t hour, std::uint8_t minute) {
    m_bytes.push_back(hour);
    m_bytes.push_back(minute);
    return *this;
}

DataRecord& DataRecord::Choice(std::uint8_t value) {
    m_bytes.push_back(value);
    return *this;
}

DataRecord& DataRecord::Raw(const Bytes& bytes) {
    m_bytes.insert(m_bytes.end(), bytes.begin(), bytes.end());
    return *this;
}

// Day 0 is 1904-01-02, so 1970-01-01 gives 24106.
std::uint32_t DayNumber(int year, int month, int day) {
    return static_cast<std::uint32_t>(24106 + DaysFromCivil(year, month, day));
}

std::uint32_t PalmSeconds(int year, int month, int day, int hour, int minute, int second) {
    // Seconds count from 1904-01-01, hence one day more than in DayNumber. The 64-bit product
    // avoids signed overflow: 1970-01-01 gives 2082844800.
    const std::int64_t days = DaysFromCivil(year, month, day) + 24107;
    return static_cast<std::uint32_t>(days * 86400 + hour * 3600 + minute * 60 + second);
}

void WriteFile(const std::string& path, const Bytes& bytes) {
    std::FILE* file = std::fopen(path.c_str(), "wb");
    if (file == nullptr) throw std::runtime_error("cannot create " + path);
    const bool written = bytes.empty() || std::fwrite(bytes.data(), 1, bytes.size(), file) == bytes.size();
    // fclose comes first in the test so the file is closed even after a short write; it can also
    // report a failed flush.
    if (std::fclose(file) != 0 || !written) throw std::runtime_error("cannot write " + path);
}

}  // namespace pdb_writer

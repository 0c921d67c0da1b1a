/*
 * Builds a benchmark database in memory, and overlapping backups cut from it. BenchParts draws the
 * field values from one Sequence with a fixed seed, so a draw added or dropped shifts the values
 * after it. BenchDatabase writes all the parts out as one file, while BenchBackups gives each
 * backup the same two leading records and its own window of the data records.
 */
#include "bench/bench_database.h"

#include <algorithm>
#include <cstdint>
#include <stdexcept>
#include <string>

namespace bench_database {

namespace {

using namespace pdb_writer;

// A real from 1e-40 to 1e38 (subnormals included), either sign, now and then zero.
float SpreadReal(Sequence& random) {
    if (random.Next(20) == 0) return 0.0f;
    double value = 1.0 + random.Next(100000) / 100000.0;
    // Scaled step by step rather than with pow(), whose last bit may differ between libraries.
    const int exponent = static_cast<int>(random.Next(79)) - 40;
    // At most one of the two loops runs: an exponent of -2 divides twice, and 0 leaves the value
    // alone. The largest result, 1.99999e38, still fits a single, whose limit is about 3.4e38.
    for (int step = 0; step < exponent; ++step) value *= 10;
    for (int step = 0; step > exponent; --step) value /= 10;
    return static_cast<float>(random.Next(4) == 0 ? -value : value);
}

// Mostly everyday readings, like a handheld's, with the odd far-out value.
float EverydayReal(Sequence& random) {
    if (random.Next(10) == 0) return SpreadReal(random);
    // Gives 50 to 149.999 in steps of a thousandth.
    return static_cast<float>(50.0 + random.Next(100000) / 1000.0);
}

std::uint8_t Hour(Sequence& random) {
    // One pick in twelve each goes to 0 and 255, so these two turn up far more often than an even
    // spread would give.
    const std::uint32_t pick = random.Next(12);
    if (pick == 0) return 0;  // not set
    if (pick == 1) return 255;
    return static_cast<std::uint8_t>(random.Next(24));
}

}  // namespace

namespace {

// The benchmark database as a header and its records.
struct Parts {
    Header header;
    // The summary, the definitions, then the data records by date; BenchBackups counts on these
    // places.
    std::vector<Record> records;
};

Parts BenchParts() {
    const std::vector<Track> tracks = {
        {kInteger, 0, "Steps"},      {kReal, 0, "Weight"},       {kYesNo, 0, "Exercised"},
        {kTime, 0, "Morning pill"},  {kChoice, 0, "Mood"},       {kChoice5, 1, "Sleep"},
        {kInteger, 0, "Heart rate"}, {kReal, 0, "Glucose"},      {kYesNo, 0, "Headache"},
        {kTime, 0, "Evening pill"},  {kChoice, 2, "Appetite"},   {kChoice5, 0, "Energy"},
    };
    // Stops the build when kTracks changes, as the table above and the chain of fields below are
    // written out for twelve tracks.
    static_assert(kTracks == 12);
    const std::vector<NinerList> niners = {
        {{"Great", "Good", "Fair", "Low", "Poor", "Awful", "Mixed", "Calm", "Anxious"}},
        {{"Restful", "Light", "Broken", "Short", "None", "Long", "Dreams", "Late", "Early"}},
        {{"Hungry", "Normal", "Little", "None", "Craving", "", "", "", ""}},
    };

    Sequence random(65535);
    std::vector<Record> records;
    records.reserve(kEntries);
    constexpr int kDataRecords = kEntries - 2;
    // The summary's record count is a signed word: 32767 is the most it can say.
    records.push_back({SummaryRecord(INT16_MAX, kTracks, static_cast<std::int16_t>(niners.size()))});
    records.push_back({DefinitionsRecord(tracks, niners)});

    const std::uint32_t firstDay = DayNumber(1975, 1, 1);
    for (int index = 0; index < kDataRecords; ++index) {
        // Indexes 0 to 2 fall on the first day and 3 on the next. The last index, 65532, is 21844
        // days on, in October 2034, before the header's modification date.
        DataRecord data(firstDay + static_cast<std::uint32_t>(index / kEntriesPerDay));
        // The calls follow the order and types of `tracks`, so a change to one needs the same
        // change in the other. Appetite draws only 0 to 4 because its list has five names filled
        // in.
        data.Integer(static_cast<std::int32_t>(random.Next(20000)))
            .Real(EverydayReal(random))
            .YesNo(static_cast<std::uint8_t>(random.Next(2)))
            .Time(Hour(random), static_cast<std::uint8_t>(random.Next(60)))
            .Choice(static_cast<std::uint8_t>(random.Next(9)))
            .Choice(static_cast<std::uint8_t>(random.Next(9)))
            .Integer(static_cast<std::int32_t>(random.Next(200)) - 20)
            .Real(SpreadReal(random))
            .YesNo(static_cast<std::uint8_t>(random.Next(3) == 0 ? 0 : random.Next(256)))
            .Time(Hour(random), static_cast<std::uint8_t>(random.Next(60)))
            .Choice(static_cast<std::uint8_t>(random.Next(5)))
            .Choice(static_cast<std::uint8_t>(random.Next(9)));
        // Marks seven records: 4321, 14294 and so on to 64159.
        const bool deleted = index % 9973 == 4321;
        records.push_back({data, static_cast<std::uint8_t>(deleted ? 0x80 : 0x40),
                           static_cast<std::uint32_t>(0x100000 + index)});
    }

    Header header;
    header.version = 7;
    header.creationDate = PalmSeconds(1975, 1, 1, 9, 30, 0);
    header.modificationDate = PalmSeconds(2034, 11, 2, 18, 4, 51);
    header.lastBackupDate = PalmSeconds(2034, 11, 2, 18, 10, 7);
    header.modificationNumber = kDataRecords;
    // One past the last id given out above, 0x100000 + 65532.
    header.uniqueIDSeed = 0x100000 + kDataRecords;
    return {header, std::move(records)};
}

}  // namespace

Bytes BenchDatabase() {
    const Parts parts = BenchParts();
    return BuildPdb(parts.header, parts.records);
}

std::vector<Bytes> BenchBackups(int count, int records) {
    const Parts parts = BenchParts();
    const int data = static_cast<int>(parts.records.size()) - 2;
    // With a width of 1, half a window would be 0 and all the windows would start at the same
    // record. More records than `data` would read past the end.
    if (count < 1 || records < 2 || records > data) {
        throw std::invalid_argument("backups need a count of at least 1 and 2 to " + std::to_string(data) +
                                    " records each");
    }
    const int width = records;
    // Where the last window starts: at the last record's window, unless the windows would
    // then lie more than half a window apart.
    const std::int64_t span = std::min<std::int64_t>(data - width, std::int64_t{count - 1} * (width / 2));
    std::vector<Bytes> backups;
    for (int backup = 0; backup < count; ++backup) {
        // Four backups of 16383 records start at 0, 8191, 16382 and 24573, half a window apart.
        // Twenty would overshoot at that distance, so their span is 49150 and the last window ends
        // at the last record. The product is taken in 64 bits, and a single backup avoids the
        // division by zero.
        const int first = count > 1 ? static_cast<int>(backup * span / (count - 1)) : 0;
        std::vector<Record> kept = {parts.records[0], parts.records[1]};
        for (int index = first; index < first + width; ++index) {
            // A copy, so a change made for one backup doesn't carry over to the next.
            Record record = parts.records[2 + static_cast<std::size_t>(index)];
            // The index counts from the database's first data record, not the window's: backup 1
            // changes 1, 98, 195 and so on where its window holds them. Flipping a bit, unlike
            // setting one, is sure to alter the byte.
            if (backup > 0 && index % 97 == backup % 97) record.bytes[7] ^= 1;  // Steps corrected since
            if (backup > 0 && index % 101 == backup % 101) record.attributes |= 0x80;  // deleted since
            kept.push_back(std::move(record));
        }
        Header header = parts.header;
        // Of three backups, the first is dated three days before the whole database and the last
        // one day before it.
        header.modificationDate = parts.header.modificationDate - static_cast<std::uint32_t>(count - backup) * 86400;
        backups.push_back(BuildPdb(header, kept));
    }
    return backups;
}

}  // namespace bench_database

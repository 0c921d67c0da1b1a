/*
 * Builds the databases that salvage tests read: a sample and small special ones, cut or altered at
 * chosen places, each paired with its undamaged original and the counts of records expected from
 * it. MakeCorpus computes the places from the entry offsets of the built files, so they follow the
 * layout that BuildPdb gives. SalvageCorpus and SalvageOriginals build their lists on first use
 * and keep them, and WriteSalvageCorpus puts the cases on disk.
 */
#include "tests/support/salvage_corpus.h"

#include <ostream>

#include "tools/pdb_writer/sample_database.h"

namespace test_support {

namespace {

using namespace pdb_writer;

// Entry i starts at 78 + 8 * i, so entry 30 is at byte 318. Its first four bytes are the record's
// offset and the fifth its attributes.
constexpr std::size_t kEntryListStart = 78;
constexpr std::size_t kEntrySize = 8;

// The sample's data records: 17 bytes, the date then Weight (real), Steps (integer),
// Exercised (yes/no), Pill (time), Mood and Sleep (choice); 122 of them, entries 19, 60
// and 95 deleted, so 119 live.
constexpr std::size_t kSampleLive = 119;
// Offsets from the start of a record, whose first 4 bytes are the date. The gaps give the field
// sizes: Pill takes 2 bytes, 13 and 14, and Sleep is the last byte, 16.
constexpr std::size_t kWeight = 4, kSteps = 8, kExercised = 12, kPill = 13, kMood = 15, kSleep = 16;
// A live record well inside the file: 27 live records before it (entry 19 is deleted).
constexpr std::size_t kMiddle = 30;
// Entries 0 and 1 are not data records, so entries 2 to 29 are 28 records, less the deleted entry
// 19.
constexpr std::size_t kBeforeMiddle = 27;
// 119 - 27 - 1 = 91 live records follow the middle one.
constexpr std::size_t kAfterMiddle = kSampleLive - kBeforeMiddle - 1;

// Reads a big-endian number. Each high byte is widened before its shift, since it would otherwise
// promote to int, which cannot hold 0x80 << 24.
std::uint32_t ReadU32(const Bytes& bytes, std::size_t at) {
    return static_cast<std::uint32_t>(bytes[at]) << 24 | static_cast<std::uint32_t>(bytes[at + 1]) << 16 |
           static_cast<std::uint32_t>(bytes[at + 2]) << 8 | bytes[at + 3];
}

// Takes the database by value and returns the altered copy, so the caller's sample stays whole for
// the other cases. The offset is written high byte first: 0x80000000 becomes 80 00 00 00.
Bytes WithEntryOffset(Bytes bytes, std::size_t index, std::uint32_t offset) {
    const std::size_t at = kEntryListStart + index * kEntrySize;
    for (int shift = 0; shift < 4; ++shift) bytes[at + static_cast<std::size_t>(shift)] = static_cast<std::uint8_t>(offset >> (24 - 8 * shift));
    return bytes;
}

// One database per track type: a track of that type, then an integer after it, and two
// data records.
struct TypeDatabase {
    const char* type;
    Track track;
    // The size of the track's field in the file, from which MakeCorpus works out where to cut.
    std::size_t fieldSize;
    // A plain function pointer, so the lambdas in the table below must stay without captures.
    DataRecord (*record)(std::uint32_t day, std::uint8_t seed);
};

const TypeDatabase kTypeDatabases[] = {
    {"integer", {kInteger, 0, "Steps"}, 4,
     [](std::uint32_t day, std::uint8_t seed) { return DataRecord(day).Integer(-70000 - seed).Integer(seed); }},
    {"real", {kReal, 0, "Weight"}, 4,
     [](std::uint32_t day, std::uint8_t seed) { return DataRecord(day).Real(81.5f + seed).Integer(seed); }},
    {"yesno", {kYesNo, 0, "Walked"}, 1,
     [](std::uint32_t day, std::uint8_t seed) { return DataRecord(day).YesNo(seed).Integer(seed); }},
    {"time", {kTime, 0, "Pill"}, 2,
     [](std::uint32_t day, std::uint8_t seed) { return DataRecord(day).Time(7, seed).Integer(seed); }},
    {"choice", {kChoice, 0, "Mood"}, 1,
     [](std::uint32_t day, std::uint8_t seed) { return DataRecord(day).Choice(seed % 3).Integer(seed); }},
};

Bytes BuildTypeDatabase(const TypeDatabase& type) {
    const std::uint32_t day = DayNumber(2026, 3, 1);
    // The summary and the definitions take entries 0 and 1, so the data records are entries 2 and
    // 3. MakeCorpus relies on that when it cuts into entry 3.
    return BuildPdb({}, {{SummaryRecord(2, 2, 1)},
                         {DefinitionsRecord({type.track, {kInteger, 0, "After"}}, {{{"Low", "Fair", "High"}}})},
                         {type.record(day, 1), 0, 0x100001},
                         {type.record(day + 1, 2), 0, 0x100002}});
}

// Three data records of two tracks (integer, real); the second's 8 bytes (its date and
// integer) are all it has before the third starts, 4 short of its size.
Bytes RoomCutByNextRecord() {
    const std::uint32_t day = DayNumber(2026, 4, 1);
    // The file itself is not cut short. The shortage lies between two records, so the expected
    // counts are two whole, one cut and none absent.
    return BuildPdb({}, {{SummaryRecord(3, 2, 0)},
                         {DefinitionsRecord({{kInteger, 0, "Steps"}, {kReal, 0, "Weight"}}, {})},
                         {DataRecord(day).Integer(5000).Real(80.0f)},
                         {DataRecord(day + 1).Integer(6000)},
                         {DataRecord(day + 2).Integer(7000).Real(80.5f)}});
}

// The same, with the first data record's bytes at the end of the file: the entries are
// not in the order of their offsets.
Bytes RoomCutByNextRecordOutOfOrder() {
    const std::uint32_t day = DayNumber(2026, 4, 1);
    const Bytes last = DataRecord(day).Integer(5000).Real(80.0f);
    std::vector<Record> records = {{SummaryRecord(3, 2, 0)},
                                   {DefinitionsRecord({{kInteger, 0, "Steps"}, {kReal, 0, "Weight"}}, {})},
                                   {last, 0, 0, 0},
                                   {DataRecord(day + 1).Integer(6000)},
                                   {DataRecord(day + 2).Integer(7000).Real(80.5f)}};
    // The first build only measures the file without its trailer, and the second places the bytes
    // there. Entry 2 then points past entries 3 and 4, so a reader that took the next entry's
    // offset as a record's end would get an end before its start.
    records[2].offset = static_cast<std::uint32_t>(BuildPdb({}, records).size());  // where the trailer begins
    return BuildPdb({}, records, last);
}

std::vector<SalvageCase> MakeCorpus() {
    const Bytes sample = SampleDatabase();
    // The file position of byte `into` of an entry's record, used as a length: a cut there keeps
    // the bytes before it and loses that byte.
    const auto at = [&](std::size_t entry, std::size_t into) { return EntryOffset(sample, entry) + into; };
    const auto counts = [](std::size_t whole, std::size_t cut, std::size_t absent, std::size_t unreachable = 0) {
        return SalvageCounts{whole, cut, absent, unreachable};
    };
    // For cuts that leave the database readable. The expected counts add up to the 119 live
    // records, since a deleted one is in none of them.
    const auto sampleCut = [&](std::string name, std::size_t length, SalvageCounts expected) {
        return SalvageCase{"sample-" + std::move(name), Cut(sample, length), sample, false, expected, false};
    };
    // For cuts that fall before the end of record 0. No counts are expected of these, so they stay
    // at zero.
    const auto notCorvel = [&](std::string name, std::size_t length) {
        return SalvageCase{"sample-" + std::move(name), Cut(sample, length), sample, true, {}, false};
    };
    // Shared by the cuts after the middle record's date, however many fields remain. A cut inside
    // the date or right before it makes the record absent instead: 27 whole, 0 cut, 92 absent.
    const SalvageCounts middleCut = counts(kBeforeMiddle, 1, kAfterMiddle);

    // For the cut in deleted entry 19, the live records before it are entries 2 to 18, which is
    // 17, and the other 102 are absent. The case with an offset of 2^31 keeps all its bytes, and
    // its one record is counted as unreachable, not as absent.
    std::vector<SalvageCase> corpus = {
        sampleCut("whole", sample.size(), counts(kSampleLive, 0, 0)),
        notCorvel("in-header", 40),
        notCorvel("in-entry-list", kEntryListStart + 60 * kEntrySize + 3),
        notCorvel("in-record-0", at(0, 7)),
        sampleCut("in-record-1", at(1, 100), counts(0, 0, kSampleLive)),
        sampleCut("in-first-date", at(2, 2), counts(0, 0, kSampleLive)),
        sampleCut("in-date", at(kMiddle, 3), counts(kBeforeMiddle, 0, kAfterMiddle + 1)),
        sampleCut("before-weight", at(kMiddle, kWeight), middleCut),
        sampleCut("in-weight", at(kMiddle, kWeight + 2), middleCut),
        sampleCut("in-steps", at(kMiddle, kSteps + 1), middleCut),
        sampleCut("before-exercised", at(kMiddle, kExercised), middleCut),
        sampleCut("in-pill", at(kMiddle, kPill + 1), middleCut),
        sampleCut("before-mood", at(kMiddle, kMood), middleCut),
        sampleCut("before-sleep", at(kMiddle, kSleep), middleCut),
        sampleCut("between-records", at(kMiddle, 0), counts(kBeforeMiddle, 0, kAfterMiddle + 1)),
        // A deleted record is neither cut nor counted.
        sampleCut("in-deleted-record", at(19, 8), counts(17, 0, kSampleLive - 17)),
        sampleCut("one-byte-short", sample.size() - 1, counts(kSampleLive - 1, 1, 0)),
        {"sample-entry-at-2-31", WithEntryOffset(sample, kMiddle, 0x80000000), sample, false,
         counts(kSampleLive - 1, 0, 0, 1), true},
        {"room-cut-by-next-record", RoomCutByNextRecord(), RoomCutByNextRecord(), false, counts(2, 1, 0), false},
        {"room-cut-by-next-record-out-of-order", RoomCutByNextRecordOutOfOrder(), RoomCutByNextRecordOutOfOrder(), false,
         counts(2, 1, 0), false},
    };
    for (const TypeDatabase& type : kTypeDatabases) {
        const Bytes whole = BuildTypeDatabase(type);
        // Into the second record's field: past its first byte, or, for a field of one byte,
        // before it.
        const std::size_t length = EntryOffset(whole, 3) + 4 + type.fieldSize / 2;
        // The cut is 2 bytes into an integer or a real, 1 into a time, and right after the date
        // for yes/no and choice. The date survives in all of them, so the second record counts as
        // cut.
        corpus.push_back({std::string("in-") + type.type, Cut(whole, length), whole, false, counts(1, 1, 0), false});
    }
    return corpus;
}

}  // namespace

// GoogleTest finds this overload through the type's namespace and names a case by it in its
// messages, where it would otherwise dump the object's bytes.
void PrintTo(const SalvageCase& salvageCase, std::ostream* out) { *out << salvageCase.name; }

// The list is built on the first call and lives until the program ends, so references to its cases
// stay valid across tests.
const std::vector<SalvageCase>& SalvageCorpus() {
    static const std::vector<SalvageCase> corpus = MakeCorpus();
    return corpus;
}

// The paths come in the order of SalvageCorpus(), so a caller can pair path i with case i. Case
// names must stay unique and fit for file names.
std::vector<std::string> WriteSalvageCorpus(const TempDir& dir) {
    std::vector<std::string> paths;
    for (const SalvageCase& salvageCase : SalvageCorpus()) paths.push_back(dir.Write(salvageCase.name + ".pdb", salvageCase.bytes));
    return paths;
}

// The databases before any cut, one for each source that the corpus draws on. The two room-cut
// ones appear as they are built, since their short record is part of them.
const std::vector<SalvageOriginal>& SalvageOriginals() {
    static const std::vector<SalvageOriginal> originals = [] {
        std::vector<SalvageOriginal> made = {{"sample", SampleDatabase()},
                                             {"room-cut-by-next-record", RoomCutByNextRecord()},
                                             {"room-cut-by-next-record-out-of-order", RoomCutByNextRecordOutOfOrder()}};
        for (const TypeDatabase& type : kTypeDatabases) made.push_back({type.type, BuildTypeDatabase(type)});
        return made;
    }();
    return originals;
}

// Neither this nor EntryAttributes checks its range: the index must be below EntryCount, and the
// bytes must reach past that entry.
std::uint32_t EntryOffset(const Bytes& bytes, std::size_t index) {
    return ReadU32(bytes, kEntryListStart + index * kEntrySize);
}

std::uint8_t EntryAttributes(const Bytes& bytes, std::size_t index) {
    return bytes[kEntryListStart + index * kEntrySize + 4];
}

// The count is the big-endian 16-bit number in bytes 76 and 77, right before the entry list: 01 02
// means 258 entries.
std::size_t EntryCount(const Bytes& bytes) {
    return static_cast<std::size_t>(bytes[kEntryListStart - 2]) << 8 | bytes[kEntryListStart - 1];
}

// The length must not exceed the size of the bytes, or the copy would read past their end. A
// length equal to the size gives a full copy, as the case "sample-whole" uses it.
Bytes Cut(const Bytes& bytes, std::size_t length) {
    return Bytes(bytes.begin(), bytes.begin() + static_cast<std::ptrdiff_t>(length));
}

}  // namespace test_support

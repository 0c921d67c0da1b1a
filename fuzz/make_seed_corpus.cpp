// Writes the seed corpora of the fuzz targets: the bundled sample and small databases of
// each kind of bad input for load_export_fuzz, and field inputs of every type for
// field_text_fuzz.
//
// Usage: make-seed-corpus LOAD_EXPORT_DIR FIELD_TEXT_DIR
#include <cstdio>
#include <exception>
#include <filesystem>
#include <limits>
#include <string>
#include <vector>

#include "tools/pdb_writer/pdb_writer.h"
#include "tools/pdb_writer/sample_database.h"

using namespace pdb_writer;

namespace {

// One corpus file: `name` becomes the file name inside the target's folder, so it must be unique
// within its list, and `bytes` is the whole content.
struct Seed {
    std::string name;
    Bytes bytes;
};

// The order is a contract with Data(), which appends one value per track in this same sequence.
// The middle number picks the list of kNiners that a choice track uses: 0 for Mood, 1 for Sleep.
const std::vector<Track> kTracks = {
    {kInteger, 0, "Steps"}, {kReal, 0, "Weight"}, {kYesNo, 0, "Walked"},
    {kTime, 0, "Pill"},     {kChoice, 0, "Mood"}, {kChoice5, 1, "Sleep"},
};
// Each list has nine slots, and the unused ones are empty texts. Mood value 4 is "Poor", counting
// from 0, while 8 reaches an empty last slot.
const std::vector<NinerList> kNiners = {
    {{"Great", "Good", "Fair", "Low", "Poor", "", "", "", ""}},
    {{"Restful", "Light", "Broken", "", "", "", "", "", ""}},
};

// One data record for kTracks. Only the arguments vary; the yes, the time 8:30 and the sleep
// choice 1 are the same in each record. A change to the tracks needs the matching change here.
Bytes Data(std::uint32_t day, std::int32_t steps, float weight, std::uint8_t mood) {
    return DataRecord(day).Integer(steps).Real(weight).YesNo(1).Time(8, 30).Choice(mood).Choice(1);
}

// Summary, definitions of the six tracks and three data records.
std::vector<Record> SmallRecords() {
    // The positions matter to the With... helpers: index 0 is the summary, 1 the definitions and 2
    // to 4 the data of three consecutive days. The summary's 3, 6 and 2 must agree with the data
    // records, kTracks and kNiners, so that a seed is wrong only where a helper makes it so.
    const std::uint32_t day = DayNumber(2001, 4, 9);
    return {
        {SummaryRecord(3, 6, 2)},
        {DefinitionsRecord(kTracks, kNiners)},
        {Data(day, 5000, 82.5f, 0)},
        {Data(day + 1, -1, -0.00005f, 4)},
        {Data(day + 2, 0, 100000.0f, 8), 0x40},
    };
}

// The dates are constants rather than the current time, so they do not make the seeds differ from
// run to run.
Header SmallHeader() {
    Header header;
    header.creationDate = PalmSeconds(2001, 4, 9, 10, 15);
    header.modificationDate = PalmSeconds(2001, 4, 9, 18, 2, 41);
    return header;
}

Bytes Small() { return BuildPdb(SmallHeader(), SmallRecords()); }

// Shortens only: without the minimum, resize would pad a shorter input with zeros up to `size`.
// The parameter is a copy, so the caller's bytes stay whole for the next cut.
Bytes Cut(Bytes bytes, std::size_t size) {
    bytes.resize(std::min(bytes.size(), size));
    return bytes;
}

// `index` must be 0 to 4, as nothing checks it. The attributes are replaced, not combined, so
// index 4 would lose its 0x40.
Bytes WithAttributes(std::size_t index, std::uint8_t attributes) {
    auto records = SmallRecords();
    records[index].attributes = attributes;
    return BuildPdb(SmallHeader(), records);
}

// The attributes are written as well, so leaving out the last argument sets them to 0. `index` has
// the same range as in WithAttributes.
Bytes WithOffset(std::size_t index, std::uint32_t offset, std::uint8_t attributes = 0) {
    auto records = SmallRecords();
    records[index].offset = offset;
    records[index].attributes = attributes;
    return BuildPdb(SmallHeader(), records);
}

// Only the summary changes. The definitions still hold six tracks and two lists, so counts such as
// 40 and 2 promise more tracks than the file defines.
Bytes WithCounts(std::int16_t tracks, std::int16_t niners) {
    auto records = SmallRecords();
    records[0].bytes = SummaryRecord(3, tracks, niners);
    return BuildPdb(SmallHeader(), records);
}

// The summary's counts are taken from the vectors, so it agrees with the definitions and the data
// whatever is passed, as long as each size fits in 16 signed bits. The values in `data` must
// follow the order of `tracks`, which is not checked.
Bytes WithTracks(const std::vector<Track>& tracks, const std::vector<NinerList>& niners,
                 const std::vector<Bytes>& data) {
    std::vector<Record> records = {
        {SummaryRecord(static_cast<std::int16_t>(data.size()), static_cast<std::int16_t>(tracks.size()),
                       static_cast<std::int16_t>(niners.size()))},
        {DefinitionsRecord(tracks, niners)},
    };
    for (const Bytes& bytes : data) records.push_back({bytes});
    return BuildPdb(SmallHeader(), records);
}

// A header that claims `entries` entries and `tracks` tracks, and nothing behind it.
Bytes Claims(std::uint16_t entries, std::int16_t tracks, std::int16_t niners) {
    Header header = SmallHeader();
    // The count in the header is set apart from the record list, which holds the summary alone.
    // With 65535 entries claimed, a reader that trusts the count runs off the end of the file
    // after the first one.
    header.numRecords = entries;
    std::vector<Record> records = {{SummaryRecord(0, tracks, niners)}};
    return BuildPdb(header, records);
}

// Most seeds start from a good database and change one thing, so that the fuzzer begins close to
// each separate error path. The name of a seed says which.
std::vector<Seed> LoadExportSeeds() {
    const Bytes sample = SampleDatabase();
    const Bytes small = Small();
    const std::uint32_t day = DayNumber(2001, 4, 9);

    Header oddHeader = SmallHeader();
    oddHeader.name = std::string(32, 'N');  // no NUL
    // The name fills its 32 bytes, leaving no room for a terminator. The backup date below is one
    // second past 03:14:07, the last time that a signed 32-bit count of seconds from 1970 can
    // hold.
    oddHeader.version = 0xFFFF;
    oddHeader.creationDate = 0xFFFFFFFF;
    oddHeader.lastBackupDate = PalmSeconds(2038, 1, 19, 3, 14, 8);

    const float inf = std::numeric_limits<float>::infinity();
    // The cut sizes add up the parts of the file: a header of 78 bytes and 8 bytes per entry. 78 +
    // 8 * 5 + 3 = 121 ends three bytes into the sixth entry of the sample; in the small file, 2
    // bytes of gap, 16 of summary and 40 more end inside the definitions. The deleted seeds use
    // 0x80, 0xC0 and 0x81, which share the bit 0x80 and differ in the others, so the flag has to
    // be tested as a bit.
    std::vector<Seed> seeds = {
        {"sample.pdb", sample},
        {"small.pdb", small},
        {"empty.pdb", {}},
        {"no-records.pdb", BuildPdb(SmallHeader(), {})},
        {"odd-header.pdb", BuildPdb(oddHeader, SmallRecords())},
        {"cut-in-header.pdb", Cut(sample, 50)},
        {"cut-in-entries.pdb", Cut(sample, 78 + 8 * 5 + 3)},
        {"cut-in-definitions.pdb", Cut(small, 78 + 8 * 5 + 2 + 16 + 40)},
        {"cut-in-data-record.pdb", Cut(small, small.size() - 7)},
        {"deleted-summary.pdb", WithAttributes(0, 0x80)},
        {"deleted-definitions.pdb", WithAttributes(1, 0xC0)},
        {"deleted-data.pdb", WithAttributes(3, 0x81)},
        {"negative-track-count.pdb", WithCounts(-1, 1)},
        {"negative-niner-count.pdb", WithCounts(6, -1)},
        {"most-negative-counts.pdb", WithCounts(-32768, -32768)},
        {"more-tracks-than-defined.pdb", WithCounts(40, 2)},
        {"offset-past-end.pdb", WithOffset(3, 0x00100000)},
        {"definitions-past-end.pdb", WithOffset(1, 0x7FFFFFFF)},
        {"offset-2-31.pdb", WithOffset(3, 0x80000000)},
        {"offset-2-31-deleted.pdb", WithOffset(2, 0x80000000, 0x80)},
        {"offset-all-ones-summary.pdb", WithOffset(0, 0xFFFFFFFF)},
        {"offset-inside-header.pdb", WithOffset(2, 30)},
        {"type-codes-above-5.pdb",
         WithTracks({{kInteger, 0, "A"}, {6, 0, "Six"}, {kYesNo, 0, "B"}, {200, 0, "Big"}, {255, 0, "Max"}},
                    {}, {DataRecord(day).Integer(7).YesNo(0)})},
        {"choices-out-of-range.pdb",
         WithTracks({{kChoice, 0, "Nine"}, {kChoice, 1, "Last list"}, {kChoice5, 2, "No list"},
                     {kChoice, 255, "Far list"}},
                    kNiners, {DataRecord(day).Choice(9).Choice(8).Choice(0).Choice(255)})},
        {"slot-texts-without-nul.pdb",
         WithTracks({{kChoice, 0, "SixteenCharName!"}, {kInteger, 0, "AnotherLongName!"}},
                    {{{"SixteenCharText!", "SixteenCharText!", "", "", "", "", "", "", "AtTheVeryEnd!!!!"}}},
                    {DataRecord(day).Choice(0).Integer(1), DataRecord(day).Choice(8).Integer(2)})},
        {"day-numbers-out-of-range.pdb",
         WithTracks({{kInteger, 0, "N"}}, {},
                    {DataRecord(0).Integer(0), DataRecord(24105).Integer(1), DataRecord(24106).Integer(2),
                     DataRecord(48961).Integer(3), DataRecord(48962).Integer(4),
                     DataRecord(0xFFFFFFFF).Integer(5)})},
        {"special-values.pdb",
         WithTracks({{kReal, 0, "R"}, {kTime, 0, "T"}, {kInteger, 0, "I"}, {kYesNo, 0, "Y"}}, {},
                    {DataRecord(day).Real(inf).Time(0, 45).Integer(-2147483647 - 1).YesNo(255),
                     DataRecord(day).Real(-inf).Time(255, 255).Integer(256).YesNo(0),
                     DataRecord(day).RealBits(0x7FC00000).Time(30, 75).Integer(-1).YesNo(1),
                     DataRecord(day).RealBits(0x00000001).Time(12, 15).Integer(0).YesNo(1),
                     DataRecord(day).RealBits(0x7F7FFFFF).Time(10, 0).Integer(1).YesNo(1)})},
        {"claims-65535-entries.pdb", Claims(65535, 0, 0)},
        {"claims-32767-tracks.pdb", Claims(6, 32767, 0)},
        {"claims-most-of-both.pdb", Claims(4, 32767, 32767)},
    };
    return seeds;
}

// A field_text_fuzz input; see the layout at the top of field_text_fuzz.cpp.
Bytes FieldInput(std::uint8_t typeCode, std::uint8_t ninerIndex, std::int8_t tracks, std::int8_t niners,
                 std::uint32_t day, std::uint32_t realBits, std::uint32_t headerDate, std::uint32_t field,
                 const Bytes& definitions = {}) {
    // The signed counts travel as single bytes: -1 is stored as 0xFF, and the fuzz target casts it
    // back to -1.
    Bytes out = {typeCode, ninerIndex, static_cast<std::uint8_t>(tracks), static_cast<std::uint8_t>(niners)};
    // Four bytes are in place already and four words follow, so the definitions start at byte 20,
    // where the target expects them. The order of these calls is the layout.
    Append32(out, day);
    Append32(out, realBits);
    Append32(out, headerDate);
    Append32(out, field);
    out.insert(out.end(), definitions.begin(), definitions.end());
    return out;
}

std::vector<Seed> FieldTextSeeds() {
    // Shared by the seeds that need texts for their choices. The counts 6 and 2 match it; -1 and
    // 127 deliberately do not.
    const Bytes definitions = DefinitionsRecord(kTracks, kNiners);
    const std::uint32_t day = DayNumber(2001, 4, 9);
    const std::uint32_t date = PalmSeconds(2001, 4, 9, 10, 15);
    // The target formats the day, the real, the header date and the field independently, so one
    // seed carries an edge case for several of them at once. A field shorter than four bytes
    // stands in the high end of its word, as in 0x02000000 for choice 2.
    return {
        {"integer", FieldInput(kInteger, 0, 0, 0, day, 0x3F800000, date, 0xFFFFFFFF)},
        {"real", FieldInput(kReal, 0, 0, 0, 24106, 0x449A522B, 0, 0x47C35000)},
        {"real-small", FieldInput(kReal, 0, 0, 0, 48961, 0x38D1B717, 0xFFFFFFFF, 0xB851B717)},
        {"real-infinite", FieldInput(kReal, 0, 0, 0, 48962, 0x7F800000, 2082844800, 0xFF800000)},
        {"yes-no", FieldInput(kYesNo, 0, 0, 0, 24105, 0x7FC00000, date, 0xFF000000)},
        {"time", FieldInput(kTime, 0, 0, 0, day, 0x00000001, date, 0x0C0F0000)},
        {"choice", FieldInput(kChoice, 1, 6, 2, day, 0x7F7FFFFF, date, 0x02000000, definitions)},
        {"choice-9", FieldInput(kChoice5, 0, 6, 2, day, 0x80000000, date, 0x09000000, definitions)},
        {"choice-list-missing", FieldInput(kChoice, 2, 6, 2, day, 0, date, 0x08000000, definitions)},
        {"negative-tracks", FieldInput(kChoice, 0, -1, 1, day, 0, date, 0x00000000, definitions)},
        {"negative-block", FieldInput(kChoice, 0, 6, -1, day, 0, date, 0x00000000, definitions)},
        {"type-6", FieldInput(6, 0, 6, 2, day, 0, date, 0x01020304, definitions)},
        {"type-255", FieldInput(255, 255, 127, 127, 0, 0, 0, 0xFFFFFFFF, definitions)},
    };
}

void WriteSeeds(const std::filesystem::path& folder, const std::vector<Seed>& seeds) {
    // Creates missing parent folders too and accepts a folder that exists. Files already there
    // under other names are left alone, so a renamed seed leaves its old file behind.
    std::filesystem::create_directories(folder);
    for (const Seed& seed : seeds) WriteFile((folder / seed.name).string(), seed.bytes);
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: make-seed-corpus LOAD_EXPORT_DIR FIELD_TEXT_DIR\n");
        return 2;
    }
    // The first corpus is written before the second is built, so a failure in the second leaves
    // the first on disk. Exit code 1 means such a failure, 2 a wrong number of arguments.
    try {
        WriteSeeds(argv[1], LoadExportSeeds());
        WriteSeeds(argv[2], FieldTextSeeds());
    } catch (const std::exception& failure) {
        std::fprintf(stderr, "make-seed-corpus: %s\n", failure.what());
        return 1;
    }
    return 0;
}

// Writes databases of random content for comparing the outputs of two builds of
// mavrix-cli (tools/compare-outputs.sh): every type code, names and texts that the formats
// must quote or escape, the edges of every value, deleted, misplaced and cut-short records,
// counts that disagree with the definitions. Most of them still load, so that the outputs
// have content to compare.
//
// The same seed gives the same files on every run and platform, and file N does not depend
// on COUNT: each file has its own sequence of numbers.
//
// Usage: make-random-databases DIR COUNT [SEED]
#include <algorithm>
#include <charconv>
#include <cstdio>
#include <cstring>
#include <exception>
#include <filesystem>
#include <string>
#include <vector>

#include "tools/pdb_writer/pdb_writer.h"

using namespace pdb_writer;

namespace {

// Used when SEED is left out. A change here gives every such run other files from db-0002.pdb on.
constexpr std::uint32_t kDefaultSeed = 20260601;
// Day numbers as the data records carry them. They lie 24855 days apart, and 2147483647 / 86400 is
// 24855.1, so the range ends on the day where signed 32-bit Unix seconds run out.
constexpr std::uint32_t kFirstDay = 24106;  // 1970-01-01
constexpr std::uint32_t kLastDay = 48961;   // 2038-01-19
constexpr std::uint32_t kSummaryBytes = 16;

// Supplies the choices for one file. Each draw advances the one sequence, so adding, removing or
// reordering a draw anywhere changes whatever that file draws afterwards.
class Random {
public:
    explicit Random(std::uint32_t seed) : m_sequence(seed) {}

    std::uint32_t Bits32() {
        // The two halves are drawn in separate statements because the operands of | have no fixed
        // order of evaluation. The first draw is the high half.
        const std::uint32_t high = m_sequence.Next(65536);
        return high << 16 | m_sequence.Next(65536);
    }
    // 0 to below - 1.
    std::uint32_t Below(std::uint32_t below) { return below <= 65536 ? m_sequence.Next(below) : Bits32() % below; }
    // low to high, both included.
    std::int32_t Between(std::int32_t low, std::int32_t high) {
        // Between(-1000, 20000) draws from 21001 values: 0 gives -1000 and 21000 gives 20000. low
        // must not exceed high, and high - low must fit a signed 32-bit integer.
        return low + static_cast<std::int32_t>(Below(static_cast<std::uint32_t>(high - low) + 1));
    }
    // Percent(0) is never true and Percent(100) always is, yet both use up a draw.
    bool Percent(std::uint32_t percent) { return Below(100) < percent; }
    // Something that makes a database damaged or not a Corvel database: never in a sound one.
    bool Damage(std::uint32_t percent) { return m_damaged && Percent(percent); }
    // Must be called before the first Damage of a file. While it is false, Damage answers without
    // drawing at all.
    void SetDamaged(bool damaged) { m_damaged = damaged; }
    template <class T>
    const T& Pick(const std::vector<T>& items) {
        // items must not be empty. The reference points into items, so a caller that passes a
        // temporary vector has to copy the element within the same expression. Draws written
        // inside such a vector are made before the draw that picks, whichever element wins.
        return items[Below(static_cast<std::uint32_t>(items.size()))];
    }

private:
    Sequence m_sequence;
    bool m_damaged = true;
};

// Each file's seed: the generator's consecutive seeds would give related sequences.
std::uint32_t FileSeed(std::uint32_t seed, std::uint32_t index) {
    // Every step can be undone: the multipliers are odd, and x ^= x >> n loses nothing. Under one
    // seed, two different indexes therefore never end up with the same result.
    std::uint32_t x = seed ^ (index * 0x9E3779B9u);
    x ^= x >> 16;
    x *= 0x7FEB352Du;
    x ^= x >> 15;
    x *= 0x846CA68Bu;
    x ^= x >> 16;
    return x;
}

// Pick chooses by position, so adding or moving an entry in this list or the ones below changes
// the files that a given seed produces.
const std::vector<std::string> kWords = {
    "Weight", "Steps", "Mood", "Sleep", "Pill", "Water", "Pain", "Walked", "Blood sugar", "Headache",
    "Notes",  "Great", "Good", "Fair",  "Low",  "Poor",  "Light", "None",  "Restful",     "A",
};

// Texts that a format must quote, escape, scrub or convert, texts that look like other
// values, and texts at the edges of their 16-byte slot.
const std::vector<std::string> kOddTexts = {
    "date", "Date", "DATE", "date (2)", " date", "date ", "Track 1", "Track 2", "Weight (2)",
    "SixteenCharName!", "AtTheVeryEnd!!!!", "a,b", "\"quoted\"", "say \"hi\"", "\"", ",", ",,\"\"",
    "line\r\nbreak", "cr\ronly", "lf\nonly", "\ttab", "tab\tin", "\x01\x02\x1b[31m", "bell\a", "del\x7f",
    "caf\xe9", "\x80\x81\x8d\x8f\x90\x9d", "\xa0nbsp", "\xff\xfe", "\xc3\xa9 utf-8", "<b>bold</b>",
    "</script>", "a&b", "&amp;", "'single'", "back\\slash", "=1+2", "+41", "-5", "@SUM(A1)", "a;b", "1",
    "-1", "0.5", "1e5", "2001-04-09", "true", "null", "  ", " lead", "trail ", "\\u0000", "\"}]", "<!--",
    "]]>", "%s%n", std::string("nul\0after", 9), "\x85\x96\x97\x99", "\xef\xbb\xbf" "bom",
};

// lowest sets the kind of text: 1 keeps NUL out, 0x80 leaves only bytes beyond ASCII, 0 allows
// everything.
std::string RandomBytes(Random& random, std::uint8_t lowest, std::size_t size) {
    std::string text;
    for (std::size_t i = 0; i < size; ++i) {
        text.push_back(static_cast<char>(random.Between(lowest, 255)));
    }
    return text;
}

// A name or choice text of up to 16 bytes.
std::string Text(Random& random) {
    // The number of case labels is the weight: of twelve draws, four give a plain word, three an
    // odd text, and one each a numbered word, a word with an inserted byte, the two kinds of
    // random bytes and the empty text.
    switch (random.Below(12)) {
        case 0:
        case 1:
        case 2:
        case 3:
            return random.Pick(kWords);
        case 4: {
            const std::string word = random.Pick(kWords);
            // The longest word has 11 bytes, so a space and two digits make 14 at most, within the
            // 16 of a slot.
            return word + " " + std::to_string(random.Below(100));
        }
        case 5:
        case 6:
        case 7:
            return random.Pick(kOddTexts);
        case 8: {  // a word with one byte that needs care somewhere
            const std::vector<char> bytes = {',', '"', '\r', '\n', '\t', '\x01', '\x1f', '\x7f',
                                             '\x80', '\xe9', '\xff', '<', '&', ';', '\\', '\''};
            std::string text = random.Pick(kWords);
            // One more than the size, so that the byte can also land behind the last letter.
            const std::uint32_t at = random.Below(static_cast<std::uint32_t>(text.size()) + 1);
            text.insert(at, 1, random.Pick(bytes));
            return text.substr(0, 16);
        }
        case 9:
            return RandomBytes(random, 1, 1 + random.Below(16));
        case 10:
            return RandomBytes(random, 0x80, 1 + random.Below(16));
        default:
            return "";
    }
}

// The draws for one call's arguments are made one by one here: the order in which a
// compiler evaluates arguments is not fixed, and the files must not depend on it.
std::uint32_t RandomDay(Random& random, int firstYear, int years) {
    const int year = firstYear + random.Between(0, years - 1);
    const int month = 1 + static_cast<int>(random.Below(12));
    // Days stop at 28, which every month has, so no date needs checking.
    return DayNumber(year, month, 1 + static_cast<int>(random.Below(28)));
}

std::uint32_t RandomSeconds(Random& random, int firstYear, int years) {
    const std::uint32_t day = RandomDay(random, firstYear, years);
    // Goes from days to seconds by way of 1970-01-01, which is known on both scales. For earlier
    // years day - kFirstDay wraps, and the unsigned sum wraps back: one day before gives -86400
    // modulo 2^32, which lands a day before 1970.
    return (day - kFirstDay) * 86400u + PalmSeconds(1970, 1, 1) + random.Below(86400);
}

std::uint32_t RandomHeaderDate(Random& random) {
    switch (random.Below(20)) {
        case 0:
            return 0;
        case 1:
            return 0xFFFFFFFF;
        case 2:
            return RandomSeconds(random, 1904, 66);
        case 3:  // the last second that the header dates show, and the first they do not
            // Second 7 is Unix time 2147483647, the largest signed 32-bit value; second 8 is the
            // first beyond it.
            return PalmSeconds(2038, 1, 19, 3, 14, 7 + random.Between(0, 1));
        case 4:
            return RandomSeconds(random, 2038, 60);
        case 5:  // around the changes of daylight saving time in New York
            // Read as UTC, the clocks change at 07:00 on this day and at 06:00 on 3 November, so
            // each window of 7200 seconds has an hour on either side of the change.
            return PalmSeconds(2024, 3, 10, 6) + random.Below(7200);
        case 6:
            return PalmSeconds(2024, 11, 3, 5) + random.Below(7200);
        case 7:
            return random.Bits32();
        default:
            // Twelve of the twenty draws come here, to the years 1998 to 2030.
            return RandomSeconds(random, 1998, 33);
    }
}

// Fields that no branch touches keep the defaults of Header, among them the name in most files.
Header RandomHeader(Random& random) {
    Header header;
    if (random.Damage(12)) {
        switch (random.Below(4)) {
            case 0:
                header.name = std::string(32, 'N');  // no NUL
                break;
            case 1:
                header.name = Text(random);
                break;
            case 2:
                // The literal is in two pieces because \x takes every hexadecimal digit that
                // follows: in one piece, D and B would become part of the escape.
                header.name = "Corvel\x01" "DB";
                break;
            default:
                header.name = RandomBytes(random, 1, random.Below(33));
                break;
        }
    } else if (random.Percent(10)) {
        header.name = random.Pick(std::vector<std::string>{"<Corvel & \"DB\">", "caf\xe9 \x80\xff", "", "Sleep 2"});
    }
    if (random.Percent(20)) header.attributes = static_cast<std::uint16_t>(random.Below(65536));
    // The edges lie around the top bit of the 16-bit field, where a signed reading turns negative.
    // The other 85 percent are versions 0 to 4.
    header.version = random.Percent(15) ? static_cast<std::uint16_t>(random.Pick(std::vector<std::uint32_t>{
                                              0x7FFF, 0x8000, 0xFFFF, random.Below(65536)}))
                                        : static_cast<std::uint16_t>(random.Below(5));
    header.creationDate = RandomHeaderDate(random);
    header.modificationDate = RandomHeaderDate(random);
    header.lastBackupDate = random.Percent(30) ? 0 : RandomHeaderDate(random);
    header.modificationNumber = random.Below(1000);
    if (random.Percent(5)) {
        header.type = RandomBytes(random, 0, 4);
        header.creator = RandomBytes(random, 0, 4);
    }
    // A unique ID has 24 bits in this format, so the top byte is dropped.
    header.uniqueIDSeed = random.Bits32() & 0xFFFFFF;
    return header;
}

// What record 1 holds. A track's ninerIndex is a position in niners, and nothing here guarantees
// that the position exists.
struct Definitions {
    std::vector<Track> tracks;
    std::vector<NinerList> niners;
};

std::uint8_t RandomTypeCode(Random& random) {
    if (!random.Damage(12)) return static_cast<std::uint8_t>(random.Below(6));
    // 6 + Below(250) covers 6 to 255, every code beyond the six known ones.
    return static_cast<std::uint8_t>(random.Pick(std::vector<std::uint32_t>{6, 7, 8, 200, 255, 6 + random.Below(250)}));
}

// Lists come before tracks because a choice track needs listCount to pick its list. In a file
// without damage there is at least one list, and every choice track refers to one that exists.
Definitions RandomDefinitions(Random& random) {
    Definitions definitions;
    const std::uint32_t size = random.Below(100);
    // Of a hundred draws, 4 give no tracks, 76 give 1 to 8, 16 give 9 to 20 and 4 give 21 to 60.
    const int trackCount = size < 4 ? 0 : size < 80 ? random.Between(1, 8) : size < 96 ? random.Between(9, 20)
                                                                                          : random.Between(21, 60);
    const int listCount = random.Damage(10) ? 0 : random.Between(1, 4);
    for (int index = 0; index < listCount; ++index) {
        NinerList list;
        const int filled = random.Between(0, 9);
        for (int choice = 0; choice < 9; ++choice) {
            // Slots past filled still get a text now and then, and Text itself can return an empty
            // one, so a list can have holes between its choices.
            if (choice < filled || random.Percent(10)) list.choices[choice] = Text(random);
        }
        definitions.niners.push_back(list);
    }
    for (int index = 0; index < trackCount; ++index) {
        Track track{RandomTypeCode(random)};
        const bool choice = track.typeCode == kChoice || track.typeCode == kChoice5;
        if (choice && listCount > 0 && !random.Damage(15)) {
            track.ninerIndex = static_cast<std::uint8_t>(random.Below(static_cast<std::uint32_t>(listCount)));
        } else if (choice || random.Percent(10)) {  // a list that is not there; other types ignore it
            // Lists are numbered from 0, so listCount is the first number without one. The random
            // byte may still hit a list that exists.
            track.ninerIndex = static_cast<std::uint8_t>(
                random.Pick(std::vector<std::uint32_t>{static_cast<std::uint32_t>(listCount), 255, random.Below(256)}));
        }
        // Takes over an earlier track's name to get duplicates. The first track has none to copy,
        // and Below needs at least one candidate.
        if (index > 0 && random.Percent(12)) {
            track.name = definitions.tracks[random.Below(static_cast<std::uint32_t>(index))].name;
        } else {
            track.name = Text(random);
        }
        definitions.tracks.push_back(track);
    }
    return definitions;
}

// Days that the report shows a date for, and days outside them.
const std::vector<std::uint32_t> kEdgeDays = {
    kFirstDay, kFirstDay + 1, kLastDay - 1, kLastDay, DayNumber(2000, 2, 29), DayNumber(2024, 3, 10), DayNumber(2024, 11, 3),
};
// The first two neighbours, 24105 and 48962, are one day outside the range on either side.
// EdgesDatabase also uses this list, in order, for its first records.
const std::vector<std::uint32_t> kOddDays = {
    0, 1, kFirstDay - 1, kLastDay + 1, 0x7FFFFFFF, 0x80000000, 0xFFFFFFFF, DayNumber(1904, 1, 1), DayNumber(1969, 12, 31),
};

// Bit patterns of signed values, cast back when they are written. Most sit in pairs around a
// change in the number of digits, such as 9999 and 10000, or 99999999 and 100000000, with both
// signs.
const std::vector<std::uint32_t> kOddIntegers = {
    0x80000000, 0x7FFFFFFF, 0xFFFFFFFF, 0,
    static_cast<std::uint32_t>(-99999999), 99999999, static_cast<std::uint32_t>(-100000000), 100000000,
    9999, 10000, static_cast<std::uint32_t>(-9999), static_cast<std::uint32_t>(-10000), 0x80000001,
};

// Reals are listed as bits because loading a signalling NaN such as 0x7F800001 as a float can turn
// it into a quiet one on some processors. 1.0f gives 0x3F800000.
std::uint32_t FloatBits(float value) {
    std::uint32_t bits;
    std::memcpy(&bits, &value, sizeof bits);
    return bits;
}

// Some entries coincide once rounded: 16777217 has no float of its own and becomes 16777216, and
// 9999.9999f becomes 10000, as floats of that size are 1/1024 apart. 10000.001f is the next float
// above.
const std::vector<std::uint32_t> kOddReals = {
    0x7FC00000, 0xFFC00000, 0x7F800001, 0x7FFFFFFF,  // NaNs, quiet, signalling, negative
    0x7F800000, 0xFF800000, 0x00000000, 0x80000000,  // infinities, zeros
    0x00000001, 0x007FFFFF, 0x80000001, 0x00400000, 0x00800000,  // subnormals and the least normal
    0x7F7FFFFF, 0xFF7FFFFF,  // the largest
    FloatBits(1e10f), FloatBits(1e30f), FloatBits(-1e30f), FloatBits(1e-30f), FloatBits(10000.0f),
    FloatBits(10000.001f), FloatBits(0.0001f), FloatBits(0.00009999f), FloatBits(9999.9999f), FloatBits(0.1f),
    FloatBits(1.0f / 3.0f), FloatBits(16777216.0f), FloatBits(16777217.0f), FloatBits(123456789.0f),
    FloatBits(-0.00005f), FloatBits(99999.99f), FloatBits(2147483648.0f), FloatBits(-2147483648.0f),
};

// Adds the value of one track to a data record. The caller goes through the tracks in order, since
// the record holds bare values whose meaning comes only from the definitions.
void AppendField(Random& random, DataRecord& data, const Track& track, const Definitions& definitions) {
    switch (track.typeCode) {
        case kInteger:
            // The second test sees only the remaining 40 percent: 60 percent are ordinary numbers,
            // 16 percent odd ones and 24 percent any 32 bits.
            if (random.Percent(60)) {
                data.Integer(random.Between(-1000, 20000));
            } else if (random.Percent(40)) {
                data.Integer(static_cast<std::int32_t>(random.Pick(kOddIntegers)));
            } else {
                data.Integer(static_cast<std::int32_t>(random.Bits32()));
            }
            break;
        case kReal:
            if (random.Percent(60)) {
                // Dividing by 3 mostly gives values without a finite decimal form, which put the
                // rounding of the output to work.
                const float divisor = random.Pick(std::vector<float>{1.0f, 10.0f, 100.0f, 1000.0f, 3.0f});
                data.Real(static_cast<float>(random.Between(-5000, 200000)) / divisor);
            } else if (random.Percent(60)) {
                data.RealBits(random.Pick(kOddReals));
            } else {
                data.RealBits(random.Bits32());
            }
            break;
        case kYesNo:
            data.YesNo(random.Percent(88) ? static_cast<std::uint8_t>(random.Below(2))
                                          : static_cast<std::uint8_t>(random.Pick(
                                                std::vector<std::uint32_t>{2, 0x80, 0xFF, random.Below(256)})));
            break;
        case kTime: {
            // Of twenty draws, eleven are ordinary times without a zero part, three are unset, two
            // have zeros in the hour or minute, one falls in the hour of noon and three are any
            // two bytes.
            const std::uint32_t kind = random.Below(20);
            if (kind < 11) {
                const auto hour = static_cast<std::uint8_t>(random.Between(1, 23));
                data.Time(hour, static_cast<std::uint8_t>(random.Between(1, 59)));
            } else if (kind < 14) {
                data.Time(255, 255);  // not set
            } else if (kind < 16) {
                const auto hour = static_cast<std::uint8_t>(random.Percent(50) ? 0 : random.Between(1, 23));
                data.Time(hour, static_cast<std::uint8_t>(random.Percent(50) ? 0 : random.Between(0, 59)));
            } else if (kind < 17) {
                data.Time(12, static_cast<std::uint8_t>(random.Between(0, 59)));
            } else {
                const auto hour = static_cast<std::uint8_t>(random.Below(256));
                data.Time(hour, static_cast<std::uint8_t>(random.Below(256)));
            }
            break;
        }
        case kChoice:
        case kChoice5: {
            // Kept when the track's list does not exist: all nine positions then count as filled.
            std::uint32_t filled = 9;
            if (track.ninerIndex < definitions.niners.size()) {
                const auto& choices = definitions.niners[track.ninerIndex].choices;
                // Counts the texts and not the last position used. With choices at 0, 1 and 7 it
                // gives 3, so positions 0 to 2 are drawn and 2 is an empty one.
                filled = static_cast<std::uint32_t>(std::count_if(choices.begin(), choices.end(),
                                                                  [](const std::string& text) { return !text.empty(); }));
            }
            if (random.Percent(70)) {
                // An empty list gives 0, and Below needs at least 1: position 0 is then written.
                data.Choice(static_cast<std::uint8_t>(random.Below(std::max(filled, 1u))));
            } else if (!random.Damage(40)) {
                // Any of the nine slots, filled or not. Only the branch below goes past them, and
                // only in a file with damage.
                data.Choice(static_cast<std::uint8_t>(random.Below(9)));
            } else {
                data.Choice(static_cast<std::uint8_t>(random.Pick(std::vector<std::uint32_t>{9, 10, 255, random.Below(256)})));
            }
            break;
        }
        default:
            break;  // an unknown type takes no bytes
    }
}

// Of a hundred draws, 5 give no data records, 20 give 1 to 5, 45 give 6 to 60 and 30 give 61 to
// 400.
std::uint32_t RecordCount(Random& random) {
    const std::uint32_t size = random.Below(100);
    if (size < 5) return 0;
    if (size < 25) return random.Between(1, 5);
    if (size < 70) return random.Between(6, 60);
    return random.Between(61, 400);
}

// Walks through the days like a diary, mostly one forward per record, and gives each record a
// value for every track. The day is unsigned and may wrap when the walk starts at an odd day.
std::vector<Record> RandomDataRecords(Random& random, const Definitions& definitions, std::uint32_t count) {
    std::vector<Record> records;
    std::uint32_t day = random.Damage(10) ? random.Pick(random.Percent(50) ? kEdgeDays : kOddDays)
                                          : RandomDay(random, 1999, 31);
    // Half of the files delete no records by this percentage; the random attributes further down
    // can still set the deleted bit in them.
    const std::uint32_t deletedPercent = random.Percent(50) ? 0 : random.Between(1, 20);
    for (std::uint32_t index = 0; index < count; ++index) {
        const std::uint32_t step = random.Below(100);
        // 70 percent move on by one day, 15 by 0 to 9, 5 go back by 0 to 29, and the last 10
        // repeat the day.
        if (step < 70) {
            day += 1;
        } else if (step < 85) {
            day += random.Below(10);  // gaps, and one day twice
        } else if (step < 90) {
            day -= random.Below(30);
        }
        // A copy, so that one record with an edge day does not move the days of those after it.
        std::uint32_t recordDay = day;
        if (random.Percent(3)) {
            recordDay = random.Damage(50) ? random.Pick(kOddDays) : random.Pick(kEdgeDays);
        }
        DataRecord data(recordDay);
        for (const Track& track : definitions.tracks) AppendField(random, data, track, definitions);
        Record record{data};
        if (random.Damage(3) && record.bytes.size() > 1) {  // cut short: the next record's bytes are read
            // At least one byte stays and at least one goes: a record of 9 bytes keeps 1 to 8.
            record.bytes.resize(random.Between(1, static_cast<std::int32_t>(record.bytes.size()) - 1));
        } else if (random.Percent(3)) {
            for (int extra = random.Between(1, 8); extra > 0; --extra) record.bytes.push_back(static_cast<std::uint8_t>(random.Below(256)));
        }
        if (random.Percent(deletedPercent)) {
            record.attributes = 0x80;
        } else if (random.Percent(30)) {
            record.attributes = static_cast<std::uint8_t>(random.Below(256));  // deleted or not, with other bits
        } else {
            record.attributes = 0x40;
        }
        record.uniqueID = random.Bits32() & 0xFFFFFF;
        records.push_back(record);
    }
    return records;
}

// What the summary record claims, which may differ from what the file holds. The fields are signed
// 16-bit, so negative claims are possible.
struct Counts {
    std::int16_t records;
    std::int16_t tracks;
    std::int16_t niners;
};

// most limits how far the second case goes beyond the true count; it must be at least 4, the lower
// end of that draw.
std::int16_t DisagreeingCount(Random& random, std::int16_t count, std::int16_t most) {
    switch (random.Below(6)) {
        case 0:
            return static_cast<std::int16_t>(count + random.Between(1, 3));
        case 1:  // the definitions then read on into the data records
            return static_cast<std::int16_t>(count + random.Between(4, most));
        case 2:
            return static_cast<std::int16_t>(std::max(0, count - random.Between(1, 3)));
        case 3:
            return 0;
        case 4:
            return -1;
        default:
            return static_cast<std::int16_t>(-random.Between(2, 40));
    }
}

Counts RandomCounts(Random& random, const Definitions& definitions, std::uint32_t dataRecords) {
    Counts counts{static_cast<std::int16_t>(dataRecords), static_cast<std::int16_t>(definitions.tracks.size()),
                  static_cast<std::int16_t>(definitions.niners.size())};
    if (random.Percent(25)) {
        // Uses Percent and not Damage, so a wrong number of records also occurs in files that are
        // otherwise sound.
        counts.records = static_cast<std::int16_t>(random.Pick(
            std::vector<std::int32_t>{0, -1, -32768, 32767, counts.records + 1, counts.records / 2}));
    }
    if (random.Damage(12)) counts.tracks = DisagreeingCount(random, counts.tracks, 40);
    if (random.Damage(8)) counts.niners = DisagreeingCount(random, counts.niners, 6);
    // Negative counts mostly with a block size that is not: the load then goes on.
    if (counts.tracks < 0 && counts.tracks * 18 + counts.niners * 192 < 0 && random.Percent(70)) {
        // Rounds up to the fewest lists that outweigh the tracks. With -20 tracks the size lacks
        // 360 bytes, (360 + 191) / 192 gives 2 lists, and -360 + 384 leaves 24.
        counts.niners = static_cast<std::int16_t>((-counts.tracks * 18 + 191) / 192);
    }
    if (counts.niners < 0 && counts.tracks * 18 + counts.niners * 192 < 0 && random.Percent(70)) {
        // The same the other way round: -1 lists lack 192 bytes, (192 + 17) / 18 gives 11 tracks,
        // and 198 - 192 leaves 6.
        counts.tracks = static_cast<std::int16_t>((-counts.niners * 192 + 17) / 18);
    }
    if (random.Damage(2)) {  // a negative size of the definitions: the load ends with "Out of memory."
        // Even with three lists, -32768 * 18 + 3 * 192 is -589248, so the size is negative for
        // every draw below.
        counts.tracks = -32768;
        counts.niners = static_cast<std::int16_t>(random.Between(0, 3));
    }
    return counts;
}

// Gives every record an offset, its bytes placed behind the entries in the order given;
// returns the bytes placed.
Bytes Place(std::vector<Record>& records, const std::vector<std::size_t>& order) {
    Bytes placed;
    // The header's 78 bytes, 8 for each entry and 2 of padding: three records start at 104.
    // RandomDatabase computes the file size from the same layout, so the two must change together.
    const std::size_t start = 78 + 8 * records.size() + 2;
    for (const std::size_t index : order) {
        // order must name every record exactly once, or one keeps an offset that was never set.
        // The entries stay in their own order; only the bytes move.
        records[index].offset = static_cast<std::uint32_t>(start + placed.size());
        placed.insert(placed.end(), records[index].bytes.begin(), records[index].bytes.end());
    }
    return placed;
}

std::vector<std::size_t> RandomOrder(Random& random, std::size_t count) {
    std::vector<std::size_t> order(count);
    for (std::size_t index = 0; index < count; ++index) order[index] = index;
    if (!random.Damage(15)) return order;
    switch (random.Below(3)) {
        case 0:
            // A Fisher-Yates shuffle: each place from the last down swaps with one at or before
            // it, so all orders can come up.
            for (std::size_t index = count; index > 1; --index) {
                std::swap(order[index - 1], order[random.Below(static_cast<std::uint32_t>(index))]);
            }
            break;
        case 1:  // records 0 and 1 behind the data
            // Four records 0 1 2 3 become 2 3 0 1. The minimum keeps the middle within range when
            // there are fewer than two.
            std::rotate(order.begin(), order.begin() + static_cast<std::ptrdiff_t>(std::min<std::size_t>(2, count)),
                        order.end());
            break;
        default:
            std::reverse(order.begin(), order.end());
            break;
    }
    return order;
}

Bytes RandomDatabase(Random& random) {
    // About a third of the files get no damage at all. In the others each Damage call decides for
    // itself, so Damage(10) strikes in 6.5 percent of all files.
    random.SetDamaged(random.Percent(65));
    if (random.Damage(1)) return {};
    Header header = RandomHeader(random);
    const Definitions definitions = RandomDefinitions(random);
    const std::uint32_t dataCount = RecordCount(random);
    // Based on the records as generated. The removals further down do not adjust it, so the
    // summary then disagrees with the file.
    const Counts counts = RandomCounts(random, definitions, dataCount);

    std::vector<Record> records = {
        {SummaryRecord(counts.records, counts.tracks, counts.niners), static_cast<std::uint8_t>(random.Percent(80) ? 0x40 : 0)},
        {DefinitionsRecord(definitions.tracks, definitions.niners), static_cast<std::uint8_t>(random.Percent(80) ? 0x40 : 0)},
    };
    const std::vector<Record> data = RandomDataRecords(random, definitions, dataCount);
    records.insert(records.end(), data.begin(), data.end());

    // 11 stands for no change. The cases act on whole records and come before Place, which needs
    // their final number and sizes.
    switch (random.Damage(22) ? random.Below(11) : 11) {
        case 0:
            records[0].attributes = 0x80;
            break;
        case 1:
        case 2:
            records[1].attributes = static_cast<std::uint8_t>(0x80 | random.Below(128));
            break;
        case 3:
            records[0].attributes = records[1].attributes = 0x80;
            break;
        case 4:
            // Only the contents change places; the attributes stay with their positions.
            std::swap(records[0].bytes, records[1].bytes);
            break;
        case 5:  // no definitions, no data
            records.resize(1);
            break;
        case 6:  // no record 1: the first data record takes its place
            records.erase(records.begin() + 1);
            break;
        case 7:  // no record 0: the definitions are read as the summary
            records.erase(records.begin());
            break;
        case 8:
            records.clear();
            break;
        case 9:  // a short summary: its counts come from the definitions' bytes
            // Below(16) gives 0 to 15, so the summary always loses at least one byte.
            records[0].bytes.resize(random.Below(kSummaryBytes));
            break;
        case 10:
            // The size itself can be drawn too, and then the definitions stay whole.
            records[1].bytes.resize(random.Below(static_cast<std::uint32_t>(records[1].bytes.size()) + 1));
            break;
        default:
            break;
    }

    // From here on only offsets, the header's count and the finished bytes change. Resizing a
    // record after this would leave the offsets of those behind it wrong.
    const Bytes placed = Place(records, RandomOrder(random, records.size()));
    const std::uint32_t entriesEnd = static_cast<std::uint32_t>(78 + 8 * records.size());
    const std::uint32_t fileSize = entriesEnd + 2 + static_cast<std::uint32_t>(placed.size());
    // Without records, any would call Below(0) and there would be no entry to change.
    if (!records.empty()) {
        const auto any = [&] { return random.Below(static_cast<std::uint32_t>(records.size())); };
        if (random.Damage(6)) {
            const std::uint32_t offset =
                random.Pick(std::vector<std::uint32_t>{fileSize, fileSize + 1 + random.Below(1000), 0x00100000, 0x7FFFFFFF});
            records[any()].offset = offset;
        }
        if (random.Damage(2)) {  // the readers cannot seek there: the walk ends at it
            const std::uint32_t offset =
                random.Pick(std::vector<std::uint32_t>{0x80000000, 0xFFFFFFFF, 0x80000000 | random.Bits32()});
            records[any()].offset = offset;
        }
        // Points a record into the header or the entries. Both sides draw; C++17 evaluates the
        // right side of an assignment first, so the offset is drawn before the record on every
        // compiler.
        if (random.Damage(2)) records[any()].offset = random.Below(entriesEnd);
        if (random.Damage(3)) {  // two entries of one record
            const std::uint32_t from = any();
            records[any()].offset = records[from].offset;
        }
    }
    if (random.Damage(4)) {  // the extra entries are read from the records' bytes
        header.numRecords = static_cast<std::uint16_t>(records.size() + random.Between(1, 10));
    } else if (random.Damage(3) && !records.empty()) {
        // Below the true number in every case, down to 0: the last entries are then not counted.
        header.numRecords = static_cast<std::uint16_t>(random.Below(static_cast<std::uint32_t>(records.size())));
    }
    // The format stores no lengths, so bytes added after the last record placed look like part of
    // it.
    Bytes trailer = placed;
    if (random.Percent(3)) {
        for (int extra = random.Between(1, 64); extra > 0; --extra) trailer.push_back(static_cast<std::uint8_t>(random.Below(256)));
    }

    Bytes bytes = BuildPdb(header, records, trailer);
    // 5 means uncut. Of the files that are cut, four in five lose 1 to 40 bytes at the end and one
    // in five is cut at any length, down to nothing.
    const std::uint32_t cut = random.Damage(10) ? random.Below(5) : 5;
    if (cut < 4) {  // the last records cut short by the end of the file
        bytes.resize(bytes.size() - std::min<std::size_t>(bytes.size(), 1 + random.Below(40)));
    } else if (cut < 5) {  // anywhere, the header and the entries too
        bytes.resize(random.Below(static_cast<std::uint32_t>(bytes.size()) + 1));
    }
    return bytes;
}

// One database with every edge of every value, every odd text and every type code, so
// that a short run covers them too.
Bytes EdgesDatabase() {
    // Draws no random numbers, so this file is the same for every seed. The three unknown codes
    // take no bytes in the records below, and the lists 9 and 255 do not exist.
    std::vector<Track> tracks = {
        {kInteger, 0, ""}, {kReal, 0, ""}, {kYesNo, 0, ""}, {kTime, 0, ""}, {kChoice, 0, ""}, {kChoice5, 1, ""},
        {6, 0, ""},        {200, 0, ""},   {255, 0, ""},    {kChoice, 9, ""}, {kChoice5, 255, ""},
    };
    // Adds a choice track for each of the lists 2 to 5; with the two above, all six lists are in
    // use.
    for (std::uint8_t list = 2; list < 6; ++list) tracks.push_back({static_cast<std::uint8_t>(list % 2 ? kChoice5 : kChoice), list, ""});
    std::size_t text = 0;
    // The counter runs on into the choices: 15 names and 54 choices make 69 places, so every odd
    // text appears as long as the list has no more than that.
    for (Track& track : tracks) track.name = kOddTexts[text++ % kOddTexts.size()];
    tracks.push_back({kInteger, 0, tracks[0].name});  // a name twice
    std::vector<NinerList> niners(6);
    for (NinerList& list : niners) {
        for (std::string& choice : list.choices) choice = kOddTexts[text++ % kOddTexts.size()];
    }

    const std::vector<std::pair<std::uint8_t, std::uint8_t>> times = {
        {0, 0},   {0, 30},  {1, 0},   {1, 1},     {11, 59},   {12, 0},   {12, 1},   {12, 59}, {13, 5},
        {23, 59}, {24, 0},  {24, 1},  {255, 255}, {255, 0},   {0, 255},  {100, 100}, {254, 254}, {9, 60},
    };
    const std::vector<std::uint8_t> yesNo = {0, 1, 2, 0x7F, 0x80, 0xFF};
    // The longest table sets the number of records, at present the reals with 33. The shorter ones
    // start again by the remainder, so every entry is used.
    const std::size_t count = std::max({kOddDays.size(), kOddIntegers.size(), kOddReals.size(), times.size()});
    std::vector<Record> records = {
        {SummaryRecord(static_cast<std::int16_t>(count), static_cast<std::int16_t>(tracks.size()),
                       static_cast<std::int16_t>(niners.size()))},
        {DefinitionsRecord(tracks, niners)},
    };
    for (std::size_t index = 0; index < count; ++index) {
        DataRecord data(index < kOddDays.size() ? kOddDays[index] : DayNumber(2024, 3, 1) + static_cast<std::uint32_t>(index));
        // The fields must follow the order of the tracks: four values, eight choices for the
        // choice tracks, then the integer of the track with the repeated name. A track added above
        // needs its value here.
        data.Integer(static_cast<std::int32_t>(kOddIntegers[index % kOddIntegers.size()]))
            .RealBits(kOddReals[index % kOddReals.size()])
            .YesNo(yesNo[index % yesNo.size()])
            .Time(times[index % times.size()].first, times[index % times.size()].second);
        // Values run from 0 to 11, and 9 to 11 lie outside the nine slots. Over twelve records in
        // a row each choice track gets all of them.
        for (std::size_t choice = 0; choice < 8; ++choice) data.Choice(static_cast<std::uint8_t>((index + choice) % 12));
        data.Integer(static_cast<std::int32_t>(index));
        // Records 3, 10, 17, 24 and 31 are marked deleted.
        records.push_back({data, static_cast<std::uint8_t>(index % 7 == 3 ? 0x80 : 0x40)});
    }
    Header header;
    header.version = 0x8000;
    // The three dates are Unix times -1, 2147483647 and 2147483648: one second before the range,
    // its last second and the first after it.
    header.creationDate = PalmSeconds(1969, 12, 31, 23, 59, 59);
    header.modificationDate = PalmSeconds(2038, 1, 19, 3, 14, 7);
    header.lastBackupDate = PalmSeconds(2038, 1, 19, 3, 14, 8);
    return BuildPdb(header, records);
}

// Accepts only decimal digits that fill the whole text: from_chars takes no sign or leading space
// here and fails on 4294967296. After a failure value may still have changed, as with 12x, so it
// must not be used.
bool ParseNumber(const char* text, std::uint32_t& value) {
    const char* end = text + std::strlen(text);
    const auto result = std::from_chars(text, end, value);
    return result.ec == std::errc() && result.ptr == end && end != text;
}

}  // namespace

// Exit status 2 means wrong arguments and 1 a failure while writing; files written before the
// failure stay.
int main(int argc, char** argv) {
    std::uint32_t count = 0;
    std::uint32_t seed = kDefaultSeed;
    if ((argc != 3 && argc != 4) || !ParseNumber(argv[2], count) || (argc == 4 && !ParseNumber(argv[3], seed))) {
        std::fprintf(stderr, "usage: make-random-databases DIR COUNT [SEED]\n");
        return 2;
    }
    try {
        const std::filesystem::path folder = argv[1];
        std::filesystem::create_directories(folder);
        for (std::uint32_t index = 0; index < count; ++index) {
            char name[32];
            // Four digits are a minimum: file 10000 gets five, and even the largest index fits the
            // 32 bytes.
            std::snprintf(name, sizeof name, "db-%04u.pdb", static_cast<unsigned>(index));
            // A fresh generator for each file, so what one file draws cannot shift the next.
            Random random(FileSeed(seed, index));
            // File 0 is empty and file 1 holds the edges, whatever the seed, so a COUNT below 3
            // gives no random database.
            const Bytes bytes = index == 0 ? Bytes{} : index == 1 ? EdgesDatabase() : RandomDatabase(random);
            WriteFile((folder / name).string(), bytes);
        }
    } catch (const std::exception& failure) {
        std::fprintf(stderr, "make-random-databases: %s\n", failure.what());
        return 1;
    }
    return 0;
}

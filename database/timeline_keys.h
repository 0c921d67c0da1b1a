// The merge's values, hashes and identity tables (database/timeline.cpp alone uses them):
// how a record is compared with another, how it is found again by its identity, and how
// a record restored under a new id is found by its date and values.
#pragma once

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstring>
#include <string>
#include <tuple>
#include <vector>

#include "decode/exact_values.h"
#include "decode/field_value.h"

namespace timeline_keys {

constexpr std::uint32_t kNoEntry = 0xFFFFFFFF;

// A value as the merge compares it: a choice is its text, a time that is not set, a
// choice without a text and an unknown type are none like a track the backup lacks, and
// reals are equal when their bits are. The bits of a choice are the number of its text
// among the texts of the merge (ChoiceTexts), so that a value of any backup is 40 bits.
struct MergedValue {
    enum class Kind : std::uint8_t { none, integer, real, yesNo, time, choice, lost };
    Kind kind = Kind::none;
    std::uint32_t bits = 0;

    bool operator==(const MergedValue&) const = default;
};

constexpr std::uint32_t kNoText = 0xFFFFFFFF;

// How a backup's record bytes give one merged track's value, read from them without a
// decode: the place of the field and, for a choice, the number of each slot's text
// (kNoText where the slot is not held). One step per merged track that the backup knows of,
// in track order; backups of one layout class have equal steps.
struct ValueStep {
    std::uint32_t offset = 0;
    std::uint32_t end = 0;  // past the record's room, the value is lost from a cut record
    TrackType type = TrackType::unknown;
    std::array<std::uint32_t, kChoiceCount> texts{};

    bool operator==(const ValueStep&) const = default;
};
using ValuePlan = std::vector<ValueStep>;

// The value of `step` in `record`, whose first `room` bytes are its own.
inline MergedValue ValueOf(const ValueStep& step, const std::uint8_t* record, std::size_t room) {
    using Kind = MergedValue::Kind;
    if (step.end > room) return {Kind::lost, 0};
    const std::uint8_t* field = record + step.offset;
    switch (step.type) {
        case TrackType::integer:
        case TrackType::real: {
            std::uint32_t bits;
            std::memcpy(&bits, field, sizeof bits);  // as stored: equal bits, equal values
            return {step.type == TrackType::integer ? Kind::integer : Kind::real, bits};
        }
        case TrackType::yesNo:
            return {Kind::yesNo, field[0] != 0 ? 1u : 0u};
        case TrackType::timeOfDay: {
            const TimeOfDayValue time{field[0], field[1]};
            if (!IsSetTime(time)) return {};
            return {Kind::time, time.hour * 60u + time.minute};
        }
        case TrackType::choice: {
            const std::uint32_t text = field[0] < kChoiceCount ? step.texts[field[0]] : kNoText;
            if (text == kNoText) return {};
            return {Kind::choice, text};
        }
        case TrackType::unknown:
            break;
    }
    return {};
}

// One step of a hash: cheap, since the tables mix the result once more (MixBits).
inline std::uint64_t Mix(std::uint64_t hash, std::uint64_t value) {
    hash = (hash ^ value) * 0x9E3779B97F4A7C15ull;
    return hash ^ (hash >> 32);
}

// A hash of the values that are not none, each with its merged track: a track that only
// a later backup brings leaves the hashes of the records before it as they were. A lost
// value counts: a cut record is never taken for a whole one by its hash.
inline std::uint64_t ValuesHash(const ValuePlan& plan, const std::uint8_t* record, std::size_t room) {
    std::uint64_t hash = 0;
    for (std::size_t track = 0; track < plan.size(); ++track) {
        const MergedValue value = ValueOf(plan[track], record, room);
        if (value.kind == MergedValue::Kind::none) continue;
        hash = Mix(hash, (std::uint64_t{value.bits} << 32) | (track << 8) | static_cast<std::uint64_t>(value.kind));
    }
    return hash;
}

// Calls `differs(track, a, b)` for each merged track whose values in the two records are
// not equal, until it gives false; a track past either's plan is none, and a value lost
// from a cut record is not compared: what is left of it may still be the same record.
// Whether every call gave true.
template <class Differs>
bool EachDifference(const ValuePlan& aPlan, const std::uint8_t* a, std::size_t aRoom, const ValuePlan& bPlan,
                    const std::uint8_t* b, std::size_t bRoom, Differs differs) {
    const std::size_t count = std::max(aPlan.size(), bPlan.size());
    for (std::size_t track = 0; track < count; ++track) {
        const MergedValue left = track < aPlan.size() ? ValueOf(aPlan[track], a, aRoom) : MergedValue{};
        const MergedValue right = track < bPlan.size() ? ValueOf(bPlan[track], b, bRoom) : MergedValue{};
        if (left.kind == MergedValue::Kind::lost || right.kind == MergedValue::Kind::lost || left == right) continue;
        if (!differs(track, left, right)) return false;
    }
    return true;
}

// Whether every merged value of the two records is equal, as EachDifference compares them.
inline bool SameValues(const ValuePlan& aPlan, const std::uint8_t* a, std::size_t aRoom, const ValuePlan& bPlan,
                       const std::uint8_t* b, std::size_t bRoom) {
    return EachDifference(aPlan, a, aRoom, bPlan, b, bRoom, [](std::size_t, MergedValue, MergedValue) { return false; });
}

// How many of a record's values are in its first `room` bytes: all but those lost from a
// cut record.
inline std::size_t ValuesInFile(const ValuePlan& plan, std::size_t room) {
    std::size_t count = 0;
    for (const ValueStep& step : plan) count += step.end > room ? 0 : 1;
    return count;
}

// A data record's identity inside its backup: its unique id, its date, and how many
// earlier records of the backup have both.
struct Identity {
    std::uint64_t idAndDay;
    std::uint32_t ordinal;
    bool operator==(const Identity&) const = default;
};

struct WordHash {
    std::uint64_t operator()(std::uint64_t word) const { return word; }
};

// The key of the records of one date whose values have one hash (ValuesHash), in one word:
// where a record restored under a new id finds its twin. A bucket's records are of its
// date but for a collision of the key, so each one's date is compared.
inline std::uint64_t DayAndValues(std::uint32_t day, std::uint64_t valuesHash) {
    return Mix(valuesHash, day);
}

// The records of one DayAndValues key, in timeline order from `first` (Entry::nextInBucket).
struct Bucket {
    std::uint64_t key = 0;
    std::uint32_t first = kNoEntry;
    std::uint32_t last = kNoEntry;
    // Where the backup being merged looks first: the records before it are its own or met
    // by it already, so a day of many equal records costs each of them one step.
    std::uint32_t cursor = kNoEntry;
    std::uint32_t cursorFor = kNoEntry;
};

// How many earlier records of a backup have an id and a date.
struct Count {
    std::uint32_t value = 0;
    bool used = false;
    bool Used() const { return used; }
};

// What the merge knows of an identity: the timeline's record of it, and the first backup
// that had it (to tell backups that share no record).
struct IdentityUse {
    std::uint32_t entry = kNoEntry;
    std::uint32_t owner = kNoEntry;
    // Where the entry's bytes are, so that a record met again is compared without a look
    // at the entry itself.
    std::uint32_t source = 0;
    std::uint32_t index = 0;

    bool Used() const { return owner != kNoEntry; }
};

struct Entry {
    std::uint32_t day;
    std::uint32_t source;
    std::uint32_t index;  // among its source's taken records
    std::uint32_t uniqueID;
    std::uint32_t nextInBucket = kNoEntry;  // the next of its day and values, in timeline order
    std::uint32_t matchedBy = kNoEntry;     // the last backup that met it again
};

// A record read from the backup being merged.
struct Staged {
    std::uint32_t day;
    std::uint32_t uniqueID;
    std::uint32_t room;  // the bytes of its own in the file: less than the stride for a cut record
};

// A merged track: matched across backups by name, type and which of that name and type
// it is.
using TrackIdentity = std::tuple<std::string, TrackType, int>;

}  // namespace timeline_keys

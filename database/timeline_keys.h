// The merge's values, hashes and identity tables (database/timeline.cpp alone uses them):
// how a record is compared with another, how it is found again by its identity, and how
// a record restored under a new id is found by its date and values.
#pragma once

#include <algorithm>
#include <bit>
#include <cstdint>
#include <cstring>
#include <functional>
#include <string>
#include <string_view>
#include <tuple>

#include "decode/exact_values.h"
#include "decode/field_value.h"

namespace timeline_keys {

constexpr std::uint32_t kNoEntry = 0xFFFFFFFF;

// A value as the merge compares it: a choice is its text, a time that is not set, a
// choice without a text and an unknown type are none like a track the backup lacks, and
// reals are equal when their bits are.
struct MergedValue {
    enum class Kind : std::uint8_t { none, integer, real, yesNo, time, choice, lost };
    Kind kind = Kind::none;
    std::uint32_t bits = 0;
    std::string_view text;  // a choice's slot text as stored

    bool operator==(const MergedValue&) const = default;
};

inline MergedValue Compared(const FieldValue& value) {
    using Kind = MergedValue::Kind;
    return std::visit(
        Overloaded{
            [](IntegerValue v) { return MergedValue{Kind::integer, static_cast<std::uint32_t>(v.value), {}}; },
            [](RealValue v) { return MergedValue{Kind::real, std::bit_cast<std::uint32_t>(v.value), {}}; },
            [](YesNoValue v) { return MergedValue{Kind::yesNo, v.yes ? 1u : 0u, {}}; },
            [](TimeOfDayValue v) {
                if (!IsSetTime(v)) return MergedValue{};
                return MergedValue{Kind::time, v.hour * 60u + v.minute, {}};
            },
            [](const ChoiceValue& v) {
                if (!v.HasText()) return MergedValue{};
                return MergedValue{Kind::choice, 0, v.Text()};
            },
            [](UnknownTypeValue) { return MergedValue{}; },
            [](LostValue) { return MergedValue{MergedValue::Kind::lost, 0, {}}; },
        },
        value);
}

// One step of a hash: cheap, since the tables mix the result once more (MixBits).
inline std::uint64_t Mix(std::uint64_t hash, std::uint64_t value) {
    hash = (hash ^ value) * 0x9E3779B97F4A7C15ull;
    return hash ^ (hash >> 32);
}

// A hash of a choice's slot text, at most 16 bytes: its bytes in two words, mixed; never
// 0 for a text that is not empty.
inline std::uint64_t TextHash(std::string_view text) {
    std::uint64_t words[2] = {0, 0};
    std::memcpy(words, text.data(), std::min<std::size_t>(text.size(), sizeof words));
    return Mix(Mix(text.size(), words[0]), words[1]) | 1;
}

// A hash of the values that are not none, each with its merged track: a track that only
// a later backup brings leaves the hashes of the records before it as they were.
inline std::uint64_t ValuesHash(const DataRecord& record) {
    std::uint64_t hash = 0;
    for (std::size_t index = 0; index < record.ValueCount(); ++index) {
        const MergedValue value = Compared(record.Value(index));
        if (value.kind == MergedValue::Kind::none) continue;
        const std::uint64_t text = value.text.empty() ? 0 : TextHash(value.text);
        hash = Mix(hash, (std::uint64_t{value.bits} << 32) | (index << 8) | static_cast<std::uint64_t>(value.kind));
        if (text != 0) hash = Mix(hash, text);
    }
    return hash;
}

// Whether every merged value of the two records is equal; a track past either's values
// is none, and a value lost from a cut record is not compared: what is left of it may
// still be the same record.
inline bool SameValues(const DataRecord& a, const DataRecord& b) {
    const std::size_t count = std::max(a.ValueCount(), b.ValueCount());
    for (std::size_t index = 0; index < count; ++index) {
        const MergedValue left = index < a.ValueCount() ? Compared(a.Value(index)) : MergedValue{};
        const MergedValue right = index < b.ValueCount() ? Compared(b.Value(index)) : MergedValue{};
        if (left.kind == MergedValue::Kind::lost || right.kind == MergedValue::Kind::lost) continue;
        if (!(left == right)) return false;
    }
    return true;
}

// How many of a record's values are in the file: all but those lost from a cut record.
inline std::size_t ValuesInFile(const DataRecord& record) {
    std::size_t count = 0;
    for (std::size_t index = 0; index < record.ValueCount(); ++index) {
        count += std::holds_alternative<LostValue>(record.Value(index)) ? 0 : 1;
    }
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

// The records of one date whose values have one hash: where a record restored under a new
// id finds its twin.
struct DayAndValues {
    std::uint32_t day;
    std::uint64_t hash;
    bool operator==(const DayAndValues&) const = default;
};

struct DayAndValuesHash {
    std::uint64_t operator()(const DayAndValues& key) const { return key.hash ^ key.day; }
};

struct Bucket {
    std::uint32_t first = kNoEntry;
    std::uint32_t last = kNoEntry;
    // Where the backup being merged looks first: the records before it are its own or met
    // by it already, so a day of many equal records costs each of them one step.
    std::uint32_t cursor = kNoEntry;
    std::uint32_t cursorFor = kNoEntry;

    bool Used() const { return first != kNoEntry; }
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

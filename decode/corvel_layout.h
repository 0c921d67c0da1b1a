// The Corvel records inside the container, and the texts of their values.
//
// Record 0, summary (16 bytes, eight signed 16-bit words):
//   +10 recordCount   +12 trackCount   +14 ninerCount   (words 0 to 4 unused)
// Record 1, definitions: trackCount × 18-byte track definitions, then
//   ninerCount × 192-byte niner lists, back to back.
//   track: +0 typeCode (1), +1 ninerIndex (1), +2 name (16, NUL-terminated)
//   niner list: +0 unused (48), +48 nine 16-byte choice texts
// Record 2 and on, data: +0 dayNumber (4, days with 24106 = 1970-01-01), then one
//   field per track, of the size of its type (decode/track_type.h)
#pragma once

#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "decode/track_type.h"
#include "platform/file.h"

struct CorvelSummary {
    std::int32_t recordCount = 0;
    std::int32_t trackCount = 0;
    std::int32_t ninerCount = 0;
};

inline constexpr std::int32_t kTrackDefinitionSize = 18;
inline constexpr std::int32_t kNinerListSize = 192;
inline constexpr std::int32_t kSlotTextSize = 16;
inline constexpr std::int32_t kChoiceCount = 9;
inline constexpr std::int32_t kSummarySize = 16;

// The day number of 1970-01-01, and of 2038-01-19, the last whole day of a signed 32-bit
// count of seconds from it: the last day that the report and the legacy CSV give a date.
inline constexpr std::uint32_t kDayNumberOf1970 = 24106;
inline constexpr std::uint32_t kLastReportDay = 48961;

// One track definition, as stored in the definitions block.
struct TrackDefinition {
    std::uint8_t typeCode;
    std::uint8_t ninerIndex;
    char name[kSlotTextSize];
};
static_assert(sizeof(TrackDefinition) == kTrackDefinitionSize);

// One niner list, as stored in the definitions block.
struct NinerList {
    std::uint8_t unused[48];
    char choices[kChoiceCount][kSlotTextSize];
};
static_assert(sizeof(NinerList) == kNinerListSize);

// Where a track's field lies in a data record, and what it holds.
struct FieldPlace {
    TrackDefinition track;
    TrackType type;
    std::int32_t size;   // the type's field size
    std::size_t offset;  // from the start of the record
};

// Record 1 as read, and the layout of a data record under it. `trackCount` and
// `ninerCount` are how many definitions and lists the block really holds: the summary's
// counts, but never negative and never more than fit in the block, so no lookup leaves it.
struct CorvelDefinitions {
    std::vector<std::uint8_t> block;
    std::int32_t trackCount = 0;
    std::int32_t ninerCount = 0;
    // The layout, made once by LayOutDataRecords; empty and 0 until then.
    std::vector<FieldPlace> fields;  // one per track held, in track order
    std::int32_t recordSize = 0;     // 4 (the day number) plus the size of every field
    // Track `index`, below trackCount.
    TrackDefinition Track(std::int32_t index) const {
        TrackDefinition track;
        std::memcpy(&track, block.data() + static_cast<std::size_t>(index) * kTrackDefinitionSize, sizeof track);
        return track;
    }
    // Choice `choice` of niner list `list`: empty when the list is not held or the choice
    // is above 8.
    std::string_view ChoiceText(std::uint32_t list, std::uint32_t choice) const;
    // The 16-byte slot of that choice inside the block, or null. Inline: a walk asks for
    // one per choice value.
    const char* ChoiceSlot(std::uint32_t list, std::uint32_t choice) const {
        if (list >= static_cast<std::uint32_t>(ninerCount) || choice >= kChoiceCount) return nullptr;
        const std::size_t at = static_cast<std::size_t>(trackCount) * kTrackDefinitionSize +
                               std::size_t{list} * kNinerListSize + offsetof(NinerList, choices) +
                               std::size_t{choice} * kSlotTextSize;
        return reinterpret_cast<const char*>(block.data() + at);
    }

    // Whether `test` holds for some choice text of the lists held. Most databases have no
    // text that a front end must treat specially; it then looks at no value for it.
    template <class Test>
    bool AnyChoiceText(Test test) const {
        for (std::int32_t list = 0; list < ninerCount; ++list) {
            for (std::int32_t choice = 0; choice < kChoiceCount; ++choice) {
                if (test(ChoiceText(static_cast<std::uint32_t>(list), static_cast<std::uint32_t>(choice)))) return true;
            }
        }
        return false;
    }
};

// The summary in the first 16 bytes of `record`; bytes past it read as zero.
CorvelSummary SummaryOf(std::span<const std::uint8_t> record);
CorvelSummary ReadSummary(CFile& file);

// The bytes of the definitions that `summary` describes: trackCount × 18 + ninerCount × 192,
// negative for negative counts.
std::int32_t DefinitionsSize(const CorvelSummary& summary);
// The definitions in the first DefinitionsSize bytes of `record` (bytes past it read as
// zero); a negative size throws CMemoryException.
CorvelDefinitions DefinitionsOf(std::span<const std::uint8_t> record, const CorvelSummary& summary);
// The same, read in one block from the current position.
CorvelDefinitions ReadDefinitions(CFile& file, const CorvelSummary& summary);

// Keeps the tracks and lists whose bytes lie wholly in the first `room` bytes of the block
// (record 1's own bytes in the file): past a track that is not, no list is kept either,
// since the lists follow every track.
void KeepWithinRoom(CorvelDefinitions& definitions, std::uint64_t room);

inline bool IsChoice(const TrackDefinition& track) { return TrackTypeOf(track.typeCode) == TrackType::choice; }

inline std::int32_t FieldSize(std::uint8_t typeCode) { return TypeRow(TrackTypeOf(typeCode)).fieldSize; }

// Sets the fields and the record size of the definitions from their tracks: the walk
// does so after each read of record 1.
void LayOutDataRecords(CorvelDefinitions& definitions);

// The record size that LayOutDataRecords sets, without the fields.
std::int32_t ComputeRecordSize(const CorvelDefinitions& definitions);

// How many bytes a data record reads: the day number alone while no definitions are in force.
inline std::int32_t DataRecordReadSize(const CorvelDefinitions& definitions) {
    return definitions.recordSize < 4 ? 4 : definitions.recordSize;
}

// How many tracks a data line shows: the summary's count, at most those the definitions hold.
std::int32_t TracksInForce(const CorvelSummary& summary, const CorvelDefinitions& definitions);

// The day number of a data record: the big-endian 32-bit value at its start.
std::uint32_t DayNumber(std::span<const std::uint8_t> record);

// Eight bytes as a word, the first in its lowest byte.
inline std::uint64_t LittleEndianWord(const char* bytes) {
    std::uint64_t word = 0;
    if constexpr (std::endian::native == std::endian::little) {
        std::memcpy(&word, bytes, sizeof word);
    } else {
        for (int i = 7; i >= 0; --i) word = word << 8 | static_cast<unsigned char>(bytes[i]);
    }
    return word;
}

// Whether each of the 16 bytes of a slot is ASCII (below 0x80): NULs and what follows
// them included.
inline bool SlotIsAscii(const char* slot) {
    return ((LittleEndianWord(slot) | LittleEndianWord(slot + 8)) & 0x8080808080808080u) == 0;
}

// A slot text: the bytes before the first NUL, all 16 when there is none. Eight bytes are
// looked at together: a walk asks for the text of every choice value, whose lengths
// vary too much for a loop's branch to be foreseen.
inline std::string_view SlotText(const char* slot) {
    for (std::size_t half = 0; half < kSlotTextSize; half += 8) {
        const std::uint64_t word = LittleEndianWord(slot + half);
        // The lowest bit set is the high bit of the first NUL byte: the subtraction's
        // borrow marks bytes only after a NUL.
        const std::uint64_t nuls = (word - 0x0101010101010101u) & ~word & 0x8080808080808080u;
        if (nuls != 0) return std::string_view(slot, half + static_cast<std::size_t>(std::countr_zero(nuls) / 8));
    }
    return std::string_view(slot, kSlotTextSize);
}

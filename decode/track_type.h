// The types of a track, and what each means for its field in a data record and for the
// outputs. The type code of a track definition is read here and nowhere else:
//   0 integer (4 bytes, signed)   1 real (4, IEEE single)   2 yes/no (1)
//   3 time of day (2: hour, minute)   4 and 5 choice (1: an index into the track's niner
//   list)   6 to 255 unknown (no bytes, no value)
#pragma once

#include <cstddef>
#include <cstdint>
#include <iterator>

enum class TrackType : std::uint8_t { integer, real, yesNo, timeOfDay, choice, unknown };

// How the page draws a track.
enum class ChartKind { number, yesNo, timeOfDay, choice, none };

struct TrackTypeRow {
    std::int32_t fieldSize;  // bytes of the field in a data record
    const char* name;        // in the formats that name a track's type
    ChartKind chart;
};

// One row per TrackType, in its order.
inline constexpr TrackTypeRow kTrackTypeRows[] = {
    {4, "integer", ChartKind::number},
    {4, "real", ChartKind::number},
    {1, "yesno", ChartKind::yesNo},
    {2, "time", ChartKind::timeOfDay},
    {1, "choice", ChartKind::choice},
    {0, "unknown", ChartKind::none},
};
static_assert(std::size(kTrackTypeRows) == static_cast<std::size_t>(TrackType::unknown) + 1);

constexpr TrackType TrackTypeOf(std::uint8_t typeCode) {
    constexpr TrackType kOfCode[] = {TrackType::integer,   TrackType::real,   TrackType::yesNo,
                                     TrackType::timeOfDay, TrackType::choice, TrackType::choice};
    return typeCode < std::size(kOfCode) ? kOfCode[typeCode] : TrackType::unknown;
}

constexpr const TrackTypeRow& TypeRow(TrackType type) { return kTrackTypeRows[static_cast<std::size_t>(type)]; }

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

// How the sqlite and sql formats keep a track's values: the type of its column in the
// records. alwaysNull: a TEXT column that holds no value, left out of the observations.
enum class SqlColumn { integer, real, text, alwaysNull };

struct TrackTypeRow {
    // Every fact of a type is given: a row that leaves one out does not build.
    constexpr TrackTypeRow(std::int32_t fieldSize, const char* name, const char* words, ChartKind chart, SqlColumn sqlColumn)
        : fieldSize(fieldSize), name(name), words(words), chart(chart), sqlColumn(sqlColumn) {}

    std::int32_t fieldSize;  // bytes of the field in a data record
    const char* name;        // in the formats that name a track's type
    const char* words;       // for people, in the page's summary
    ChartKind chart;
    SqlColumn sqlColumn;
};

// One row per TrackType, in its order.
inline constexpr TrackTypeRow kTrackTypeRows[] = {
    {4, "integer", "whole number", ChartKind::number, SqlColumn::integer},
    {4, "real", "number", ChartKind::number, SqlColumn::real},
    {1, "yesno", "yes/no", ChartKind::yesNo, SqlColumn::integer},
    {2, "time", "time", ChartKind::timeOfDay, SqlColumn::text},
    {1, "choice", "choice", ChartKind::choice, SqlColumn::text},
    {0, "unknown", "unknown", ChartKind::none, SqlColumn::alwaysNull},
};
static_assert(std::size(kTrackTypeRows) == static_cast<std::size_t>(TrackType::unknown) + 1);

constexpr TrackType TrackTypeOf(std::uint8_t typeCode) {
    constexpr TrackType kOfCode[] = {TrackType::integer,   TrackType::real,   TrackType::yesNo,
                                     TrackType::timeOfDay, TrackType::choice, TrackType::choice};
    return typeCode < std::size(kOfCode) ? kOfCode[typeCode] : TrackType::unknown;
}

constexpr const TrackTypeRow& TypeRow(TrackType type) { return kTrackTypeRows[static_cast<std::size_t>(type)]; }

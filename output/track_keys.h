// The tracks in force as the new formats name them.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "decode/corvel_layout.h"

struct KeyedTrack {
    std::string key;   // unique, and never "date" (nor "source" in a merged timeline)
    std::string name;  // the track's name in UTF-8
    TrackDefinition track;
    std::uint32_t list;  // of its choices (CorvelDefinitions::ListOf): past the byte of ninerIndex in a merge
};

// One entry per track in force, in track order. The key is the name; an empty name is
// "Track N" (N from 1). A key equal to "date" (and "source" in a merged timeline, whose
// records name their source) or to an earlier key (exact comparison) gets " (2)", or
// " (3)" and so on: the first that is free.
std::vector<KeyedTrack> KeyTracks(const CorvelSummary& summary, const CorvelDefinitions& definitions,
                                  bool merged = false);

// "integer", "real", "yesno", "time", "choice" (codes 4 and 5) or "unknown".
const char* TrackTypeName(std::uint8_t typeCode);

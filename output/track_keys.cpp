/*
 * Gives each track in force a unique key in one pass, checking candidates against a set that
 * starts with the reserved names.
 */
#include "output/track_keys.h"

#include <unordered_map>
#include <unordered_set>

#include "decode/exact_values.h"
#include "decode/track_type.h"

std::vector<KeyedTrack> KeyTracks(const CorvelSummary& summary, const CorvelDefinitions& definitions, bool merged) {
    const std::int32_t count = TracksInForce(summary, definitions);
    std::vector<KeyedTrack> tracks;
    tracks.reserve(static_cast<std::size_t>(count));
    std::unordered_set<std::string> taken = {"date"};
    if (merged) taken.insert("source");
    // The next suffix to try for each name: a thousand equal names cost a thousand tries,
    // not half a million.
    std::unordered_map<std::string, int> nextSuffix;
    for (std::int32_t index = 0; index < count; ++index) {
        const TrackDefinition track = definitions.Track(index);
        std::string name = Utf8(SlotText(track.name));
        const std::string base = name.empty() ? "Track " + std::to_string(index + 1) : name;
        std::string key = base;
        if (taken.contains(key)) {
            // Three tracks named "Pulse" become "Pulse", "Pulse (2)" and "Pulse (3)". The loop is
            // still needed, since an earlier track may itself be named "Pulse (2)"; the counter
            // then moves on to 3.
            int& suffix = nextSuffix.try_emplace(base, 2).first->second;
            do {
                key = base + " (" + std::to_string(suffix++) + ")";
            } while (taken.contains(key));
        }
        taken.insert(key);
        // The key is moved from here, so it has to be in `taken` already. `name` stays empty for
        // an unnamed track, whose key is "Track N".
        tracks.push_back({std::move(key), std::move(name), track, definitions.ListOf(index)});
    }
    return tracks;
}

const char* TrackTypeName(std::uint8_t typeCode) { return TypeRow(TrackTypeOf(typeCode)).name; }

// What a track profile says of a track (database/track_profile.h), as the outputs that
// show it write it: a target's numbers, and the members of a json track object.
#pragma once

#include <string>

#include "database/track_profile.h"

// The shortest decimal that reads back as `number`: "60", "80.5", "1e+21".
std::string ProfileNumber(double number);

// `,"unit":...,"unitDisplay":...,"code":{"system":...,"code":...,"display":...},
// "target":{"low":...,"high":...}`: what a json track object adds after its own members,
// null where the profile says nothing (a code's display: null where it gives none).
std::string JsonTrackFacts(const TrackFacts& facts);

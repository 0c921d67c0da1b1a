// The track profile of --profile=FILE (database/track_profile.h), as every command that
// takes one reads it and tells its faults: the message names the profile's file and line,
// and the status is that of a usage error.
#pragma once

#include <optional>
#include <span>
#include <string>

#include "database/table.h"
#include "database/track_profile.h"

// The status of a command whose profile cannot be read or does not fit its tracks.
inline constexpr int kProfileErrorStatus = 2;

// Reads the profile at `path`, before any database is read: the profile, or nothing after
// its message ("tracks.json:3: ...") on standard error.
std::optional<TrackProfile> ReadProfileOption(const std::string& path);

// Sets into each of `columns` what `profile` says of its track: true, or false after the
// profile's message when it does not fit them (an entry that matches no track, ...).
bool ApplyProfile(const TrackProfile& profile, std::span<TableColumn> columns);

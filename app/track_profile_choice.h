// Which track profile (database/track_profile.h) an export of the main window reads: the
// file Mavrix-profile.json beside the database, which travels with the backups of one
// patient, else the profile chosen with File, Track Profile and remembered in the INI.
#pragma once

#include <string>

class TableWalk;

// The name of the profile that an export looks for beside its database.
inline constexpr const char* kProfileBesideDatabase = "Mavrix-profile.json";

// The track profile of an export of the database at `databasePath`: Mavrix-profile.json
// in its folder when that file is there, else `remembered`; empty for none (also for an
// empty `databasePath` without a remembered profile).
std::string TrackProfileFor(const std::string& databasePath, const std::string& remembered);

// The path of the first-ranked backup of a merged history (the newest), whose folder
// gives the history's profile; the first backup's when none ranks first.
std::string FirstRankedBackup(const TableWalk& history);

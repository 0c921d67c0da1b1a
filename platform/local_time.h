// Local time for dates shown to the user: the zone is read once, then each conversion
// uses it.
//
// The C library's std::localtime reads the zone again at every call (glibc, with TZ
// unset, asks the file system about /etc/localtime each time: microseconds per date).
// A loop that converts many dates calls PrepareLocalTime once before it and ToLocalTime
// for each date.
#pragma once

#include <ctime>

// Reads the zone (TZ, else the system's) for the conversions that follow: tzset() on
// POSIX; on Windows the runtime reads TZ by itself.
void PrepareLocalTime();

// `seconds` since 1970-01-01 00:00:00 UTC in the zone last prepared, into `local`; false
// when the time cannot be converted. Reentrant on POSIX.
bool ToLocalTime(std::time_t seconds, std::tm& local);

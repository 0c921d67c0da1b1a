#pragma once

#include <cstdint>
#include <string>

// The text of a header date (seconds since 1904-01-01) in local time, in the form
// "Mon Apr 09 10:15:00 2001\n" (the day of the month zero-padded), or "(null)" for a
// date before 1970-01-01 00:00:00 UTC or from 2038-01-19 03:14:08 UTC on.
std::string FormatHeaderDate(std::uint32_t palmSeconds);

#include "decode/header_date.h"

#include <cstdio>
#include <ctime>

#include "decode/database_file.h"
#include "platform/local_time.h"

namespace {
const char* const kWeekdays[] = {"Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat"};
const char* const kMonths[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                               "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
}  // namespace

std::string FormatHeaderDate(std::uint32_t palmSeconds) {
    // The difference wraps in 32 bits and counts as signed seconds since 1970.
    const auto seconds = static_cast<std::int32_t>(palmSeconds - kPalmToUnixSeconds);
    if (seconds < 0) return "(null)";
    // A load makes three header dates, not one per record: each reads the zone itself.
    PrepareLocalTime();
    std::tm local;
    if (!ToLocalTime(seconds, local) || local.tm_wday < 0 || local.tm_wday > 6 || local.tm_mon < 0 ||
        local.tm_mon > 11) {
        return "(null)";
    }
    char text[64];
    std::snprintf(text, sizeof text, "%s %s %02d %02d:%02d:%02d %d\n", kWeekdays[local.tm_wday],
                  kMonths[local.tm_mon], local.tm_mday, local.tm_hour, local.tm_min, local.tm_sec,
                  local.tm_year + 1900);
    return text;
}

#include "platform/local_time.h"

#include <ctime>

#ifdef _WIN32

void PrepareLocalTime() {}  // the Windows runtime reads TZ once, at its first conversion

bool ToLocalTime(std::time_t seconds, std::tm& local) {
    const std::tm* converted = std::localtime(&seconds);
    if (converted == nullptr) return false;
    local = *converted;
    return true;
}

#else

void PrepareLocalTime() { ::tzset(); }

// The reentrant form keeps the zone of the last tzset(), where std::localtime would read it again.
bool ToLocalTime(std::time_t seconds, std::tm& local) { return ::localtime_r(&seconds, &local) != nullptr; }

#endif

// The texts of the charts' figures and axis labels.
#pragma once

#include <charconv>
#include <string>

#include "decode/exact_values.h"

// A figure for people: six significant digits at most.
inline std::string Significant(double value) {
    char text[64];
    return std::string(text, std::to_chars(text, text + sizeof text, value, std::chars_format::general, 6).ptr);
}

// "HH:MM" of minutes after midnight.
inline std::string ClockText(int minutes) {
    char text[8];
    return std::string(text, exact_text::WriteClock(text, static_cast<unsigned>(minutes)));
}

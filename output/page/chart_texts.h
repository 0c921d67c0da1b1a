// The texts of the charts' figures and axis labels.
#pragma once

#include <algorithm>
#include <charconv>
#include <cstdint>
#include <cmath>
#include <cstdlib>
#include <string>
#include <string_view>

#include "decode/exact_values.h"

// The most decimals a derived figure shows: finer than any series of singles is read.
inline constexpr int kMostDecimals = 9;

// The decimals of a value's shortest text (WriteRealExactly), up to kMostDecimals.
inline int Decimals(float value) {
    char text[kMaxExactValueSize];
    const std::string_view written(text, static_cast<std::size_t>(WriteRealExactly(text, value) - text));
    const std::size_t exponent = written.find('e');
    const std::string_view digits = written.substr(0, exponent);
    const std::size_t point = digits.find('.');
    int decimals = point == std::string_view::npos ? 0 : static_cast<int>(digits.size() - point - 1);
    if (exponent != std::string_view::npos) decimals -= std::atoi(written.data() + exponent + 1);  // "1.5e-07": 8
    return std::clamp(decimals, 0, kMostDecimals);
}

// A derived figure (a mean, an axis tick) with at most `decimals` decimals, trailing zeros
// dropped; in fixed notation below 10^15, past which six significant digits.
inline std::string DecimalText(double value, int decimals) {
    char text[64];
    if (!(std::fabs(value) < 1e15)) {
        return std::string(text, std::to_chars(text, text + sizeof text, value, std::chars_format::general, 6).ptr);
    }
    std::string written(text, std::to_chars(text, text + sizeof text, value, std::chars_format::fixed,
                                            std::clamp(decimals, 0, kMostDecimals)).ptr);
    if (written.find('.') != std::string::npos) {
        written.erase(written.find_last_not_of('0') + 1);
        if (written.back() == '.') written.pop_back();
    }
    if (written == "-0") written = "0";
    return written;
}

// The share of `part` in `all` (not 0) in whole percent, rounded half up.
inline std::uint64_t Percent(std::uint64_t part, std::uint64_t all) { return (part * 100 + all / 2) / all; }

// "HH:MM" of minutes after midnight.
inline std::string ClockText(int minutes) {
    char text[8];
    return std::string(text, exact_text::WriteClock(text, static_cast<unsigned>(minutes)));
}

// The characters of a UTF-8 text: its bytes that start one.
inline std::size_t CodePoints(std::string_view text) {
    return static_cast<std::size_t>(std::count_if(text.begin(), text.end(), [](char c) { return (c & 0xC0) != 0x80; }));
}

// The first `most` characters of a UTF-8 text, the last of them "…" where it is cut.
inline std::string Shortened(std::string_view text, std::size_t most) {
    if (most == 0 || CodePoints(text) <= most) return std::string(text);
    std::size_t end = 0, kept = 0;
    for (; end < text.size(); ++end) {  // to the start of character `most`, from 1
        if ((text[end] & 0xC0) == 0x80) continue;
        if (kept == most - 1) break;
        ++kept;
    }
    while (end > 0 && text[end - 1] == ' ') --end;  // "Moderately…", not "Moderately …"
    return std::string(text.substr(0, end)) + "\xE2\x80\xA6";
}

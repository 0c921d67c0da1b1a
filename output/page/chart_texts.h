// The texts of the charts' figures and axis labels.
#pragma once

#include <algorithm>
#include <charconv>
#include <cstdint>
#include <cmath>
#include <cstddef>
#include <cstdlib>
#include <limits>
#include <string>
#include <string_view>

#include "decode/exact_values.h"

// The most decimals that a derived figure writes in fixed notation below 10^-9: past
// them, a figure below 10^-9 is written in scientific notation at the same precision.
inline constexpr int kMostFixedDecimals = 9;

// The decimals of a value's shortest text (WriteRealExactly): 1 of "82.4", 8 of
// "1.5e-07", 0 of "3e+09".
inline int Decimals(float value) {
    char text[kMaxExactValueSize];
    const std::string_view written(text, static_cast<std::size_t>(WriteRealExactly(text, value) - text));
    const std::size_t exponent = written.find('e');
    const std::string_view digits = written.substr(0, exponent);
    const std::size_t point = digits.find('.');
    int decimals = point == std::string_view::npos ? 0 : static_cast<int>(digits.size() - point - 1);
    if (exponent != std::string_view::npos) decimals -= std::atoi(written.data() + exponent + 1);  // "1.5e-07": 8
    return std::max(decimals, 0);
}

// `digits` significant digits of `value` in scientific notation, trailing zeros dropped:
// "2.5e-20".
inline std::string ScientificText(double value, int digits) {
    char text[64];
    std::string written(text, std::to_chars(text, text + sizeof text, value, std::chars_format::scientific,
                                            std::clamp(digits, 1, 17) - 1).ptr);
    const std::size_t exponent = written.find('e');
    std::size_t end = written.find_last_not_of('0', exponent - 1) + 1;
    if (written[end - 1] == '.') --end;
    return written.erase(end, exponent - end);
}

// A derived figure (a mean, a change, an axis tick) with at most `decimals` decimals,
// trailing zeros dropped: in fixed notation below 10^15, past which six significant
// digits; a figure below 10^-9 of more than kMostFixedDecimals decimals in scientific
// notation ("2e-20"), where fixed notation would be a row of zeros.
inline std::string DecimalText(double value, int decimals) {
    char text[128];
    if (!(std::fabs(value) < 1e15)) {
        return std::string(text, std::to_chars(text, text + sizeof text, value, std::chars_format::general, 6).ptr);
    }
    if (decimals > kMostFixedDecimals && value != 0 && std::fabs(value) < 1e-9) {
        const int digits = static_cast<int>(std::floor(std::log10(std::fabs(value)))) + decimals + 1;
        return digits < 1 ? "0" : ScientificText(value, digits);
    }
    // Below 10^15 and with at most 64 decimals, the text fits.
    std::string written(text, std::to_chars(text, text + sizeof text, value, std::chars_format::fixed,
                                            std::clamp(decimals, 0, 64)).ptr);
    if (written.find('.') != std::string::npos) {
        written.erase(written.find_last_not_of('0') + 1);
        if (written.back() == '.') written.pop_back();
    }
    if (written == "-0") written = "0";
    return written;
}

// The shortest text in fixed notation that reads back as `value`: a number of a track
// profile as it was written ("7.1", "60").
inline std::string ShortestText(double value) {
    char text[400];  // every digit of a double in fixed notation
    return std::string(text, std::to_chars(text, text + sizeof text, value, std::chars_format::fixed).ptr);
}

// A figure at exactly `decimals` decimals, zeros kept ("84.10"), as a track profile asks
// for its track; below 10^15, past which six significant digits. No minus on a zero.
inline std::string FixedText(double value, int decimals) {
    char text[128];
    if (!(std::fabs(value) < 1e15)) {
        return std::string(text, std::to_chars(text, text + sizeof text, value, std::chars_format::general, 6).ptr);
    }
    std::string written(text, std::to_chars(text, text + sizeof text, value, std::chars_format::fixed,
                                            std::clamp(decimals, 0, 64)).ptr);
    if (written[0] == '-' && written.find_first_not_of("-0.") == std::string::npos) written.erase(0, 1);
    return written;
}

// A value's exact decimal text ("82.45", "-1.5e-07", "3e+09") rounded half away from zero
// to exactly `decimals` decimals in fixed notation ("82.5", "-0.0", "3000000000.0"): the
// number as it was written, not the single nearest it, decides a tie. No minus on a zero.
inline std::string RoundedText(std::string_view text, int decimals) {
    const bool negative = !text.empty() && text.front() == '-';
    if (negative) text.remove_prefix(1);
    const std::size_t e = text.find('e');
    int exponent = 0;
    if (e != std::string_view::npos) {
        const char* from = text.data() + e + 1;
        if (*from == '+') ++from;
        std::from_chars(from, text.data() + text.size(), exponent);
    }
    std::string digits;
    std::size_t point = std::string::npos;
    for (const char c : text.substr(0, e)) {
        if (c == '.') point = digits.size();
        else digits += c;
    }
    // The digits before the point, which the exponent moves.
    std::ptrdiff_t whole = static_cast<std::ptrdiff_t>(point == std::string::npos ? digits.size() : point) + exponent;
    if (whole <= 0) {
        digits.insert(0, static_cast<std::size_t>(1 - whole), '0');
        whole = 1;
    }
    const auto kept = static_cast<std::size_t>(whole + std::max(decimals, 0));
    if (digits.size() <= kept) {
        digits.append(kept - digits.size(), '0');
    } else {
        bool carry = digits[kept] >= '5';
        digits.resize(kept);
        for (std::size_t at = kept; carry && at-- > 0;) {
            carry = digits[at] == '9';
            digits[at] = carry ? '0' : static_cast<char>(digits[at] + 1);
        }
        if (carry) digits.insert(0, 1, '1'), ++whole;
    }
    std::size_t lead = 0;  // zeros before the first digit of the whole part, one kept
    while (static_cast<std::ptrdiff_t>(lead) + 1 < whole && digits[lead] == '0') ++lead;
    std::string rounded = negative && digits.find_first_not_of('0') != std::string::npos ? "-" : "";
    rounded.append(digits, lead, static_cast<std::size_t>(whole) - lead);
    if (decimals > 0) rounded += '.' + digits.substr(static_cast<std::size_t>(whole));
    return rounded;
}

// The decimals that a figure within `error` of its true value holds: those at which the
// error is under half a unit of the last; all for none.
inline int DecimalsWithin(double error) {
    if (!(error > 0)) return std::numeric_limits<int>::max();
    return static_cast<int>(std::floor(-std::log10(2 * error)));
}

// The decimals that a sum of doubles, `count` values of at most `largest` in magnitude,
// holds of their mean: past them its rounding shows (the error of the mean is at most
// count * largest * epsilon / 4). Some 12 for a few thousand values of 100; fewer, down
// to none, where a value is large beside the others.
inline int MeanDecimalsHeld(std::size_t count, double largest) {
    const double error = static_cast<double>(count) * largest * (std::numeric_limits<double>::epsilon() / 4);
    if (!(error > 0)) return std::numeric_limits<int>::max();
    return static_cast<int>(std::floor(-std::log10(error)));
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

#include "decode/exact_values.h"

#include <array>
#include <bit>
#include <charconv>
#include <chrono>
#include <cmath>
#include <cstring>

#include "decode/database_file.h"
#include "decode/shortest_real.h"

namespace {

using namespace std::chrono;

static_assert(kLastCalendarDay == kDayNumberOf1970 + (sys_days{year{9999} / December / 31} - sys_days{year{1970} / January / 1}).count());
// The code points of 0x80 to 0x9F; the other bytes are their own code points.
constexpr std::array<char16_t, 32> kHighControls = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0x008D, 0x017D, 0x008F, 0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178,
};

// Each byte's UTF-8, up to three bytes, and its length.
struct Utf8Bytes {
    std::array<char, 3> bytes;
    std::uint8_t size;
};

constexpr auto kUtf8 = [] {
    std::array<Utf8Bytes, 256> table{};
    for (unsigned byte = 0; byte < 256; ++byte) {
        const unsigned code = byte >= 0x80 && byte < 0xA0 ? kHighControls[byte - 0x80] : byte;
        Utf8Bytes& out = table[byte];
        if (code < 0x80) {
            out = {{static_cast<char>(code)}, 1};
        } else if (code < 0x800) {
            out = {{static_cast<char>(0xC0 | code >> 6), static_cast<char>(0x80 | (code & 0x3F))}, 2};
        } else {
            out = {{static_cast<char>(0xE0 | code >> 12), static_cast<char>(0x80 | (code >> 6 & 0x3F)),
                    static_cast<char>(0x80 | (code & 0x3F))},
                   3};
        }
    }
    return table;
}();

char* WriteYmd(char* at, const year_month_day& date) {
    const auto y = static_cast<unsigned>(static_cast<int>(date.year()));
    at = WriteTwoDigits(at, y / 100);
    at = WriteTwoDigits(at, y % 100);
    *at++ = '-';
    at = WriteTwoDigits(at, static_cast<unsigned>(date.month()));
    *at++ = '-';
    return WriteTwoDigits(at, static_cast<unsigned>(date.day()));
}

}  // namespace

// Most readings (a weight, a dose, a temperature) have up to three decimals. Such a value
// is found by scaling and written here in a fraction of the general routine's time; every
// other value goes to WriteShortestReal. The result is the same: the fewest decimals that
// read back as the value, the closest decimal of that length, in fixed notation, which for
// 1 to 99999 is never longer than the scientific one.
static_assert(kMaxExactValueSize >= 20, "the room that WriteShortestReal writes in");

char* WriteRealExactly(char* at, float value) {
    const double magnitude = std::fabs(static_cast<double>(value));  // exact
    if (magnitude >= 1 && magnitude < 100000) {
        // Half the distance to the neighbouring singles, the smaller one below a power of
        // two: 2^(e - 24) for a single of exponent e, as a double built from its bits.
        const auto bits = std::bit_cast<std::uint32_t>(value);
        const int exponent = static_cast<int>(bits >> 23 & 0xFF) - 127 - 24 - ((bits & 0x7FFFFF) == 0 ? 1 : 0);
        const double halfGap = std::bit_cast<double>(static_cast<std::uint64_t>(exponent + 1023) << 52);
        constexpr double kRound = 0x1p52;  // adding it rounds 0 to 2^52 to the nearest integer
        double scale = 1;
        for (int decimals = 0; decimals <= 3; ++decimals, scale *= 10) {
            const double scaled = magnitude * scale;  // exact: 24 bits times at most 10 bits
            const double nearest = (scaled + kRound) - kRound;
            // Strictly inside the interval that reads back as `value`, whatever the rounding of ties.
            if (std::fabs(nearest - scaled) >= halfGap * scale) continue;
            if (value < 0) *at++ = '-';
            const auto digits = static_cast<std::uint32_t>(nearest);
            const auto unit = static_cast<std::uint32_t>(scale);
            at = std::to_chars(at, at + 12, digits / unit).ptr;
            if (decimals == 0) return at;
            *at++ = '.';
            std::uint32_t fraction = digits % unit;
            for (std::uint32_t place = unit / 10; place != 0; place /= 10) {
                *at++ = static_cast<char>('0' + fraction / place);
                fraction %= place;
            }
            return at;
        }
    }
    if (!std::isfinite(value)) return std::to_chars(at, at + kMaxExactValueSize, value).ptr;  // "nan", "-inf"
    return WriteShortestReal(at, value);
}

char* WriteUtf8(char* at, std::string_view windows1252) {
    for (const char c : windows1252) {
        const Utf8Bytes& utf8 = kUtf8[static_cast<unsigned char>(c)];
        std::memcpy(at, utf8.bytes.data(), 3);  // all three; the end moves by the length
        at += utf8.size;
    }
    return at;
}

bool BecomesC1Control(char windows1252) {
    const auto byte = static_cast<unsigned char>(windows1252);
    return byte >= 0x80 && byte < 0xA0 && kHighControls[byte - 0x80] < 0xA0;
}

std::string Utf8(std::string_view windows1252) {
    std::string text(3 * windows1252.size(), '\0');
    text.resize(static_cast<std::size_t>(WriteUtf8(text.data(), windows1252) - text.data()));
    return text;
}

namespace {

// The length of the well-formed UTF-8 sequence at the start of `bytes`, or 0.
std::size_t SequenceLength(std::string_view bytes) {
    const auto at = [&](std::size_t i) { return static_cast<unsigned char>(bytes[i]); };
    const unsigned first = at(0);
    if (first < 0x80) return 1;
    std::size_t length;
    unsigned low = 0x80, high = 0xBF;  // the range of the second byte
    if (first >= 0xC2 && first <= 0xDF) {
        length = 2;
    } else if (first >= 0xE0 && first <= 0xEF) {
        length = 3;
        if (first == 0xE0) low = 0xA0;   // no overlong forms
        if (first == 0xED) high = 0x9F;  // no surrogates
    } else if (first >= 0xF0 && first <= 0xF4) {
        length = 4;
        if (first == 0xF0) low = 0x90;
        if (first == 0xF4) high = 0x8F;  // nothing above U+10FFFF
    } else {
        return 0;
    }
    if (bytes.size() < length || at(1) < low || at(1) > high) return 0;
    for (std::size_t i = 2; i < length; ++i) {
        if (at(i) < 0x80 || at(i) > 0xBF) return 0;
    }
    return length;
}

}  // namespace

std::string ValidUtf8(std::string_view bytes) {
    std::string text;
    text.reserve(bytes.size());
    while (!bytes.empty()) {
        const std::size_t length = SequenceLength(bytes);
        if (length == 0) {
            text += "\xEF\xBF\xBD";
            bytes.remove_prefix(1);
        } else {
            text.append(bytes.substr(0, length));
            bytes.remove_prefix(length);
        }
    }
    return text;
}

char* WriteCalendarDate(char* at, std::uint32_t dayNumber) {
    if (!HasCalendarDate(dayNumber)) return nullptr;
    const sys_days day{days{static_cast<std::int64_t>(dayNumber) - kDayNumberOf1970}};
    return WriteYmd(at, year_month_day{day});
}

std::string CalendarDate(std::uint32_t dayNumber) {
    char text[16];
    const char* end = WriteCalendarDate(text, dayNumber);
    return end != nullptr ? std::string(static_cast<const char*>(text), end) : std::string();
}

bool HasDateForm(std::string_view text) {
    if (text.size() != 10) return false;
    for (std::size_t index = 0; index < text.size(); ++index) {
        const bool dash = index == 4 || index == 7;
        if (dash ? text[index] != '-' : (text[index] < '0' || text[index] > '9')) return false;
    }
    return true;
}

std::optional<std::int64_t> DayNumberOfDate(std::string_view text) {
    if (!HasDateForm(text)) return std::nullopt;
    const auto number = [&](std::size_t at, std::size_t size) {
        int value = 0;
        for (std::size_t index = at; index < at + size; ++index) value = value * 10 + (text[index] - '0');
        return value;
    };
    const int y = number(0, 4), m = number(5, 2), d = number(8, 2);
    const year_month_day date{year{y}, month{static_cast<unsigned>(m)}, day{static_cast<unsigned>(d)}};
    if (!date.ok()) return std::nullopt;
    return static_cast<std::int64_t>(sys_days{date}.time_since_epoch().count()) + kDayNumberOf1970;
}

std::string DateOfDayNumber(std::int64_t dayNumber) {
    char text[16];
    const sys_days day{days{dayNumber - kDayNumberOf1970}};
    const char* end = WriteYmd(text, year_month_day{day});
    return std::string(static_cast<const char*>(text), end);
}

std::optional<std::string> UtcTimestamp(std::uint32_t palmSeconds) {
    if (palmSeconds == 0) return std::nullopt;
    const sys_seconds time{seconds{static_cast<std::int64_t>(palmSeconds) - kPalmToUnixSeconds}};
    const sys_days day = floor<days>(time);
    const hh_mm_ss<seconds> clock{time - day};
    char text[32];
    char* at = WriteYmd(text, year_month_day{day});
    *at++ = 'T';
    at = WriteTwoDigits(at, static_cast<unsigned>(clock.hours().count()));
    *at++ = ':';
    at = WriteTwoDigits(at, static_cast<unsigned>(clock.minutes().count()));
    *at++ = ':';
    at = WriteTwoDigits(at, static_cast<unsigned>(clock.seconds().count()));
    *at++ = 'Z';
    return std::string(text, at);
}

char* WriteJsonString(char* at, std::string_view utf8) {
    static constexpr char kHex[] = "0123456789abcdef";
    *at++ = '"';
    for (const char c : utf8) {
        const auto byte = static_cast<unsigned char>(c);
        if (!NeedsJsonEscape(c)) {
            *at++ = c;
            continue;
        }
        *at++ = '\\';
        switch (c) {
            case '"': *at++ = '"'; break;
            case '\\': *at++ = '\\'; break;
            case '\n': *at++ = 'n'; break;
            case '\r': *at++ = 'r'; break;
            case '\t': *at++ = 't'; break;
            case '\b': *at++ = 'b'; break;
            case '\f': *at++ = 'f'; break;
            default:
                at = WriteText(at, "u00");
                *at++ = kHex[byte >> 4];
                *at++ = kHex[byte & 0xF];
        }
    }
    *at++ = '"';
    return at;
}

std::string JsonString(std::string_view utf8) {
    std::string text(2 + 6 * utf8.size(), '\0');
    text.resize(static_cast<std::size_t>(WriteJsonString(text.data(), utf8) - text.data()));
    return text;
}

std::string ShortestDoubleText(double value) {
    char text[32];  // the longest shortest double: "-2.2250738585072014e-308", 24 bytes
    return std::string(text, std::to_chars(text, text + sizeof text, value).ptr);
}

// The texts of field values and record dates.
//
// A load builds some ten texts per data record. Each is written straight into the line's
// own storage (AppendWritten): appending character by character costs a check per
// character, and copying from a buffer just filled byte by byte stalls the processor on
// wide loads of bytes that it has only just stored.
#include <algorithm>
#include <array>
#include <bit>
#include <charconv>
#include <cmath>
#include <cstring>
#include <ctime>

#include "decode/corvel_layout.h"

namespace {

// Room for any text written here: the longest have 11 characters ("-2147483648",
// "-1.4012e-45"), and the four-byte stores of WriteNumber reach 14 bytes at most. 15 is
// what a new std::string holds without an allocation.
constexpr std::size_t kTextCapacity = 15;

// Appends the text that `write(at)` writes from `at` on, at most kTextCapacity
// characters, returning its end: in place when the string has the room (a line being
// built), else through a buffer, so that a short text alone needs no allocation.
template <typename Write>
void AppendWritten(std::string& out, Write&& write) {
    const std::size_t size = out.size();
    if (out.capacity() - size < kTextCapacity) {
        char text[kTextCapacity];
        out.append(text, static_cast<std::size_t>(write(text) - text));
        return;
    }
    static constexpr char kRoom[kTextCapacity] = {};
    out.append(kRoom, kTextCapacity);  // a copy of known size, cheaper than resize's fill
    char* const start = out.data() + size;
    const char* const end = write(start);
    out.resize(size + static_cast<std::size_t>(end - start));
}

// The two digits of 0 to 99, as they lie in memory on a little-endian machine.
constexpr auto kDigitPairs = [] {
    std::array<std::uint16_t, 100> pairs{};
    for (unsigned n = 0; n < 100; ++n) pairs[n] = static_cast<std::uint16_t>(('0' + n / 10) | ('0' + n % 10) << 8);
    return pairs;
}();

// `value` (0 to 9999) as four digits, leading zeros included, in the order of memory.
std::uint32_t FourDigits(std::uint32_t value) {
    return std::uint32_t{kDigitPairs[value / 100]} | std::uint32_t{kDigitPairs[value % 100]} << 16;
}

char* WriteNumber(char* at, std::int32_t value) {
    // Numbers below 10000 (hours, minutes, years, most readings) are written without a
    // branch on their sign or their count of digits, which vary from field to field and
    // which a branch predictor cannot learn. The four digits are stored at once, so up
    // to four bytes from `at` on are written.
    if constexpr (std::endian::native == std::endian::little) {
        if (value > -10000 && value < 10000) {
            *at = '-';
            at += value < 0 ? 1 : 0;
            const auto v = static_cast<std::uint32_t>(value < 0 ? -value : value);
            const std::uint32_t count = 1 + (v >= 10) + (v >= 100) + (v >= 1000);
            const std::uint32_t text = FourDigits(v) >> (8 * (4 - count));
            std::memcpy(at, &text, sizeof text);
            return at + count;
        }
    }
    return std::to_chars(at, at + 11, value).ptr;  // "-2147483648" is the longest
}

// `value` (0 to 9999) as four digits with leading zeros.
char* WriteFourDigits(char* at, int value) {
    if constexpr (std::endian::native == std::endian::little) {
        const std::uint32_t text = FourDigits(static_cast<std::uint32_t>(value));
        std::memcpy(at, &text, sizeof text);
    } else {
        at[0] = static_cast<char>('0' + value / 1000);
        at[1] = static_cast<char>('0' + value / 100 % 10);
        at[2] = static_cast<char>('0' + value / 10 % 10);
        at[3] = static_cast<char>('0' + value % 10);
    }
    return at + 4;
}

// "%02d"
char* WriteTwoDigits(char* at, int value) {
    if (value >= 0 && value < 10) *at++ = '0';
    return WriteNumber(at, value);
}

std::uint32_t BigEndian32(std::span<const std::uint8_t> field) {
    return std::uint32_t{field[0]} << 24 | std::uint32_t{field[1]} << 16 |
           std::uint32_t{field[2]} << 8 | field[3];
}

char* WriteTime(char* at, unsigned hour, unsigned minute) {
    if (hour == 0 || hour == 255 || minute == 0) {  // not set, and every whole hour
        *at++ = ' ';
        return at;
    }
    const bool afternoon = hour >= 12;
    hour -= afternoon ? 12 : 0;
    at = WriteNumber(at, static_cast<std::int32_t>(hour));
    *at++ = ':';
    *at = '0';  // "%d:0%d" below ten
    at += minute < 10 ? 1 : 0;
    at = WriteNumber(at, static_cast<std::int32_t>(minute));
    *at++ = afternoon ? 'P' : 'A';
    *at++ = 'M';
    return at;
}

// A real scaled as the handheld scales it: whole part, four decimals and power of ten.
struct ScaledReal {
    int whole;
    int decimals;
    int exponent;
};

// `x`, within 1 to 10 (or 0.0001 to 10000 unscaled), cut as the handheld cuts it: both
// conversions to integer truncate.
ScaledReal Cut(double x, int exponent) {
    const int whole = static_cast<int>(x);
    return {whole, static_cast<int>((x - whole) * 10000), exponent};
}

// The handheld's own steps: one rounded multiplication per power of ten, up to 38 times
// 0.1 for the largest single and 45 times 10 for the smallest.
ScaledReal ScaleStepByStep(double x) {
    int exponent = 0;
    if (x > 10000) {
        do {
            x = x * 0.1;
            ++exponent;
        } while (x > 10);
    } else if (x < 0.0001) {
        do {
            x = x * 10;
            --exponent;
        } while (x < 1);
    }
    return Cut(x, exponent);
}

constexpr int kMostSteps = 45;
constexpr auto kPowersOfTen = [] {
    std::array<double, kMostSteps + 1> powers{1};
    for (int n = 1; n <= kMostSteps; ++n) powers[n] = powers[n - 1] * 10;
    return powers;
}();
constexpr auto kPowersOfTenth = [] {
    std::array<double, kMostSteps + 1> powers{1};
    for (int n = 1; n <= kMostSteps; ++n) powers[n] = powers[n - 1] / 10;
    return powers;
}();

// floor(log2(x)) of a positive, finite, normal double.
int BinaryExponent(double x) {
    return static_cast<int>(std::bit_cast<std::uint64_t>(x) >> 52 & 0x7FF) - 1023;
}

// Up to 45 dependent multiplications are slow, so the scaling is first done with one:
// x times the power of ten. The steps and that product differ by under 2e-14 relatively,
// 2e-13 at most for a result up to 10 (under 2n + 2 roundings of at most 2^-53 each, n
// at most 45, the powers included). Where the step count, the whole part and the four
// decimals all lie clear of that by a wide margin, they are the steps' own; else the
// steps are taken one by one. That is one single in about five thousand, mostly round
// values such as 12345 whose fourth decimal ends exactly. check-format-real (bench/)
// compares every single with the steps.
ScaledReal Scale(double x) {
    constexpr double kWholeMargin = 1e-11;    // the product against the steps: 2e-13
    constexpr double kDecimalMargin = 1e-6;   // the same times 10000, and one rounding
    int steps = 0;
    double scaled = x;
    if (x > 10000) {
        // At least floor(log10(x)) - 1 steps; floor(e * log10(2)) is (e * 78913) >> 18.
        steps = std::max(1, ((BinaryExponent(x) * 78913) >> 18) - 1);
        while (steps < kMostSteps && x * kPowersOfTenth[steps] > 10) ++steps;
        scaled = x * kPowersOfTenth[steps];
        const bool stepsClear = scaled <= 10 - kWholeMargin &&
                                (steps == 1 || x * kPowersOfTenth[steps - 1] > 10 + kWholeMargin);
        if (!stepsClear) return ScaleStepByStep(x);
    } else if (x < 0.0001) {
        steps = std::max(1, (-(BinaryExponent(x) + 1) * 78913) >> 18);
        while (steps < kMostSteps && x * kPowersOfTen[steps] < 1) ++steps;
        scaled = x * kPowersOfTen[steps];
        const bool stepsClear = scaled >= 1 + kWholeMargin &&
                                (steps == 1 || x * kPowersOfTen[steps - 1] < 1 - kWholeMargin);
        if (!stepsClear) return ScaleStepByStep(x);
        steps = -steps;
    } else {
        return Cut(x, 0);  // no steps: exact
    }
    const int whole = static_cast<int>(scaled);
    const double fraction = scaled - whole;
    const double tenThousandths = fraction * 10000;
    const int decimals = static_cast<int>(tenThousandths);
    const double rest = tenThousandths - decimals;
    if (fraction < kWholeMargin || fraction > 1 - kWholeMargin || rest < kDecimalMargin ||
        rest > 1 - kDecimalMargin) {
        return ScaleStepByStep(x);
    }
    return {whole, decimals, steps};
}

char* WriteReal(char* at, float value) {
    // Every step in IEEE double precision, truncating to integer, exactly as the handheld does.
    double x = value;
    if (x == 0 || std::isnan(x)) {
        *at++ = '0';
        return at;
    }
    // The sign and the decimals are written without a branch: real values come in either
    // sign and all sizes, which a branch predictor cannot learn.
    *at = '-';
    at += x < 0 ? 1 : 0;
    x = std::fabs(x);
    if (std::isinf(x)) {  // the scaling would never end
        std::memcpy(at, "inf", 3);
        return at + 3;
    }
    const ScaledReal real = Scale(x);
    at = WriteNumber(at, real.whole);
    *at = '.';
    WriteFourDigits(at + 1, real.decimals);
    at += real.decimals != 0 ? 5 : 0;
    if (real.exponent != 0) {
        *at++ = 'e';
        at = WriteNumber(at, real.exponent);
    }
    return at;
}

// localtime() in the C library re-reads the zone on every call (glibc, with TZ unset, asks
// the file system about /etc/localtime each time: microseconds per record). The
// reentrant form keeps the zone of the last tzset(), which each walk calls at its start
// (WalkRecords), so a zone changed between loads is seen by the next one.
bool LocalTime(std::time_t seconds, std::tm& local) {
#ifdef _WIN32
    const std::tm* converted = std::localtime(&seconds);  // the Windows runtime reads TZ once
    if (converted == nullptr) return false;
    local = *converted;
    return true;
#else
    return ::localtime_r(&seconds, &local) != nullptr;
#endif
}

constexpr std::uint32_t kFirstDay = 24106;  // 1970-01-01
constexpr std::uint32_t kLastDay = 48961;   // 2038-01-19, the last whole day of a signed 32-bit count

}  // namespace

void AppendReal(std::string& out, float value) {
    AppendWritten(out, [value](char* at) { return WriteReal(at, value); });
}

void AppendRecordDate(std::string& out, std::uint32_t dayNumber) {
    std::tm local;
    bool converted = false;
    if (dayNumber >= kFirstDay && dayNumber <= kLastDay) {
        const std::time_t seconds = static_cast<std::time_t>(dayNumber - kFirstDay) * 86400;
        converted = LocalTime(seconds, local);
    }
    if (!converted) {
        out.append("??/??/????");
        return;
    }
    AppendWritten(out, [&local](char* at) {
        at = WriteTwoDigits(at, local.tm_mon + 1);
        *at++ = '/';
        at = WriteTwoDigits(at, local.tm_mday);
        *at++ = '/';
        return WriteNumber(at, local.tm_year + 1900);  // "%4d": years here have four digits
    });
}

void AppendFieldValue(std::string& out, const TrackDefinition& track,
                      std::span<const std::uint8_t> field, const CorvelDefinitions& definitions) {
    switch (track.typeCode) {
        case 0: {
            const auto value = static_cast<std::int32_t>(BigEndian32(field));
            AppendWritten(out, [value](char* at) { return WriteNumber(at, value); });
            break;
        }
        case 1: {
            const std::uint32_t bits = BigEndian32(field);
            float real;
            static_assert(sizeof real == sizeof bits);
            std::memcpy(&real, &bits, sizeof real);
            AppendReal(out, real);
            break;
        }
        case 2:
            if (field[0] != 0) {
                out.append("Yes", 3);
            } else {
                out.append("No", 2);
            }
            break;
        case 3: {
            const unsigned hour = field[0];
            const unsigned minute = field[1];
            AppendWritten(out, [hour, minute](char* at) { return WriteTime(at, hour, minute); });
            break;
        }
        case 4:
        case 5:
            out.append(definitions.ChoiceText(track.ninerIndex, field[0]));
            break;
        default:  // type codes above 5 take no bytes and have no text
            break;
    }
}

std::string FormatRecordDate(std::uint32_t dayNumber) {
    std::string text;
    AppendRecordDate(text, dayNumber);
    return text;
}

std::string FormatFieldValue(const TrackDefinition& track, std::span<const std::uint8_t> field,
                             const CorvelDefinitions& definitions) {
    std::string text;
    AppendFieldValue(text, track, field, definitions);
    return text;
}

std::string FormatReal(float value) {
    std::string text;
    AppendReal(text, value);
    return text;
}

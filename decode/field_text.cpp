// The designed texts of field values and record dates.
//
// Each text is written into a small buffer on the stack and appended in one piece: a load
// builds some ten texts per data record.
#include <algorithm>
#include <array>
#include <bit>
#include <charconv>
#include <cmath>
#include <cstring>
#include <ctime>

#include "decode/corvel_layout.h"
#include "decode/field_text.h"
#include "decode/field_value.h"
#include "decode/text_writing.h"
#include "platform/local_time.h"

namespace {

constexpr std::size_t kTextCapacity = kMaxFieldTextSize;
static_assert(kTextCapacity >= 11);  // "-2147483648", "-1.4012e-45": the longest numbers

// The texts below are stored with copies of fixed size where they can be, and the end
// moved by the text's length: a copy of varying size, or a branch on the length, costs
// more than the few bytes of room it saves. Every write stays within kMaxFieldTextSize.

// The two digits of 0 to 99.
constexpr auto kDigitPairs = [] {
    std::array<std::array<char, 2>, 100> pairs{};
    for (int n = 0; n < 100; ++n) pairs[n] = {static_cast<char>('0' + n / 10), static_cast<char>('0' + n % 10)};
    return pairs;
}();

// 0 to 9999 as four digits, leading zeros included, in the order they are stored. Built
// in a register: a copy of part of it from memory just written would wait for the store.
std::uint32_t FourDigitsWord(std::uint32_t value) {
    char digits[4];
    std::memcpy(digits, kDigitPairs[value / 100].data(), 2);
    std::memcpy(digits + 2, kDigitPairs[value % 100].data(), 2);
    std::uint32_t word;
    std::memcpy(&word, digits, 4);
    return word;
}

void FourDigits(char* digits, std::uint32_t value) {
    const std::uint32_t word = FourDigitsWord(value);
    std::memcpy(digits, &word, 4);
}

// 0 to 9999 without leading zeros: four bytes are stored, the end moves by the digits.
char* WriteUpTo4Digits(char* at, std::uint32_t value) {
    const int count = 1 + (value >= 10) + (value >= 100) + (value >= 1000);
    const int skipped = 8 * (4 - count);  // the bits of the leading zeros
    std::uint32_t word = FourDigitsWord(value);
    if constexpr (std::endian::native == std::endian::little) {
        word >>= skipped;
    } else {
        word <<= skipped;
    }
    std::memcpy(at, &word, 4);  // the digits, then bytes past them
    return at + count;
}

}  // namespace

char* WriteIntegerText(char* at, std::int32_t value) {
    // Most numbers here (readings, counts, hours, years) have up to eight digits: they are
    // written four at a time from a table of pairs, without a loop per digit whose length
    // a branch predictor cannot learn.
    if (value > -100000000 && value < 100000000) {
        if (value < 0) *at++ = '-';
        const auto v = static_cast<std::uint32_t>(value < 0 ? -value : value);
        if (v < 10000) return WriteUpTo4Digits(at, v);
        at = WriteUpTo4Digits(at, v / 10000);
        FourDigits(at, v % 10000);
        return at + 4;
    }
    return std::to_chars(at, at + 11, value).ptr;
}

namespace {

// "%04d" of 0 to 9999.
char* WriteFourDigits(char* at, int value) {
    FourDigits(at, static_cast<std::uint32_t>(value));
    return at + 4;
}

}  // namespace

char* WriteTimeText(char* at, unsigned hour, unsigned minute) {
    if (hour == 0 || hour == 255 || minute == 0) {  // not set, and every whole hour
        *at++ = ' ';
        return at;
    }
    const bool afternoon = hour >= 12;
    if (afternoon) hour -= 12;
    at = WriteIntegerText(at, static_cast<std::int32_t>(hour));
    *at++ = ':';
    if (minute < 10) *at++ = '0';
    at = WriteIntegerText(at, static_cast<std::int32_t>(minute));
    *at++ = afternoon ? 'P' : 'A';
    *at++ = 'M';
    return at;
}

namespace {

// The handheld's scaling of a value above 10000 or below 0.0001 into 1 to 10: a step of
// 0.1 or 10 at a time, each rounded; `exponent` counts the steps, negative for the tens.
void ScaleStepByStep(double& x, int& exponent) {
    if (x > 10000) {
        do {
            x = x * 0.1;
            ++exponent;
        } while (x > 10);
    } else {
        do {
            x = x * 10;
            --exponent;
        } while (x < 1);
    }
}

// kTenths[k] is 0.1 multiplied by itself k times, kTens[k] 10 the same way: the powers
// that k steps of ScaleStepByStep approach. 3.4e38 takes 38 steps, 1.4e-45 takes 45.
constexpr std::size_t kMostSteps = 48;
constexpr std::array<double, kMostSteps> StepPowers(double step) {
    std::array<double, kMostSteps> powers{};
    double power = 1;
    for (double& p : powers) {
        p = power;
        power *= step;
    }
    return powers;
}
constexpr std::array<double, kMostSteps> kTenths = StepPowers(0.1);
constexpr std::array<double, kMostSteps> kTens = StepPowers(10);

// ScaleStepByStep's result in one multiplication, where that gives the same digits: the
// steps' chain of roundings costs some 4 cycles a step. The product differs from the
// steps' result by at most 2 * 45 + 1 roundings, some 1e-9 of the last decimal's unit;
// where it lies within 1e-6 of such a unit's edge (1 and 10, where the steps stop, among
// them) the digits could differ, and false leaves `x` to the steps.
bool ScaleAtOnce(double& x, int& exponent) {
    const int binaryExponent = static_cast<int>((std::bit_cast<std::uint64_t>(x) >> 52) & 0x7FF) - 1023;
    int power = (binaryExponent * 78913) >> 18;  // floor(binaryExponent * log10(2)): floor(log10(x)) or one less
    double scaled;
    if (x > 10000) {
        scaled = x * kTenths[static_cast<std::size_t>(power)];
        if (scaled > 10) scaled = x * kTenths[static_cast<std::size_t>(++power)];
    } else {
        scaled = x * kTens[static_cast<std::size_t>(-power)];
        if (scaled >= 10) scaled = x * kTens[static_cast<std::size_t>(-++power)];
    }
    const double units = scaled * 10000;  // of the last decimal, 10000 to 100000
    const double fraction = units - static_cast<double>(static_cast<std::int32_t>(units));
    if (fraction < 1e-6 || fraction > 1 - 1e-6) return false;
    x = scaled;
    exponent = power;
    return true;
}

}  // namespace

char* WriteRealText(char* at, float value) {
    // Every step in IEEE double precision, truncating to integer, exactly as the handheld does.
    double x = value;
    if (x == 0 || std::isnan(x)) {
        *at++ = '0';
        return at;
    }
    if (x < 0) {
        *at++ = '-';
        x = -x;
    }
    if (std::isinf(x)) {  // the scaling below would never end
        std::memcpy(at, "inf", 3);
        return at + 3;
    }
    int exponent = 0;
    if ((x > 10000 || x < 0.0001) && !ScaleAtOnce(x, exponent)) ScaleStepByStep(x, exponent);
    const int whole = static_cast<int>(x);
    const int decimals = static_cast<int>((x - whole) * 10000);
    at = WriteIntegerText(at, whole);
    if (decimals != 0) {
        *at++ = '.';
        at = WriteFourDigits(at, decimals);
    }
    if (exponent != 0) {
        *at++ = 'e';
        at = WriteIntegerText(at, exponent);
    }
    return at;
}

// In the zone of the last PrepareLocalTime(), which each walk by the designed rule calls at
// its start (DatabaseSession::Walk): std::localtime would read the zone again for every record.
void AppendRecordDate(std::string& out, std::uint32_t dayNumber) {
    std::tm local;
    if (dayNumber < kDayNumberOf1970 || dayNumber > kLastReportDay ||
        !ToLocalTime(static_cast<std::time_t>(dayNumber - kDayNumberOf1970) * 86400, local)) {
        out.append("??/??/????");
        return;
    }
    char text[kTextCapacity];
    // "%02d/%02d": a month and a day of the month
    char* at = WriteTwoDigits(text, static_cast<unsigned>(local.tm_mon + 1));
    *at++ = '/';
    at = WriteTwoDigits(at, static_cast<unsigned>(local.tm_mday));
    *at++ = '/';
    at = WriteIntegerText(at, local.tm_year + 1900);  // "%4d": years here have four digits
    out.append(text, at);
}

std::string FormatRecordDate(std::uint32_t dayNumber) {
    std::string text;
    AppendRecordDate(text, dayNumber);
    return text;
}

std::string FormatFieldValue(const TrackDefinition& track, std::span<const std::uint8_t> field,
                             const CorvelDefinitions& definitions) {
    char text[kMaxFieldTextSize];
    return std::string(text, WriteValueText(text, DecodeField(track, field, definitions)));
}

std::string FormatReal(float value) {
    char text[kTextCapacity];
    return std::string(text, WriteRealText(text, value));
}

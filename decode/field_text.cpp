// The designed texts of field values and record dates.
//
// Each text is written into a small buffer on the stack and appended in one piece: a load
// builds some ten texts per data record.
#include <algorithm>
#include <array>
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

// 0 to 9999 as four digits, leading zeros included.
void FourDigits(char* digits, std::uint32_t value) {
    std::memcpy(digits, kDigitPairs[value / 100].data(), 2);
    std::memcpy(digits + 2, kDigitPairs[value % 100].data(), 2);
}

// 0 to 9999 without leading zeros: four bytes are stored, the end moves by the digits.
char* WriteUpTo4Digits(char* at, std::uint32_t value) {
    char digits[8] = {};
    FourDigits(digits, value);
    const int count = 1 + (value >= 10) + (value >= 100) + (value >= 1000);
    std::memcpy(at, digits + 4 - count, 4);  // the digits, then bytes past them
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

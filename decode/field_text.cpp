// The texts of field values and record dates.
#include <charconv>
#include <cmath>
#include <cstring>
#include <ctime>

#include "decode/corvel_layout.h"

namespace {

void AppendNumber(std::string& out, long long value) {
    char digits[24];
    const auto end = std::to_chars(digits, digits + sizeof digits, value).ptr;
    out.append(digits, end);
}

// `value` (0 to 9999) as four digits with leading zeros.
void AppendFourDigits(std::string& out, int value) {
    const char digits[4] = {static_cast<char>('0' + value / 1000), static_cast<char>('0' + value / 100 % 10),
                            static_cast<char>('0' + value / 10 % 10), static_cast<char>('0' + value % 10)};
    out.append(digits, 4);
}

void AppendTwoDigits(std::string& out, int value) {
    if (value >= 0 && value < 10) out.push_back('0');
    AppendNumber(out, value);
}

std::int32_t BigEndian32(std::span<const std::uint8_t> field) {
    return static_cast<std::int32_t>(DayNumber(field));
}

void AppendTime(std::string& out, unsigned hour, unsigned minute) {
    if (hour == 0 || hour == 255 || minute == 0) {  // not set, and every whole hour
        out.push_back(' ');
        return;
    }
    const char* suffix = "AM";
    if (hour >= 12) {
        hour -= 12;
        suffix = "PM";
    }
    AppendNumber(out, hour);
    out.push_back(':');
    if (minute < 10) out.push_back('0');
    AppendNumber(out, minute);
    out.append(suffix);
}

constexpr std::uint32_t kFirstDay = 24106;  // 1970-01-01
constexpr std::uint32_t kLastDay = 48961;   // 2038-01-19, the last whole day of a signed 32-bit count

}  // namespace

void AppendReal(std::string& out, float value) {
    // Every step in IEEE double precision, truncating to integer, exactly as the handheld does.
    double x = value;
    if (x == 0 || std::isnan(x)) {
        out.push_back('0');
        return;
    }
    if (x < 0) {
        out.push_back('-');
        x = -x;
    }
    if (std::isinf(x)) {  // the scaling below would never end
        out.append("inf");
        return;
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
    AppendNumber(out, whole);
    if (decimals != 0) {
        out.push_back('.');
        AppendFourDigits(out, decimals);
    }
    if (exponent != 0) {
        out.push_back('e');
        AppendNumber(out, exponent);
    }
}

void AppendRecordDate(std::string& out, std::uint32_t dayNumber) {
    const std::tm* local = nullptr;
    if (dayNumber >= kFirstDay && dayNumber <= kLastDay) {
        const std::time_t seconds = static_cast<std::time_t>(dayNumber - kFirstDay) * 86400;
        local = std::localtime(&seconds);
    }
    if (local == nullptr) {
        out.append("??/??/????");
        return;
    }
    AppendTwoDigits(out, local->tm_mon + 1);
    out.push_back('/');
    AppendTwoDigits(out, local->tm_mday);
    out.push_back('/');
    AppendNumber(out, local->tm_year + 1900);  // "%4d": years here have four digits
}

void AppendFieldValue(std::string& out, const TrackDefinition& track,
                      std::span<const std::uint8_t> field, const CorvelDefinitions& definitions) {
    switch (track.typeCode) {
        case 0:
            AppendNumber(out, BigEndian32(field));
            break;
        case 1: {
            const std::uint32_t bits = DayNumber(field);
            float real;
            static_assert(sizeof real == sizeof bits);
            std::memcpy(&real, &bits, sizeof real);
            AppendReal(out, real);
            break;
        }
        case 2:
            out.append(field[0] != 0 ? "Yes" : "No");
            break;
        case 3:
            AppendTime(out, field[0], field[1]);
            break;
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

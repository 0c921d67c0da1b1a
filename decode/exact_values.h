// The values as the new formats give them: exact, in UTF-8, with calendar dates. The
// designed texts (decode/field_text.h) stay what the report and the legacy CSV show.
//
//   date     1970-01-01 plus (day number - 24106) days as YYYY-MM-DD, the same in every
//            time zone; none past the year 9999
//   integer  the signed decimal
//   real     the shortest decimal that reads back as the same single; none for a NaN or
//            an infinity
//   yes/no   true or false
//   time     HH:MM for hours 0 to 23 and minutes 0 to 59, not both 0; none otherwise
//            (255/255 is the handheld's unset time, 0/0 a zero-filled field)
//   choice   its text, where the list is held and the number is 0 to 8; none otherwise
//   unknown  none
//   text     a slot's bytes before the first NUL, from Windows-1252 into UTF-8
#pragma once

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <optional>
#include <string>
#include <string_view>

#include "decode/field_value.h"
#include "decode/text_writing.h"

// What kind of JSON value a text is: a format quotes `text`, and writes the others as
// they are (`none` as null or an empty field).
enum class ExactKind { none, number, boolean, text };

struct ExactText {
    ExactKind kind;
    char* end;
};

// The most bytes that WriteExactValue and WriteCalendarDate write: a 16-byte text of
// characters that take three bytes each in UTF-8.
inline constexpr std::size_t kMaxExactValueSize = 3 * kSlotTextSize;

// Whether a time of day is set: hours 0 to 23 and minutes 0 to 59, not both 0 (255/255 is
// the handheld's unset time, 0/0 a zero-filled field).
inline bool IsSetTime(TimeOfDayValue time) {
    return time.hour <= 23 && time.minute <= 59 && !(time.hour == 0 && time.minute == 0);
}

// The shortest decimal that reads back as the same single, byte for byte as
// std::to_chars(float) writes it (`nan`, `inf` and `-inf` too).
char* WriteRealExactly(char* at, float value);

// A finite double as the shortest decimal that reads back as the same double, as
// std::to_chars(double) writes it: a number the user wrote, such as a track profile's
// target (60, 80.5).
std::string ShortestDoubleText(double value);

// The UTF-8 of Windows-1252 bytes: at most three bytes for each. The five bytes that the
// code page leaves undefined become U+0081, U+008D, U+008F, U+0090 and U+009D, as
// Windows converts them.
char* WriteUtf8(char* at, std::string_view windows1252);
std::string Utf8(std::string_view windows1252);

// `bytes` as valid UTF-8: each byte that does not begin or continue a well-formed sequence
// becomes U+FFFD. For texts of unknown encoding, such as a file name or a system message.
std::string ValidUtf8(std::string_view bytes);

// A slot's text (SlotText) in UTF-8. A slot of ASCII bytes alone, as most are, is copied
// whole, all 16 bytes, and the end moved by its text.
inline char* WriteSlotUtf8(char* at, const char* slot) {
    if (!SlotIsAscii(slot)) return WriteUtf8(at, SlotText(slot));
    std::memcpy(at, slot, kSlotTextSize);
    return at + SlotText(slot).size();
}

// Whether WriteUtf8 makes a C1 control (U+0080 to U+009F) of a byte: those five bytes.
bool BecomesC1Control(char windows1252);

namespace exact_text {

// "HH:MM" of 0 to 1440 minutes after midnight.
inline char* WriteClock(char* at, unsigned minutes) {
    at = WriteTwoDigits(at, minutes / 60);
    *at++ = ':';
    return WriteTwoDigits(at, minutes % 60);
}

}  // namespace exact_text

// The value's text written from `at` on (nothing for `none`). Inline, so that a walk's
// loop goes from the field's type to its writer in one step.
inline ExactText WriteExactValue(char* at, const FieldValue& value) {
    using exact_text::WriteClock;
    return std::visit(
        Overloaded{
            [at](IntegerValue v) { return ExactText{ExactKind::number, std::to_chars(at, at + 11, v.value).ptr}; },
            [at](RealValue v) {
                if (!std::isfinite(v.value)) return ExactText{ExactKind::none, at};
                return ExactText{ExactKind::number, WriteRealExactly(at, v.value)};
            },
            [at](YesNoValue v) {
                if (v.yes) return ExactText{ExactKind::boolean, std::copy_n("true", 4, at)};
                return ExactText{ExactKind::boolean, std::copy_n("false", 5, at)};
            },
            [at](TimeOfDayValue v) {
                if (!IsSetTime(v)) return ExactText{ExactKind::none, at};
                return ExactText{ExactKind::text, WriteClock(at, v.hour * 60 + v.minute)};
            },
            [at](const ChoiceValue& v) {
                if (!v.HasText()) return ExactText{ExactKind::none, at};
                return ExactText{ExactKind::text, WriteSlotUtf8(at, v.slot)};
            },
            [at](UnknownTypeValue) { return ExactText{ExactKind::none, at}; },
            [at](LostValue) { return ExactText{ExactKind::none, at}; },
        },
        value);
}

// The last day number with a calendar date: 9999-12-31.
inline constexpr std::uint32_t kLastCalendarDay = 2957002;

// Whether a day number has a calendar date.
inline bool HasCalendarDate(std::uint32_t dayNumber) { return dayNumber <= kLastCalendarDay; }

// The date "YYYY-MM-DD" of a day number written from `at` on; its end, or null when the
// year would be past 9999.
char* WriteCalendarDate(char* at, std::uint32_t dayNumber);
// The same as a string, empty when the year would be past 9999.
std::string CalendarDate(std::uint32_t dayNumber);

// Whether `text` has the form of a date, "YYYY-MM-DD" in digits, whether or not the
// calendar has the day (2026-02-30 has the form).
bool HasDateForm(std::string_view text);
// The day number of a date "YYYY-MM-DD" of the years 0000 to 9999, negative before day
// number 0 (a period may begin before any record can); none for another text or a day
// that the calendar lacks (2026-02-30).
std::optional<std::int64_t> DayNumberOfDate(std::string_view text);
// The date "YYYY-MM-DD" of a day number that DayNumberOfDate gave.
std::string DateOfDayNumber(std::int64_t dayNumber);


// A header time (seconds since 1904-01-01 00:00 UTC) as "YYYY-MM-DDTHH:MM:SSZ"; none for 0.
std::optional<std::string> UtcTimestamp(std::uint32_t palmSeconds);

// The calendar date of a data record's day number; none past the year 9999. Entries of
// one day come together, so the last day's text is kept.
class CalendarDateText {
public:
    std::optional<std::string_view> Text(std::uint32_t day) {
        if (!m_known || day != m_day) {
            char* end = WriteCalendarDate(m_text, day);
            m_size = end != nullptr ? static_cast<std::size_t>(end - m_text) : 0;
            m_valid = end != nullptr;
            m_day = day;
            m_known = true;
        }
        if (!m_valid) return std::nullopt;
        return std::string_view(m_text, m_size);
    }

private:
    char m_text[16];
    std::size_t m_size = 0;
    std::uint32_t m_day = 0;
    bool m_known = false;
    bool m_valid = false;
};

// Whether a JSON string escapes the byte: a double quote, a backslash, a control below 0x20.
inline bool NeedsJsonEscape(char c) { return static_cast<unsigned char>(c) < 0x20 || c == '"' || c == '\\'; }

// `utf8` as a JSON string, between double quotes: a double quote, a backslash and the
// controls below 0x20 escaped. Writes at most 2 + 6 bytes per byte of `utf8`.
char* WriteJsonString(char* at, std::string_view utf8);
std::string JsonString(std::string_view utf8);

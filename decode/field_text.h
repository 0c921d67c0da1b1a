// The designed texts of field values and record dates: those of the report's lines and of
// the legacy CSV.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <span>
#include <string>
#include <variant>

#include "decode/corvel_layout.h"
#include "decode/field_value.h"

// "MM/DD/YYYY" in local time; "??/??/????" for a day number outside 24106 to 48961.
std::string FormatRecordDate(std::uint32_t dayNumber);

// The text of one field; `field` holds at least FieldSize(track.typeCode) bytes.
std::string FormatFieldValue(const TrackDefinition& track, std::span<const std::uint8_t> field,
                             const CorvelDefinitions& definitions);

std::string FormatReal(float value);

// The longest value text: a choice text of 16 characters.
inline constexpr std::size_t kMaxFieldTextSize = kSlotTextSize;

// The writers below put a value's text from `at` on and return its end. Up to
// kMaxFieldTextSize bytes from `at` may be written, also for a shorter text.

// "%d"
char* WriteIntegerText(char* at, std::int32_t value);
// Four decimals at most, truncated, with a power of ten outside 0.0001 to 10000; "0" for
// a NaN.
char* WriteRealText(char* at, float value);
// "H:MMAM" or "H:MMPM"; a blank for an unset time and for every whole hour.
char* WriteTimeText(char* at, unsigned hour, unsigned minute);

// The text of a decoded value. Inline, so that a walk's loop goes from the field's type
// to its writer in one step (a call in between cost the load a quarter of its time).
inline char* WriteValueText(char* at, const FieldValue& value) {
    return std::visit(
        Overloaded{
            [at](IntegerValue v) { return WriteIntegerText(at, v.value); },
            [at](RealValue v) { return WriteRealText(at, v.value); },
            [at](YesNoValue v) {
                std::memcpy(at, v.yes ? "Yes" : "No ", 3);
                return at + (v.yes ? 3 : 2);
            },
            [at](TimeOfDayValue v) { return WriteTimeText(at, v.hour, v.minute); },
            [at](const ChoiceValue& v) {
                if (!v.HasText()) return at;
                std::memcpy(at, v.slot, kSlotTextSize);  // all 16 bytes; the text ends at the first NUL
                return at + SlotText(v.slot).size();
            },
            [at](UnknownTypeValue) { return at; },  // no text
            [at](LostValue) { return at; },
        },
        value);
}

// The date text appended to `out`.
void AppendRecordDate(std::string& out, std::uint32_t dayNumber);

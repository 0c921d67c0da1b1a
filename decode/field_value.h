// The values of a data record, as the handheld stored them: one typed value per track in
// force. Every output (the report's lines, the CSV, the formats beside them) is a
// formatter over these values.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>
#include <variant>
#include <vector>

#include "decode/byte_cursor.h"
#include "decode/corvel_layout.h"

struct IntegerValue {  // TrackType::integer
    std::int32_t value;
};

struct RealValue {  // TrackType::real: the single as stored, NaN and infinities included
    float value;
};

struct YesNoValue {  // TrackType::yesNo: any byte but 0 is yes
    bool yes;
};

struct TimeOfDayValue {  // TrackType::timeOfDay: the two bytes as stored; 255/255 is the handheld's unset time
    std::uint8_t hour;
    std::uint8_t minute;
};

struct ChoiceValue {  // TrackType::choice
    std::uint8_t list;    // the track's niner index
    std::uint8_t number;  // the field's byte
    // The choice's 16-byte slot inside the definitions in force; null when the list is not
    // held or the number is above 8. It lives as long as those definitions.
    const char* slot;

    bool HasText() const { return slot != nullptr; }
    std::string_view Text() const { return slot != nullptr ? SlotText(slot) : std::string_view(); }
};

struct UnknownTypeValue {  // TrackType::unknown: the field takes no bytes and holds nothing
    std::uint8_t typeCode;
};

// A field of a cut record whose bytes are not all the record's in the file: its value is
// lost, and no output writes one for it.
struct LostValue {};

using FieldValue =
    std::variant<IntegerValue, RealValue, YesNoValue, TimeOfDayValue, ChoiceValue, UnknownTypeValue, LostValue>;

// Visits a FieldValue with one lambda per kind: std::visit(Overloaded{...}, value).
template <class... Visitors>
struct Overloaded : Visitors... {
    using Visitors::operator()...;
};
template <class... Visitors>
Overloaded(Visitors...) -> Overloaded<Visitors...>;  // for compilers without C++20's aggregate deduction

// The value of one field of `track`, whose type is `type`; `field` starts at the field,
// and bytes past its end read as zero. Inline: the walks decode each value where they
// write it.
inline FieldValue DecodeField(TrackType type, const TrackDefinition& track, std::span<const std::uint8_t> field,
                              const CorvelDefinitions& definitions) {
    ByteCursor cursor(field);
    switch (type) {
        case TrackType::integer:
            return IntegerValue{cursor.S32()};
        case TrackType::real:
            return RealValue{cursor.Real()};
        case TrackType::yesNo:
            return YesNoValue{cursor.U8() != 0};
        case TrackType::timeOfDay: {
            const std::uint8_t hour = cursor.U8();
            return TimeOfDayValue{hour, cursor.U8()};
        }
        case TrackType::choice: {
            const std::uint8_t number = cursor.U8();
            return ChoiceValue{track.ninerIndex, number, definitions.ChoiceSlot(track.ninerIndex, number)};
        }
        case TrackType::unknown:
            break;
    }
    return UnknownTypeValue{track.typeCode};
}

inline FieldValue DecodeField(const TrackDefinition& track, std::span<const std::uint8_t> field,
                              const CorvelDefinitions& definitions) {
    return DecodeField(TrackTypeOf(track.typeCode), track, field, definitions);
}

// A data record as the walk read it: its day number and one value per track in force, in
// track order. Each value is decoded when it is asked for, so that a walk that writes no
// line decodes nothing and the values go straight from the bytes into the line (storing
// them in a vector first made the export 60 % slower). Valid until the walk reads the
// next record.
class DataRecord {
public:
    // Every place starts inside `bytes` or at its end. The record's own bytes in the file are
    // its first `room` (all of `bytes` when larger): a field that reaches past them is lost.
    DataRecord(std::span<const std::uint8_t> bytes, std::span<const FieldPlace> places,
               const CorvelDefinitions& definitions, std::uint32_t uniqueID = 0, std::uint32_t source = 0,
               std::size_t room = SIZE_MAX)
        : m_bytes(bytes),
          m_places(places),
          m_definitions(&definitions),
          m_uniqueID(uniqueID),
          m_source(source),
          m_room(room < bytes.size() ? room : bytes.size()),
          m_cut(m_room < bytes.size()) {}

    std::uint32_t DayNumber() const { return ByteCursor(m_bytes).U32(); }
    // The 24-bit unique id of the record's entry.
    std::uint32_t UniqueID() const { return m_uniqueID; }
    // Which database the record comes from: 0 for a walk of one database, the input's index
    // for a merged timeline (database/timeline.h).
    std::uint32_t Source() const { return m_source; }
    // The record's bytes as read, from the day number on.
    std::span<const std::uint8_t> Bytes() const { return m_bytes; }
    // How many of those bytes are the record's own in the file.
    std::size_t Room() const { return m_room; }
    // Whether some of its bytes are not in the file: the fields past them are lost.
    bool Cut() const { return m_cut; }
    std::size_t ValueCount() const { return m_places.size(); }
    FieldValue Value(std::size_t index) const {
        const FieldPlace& place = m_places[index];
        if (m_cut && place.offset + static_cast<std::size_t>(place.size) > m_room) return LostValue{};
        return DecodeField(place.type, place.track, m_bytes.subspan(place.offset), *m_definitions);
    }

private:
    std::span<const std::uint8_t> m_bytes;
    std::span<const FieldPlace> m_places;
    const CorvelDefinitions* m_definitions;
    std::uint32_t m_uniqueID;
    std::uint32_t m_source;
    std::size_t m_room;
    bool m_cut;  // tested first: a whole record's values cost no comparison with the room
};

// Makes the DataRecord of each record's bytes with the summary and definitions in force:
// its values are the fields of the definitions' layout (LayOutDataRecords) that belong to
// tracks in force. Those are found once, and again after Invalidate(), which the walk
// calls whenever record 0 or 1 replaces the summary or the definitions: until then they
// point into the definitions of that first Decode.
class DataRecordDecoder {
public:
    void Invalidate() { m_valid = false; }
    DataRecord Decode(std::span<const std::uint8_t> record, const CorvelSummary& summary,
                      const CorvelDefinitions& definitions, std::uint32_t uniqueID = 0, std::size_t room = SIZE_MAX);

private:
    std::span<const FieldPlace> m_fields;
    bool m_valid = false;
};

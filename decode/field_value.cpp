#include "decode/field_value.h"

#include <algorithm>

DataRecord DataRecordDecoder::Decode(std::span<const std::uint8_t> record, const CorvelSummary& summary,
                                     const CorvelDefinitions& definitions, std::uint32_t uniqueID, std::size_t room) {
    if (!m_valid) {
        // The tracks in force are the first of those held, fewer when the summary counts
        // fewer; definitions not laid out have no fields.
        const auto tracks = static_cast<std::size_t>(TracksInForce(summary, definitions));
        m_fields = std::span(definitions.fields).first(std::min(tracks, definitions.fields.size()));
        m_valid = true;
    }
    std::span<const FieldPlace> places = m_fields;
    // A walk reads each record whole (recordSize bytes), so every field starts inside it; the
    // check is made once here: made for every value, it cost the load 6 %.
    while (!places.empty() && places.back().offset > record.size()) places = places.first(places.size() - 1);
    return DataRecord(record, places, definitions, uniqueID, 0, room);
}

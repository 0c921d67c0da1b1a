#include "decode/field_value.h"

DataRecord DataRecordDecoder::Decode(std::span<const std::uint8_t> record, const CorvelSummary& summary,
                                     const CorvelDefinitions& definitions) {
    if (!m_valid) {
        m_places.clear();
        std::size_t offset = 4;  // after the day number
        const std::int32_t tracks = TracksInForce(summary, definitions);
        for (std::int32_t index = 0; index < tracks; ++index) {
            const TrackDefinition track = definitions.Track(index);
            m_places.push_back({track, offset});
            offset += static_cast<std::size_t>(FieldSize(track.typeCode));
        }
        m_valid = true;
    }
    // A walk reads each record whole (recordSize bytes), so every field starts inside it; the
    // check is made once here: made for every value, it cost the load 6 %.
    std::span<const FieldPlace> places = m_places;
    while (!places.empty() && places.back().offset > record.size()) places = places.first(places.size() - 1);
    return DataRecord(record, places, definitions);
}

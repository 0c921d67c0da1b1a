/*
 * Walks the record list in order and hands each entry to a visitor, choosing by position how it is
 * read: entry 0 is the summary, entry 1 the definitions, later ones data records. Each read relies
 * on what earlier entries left in force. The date text and field places are cached between data
 * records.
 */
#include "report/record_walk.h"

#include <ctime>

void WalkRecords(CFile& file, const std::vector<PdbRecordEntry>& records, RecordVisitor& visitor) {
#ifndef _WIN32
    ::tzset();  // the record dates read the zone once per walk, not once per record
#endif
    std::vector<std::uint8_t> record;  // one data record at a time
    for (std::size_t index = 0; index < records.size(); ++index) {
        const PdbRecordEntry& entry = records[index];
        file.Seek(static_cast<std::int32_t>(entry.offset));  // 2^31 and more are negative: refused
        // This test comes first, so a deleted entry 0 or 1 leaves the earlier summary or
        // definitions in force.
        if (IsDeleted(entry)) {
            visitor.OnDeleted();
        } else if (index == 0) {
            CurrentSummary = ReadSummary(file);
            visitor.OnSummary(CurrentSummary);
        } else if (index == 1) {
            CurrentDefinitions = ReadDefinitions(file, CurrentSummary);
            CurrentDefinitions.recordSize = ComputeRecordSize(CurrentDefinitions);
            visitor.OnDefinitions(CurrentDefinitions);
        } else {
            ReadBlock(file, DataRecordReadSize(CurrentDefinitions), record);
            visitor.OnDataRecord(record);
        }
    }
}

std::string_view RecordDateText::Text(std::uint32_t day) {
    // The empty text marks that no day was formatted yet; m_day starts at 0, which could be a real
    // argument.
    if (m_text.empty() || day != m_day) {
        m_text.clear();
        AppendRecordDate(m_text, day);
        m_day = day;
    }
    return m_text;
}

const std::vector<FieldPlace>& FieldLayout::Places(const CorvelSummary& summary,
                                                   const CorvelDefinitions& definitions) {
    // The arguments are not compared with the last ones: without Invalidate, changed definitions
    // would get the old places.
    if (m_valid) return m_places;
    m_places.clear();
    std::size_t offset = 4;  // after the day number
    const std::int32_t tracks = TracksInForce(summary, definitions);
    for (std::int32_t index = 0; index < tracks; ++index) {
        const TrackDefinition track = definitions.Track(index);
        m_places.push_back({track, offset});
        offset += static_cast<std::size_t>(FieldSize(track.typeCode));
    }
    m_valid = true;
    return m_places;
}

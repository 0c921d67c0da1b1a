// The walk over the record list that both the load and the export make.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "decode/corvel_layout.h"
#include "decode/database_file.h"

class RecordVisitor {
public:
    virtual ~RecordVisitor() = default;
    virtual void OnDeleted() = 0;
    // Called after record 0 replaced CurrentSummary.
    virtual void OnSummary(const CorvelSummary& summary) = 0;
    // Called after record 1 replaced CurrentDefinitions.
    virtual void OnDefinitions(const CorvelDefinitions& definitions) = 0;
    // A live data record's bytes: DataRecordReadSize(CurrentDefinitions) of them, and 3 spare.
    virtual void OnDataRecord(std::span<const std::uint8_t> record) = 0;
};

// Visits the entries in order. Each entry is positioned first, deleted or not, so an
// offset of 2^31 or more ends the walk with a file error there.
void WalkRecords(CFile& file, const std::vector<PdbRecordEntry>& records, RecordVisitor& visitor);

// The date text of a data record's day number. Entries of one day come together, so the
// last day's text is kept; one lives for one walk, which sees the zone of its start.
class RecordDateText {
public:
    std::string_view Text(std::uint32_t day);

private:
    std::string m_text;
    std::uint32_t m_day = 0;
};

// Calls fn(track, fieldBytes) for each track of a data record that the definitions in
// force hold, in order.
template <typename Fn>
void ForEachField(std::span<const std::uint8_t> record, const CorvelSummary& summary,
                  const CorvelDefinitions& definitions, Fn&& fn) {
    const std::int32_t tracks = TracksInForce(summary, definitions);
    std::size_t at = 4;  // after the day number
    for (std::int32_t index = 0; index < tracks; ++index) {
        const TrackDefinition track = definitions.Track(index);
        fn(track, record.subspan(at));
        at += static_cast<std::size_t>(FieldSize(track.typeCode));
    }
}

// The walk over the record list that both the load and the export make.
#pragma once

#include <cstdint>
#include <span>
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

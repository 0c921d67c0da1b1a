// The walk over the record list that both the load and the export make.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "decode/corvel_layout.h"
#include "decode/database_file.h"
#include "report/database_session.h"

// What a walk of DatabaseSession meets, with the summary and definitions in force.
class RecordVisitor {
public:
    virtual ~RecordVisitor() = default;
    virtual void OnDeleted() = 0;
    // Called after record 0 replaced the summary in force.
    virtual void OnSummary(const CorvelSummary& summary) = 0;
    // Called after record 1 replaced the definitions in force.
    virtual void OnDefinitions(const CorvelSummary& summary, const CorvelDefinitions& definitions) = 0;
    // A live data record's bytes: DataRecordReadSize(definitions) of them, and 3 spare.
    virtual void OnDataRecord(std::span<const std::uint8_t> record, const CorvelSummary& summary,
                              const CorvelDefinitions& definitions) = 0;
};

// The date text of a data record's day number. Entries of one day come together, so the
// last day's text is kept; one lives for one walk, which sees the zone of its start.
class RecordDateText {
public:
    std::string_view Text(std::uint32_t day);

private:
    std::string m_text;
    std::uint32_t m_day = 0;
};

// Where each field of a data record lies: one per track that the definitions in force
// hold, up to the summary's count, in track order, back to back after the day number.
struct FieldPlace {
    TrackDefinition track;
    std::size_t offset;  // from the start of the record
};

// The field places for the summary and definitions in force, worked out once per walk and
// again whenever record 0 or 1 replaces them, rather than for every record.
class FieldLayout {
public:
    void Invalidate() { m_valid = false; }
    const std::vector<FieldPlace>& Places(const CorvelSummary& summary, const CorvelDefinitions& definitions);

private:
    std::vector<FieldPlace> m_places;
    bool m_valid = false;
};

// The walk over the record list that both the load and the export make.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "decode/corvel_layout.h"
#include "decode/database_file.h"
#include "decode/field_value.h"
#include "database/session.h"

// What a walk of DatabaseSession meets, with the summary and definitions in force.
class RecordVisitor {
public:
    virtual ~RecordVisitor() = default;
    virtual void OnDeleted() = 0;
    // Called after record 0 replaced the summary in force.
    virtual void OnSummary(const CorvelSummary& summary) = 0;
    // Called after record 1 replaced the definitions in force.
    virtual void OnDefinitions(const CorvelSummary& summary, const CorvelDefinitions& definitions) = 0;
    // A live data record, decoded with the summary and definitions in force; its choice
    // texts live in `definitions`.
    virtual void OnDataRecord(const DataRecord& record, const CorvelDefinitions& definitions) = 0;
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

// The walk over the record list that both the load and the export make.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "decode/corvel_layout.h"
#include "decode/database_file.h"
#include "decode/field_value.h"
#include "database/session.h"

// What a walk of DatabaseSession meets, with the summary and definitions in force. Each
// event does nothing unless overridden.
class RecordVisitor {
public:
    virtual ~RecordVisitor() = default;
    virtual void OnDeleted() {}
    // A live data record of entry `index` that a walk by the exact rule leaves out: absent
    // or unreachable.
    virtual void OnLeftOut(std::size_t index, RecordStatus status) {
        (void)index;
        (void)status;
    }
    // Called after record 0 replaced the summary in force.
    virtual void OnSummary(const CorvelSummary& summary) { (void)summary; }
    // Called after record 1 replaced the definitions in force.
    virtual void OnDefinitions(const CorvelSummary& summary, const CorvelDefinitions& definitions) {
        (void)summary;
        (void)definitions;
    }
    // Called once per walk where the data records begin, with what is then in force, which
    // stays so for the rest of the walk: after record 1, deleted or not; at the end of a
    // list of fewer than two records; or, when the walk ends by a CException or
    // std::bad_alloc before that, at that failure. A failure of this call then is dropped:
    // the walk's own failure propagates.
    virtual void OnDataBegins(const CorvelSummary& summary, const CorvelDefinitions& definitions) {
        (void)summary;
        (void)definitions;
    }
    // A live data record, decoded with the summary and definitions in force; its choice
    // texts live in `definitions`.
    virtual void OnDataRecord(const DataRecord& record, const CorvelDefinitions& definitions) {
        (void)record;
        (void)definitions;
    }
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

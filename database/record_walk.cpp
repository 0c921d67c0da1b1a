#include "database/record_walk.h"

#include "decode/field_text.h"
#include "platform/local_time.h"

void DatabaseSession::Walk(RecordVisitor& visitor) {
    PrepareLocalTime();  // the record dates read the zone once per walk, not once per record
    std::vector<std::uint8_t> record;  // one data record at a time
    DataRecordDecoder decoder;
    for (std::size_t index = 0; index < m_records.size(); ++index) {
        const PdbRecordEntry& entry = m_records[index];
        m_file.Seek(static_cast<std::int32_t>(entry.offset));  // 2^31 and more are negative: refused
        if (IsDeleted(entry)) {
            visitor.OnDeleted();
        } else if (index == 0) {
            m_summary = ReadSummary(m_file);
            decoder.Invalidate();
            visitor.OnSummary(m_summary);
        } else if (index == 1) {
            m_definitions = ReadDefinitions(m_file, m_summary);
            m_definitions.recordSize = ComputeRecordSize(m_definitions);
            decoder.Invalidate();
            visitor.OnDefinitions(m_summary, m_definitions);
        } else {
            ReadBlock(m_file, DataRecordReadSize(m_definitions), record);
            visitor.OnDataRecord(decoder.Decode(record, m_summary, m_definitions), m_definitions);
        }
    }
}

std::string_view RecordDateText::Text(std::uint32_t day) {
    if (m_text.empty() || day != m_day) {
        m_text.clear();
        AppendRecordDate(m_text, day);
        m_day = day;
    }
    return m_text;
}

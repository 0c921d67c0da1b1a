/*
 * Rebuilds a date's text only when the day changes.
 */
#include "database/record_walk.h"

#include "decode/field_text.h"

std::string_view RecordDateText::Text(std::uint32_t day) {
    // The empty test catches a first day of 0, m_day's initial value.
    if (m_text.empty() || day != m_day) {
        m_text.clear();
        AppendRecordDate(m_text, day);
        m_day = day;
    }
    return m_text;
}

#include "database/session.h"

#include <new>

#include "database/record_walk.h"
#include "platform/local_time.h"

void DatabaseSession::Open(const std::string& path) {
    m_records.clear();
    m_header = PdbHeader{};
    m_path = path;
    if (m_file.IsOpen()) m_file.Close();
    CFileException openError;
    if (!m_file.Open(path, CFile::modeRead, &openError)) throw openError;

    ReadPdbHeader(m_file, m_header);
    try {
        m_records.assign(m_header.numRecords, PdbRecordEntry{});
    } catch (const std::bad_alloc&) {
        throw CMemoryException();
    }
    for (PdbRecordEntry& entry : m_records) ReadRecordEntry(m_file, entry);
}

void DatabaseSession::Walk(RecordVisitor& visitor) {
    PrepareLocalTime();  // the record dates read the zone once per walk, not once per record
    std::vector<std::uint8_t> record;  // one data record at a time
    DataRecordDecoder decoder;
    bool dataBegun = false;
    const auto beginData = [&] {
        dataBegun = true;
        visitor.OnDataBegins(m_summary, m_definitions);
    };
    // A failure before the data records still tells the visitor where they would have
    // begun; the walk's failure is what propagates, not one of that call.
    const auto beginDataAtFailure = [&] {
        if (dataBegun) return;
        try {
            beginData();
        } catch (...) {
        }
    };
    try {
        for (std::size_t index = 0; index < m_records.size(); ++index) {
            const PdbRecordEntry& entry = m_records[index];
            m_file.Seek(static_cast<std::int32_t>(entry.offset));  // 2^31 and more are negative: refused
            if (IsDeleted(entry)) {
                if (m_watcher != nullptr) m_watcher->OnEntry(index, nullptr);
                visitor.OnDeleted();
            } else if (index == 0) {
                m_summary = ReadSummary(m_file);
                if (m_watcher != nullptr) m_watcher->OnEntry(index, nullptr);
                decoder.Invalidate();
                visitor.OnSummary(m_summary);
            } else if (index == 1) {
                m_definitions = ReadDefinitions(m_file, m_summary);
                LayOutDataRecords(m_definitions);
                if (m_watcher != nullptr) m_watcher->OnEntry(index, nullptr);
                decoder.Invalidate();
                visitor.OnDefinitions(m_summary, m_definitions);
            } else {
                ReadBlock(m_file, DataRecordReadSize(m_definitions), record);
                if (m_watcher != nullptr) {
                    const std::span<const std::uint8_t> bytes(record.data(), static_cast<std::size_t>(DataRecordReadSize(m_definitions)));
                    m_watcher->OnEntry(index, &bytes);
                }
                visitor.OnDataRecord(decoder.Decode(record, m_summary, m_definitions, entry.uniqueID), m_definitions);
            }
            if (index == 1) beginData();
        }
        if (!dataBegun) beginData();
    } catch (const CException&) {
        beginDataAtFailure();
        throw;
    } catch (const std::bad_alloc&) {
        beginDataAtFailure();
        throw;
    }
}

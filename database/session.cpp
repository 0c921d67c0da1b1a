#include "database/session.h"

#include <algorithm>
#include <new>
#include <numeric>

#include "database/record_walk.h"
#include "platform/local_time.h"

void DatabaseSession::Open(const std::string& path) {
    m_records.clear();
    m_roomEnds.clear();
    m_roomsFound = false;
    m_entriesInFile = 0;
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
    const std::uint64_t size = FileSize();
    m_entriesInFile = size < kPdbHeaderSize ? 0 : std::min<std::uint64_t>(m_records.size(), (size - kPdbHeaderSize) / kPdbRecordEntrySize);
}

// Found when first asked for, by the walk or the check: a merge opens every backup before
// it reads the first, and holds each one's record list meanwhile, not its rooms too.
void DatabaseSession::FindRooms() const {
    m_roomsFound = true;
    FindRoomEnds();
    m_smallestDataRoom = UINT64_MAX;
    for (std::size_t index = 2; index < m_records.size(); ++index) {
        if (IsDeleted(m_records[index])) continue;
        const bool placed = index < m_entriesInFile && m_records[index].offset < kFirstUnreachableOffset &&
                            m_records[index].offset >= EntryListEnd();
        m_smallestDataRoom = std::min(m_smallestDataRoom, placed ? RoomOf(index) : 0);
    }
}

void DatabaseSession::FindRoomEnds() const {
    m_roomEnds.assign(m_records.size(), UINT64_MAX);
    // A handheld writes its records in entry order: the sort is then not needed.
    const auto byOffset = [](const PdbRecordEntry& a, const PdbRecordEntry& b) { return a.offset < b.offset; };
    if (std::is_sorted(m_records.begin(), m_records.end(), byOffset)) {
        for (std::size_t index = 0; index + 1 < m_records.size(); ++index) m_roomEnds[index] = m_records[index + 1].offset;
        return;
    }
    std::vector<std::uint32_t> order(m_records.size());
    std::iota(order.begin(), order.end(), 0u);
    std::stable_sort(order.begin(), order.end(),
                     [&](std::uint32_t a, std::uint32_t b) { return m_records[a].offset < m_records[b].offset; });
    for (std::size_t place = 0; place + 1 < order.size(); ++place) m_roomEnds[order[place]] = m_records[order[place + 1]].offset;
}

std::uint64_t DatabaseSession::RoomOf(std::size_t index) const {
    if (!m_roomsFound) FindRooms();
    const std::uint64_t start = m_records[index].offset;
    const std::uint64_t end = std::min(m_roomEnds[index], FileSize());
    return end > start ? end - start : 0;
}

RecordStatus DatabaseSession::StatusOf(std::size_t index, std::int32_t readSize) const {
    if (index >= m_entriesInFile) return RecordStatus::absent;  // its entry read as zeros: offset 0, the header
    if (m_records[index].offset >= kFirstUnreachableOffset) return RecordStatus::unreachable;
    if (m_records[index].offset < EntryListEnd()) return RecordStatus::absent;  // the header's bytes, not its own
    const std::uint64_t room = RoomOf(index);
    if (room < 4) return RecordStatus::absent;
    return room < static_cast<std::uint64_t>(readSize) ? RecordStatus::cut : RecordStatus::whole;
}

void DatabaseSession::Walk(RecordVisitor& visitor, WalkRule rule) {
    const bool exact = rule == WalkRule::exact;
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
            const bool data = index >= 2 && !IsDeleted(entry);
            const RecordStatus status = exact && data && !AllWhole(DataRecordReadSize(m_definitions))
                                            ? StatusOf(index, DataRecordReadSize(m_definitions))
                                            : RecordStatus::whole;
            if (status == RecordStatus::absent || status == RecordStatus::unreachable) {
                if (m_watcher != nullptr) m_watcher->OnEntry(index, nullptr);
                visitor.OnLeftOut(index, status);
                continue;
            }
            if (!exact || !IsDeleted(entry)) m_file.Seek(static_cast<std::int32_t>(entry.offset));  // 2^31 and more are negative: refused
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
                if (exact) KeepWithinRoom(m_definitions, RoomOf(1));  // no track or list made of bytes not its own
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
                const std::size_t room = status == RecordStatus::cut ? static_cast<std::size_t>(RoomOf(index)) : SIZE_MAX;
                visitor.OnDataRecord(decoder.Decode(record, m_summary, m_definitions, entry.uniqueID, room), m_definitions);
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

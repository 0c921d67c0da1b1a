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
    m_lastDataStart = 0;
    m_header = PdbHeader{};
    m_path = path;
    m_readRecordByRecord = false;
    m_holdRecords = false;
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
    for (std::size_t index = 2; index < m_records.size(); ++index) {
        const PdbRecordEntry& entry = m_records[index];
        if (!IsDeleted(entry) && entry.offset < kFirstUnreachableOffset) m_lastDataStart = std::max(m_lastDataStart, entry.offset);
    }
    const std::uint64_t size = FileSize();
    m_entriesInFile = size < kPdbHeaderSize ? 0 : std::min<std::uint64_t>(m_records.size(), (size - kPdbHeaderSize) / kPdbRecordEntrySize);
}

// Found when first asked for, by the walk or the check: an open that reads nothing more
// (the header and record list of a backup that is only ranked) pays nothing for them.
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
    // A handheld writes its records in entry order: the sort is then not needed, and each
    // room ends at the next entry's offset (RoomEnd), with no list of them to fill.
    m_roomEnds.clear();
    const auto byOffset = [](const PdbRecordEntry& a, const PdbRecordEntry& b) { return a.offset < b.offset; };
    if (std::is_sorted(m_records.begin(), m_records.end(), byOffset)) return;
    m_roomEnds.assign(m_records.size(), UINT64_MAX);
    std::vector<std::uint32_t> order(m_records.size());
    std::iota(order.begin(), order.end(), 0u);
    std::stable_sort(order.begin(), order.end(),
                     [&](std::uint32_t a, std::uint32_t b) { return m_records[a].offset < m_records[b].offset; });
    for (std::size_t place = 0; place + 1 < order.size(); ++place) m_roomEnds[order[place]] = m_records[order[place + 1]].offset;
}

std::uint64_t DatabaseSession::RoomOf(std::size_t index) const {
    if (!m_roomsFound) FindRooms();
    const std::uint64_t start = m_records[index].offset;
    const std::uint64_t end = std::min(RoomEnd(index), FileSize());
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

std::uint64_t DatabaseSession::FurthestNeeded(std::uint64_t recordSize) const {
    std::uint64_t furthest = EntryListEnd();
    const auto reach = [&](std::size_t index, std::uint64_t size) {
        const PdbRecordEntry& entry = m_records[index];
        if (!IsDeleted(entry) && entry.offset < kFirstUnreachableOffset) furthest = std::max(furthest, entry.offset + size);
    };
    if (m_records.size() > 0) reach(0, kSummarySize);
    if (m_records.size() > 1) reach(1, static_cast<std::uint64_t>(std::max(0, DefinitionsSize(m_summary))));
    recordSize = std::max(recordSize, static_cast<std::uint64_t>(DataRecordReadSize(m_definitions)));
    if (m_records.size() > 2) furthest = std::max(furthest, m_lastDataStart + recordSize);
    return furthest;
}

void DatabaseSession::HoldUpTo(std::uint64_t offset, std::uint64_t end) {
    // Records 0 and 1 are held alone: the data records' size is known once they are read.
    const bool layout = std::any_of(m_records.begin(), m_records.begin() + std::min<std::ptrdiff_t>(2, std::ssize(m_records)),
                                    [&](const PdbRecordEntry& entry) { return entry.offset == offset; });
    const std::uint64_t target = layout ? end : std::max(end, FurthestNeeded(end - offset));
    const bool sized = m_file.OpenedStatus().known;
    if ((sized ? std::min(target, FileSize()) : target) > m_mostHeldBytes) {
        m_readRecordByRecord = true;
        return;
    }
    try {
        m_file.Hold(EntryListEnd(), target);
    } catch (const CFileException&) {
        m_readRecordByRecord = true;  // each record's read meets the failure where it lies
    } catch (const CMemoryException&) {
        m_readRecordByRecord = true;
    }
}

std::span<const std::uint8_t> DatabaseSession::Bytes(std::uint64_t offset, std::size_t size) {
    if (!m_file.IsOpen()) throw CFileException(CFileException::fileNotFound);  // as CFile has it for no file
    const std::uint64_t end = offset + size;
    // The held bytes start after the entry list, which the open read and the walks do not
    // need again; a record inside it (a damaged entry) is read from the file.
    // Records 0 and 1 are held always: read exactly, they leave the file's read-ahead to
    // the data records.
    const bool layout = std::any_of(m_records.begin(), m_records.begin() + std::min<std::ptrdiff_t>(2, std::ssize(m_records)),
                                    [&](const PdbRecordEntry& entry) { return entry.offset == offset; });
    if (offset >= EntryListEnd() && (m_holdRecords || layout) && !m_readRecordByRecord) {
        if (end > m_file.HeldReach()) HoldUpTo(offset, end);
        const std::span<const std::uint8_t> held = m_file.Held();
        const std::uint64_t start = m_file.HeldStart();
        if (end <= start + held.size()) return held.subspan(static_cast<std::size_t>(offset - start), size);
        if (!m_readRecordByRecord) {  // it reaches past the end of the file
            m_scratch.assign(size, 0);
            if (offset < start + held.size()) {
                std::copy(held.begin() + static_cast<std::ptrdiff_t>(offset - start), held.end(), m_scratch.begin());
            }
            return std::span<const std::uint8_t>(m_scratch.data(), size);
        }
    }
    m_file.Seek(static_cast<std::int32_t>(offset));
    ReadBlock(m_file, static_cast<std::int32_t>(size), m_scratch);
    return std::span<const std::uint8_t>(m_scratch.data(), size);
}

void DatabaseSession::ReadSummaryRecord() { m_summary = SummaryOf(Bytes(m_records[0].offset, kSummarySize)); }

void DatabaseSession::ReadDefinitionsRecord(WalkRule rule) {
    const std::size_t size = static_cast<std::size_t>(std::max(0, DefinitionsSize(m_summary)));
    m_definitions = DefinitionsOf(Bytes(m_records[1].offset, size), m_summary);
    if (rule == WalkRule::exact) KeepWithinRoom(m_definitions, RoomOf(1));  // no track or list made of bytes not its own
    LayOutDataRecords(m_definitions);
}

void DatabaseSession::ReadHeadRecords() {
    try {
        for (std::size_t index = 0; index < std::min<std::size_t>(m_records.size(), 2); ++index) {
            const PdbRecordEntry& entry = m_records[index];
            if (IsDeleted(entry)) continue;
            if (!m_file.IsOpen() || entry.offset >= kFirstUnreachableOffset) return;  // the walk fails here
            if (index == 0) {
                ReadSummaryRecord();
            } else {
                ReadDefinitionsRecord(WalkRule::exact);
            }
        }
    } catch (const CException&) {  // the walk meets the same failure, and tells it
    } catch (const std::bad_alloc&) {
    }
}

void DatabaseSession::Walk(RecordVisitor& visitor, WalkRule rule) {
    const bool exact = rule == WalkRule::exact;
    // The designed texts give the record dates in local time: the zone is read once per
    // such walk, not once per record. The exact rule shows no local time.
    if (!exact) PrepareLocalTime();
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
            if (!exact || !IsDeleted(entry)) {  // positioned: the readers cannot reach 2^31 and more
                if (!m_file.IsOpen()) throw CFileException(CFileException::fileNotFound);
                if (entry.offset >= kFirstUnreachableOffset) throw CFileException(CFileException::badSeek);
            }
            if (IsDeleted(entry)) {
                if (m_watcher != nullptr) m_watcher->OnEntry(index, nullptr);
                visitor.OnDeleted();
            } else if (index == 0) {
                ReadSummaryRecord();
                if (m_watcher != nullptr) m_watcher->OnEntry(index, nullptr);
                decoder.Invalidate();
                visitor.OnSummary(m_summary);
            } else if (index == 1) {
                ReadDefinitionsRecord(rule);
                if (m_watcher != nullptr) m_watcher->OnEntry(index, nullptr);
                decoder.Invalidate();
                visitor.OnDefinitions(m_summary, m_definitions);
            } else {
                const std::span<const std::uint8_t> record = Bytes(entry.offset, static_cast<std::size_t>(DataRecordReadSize(m_definitions)));
                if (m_watcher != nullptr) m_watcher->OnEntry(index, &record);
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

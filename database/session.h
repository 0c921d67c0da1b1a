// One database as a front end has it: the file that the last open opened and still holds,
// its header and record list, and the summary and definitions in force.
//
// Each read of record 0 or record 1, by a load or by an export's walk, replaces the
// summary or the definitions; nothing else resets them, not even the next open, so the
// definitions of an earlier load stay in force when record 1 is deleted. A front end
// holds one session for its whole run; tools that read several databases make one per
// database.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "decode/corvel_layout.h"
#include "decode/database_file.h"

class RecordVisitor;

// How a walk takes the data records. The designed report and legacy CSV read each record's
// size from its offset, past the end of the file as zeros, and stop at an entry they cannot
// position at; the typed formats keep to the bytes that are each record's own.
enum class WalkRule { designed, exact };

// What a live data record is in the file, by its entry, its room and the record size in
// force.
enum class RecordStatus : std::uint8_t {
    whole,        // all its bytes are its own in the file
    cut,          // its day number is, some field bytes are not: those fields are lost
    absent,       // its day number, or its entry, is not wholly its own in the file (it points into the
                  // header or the entry list, say): no row, only counted
    unreachable,  // its entry points at 2^31 or more: no row, only counted
};

// Where the readers can no longer position: offsets of 2^31 and more are negative as
// CFile::Seek takes them.
inline constexpr std::uint32_t kFirstUnreachableOffset = 0x80000000;

// No handheld holds a database this large: a larger file is something else given by
// mistake (a video, an archive). The check takes it for no Corvel database, and a session
// reads its records from the file one at a time rather than holding it in memory.
inline constexpr std::uint64_t kLargestDatabase = 256 * 1024 * 1024;

// What a walk also tells, entry by entry, beside its visitor: a check made along it.
class RecordWatcher {
public:
    virtual ~RecordWatcher() = default;
    // Entry `index` was read, before the visitor hears of it: `dataRecord` holds a data
    // record's bytes as read (zeros past the end of the file), null for any other entry.
    virtual void OnEntry(std::size_t index, const std::span<const std::uint8_t>* dataRecord) = 0;
};

class DatabaseSession {
public:
    // A session reads the file that it opens once, into memory, unless the records need
    // more than `mostHeldBytes` of it: it then reads each record from the file.
    explicit DatabaseSession(std::uint64_t mostHeldBytes = kLargestDatabase) : m_mostHeldBytes(mostHeldBytes) {}

    // Lets go of the file of an earlier open, clears the header and the record list, then
    // opens `path` for reading (held against writers) and reads its header and record
    // list. The summary and definitions in force stay. Throws CFileException when the
    // file cannot be opened or read, CMemoryException when its record list cannot be held;
    // the path is kept either way.
    void Open(const std::string& path);

    // Walks the record list over the file's bytes (Bytes), in order, reading records 0 and
    // 1 into the summary and definitions in force (RecordVisitor says what the visitor
    // meets). By the designed rule each entry is positioned first, deleted or not, so an
    // offset of 2^31 or more ends the walk with a file error. By the exact rule a deleted entry is not
    // positioned, an absent or unreachable data record is left out (OnLeftOut) and a cut
    // one loses the fields past its room (DataRecord::Cut).
    void Walk(RecordVisitor& visitor, WalkRule rule = WalkRule::designed);

    // Reads records 0 and 1 into the summary and definitions in force as a walk by the
    // exact rule does, telling no watcher: what that walk's data records will begin with
    // (its table's columns), known before it. Stops without a word where the walk would
    // fail: the walk then meets that failure and tells it.
    void ReadHeadRecords();

    // The bytes record `index` has in the file: from its offset to the next record's (the
    // entries sorted by offset, those of one offset in entry order) or to the end of the
    // file, whichever comes first.
    std::uint64_t RoomOf(std::size_t index) const;
    // Whether the next record, rather than the end of the file, ends that room.
    bool RoomEndedByNextRecord(std::size_t index) const {
        if (!m_roomsFound) FindRooms();
        return RoomEnd(index) <= FileSize();
    }
    // What the live data record of entry `index` is, under a record size of `readSize`
    // (DataRecordReadSize).
    RecordStatus StatusOf(std::size_t index, std::int32_t readSize) const;
    // Whether every live data record is whole under that size: most files, told without a
    // look at each entry.
    bool AllWhole(std::int32_t readSize) const {
        if (!m_roomsFound) FindRooms();
        return m_smallestDataRoom >= static_cast<std::uint64_t>(readSize < 4 ? 4 : readSize);
    }
    // Where the header and its entry list end, and the records' bytes may begin.
    std::uint64_t EntryListEnd() const { return kPdbHeaderSize + std::uint64_t{kPdbRecordEntrySize} * m_records.size(); }
    // The size of the file as it was opened.
    std::uint64_t FileSize() const { return m_file.OpenedStatus().size; }

    // The `size` bytes of the file at `offset` (below 2^31), zeros past its end. The bytes
    // after the entry list are read into memory once (CFile::Hold): records 0 and 1 when
    // first asked for, then, at the first data record, all up to the furthest byte the
    // record list needs under the summary and definitions in force; the records are
    // sliced from there. Where the system refuses that read, or the memory cannot be had,
    // or the records need more than the session holds, each is read from the file, so
    // that a failure keeps the records before it. Valid until the next call. Throws
    // CFileException for a read that the system refused.
    std::span<const std::uint8_t> Bytes(std::uint64_t offset, std::size_t size);

    // From now on the records are held as Bytes says, for a command that reads them more
    // than once (the page's two walks; a check made whole before the walk). Until then each
    // is read through the file's buffer: one walk reads each byte once either way, and
    // fresh memory for the whole file costs a walk more in page faults than it saves.
    void HoldRecords() { m_holdRecords = true; }

    // Tells `watcher` (null: none) of every entry that the walks read from now on.
    void Watch(RecordWatcher* watcher) { m_watcher = watcher; }

    // The path that the last open opened.
    const std::string& Path() const { return m_path; }
    CFile& File() { return m_file; }
    const CFile& File() const { return m_file; }
    const PdbHeader& Header() const { return m_header; }
    const std::vector<PdbRecordEntry>& Records() const { return m_records; }
    const CorvelSummary& Summary() const { return m_summary; }
    const CorvelDefinitions& Definitions() const { return m_definitions; }

private:
    // Record 0 into the summary in force, record 1 into the definitions in force, as a
    // walk by `rule` takes them.
    void ReadSummaryRecord();
    void ReadDefinitionsRecord(WalkRule rule);
    void FindRooms() const;
    void FindRoomEnds() const;
    // The furthest byte that the readers read: the records 0 and 1 under the summary in
    // force, the data records of `recordSize` bytes (the check's) or of the definitions in
    // force, whichever is larger.
    std::uint64_t FurthestNeeded(std::uint64_t recordSize) const;
    void HoldUpTo(std::uint64_t offset, std::uint64_t end);

    std::string m_path;
    CFile m_file;
    PdbHeader m_header;
    std::vector<PdbRecordEntry> m_records;
    // Where the next record in the file after that of entry `index` starts; UINT64_MAX for
    // the last.
    std::uint64_t RoomEnd(std::size_t index) const {
        if (!m_roomEnds.empty()) return m_roomEnds[index];
        return index + 1 < m_records.size() ? m_records[index + 1].offset : UINT64_MAX;
    }
    // Per entry: where the next record in the file starts, of entries out of offset order
    // (empty for those in order); with the smallest room, found once (FindRooms) for the
    // file the last open opened.
    mutable bool m_roomsFound = false;
    mutable std::vector<std::uint64_t> m_roomEnds;
    std::size_t m_entriesInFile = 0;        // the entries whose 8 bytes the file holds
    mutable std::uint64_t m_smallestDataRoom = UINT64_MAX;  // of the live data records; 0 for one not in the file
    std::uint32_t m_lastDataStart = 0;  // the largest offset of a live data record below 2^31
    CorvelSummary m_summary;
    CorvelDefinitions m_definitions;
    RecordWatcher* m_watcher = nullptr;
    std::uint64_t m_mostHeldBytes;
    bool m_holdRecords = false;         // HoldRecords was asked for since the open
    bool m_readRecordByRecord = false;  // the file is not held: Bytes reads it
    std::vector<std::uint8_t> m_scratch;  // a record that the held bytes do not hold whole
};

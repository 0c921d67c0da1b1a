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
    // Lets go of the file of an earlier open, clears the header and the record list, then
    // opens `path` for reading (held against writers) and reads its header and record
    // list. The summary and definitions in force stay. Throws CFileException when the
    // file cannot be opened or read, CMemoryException when its record list cannot be held;
    // the path is kept either way.
    void Open(const std::string& path);

    // Walks the record list over the held file, in order, reading records 0 and 1 into the
    // summary and definitions in force (RecordVisitor says what the visitor meets). Each
    // entry is positioned first, deleted or not, so an offset of 2^31 or more ends the walk
    // with a file error.
    void Walk(RecordVisitor& visitor);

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
    std::string m_path;
    CFile m_file;
    PdbHeader m_header;
    std::vector<PdbRecordEntry> m_records;
    CorvelSummary m_summary;
    CorvelDefinitions m_definitions;
    RecordWatcher* m_watcher = nullptr;
};

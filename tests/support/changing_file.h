// A database that a writer ignoring the hold rewrites while it is read: attached to a
// CFile, it serves one file's bytes, then from a chosen read on those of another.
#pragma once

#include <algorithm>
#include <cstdint>
#include <utility>

#include "platform/file_backend.h"
#include "tools/pdb_writer/pdb_writer.h"

namespace test_support {

class ChangingFile : public SystemFile {
public:
    // The read that first sees the new bytes: read `read` of walk `walk`, both from 0. A
    // read at a lower position than the one before starts the next walk, as a reader that
    // went through the file again would go back to record 0.
    struct When {
        int walk;
        int read;
    };

    // `status` is what the file tells until the change; from then on it tells a changed
    // size and modification time if `statusChanges`, else the same (a rewrite that kept
    // both). Each read delivers at most `mostPerRead` bytes, as a network drive may, so
    // that one large read of the caller is several reads here.
    ChangingFile(pdb_writer::Bytes before, pdb_writer::Bytes after, When when, FileStatus status, bool statusChanges,
                 std::uint32_t mostPerRead = UINT32_MAX)
        : m_before(std::move(before)), m_after(std::move(after)), m_when(when), m_status(status),
          m_statusChanges(statusChanges), m_mostPerRead(mostPerRead) {}

    std::uint32_t ReadAt(std::uint64_t position, unsigned char* buffer, std::uint32_t count) override {
        if (m_reads != 0 && position < m_lastPosition) ++m_walk, m_readInWalk = 0;
        if (m_walk > m_when.walk || (m_walk == m_when.walk && m_readInWalk >= m_when.read)) m_changed = true;
        ++m_reads, ++m_readInWalk;
        m_lastPosition = position;
        const pdb_writer::Bytes& bytes = m_changed ? m_after : m_before;
        const std::uint64_t available = position < bytes.size() ? bytes.size() - position : 0;
        const auto got = static_cast<std::uint32_t>(std::min<std::uint64_t>(std::min(count, m_mostPerRead), available));
        std::copy_n(bytes.begin() + static_cast<std::ptrdiff_t>(got != 0 ? position : 0), got, buffer);
        return got;
    }

    FileStatus Status() const override {
        FileStatus status = m_status;
        if (m_changed && m_statusChanges) status.size += 1, status.modified += 1;
        return status;
    }

    // Whether a read has seen the new bytes.
    bool Changed() const { return m_changed; }

private:
    pdb_writer::Bytes m_before;
    pdb_writer::Bytes m_after;
    When m_when;
    FileStatus m_status;
    bool m_statusChanges;
    std::uint32_t m_mostPerRead;
    bool m_changed = false;
    int m_walk = 0;
    int m_readInWalk = 0;
    std::uint64_t m_reads = 0;
    std::uint64_t m_lastPosition = 0;
};

}  // namespace test_support

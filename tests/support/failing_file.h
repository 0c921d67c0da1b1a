// A database on a disk with a bad sector: attached to a CFile, it serves its bytes, and a
// read that reaches the bad place fails as the system's read would (hardIO).
#pragma once

#include <algorithm>
#include <cstdint>
#include <utility>

#include "platform/exceptions.h"
#include "platform/file_backend.h"
#include "tools/pdb_writer/pdb_writer.h"

namespace test_support {

class FailingFile : public SystemFile {
public:
    FailingFile(pdb_writer::Bytes bytes, std::uint64_t badFrom, FileStatus status)
        : m_bytes(std::move(bytes)), m_badFrom(badFrom), m_status(status) {}

    std::uint32_t ReadAt(std::uint64_t position, unsigned char* buffer, std::uint32_t count) override {
        if (position + count > m_badFrom) throw CFileException(CFileException::hardIO, {}, 5);
        const std::uint64_t available = position < m_bytes.size() ? m_bytes.size() - position : 0;
        const auto got = static_cast<std::uint32_t>(std::min<std::uint64_t>(count, available));
        std::copy_n(m_bytes.begin() + static_cast<std::ptrdiff_t>(got != 0 ? position : 0), got, buffer);
        return got;
    }
    FileStatus Status() const override { return m_status; }

private:
    pdb_writer::Bytes m_bytes;
    std::uint64_t m_badFrom;
    FileStatus m_status;
};

}  // namespace test_support

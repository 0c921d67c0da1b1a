// What each platform supplies to CFile: an open file that reads at a position and tells
// its identity and state. file_posix.cpp and file_win32.cpp implement it; tests attach
// files of their own to a CFile through it.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "platform/file_status.h"

class SystemFile {
public:
    virtual ~SystemFile() = default;
    // Reads up to `count` bytes at `position`; fewer only at the end of the file. Throws
    // CFileException (without a file name) when the system refuses the read.
    virtual std::uint32_t ReadAt(std::uint64_t position, unsigned char* buffer, std::uint32_t count) = 0;
    // The file's identity and state now; `known` is false when the system cannot tell.
    virtual FileStatus Status() const = 0;
};

namespace file_backend {

// Opens an existing regular file for reading only, held against writers, and sets
// `status` to its status as opened (what SystemFile::Status would tell, without asking the
// system again). Returns null and sets `cause` (a CFileException cause) and `osError` (the
// system's code) on failure.
std::unique_ptr<SystemFile> OpenForReading(const std::string& path, FileStatus& status, int& cause, long& osError);

}  // namespace file_backend

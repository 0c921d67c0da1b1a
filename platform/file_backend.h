// What each platform supplies to CFile: open for reading without sharing, read at a
// position, close. file_posix.cpp and file_win32.cpp implement it; nothing else includes it.
#pragma once

#include <cstdint>
#include <string>

struct FileHandle;

namespace file_backend {

// Opens an existing file for reading only, held without sharing. Returns null and sets
// `cause` (a CFileException cause) on failure.
FileHandle* OpenForReading(const std::string& path, int& cause);

// Reads up to `count` bytes at `position`; fewer only at the end of the file. Throws
// CFileException (without a file name) when the system refuses the read.
std::uint32_t ReadAt(FileHandle* handle, std::uint64_t position, unsigned char* buffer,
                     std::uint32_t count);

void Close(FileHandle* handle);

}  // namespace file_backend

// What a front end needs to know of a file beyond its bytes: which file it is (so that
// no output is ever written into the database, however either is named), whether it
// changed while it was read, and whom it may be shown to.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

struct FileIdentity {
    std::uint64_t device = 0;  // POSIX: st_dev; Windows: the volume's serial number
    std::uint64_t file = 0;    // POSIX: st_ino; Windows: the file index
    auto operator<=>(const FileIdentity&) const = default;
};

struct FileStatus {
    bool known = false;
    FileIdentity identity;
    bool regular = false;            // a file on disk, not a device, pipe or folder
    std::uint64_t size = 0;
    std::int64_t modified = 0;       // in the system's own unit (POSIX: ns; Windows: 100 ns)
    unsigned permissions = 0;        // POSIX mode bits (0777); 0 on Windows
};

// The status of the file at `path` (links followed), or nothing when there is none.
std::optional<FileStatus> StatusOfPath(const std::string& path);

// The status of what the process's descriptor `descriptor` is open on (0 standard input,
// 1 standard output, 2 standard error), or nothing when it cannot be told.
std::optional<FileStatus> StatusOfDescriptor(int descriptor);

// The descriptor of the process that `path` names, where the name opens what that
// descriptor is open on rather than a file of its own: /dev/stdin, /dev/stdout,
// /dev/stderr, /dev/fd/N and /proc/self/fd/N (also spelled with `//` or `/./`). POSIX;
// nothing on Windows, which has no such names.
std::optional<int> DescriptorNamed(const std::string& path);

// The identity of the file open as `handle` (a POSIX descriptor, a Windows HANDLE), for a
// library that opened it itself; nothing when it cannot be told.
std::optional<FileIdentity> IdentityOfHandle(std::intptr_t handle);

// The system's code of a full disk (ENOSPC, ERROR_DISK_FULL), for a library that tells of
// a full disk without the system's code.
long DiskFullError();

// `path` in UTF-8, for a library that opens files by UTF-8 names (SQLite): POSIX names
// are passed on as they are; on Windows the ANSI code page's bytes are converted.
std::string FileNameInUtf8(const std::string& path);

// The system's text for one of its error codes, as a CFileException or a failed output
// carries it ("No such file or directory").
std::string SystemErrorText(long osError);

// POSIX backend of CFile. The hold without sharing is an exclusive advisory lock
// (flock): a second holder, such as another Mavrix process, is refused with a sharing
// violation; programs that take no lock are not kept out.
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "platform/file.h"
#include "platform/file_backend.h"

struct FileHandle {
    int fd;
};

namespace {

int CauseOf(int error) {
    switch (error) {
        case ENOENT: return CFileException::fileNotFound;
        case ENOTDIR:
        case ENAMETOOLONG:
        case ELOOP: return CFileException::badPath;
        case EMFILE:
        case ENFILE: return CFileException::tooManyOpenFiles;
        case EACCES:
        case EPERM:
        case EISDIR:
        case EROFS: return CFileException::accessDenied;
        case EBADF: return CFileException::invalidFile;
        case EIO: return CFileException::hardIO;
        case ENOSPC: return CFileException::diskFull;
        case EWOULDBLOCK: return CFileException::sharingViolation;
        default: return CFileException::genericException;
    }
}

}  // namespace

namespace file_backend {

FileHandle* OpenForReading(const std::string& path, int& cause) {
    // Without O_NONBLOCK, opening a FIFO waits for a writer, possibly for ever.
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
    if (fd < 0) {
        cause = CauseOf(errno);
        return nullptr;
    }
    // Only a regular file is a database: a folder, FIFO, socket or device is refused.
    struct stat info {};
    const bool statFailed = ::fstat(fd, &info) != 0;
    if (statFailed || !S_ISREG(info.st_mode)) {
        cause = statFailed ? CauseOf(errno) : CFileException::accessDenied;
        ::close(fd);
        return nullptr;
    }
    ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
    // A file system without locks (ENOLCK, EINVAL) still opens; only a holder refuses.
    if (::flock(fd, LOCK_EX | LOCK_NB) != 0 && errno == EWOULDBLOCK) {
        cause = CFileException::sharingViolation;
        ::close(fd);
        return nullptr;
    }
    return new FileHandle{fd};
}

std::uint32_t ReadAt(FileHandle* handle, std::uint64_t position, unsigned char* buffer,
                     std::uint32_t count) {
    for (;;) {
        const ssize_t got = ::pread(handle->fd, buffer, count, static_cast<off_t>(position));
        if (got >= 0) return static_cast<std::uint32_t>(got);
        if (errno != EINTR) throw CFileException(CauseOf(errno));
    }
}

void Close(FileHandle* handle) {
    ::close(handle->fd);  // closing also releases the lock
    delete handle;
}

}  // namespace file_backend

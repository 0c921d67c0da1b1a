// POSIX backend of CFile. The hold is a shared advisory lock (flock): readers such as
// other Mavrix processes work side by side, while a program that holds an exclusive lock
// (one that is writing the file) makes the open a sharing violation. Programs that take
// no lock are not kept out; a change they make is found by CFile::ChangedSinceOpen.
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <charconv>
#include <cstring>
#include <filesystem>
#include <string_view>

#include "platform/file.h"
#include "platform/file_backend.h"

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

FileStatus StatusOf(const struct stat& info) {
    FileStatus status;
    status.known = true;
    status.identity = {static_cast<std::uint64_t>(info.st_dev), static_cast<std::uint64_t>(info.st_ino)};
    status.regular = S_ISREG(info.st_mode);
    status.size = static_cast<std::uint64_t>(info.st_size);
    status.modified = static_cast<std::int64_t>(info.st_mtim.tv_sec) * 1000000000 + info.st_mtim.tv_nsec;
    status.permissions = static_cast<unsigned>(info.st_mode & 07777);
    return status;
}

class PosixFile : public SystemFile {
public:
    explicit PosixFile(int fd) : m_fd(fd) {}
    ~PosixFile() override { ::close(m_fd); }  // closing also releases the lock

    std::uint32_t ReadAt(std::uint64_t position, unsigned char* buffer, std::uint32_t count) override {
        for (;;) {
            const ssize_t got = ::pread(m_fd, buffer, count, static_cast<off_t>(position));
            if (got >= 0) return static_cast<std::uint32_t>(got);
            if (errno != EINTR) throw CFileException(CauseOf(errno), {}, errno);
        }
    }

    FileStatus Status() const override {
        struct stat info {};
        return ::fstat(m_fd, &info) == 0 ? StatusOf(info) : FileStatus{};
    }

private:
    int m_fd;
};

}  // namespace

namespace file_backend {

std::unique_ptr<SystemFile> OpenForReading(const std::string& path, FileStatus& status, int& cause, long& osError) {
    // Without O_NONBLOCK, opening a FIFO waits for a writer, possibly for ever.
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
    if (fd < 0) {
        osError = errno;
        cause = CauseOf(errno);
        return nullptr;
    }
    auto file = std::make_unique<PosixFile>(fd);
    // Only a regular file is a database: a folder, FIFO, socket or device is refused.
    status = file->Status();
    if (!status.known || !status.regular) {
        osError = status.known ? 0 : errno;
        cause = status.known ? CFileException::accessDenied : CauseOf(errno);
        return nullptr;
    }
    // Of the flags that F_SETFL sets, the open asked for O_NONBLOCK alone: 0 clears it.
    ::fcntl(fd, F_SETFL, 0);
    // A file system without locks (ENOLCK, EINVAL) still opens; only a writer's lock refuses.
    if (::flock(fd, LOCK_SH | LOCK_NB) != 0 && errno == EWOULDBLOCK) {
        osError = errno;
        cause = CFileException::sharingViolation;
        return nullptr;
    }
    return file;
}

}  // namespace file_backend

std::optional<FileStatus> StatusOfPath(const std::string& path) {
    struct stat info {};
    if (::stat(path.c_str(), &info) != 0) return std::nullopt;
    return StatusOf(info);
}

std::optional<FileStatus> StatusOfDescriptor(int descriptor) {
    struct stat info {};
    if (::fstat(descriptor, &info) != 0) return std::nullopt;
    return StatusOf(info);
}

std::optional<int> DescriptorNamed(const std::string& path) {
    const std::string name = std::filesystem::path(path).lexically_normal().generic_string();
    if (name == "/dev/stdin") return STDIN_FILENO;
    if (name == "/dev/stdout") return STDOUT_FILENO;
    if (name == "/dev/stderr") return STDERR_FILENO;
    for (const std::string_view folder : {"/dev/fd/", "/proc/self/fd/"}) {
        if (!name.starts_with(folder)) continue;
        const std::string_view number = std::string_view(name).substr(folder.size());
        // The system takes decimal digits without a leading zero: "01" names no descriptor.
        if (number.empty() || number.size() > 9 || (number.size() > 1 && number[0] == '0')) return std::nullopt;
        int descriptor = 0;
        const auto [end, error] = std::from_chars(number.data(), number.data() + number.size(), descriptor);
        if (error != std::errc() || end != number.data() + number.size()) return std::nullopt;
        return descriptor;
    }
    return std::nullopt;
}

std::optional<FileIdentity> IdentityOfHandle(std::intptr_t handle) {
    struct stat info {};
    if (::fstat(static_cast<int>(handle), &info) != 0) return std::nullopt;
    return StatusOf(info).identity;
}

long DiskFullError() { return ENOSPC; }

std::string SystemErrorText(long osError) { return std::strerror(static_cast<int>(osError)); }

std::string FileNameInUtf8(const std::string& path) { return path; }

// POSIX side of ReplacingFile: open(O_EXCL) beside the target, rename over it.
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <random>

#include "platform/replacing_file.h"
#include "platform/temporary_name.h"

namespace {

namespace fs = std::filesystem;

// The file that `target` names once its symbolic links are followed; a dangling link
// gives the path it points to, which is then created.
bool ResolveLinks(const std::string& target, std::string& resolved, long& error) {
    fs::path path = target;
    for (int depth = 0; depth < 40; ++depth) {
        std::error_code code;
        if (!fs::is_symlink(fs::symlink_status(path, code))) {
            resolved = path.string();
            return true;
        }
        const fs::path next = fs::read_symlink(path, code);
        if (code) {
            error = code.value();
            return false;
        }
        path = next.is_absolute() ? next : path.parent_path() / next;
    }
    error = ELOOP;
    return false;
}

std::string FolderOf(const std::string& path) {
    const fs::path folder = fs::path(path).parent_path();
    return folder.empty() ? std::string(".") : folder.string();
}

// The longest name that `folder` takes, in bytes.
std::size_t NameLimitOf(const std::string& folder) {
    constexpr long kUsual = 255;  // NAME_MAX of Linux, for a folder that does not tell
    const long limit = ::pathconf(folder.c_str(), _PC_NAME_MAX);
    return static_cast<std::size_t>(limit > 0 ? limit : kUsual);
}

// Opens a FIFO or a device for writing; -1 (errno) when it cannot be. This may wait as
// long as another program likes (a FIFO waits for its reader), so every signal that the
// caller holds back is let through meanwhile: nothing of the new version exists yet that
// an end by a signal could leave behind.
int OpenAsItIs(const std::string& path) {
    sigset_t none;
    sigset_t held;
    sigemptyset(&none);
    ::pthread_sigmask(SIG_SETMASK, &none, &held);
    int fd = -1;
    do {
        fd = ::open(path.c_str(), O_WRONLY | O_TRUNC | O_NOCTTY | O_CLOEXEC);
    } while (fd < 0 && errno == EINTR);
    const int error = errno;
    ::pthread_sigmask(SIG_SETMASK, &held, nullptr);
    errno = error;
    return fd;
}

}  // namespace

ReplacingFile::OpenResult ReplacingFile::Open(const std::string& target, std::span<const FileStatus> databases,
                                              Target kind) {
    Abandon();
    m_error = 0;
    const bool asNamed = kind == Target::asNamed;
    if (!asNamed) {
        m_target = target;
    } else if (!ResolveLinks(target, m_target, m_error)) {
        return OpenResult::couldNotOpen;
    }

    // Never wider than the databases' read and write bits; the umask applies on top.
    unsigned mode = 0666;
    for (const FileStatus& database : databases) {
        if (database.known) mode &= database.permissions & 0666;
    }
    struct stat existing {};
    if ((asNamed ? ::stat(m_target.c_str(), &existing) : ::lstat(m_target.c_str(), &existing)) == 0) {
        for (const FileStatus& database : databases) {
            if (database.known && existing.st_dev == database.identity.device &&
                existing.st_ino == database.identity.file) {
                return OpenResult::isTheDatabase;
            }
        }
        if (!asNamed && !S_ISREG(existing.st_mode)) {
            m_error = S_ISLNK(existing.st_mode) ? ELOOP : ENODEV;
            return OpenResult::couldNotOpen;
        }
        if (!S_ISREG(existing.st_mode)) {  // a FIFO or a device: written as it is
            const int fd = OpenAsItIs(m_target);
            if (fd < 0) {
                m_error = errno;
                return OpenResult::couldNotOpen;
            }
            m_handle = fd;
            return OpenResult::opened;
        }
        // A file that could not be opened for writing is not replaced either.
        const int probe = ::open(m_target.c_str(), O_WRONLY | O_NOCTTY | O_CLOEXEC | O_NONBLOCK | (asNamed ? 0 : O_NOFOLLOW));
        if (probe < 0) {
            m_error = errno;
            return OpenResult::couldNotOpen;
        }
        ::close(probe);
        mode &= static_cast<unsigned>(existing.st_mode) & 0666;
    } else if (errno != ENOENT) {
        m_error = errno;
        return OpenResult::couldNotOpen;
    }

    const std::string folder = FolderOf(m_target);
    const std::string name = fs::path(m_target).filename().string();
    const std::size_t nameLimit = NameLimitOf(folder);
    std::random_device random;
    for (int attempt = 0; attempt < 100; ++attempt) {
        const std::string candidate = folder + "/" + TemporaryName(".", name, std::to_string(random()), nameLimit);
        const int fd = ::open(candidate.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOCTTY | O_CLOEXEC, mode);
        if (fd >= 0) {
            m_handle = fd;
            m_temporary = candidate;
            return OpenResult::opened;
        }
        if (errno != EEXIST) break;
    }
    m_error = errno;
    return OpenResult::couldNotOpen;
}

bool ReplacingFile::Write(const char* data, std::size_t size) {
    while (size > 0) {
        const ssize_t written = ::write(static_cast<int>(m_handle), data, size);
        if (written < 0) {
            if (errno == EINTR) continue;
            m_error = errno;
            return false;
        }
        data += written;
        size -= static_cast<std::size_t>(written);
    }
    return true;
}

bool ReplacingFile::CloseNewFile() {
    if (m_handle < 0) return false;
    const int fd = static_cast<int>(m_handle);
    m_handle = -1;
    if (::close(fd) != 0) {
        m_error = errno;
        Abandon();
        return false;
    }
    return true;
}

bool ReplacingFile::Rename() {
    m_handedOver = false;
    if (::rename(m_temporary.c_str(), m_target.c_str()) != 0) {
        m_error = errno;
        Abandon();
        return false;
    }
    m_temporary.clear();
    return true;
}

void ReplacingFile::Abandon() {
    m_handedOver = false;
    if (m_handle >= 0) {
        ::close(static_cast<int>(m_handle));
        m_handle = -1;
    }
    if (!m_temporary.empty()) {
        ::unlink(m_temporary.c_str());
        m_temporary.clear();
    }
}

// POSIX side of ReplacingFile: a file without a name (O_TMPFILE) or open(O_EXCL) beside
// the target, or a private folder beside it for a library; rename over the target.
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <optional>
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

// The new file's name in the private folder of Writer::library (SQLite's journal, were
// it kept, would be "new-journal" beside it).
constexpr const char* kNewFileName = "new";
// What SQLite may leave beside its database: removed with the private folder.
constexpr const char* kLibraryLeftovers[] = {"new-journal", "new-wal", "new-shm"};

// The name by which this process reaches `name` in the folder it holds open as `folder`.
std::string HeldPath(int folder, const char* name) {
    std::string path = "/proc/self/fd/" + std::to_string(folder);
    if (name != nullptr) path.append("/").append(name);
    return path;
}

bool SameFile(const struct stat& a, const struct stat& b) { return a.st_dev == b.st_dev && a.st_ino == b.st_ino; }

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

// Tries `create` on fresh hidden names beside `name` in `folder` (TemporaryName) until one
// is not taken: the name created, or nothing (errno set) when `create` failed otherwise or
// 100 names were taken. `create` sets errno to EEXIST for a name to pass over.
template <class Create>
std::optional<std::string> CreateUnderFreshName(const std::string& folder, const std::string& name, Create create) {
    const std::size_t nameLimit = NameLimitOf(folder);
    std::random_device random;
    for (int attempt = 0; attempt < 100; ++attempt) {
        std::string candidate = folder + "/" + TemporaryName(".", name, std::to_string(random()), nameLimit);
        if (create(candidate)) return candidate;
        if (errno != EEXIST) return std::nullopt;
    }
    errno = EEXIST;
    return std::nullopt;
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
                                              Target kind, Writer writer) {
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
    if (writer == Writer::library) return OpenForLibrary(folder, name, mode);
#ifdef O_TMPFILE
    // Its name comes through /proc within Commit: without /proc, a named file from the start.
    const int unnamed = ::open(folder.c_str(), O_TMPFILE | O_WRONLY | O_CLOEXEC, mode);
    if (unnamed >= 0 && ::access(HeldPath(unnamed, nullptr).c_str(), F_OK) == 0) {
        m_handle = unnamed;
        m_unnamed = true;
        return OpenResult::opened;
    }
    if (unnamed >= 0) {
        ::close(unnamed);
    } else if (errno != EOPNOTSUPP && errno != EISDIR && errno != EINVAL) {  // else a file system without it
        m_error = errno;
        return OpenResult::couldNotOpen;
    }
#endif
    int fd = -1;
    const auto created = CreateUnderFreshName(folder, name, [&](const std::string& candidate) {
        fd = ::open(candidate.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOCTTY | O_CLOEXEC, mode);
        return fd >= 0;
    });
    if (!created) {
        m_error = errno;
        return OpenResult::couldNotOpen;
    }
    m_handle = fd;
    m_temporary = *created;
    return OpenResult::opened;
}

// The folder is made 0700 with a fresh name, then opened without following a link and
// checked to be this user's and private: one that another user put in its place at once
// is left alone and another name tried. Its files are reached through the held folder.
ReplacingFile::OpenResult ReplacingFile::OpenForLibrary(const std::string& folder, const std::string& name,
                                                        unsigned mode) {
    int held = -1;
    const auto made = CreateUnderFreshName(folder, name, [&](const std::string& candidate) {
        if (::mkdir(candidate.c_str(), 0700) != 0) return false;
        held = ::open(candidate.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
        struct stat info {};
        if (held >= 0 && ::fstat(held, &info) == 0 && info.st_uid == ::geteuid() && (info.st_mode & 077) == 0) {
            return true;
        }
        if (held >= 0) ::close(held);
        errno = EEXIST;  // another user's folder under the name: another name
        return false;
    });
    if (!made) {
        m_error = errno;
        return OpenResult::couldNotOpen;
    }
    m_folder = *made;
    m_folderHandle = held;
    const int fd = ::openat(held, kNewFileName, O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_NOCTTY | O_CLOEXEC, mode);
    struct stat created {};
    if (fd < 0 || ::fstat(fd, &created) != 0) {
        m_error = errno;
        if (fd >= 0) ::close(fd);
        Abandon();
        return OpenResult::couldNotOpen;
    }
    m_handle = fd;
    // Without /proc the folder's own name is what is left, which another user who may
    // write `folder` could rename away while the library opens it.
    const std::string throughHold = HeldPath(held, kNewFileName);
    struct stat reached {};
    const bool holdReaches = ::stat(throughHold.c_str(), &reached) == 0 && SameFile(reached, created);
    m_temporary = holdReaches ? throughHold : m_folder + "/" + kNewFileName;
    m_forLibrary = NamedNewFile{m_temporary,
                                {static_cast<std::uint64_t>(created.st_dev), static_cast<std::uint64_t>(created.st_ino)},
                                holdReaches};
    return OpenResult::opened;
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

// linkat cannot replace a name: the file gets a fresh hidden one, which Rename then puts
// over the target.
bool ReplacingFile::Name() {
    const int fd = static_cast<int>(m_handle);
    const std::string folder = FolderOf(m_target);
    const std::string name = fs::path(m_target).filename().string();
    const std::string self = HeldPath(fd, nullptr);
    const auto linked = CreateUnderFreshName(folder, name, [&](const std::string& candidate) {
        return ::linkat(AT_FDCWD, self.c_str(), AT_FDCWD, candidate.c_str(), AT_SYMLINK_FOLLOW) == 0;
    });
    if (linked) {
        m_temporary = *linked;
        m_unnamed = false;
        return true;
    }
    m_error = errno;
    Abandon();
    return false;
}

bool ReplacingFile::Rename() {
    // The private folder's own name may have been changed by another user: its file is
    // taken through the folder held open.
    const bool moved = m_folderHandle >= 0
                           ? ::renameat(static_cast<int>(m_folderHandle), kNewFileName, AT_FDCWD, m_target.c_str()) == 0
                           : ::rename(m_temporary.c_str(), m_target.c_str()) == 0;
    if (!moved) {
        m_error = errno;
        Abandon();
        return false;
    }
    m_temporary.clear();
    m_forLibrary.reset();
    RemoveFolder();
    return true;
}

void ReplacingFile::Abandon() {
    m_unnamed = false;
    if (m_handle >= 0) {
        ::close(static_cast<int>(m_handle));
        m_handle = -1;
    }
    if (m_folderHandle >= 0) {
        ::unlinkat(static_cast<int>(m_folderHandle), kNewFileName, 0);
    } else if (!m_temporary.empty()) {
        ::unlink(m_temporary.c_str());
    }
    m_temporary.clear();
    m_forLibrary.reset();
    RemoveFolder();
}

void ReplacingFile::RemoveFolder() {
    if (m_folderHandle < 0) return;
    const int held = static_cast<int>(m_folderHandle);
    for (const char* leftover : kLibraryLeftovers) ::unlinkat(held, leftover, 0);
    // Only the folder held is removed, not one that another user put under its name.
    struct stat heldInfo {};
    struct stat named {};
    if (::fstat(held, &heldInfo) == 0 && ::lstat(m_folder.c_str(), &named) == 0 && SameFile(heldInfo, named)) {
        ::rmdir(m_folder.c_str());
    }
    ::close(held);
    m_folderHandle = -1;
    m_folder.clear();
}

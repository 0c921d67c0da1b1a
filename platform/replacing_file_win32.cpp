// Windows side of ReplacingFile: CREATE_NEW beside the target, or in a private folder
// beside it for a library; MoveFileExA over the target.
#include <windows.h>

#include <algorithm>
#include <optional>
#include <random>

#include "platform/replacing_file.h"
#include "platform/temporary_name.h"

namespace {

HANDLE AsHandle(std::intptr_t handle) { return reinterpret_cast<HANDLE>(handle); }

bool IsOpen(std::intptr_t handle) { return handle != -1; }

// The new file's name in the private folder of Writer::library: short, so that the
// folder's name beside it keeps to MAX_PATH wherever the target's does.
constexpr const char* kNewFileName = "new";
constexpr std::size_t kInFolder = 4;  // "\new"
// What SQLite may leave beside its database: removed with the private folder.
constexpr const char* kLibraryLeftovers[] = {"new-journal", "new-wal", "new-shm"};

// Whether `path` names a device (NUL, CON, COM1, \\.\ names) or a pipe rather than a
// file on disk: a device has no file information, so StatusOfPath knows nothing of it.
bool IsDevice(const std::string& path) {
    const HANDLE handle = ::CreateFileA(path.c_str(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                        nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    if (handle == INVALID_HANDLE_VALUE) return false;
    const DWORD type = ::GetFileType(handle);
    ::CloseHandle(handle);
    return type == FILE_TYPE_CHAR || type == FILE_TYPE_PIPE;
}

// The folder part of `path`, with its separator: "C:\out\" of "C:\out\a.csv", "" of "a.csv".
std::string FolderPrefixOf(const std::string& path) {
    const std::size_t separator = path.find_last_of("\\/:");
    return separator == std::string::npos ? std::string() : path.substr(0, separator + 1);
}

// The ANSI code page: a cut never splits a lead byte from its trail byte.
std::size_t AnsiCut(std::string_view text, std::size_t most) {
    std::size_t cut = 0;
    while (cut < text.size()) {
        const std::size_t step = ::IsDBCSLeadByte(static_cast<BYTE>(text[cut])) ? 2 : 1;
        if (cut + step > most) break;
        cut += step;
    }
    return std::min(cut, text.size());
}

// The longest name that fits in `folderPrefix` beside a target's name of `nameSize`: a
// name has at most 255 characters, and where the target's whole path keeps within
// MAX_PATH, the temporary file's must too.
std::size_t NameLimitBeside(const std::string& folderPrefix, std::size_t nameSize) {
    constexpr std::size_t kNameMax = 255;
    char full[MAX_PATH];
    const DWORD length = ::GetFullPathNameA(folderPrefix.empty() ? "." : folderPrefix.c_str(), MAX_PATH, full, nullptr);
    if (length == 0 || length >= MAX_PATH) return kNameMax;
    const std::size_t folderSize = length + (full[length - 1] == '\\' || full[length - 1] == '/' ? 0 : 1);
    if (folderSize + nameSize >= MAX_PATH) return kNameMax;  // beyond MAX_PATH already: long paths are on
    return std::min(kNameMax, MAX_PATH - 1 - folderSize);
}

// Tries `create` on fresh hidden names beside `name` in `folder` (TemporaryName, at most
// `nameLimit` bytes) until one is not taken: the name created, or nothing, with the
// system's code in `error`, when `create` failed otherwise or 100 names were taken.
template <class Create>
std::optional<std::string> CreateUnderFreshName(const std::string& folder, const std::string& name,
                                                std::size_t nameLimit, long& error, Create create) {
    std::random_device random;
    for (int attempt = 0; attempt < 100; ++attempt) {
        std::string candidate = folder + TemporaryName("~", name, std::to_string(random()), nameLimit, AnsiCut);
        if (create(candidate)) return candidate;
        error = static_cast<long>(::GetLastError());
        if (error != ERROR_FILE_EXISTS && error != ERROR_ALREADY_EXISTS) return std::nullopt;
    }
    error = ERROR_ALREADY_EXISTS;
    return std::nullopt;
}

}  // namespace

ReplacingFile::OpenResult ReplacingFile::Open(const std::string& target, std::span<const FileStatus> databases,
                                              Target kind, Writer writer) {
    Abandon();
    m_error = 0;
    m_target = target;
    const auto existing = StatusOfPath(target);
    if (existing) {
        for (const FileStatus& database : databases) {
            if (database.known && existing->identity == database.identity) return OpenResult::isTheDatabase;
        }
    }
    if ((existing && !existing->regular) || (!existing && IsDevice(target))) {
        if (kind == Target::regularOnly) {
            m_error = ERROR_BAD_FILE_TYPE;
            return OpenResult::couldNotOpen;
        }
        // A device such as NUL: written as it is.
        const HANDLE handle = ::CreateFileA(target.c_str(), GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                                            OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
        if (handle == INVALID_HANDLE_VALUE) {
            m_error = static_cast<long>(::GetLastError());
            return OpenResult::couldNotOpen;
        }
        m_handle = reinterpret_cast<std::intptr_t>(handle);
        return OpenResult::opened;
    }
    // A file that could not be opened for writing (read-only, held by another program)
    // is not replaced either.
    const HANDLE probe = ::CreateFileA(target.c_str(), GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                                       OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (probe != INVALID_HANDLE_VALUE) {
        ::CloseHandle(probe);
    } else if (::GetLastError() != ERROR_FILE_NOT_FOUND) {
        m_error = static_cast<long>(::GetLastError());
        return OpenResult::couldNotOpen;
    }

    const std::string folder = FolderPrefixOf(target);
    const std::string name = target.substr(folder.size());
    if (writer == Writer::library) return OpenForLibrary(folder, name, 0);
    HANDLE handle = INVALID_HANDLE_VALUE;
    const auto created = CreateUnderFreshName(folder, name, NameLimitBeside(folder, name.size()), m_error,
                                              [&](const std::string& candidate) {
                                                  handle = ::CreateFileA(candidate.c_str(), GENERIC_WRITE, 0, nullptr,
                                                                         CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
                                                  return handle != INVALID_HANDLE_VALUE;
                                              });
    if (!created) return OpenResult::couldNotOpen;
    m_handle = reinterpret_cast<std::intptr_t>(handle);
    m_temporary = *created;
    return OpenResult::opened;
}

// The folder gets a fresh name and is held open without the sharing that a rename or a
// removal needs, and so is its file, while the library opens it; the library's open file
// is then checked to be this one (NamedNewFile::identity).
ReplacingFile::OpenResult ReplacingFile::OpenForLibrary(const std::string& folder, const std::string& name, unsigned) {
    const std::size_t limit = NameLimitBeside(folder, name.size());
    const std::size_t nameLimit = limit > kInFolder ? limit - kInFolder : 0;
    const auto made = CreateUnderFreshName(folder, name, nameLimit, m_error, [](const std::string& candidate) {
        return ::CreateDirectoryA(candidate.c_str(), nullptr) != 0;
    });
    if (!made) return OpenResult::couldNotOpen;
    const std::string& candidate = *made;
    m_folder = candidate;
    const HANDLE held = ::CreateFileA(candidate.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                                      OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS | FILE_FLAG_OPEN_REPARSE_POINT,
                                      nullptr);
    if (held == INVALID_HANDLE_VALUE) {
        m_error = static_cast<long>(::GetLastError());
        Abandon();
        return OpenResult::couldNotOpen;
    }
    m_folderHandle = reinterpret_cast<std::intptr_t>(held);
    const std::string path = candidate + "\\" + kNewFileName;
    const HANDLE handle = ::CreateFileA(path.c_str(), GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                                        CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
    BY_HANDLE_FILE_INFORMATION info{};
    if (handle == INVALID_HANDLE_VALUE || !::GetFileInformationByHandle(handle, &info)) {
        m_error = static_cast<long>(::GetLastError());
        if (handle != INVALID_HANDLE_VALUE) ::CloseHandle(handle);
        Abandon();
        return OpenResult::couldNotOpen;
    }
    m_handle = reinterpret_cast<std::intptr_t>(handle);
    m_temporary = path;
    m_forLibrary = NamedNewFile{
        path, {info.dwVolumeSerialNumber, std::uint64_t{info.nFileIndexHigh} << 32 | info.nFileIndexLow}, false};
    return OpenResult::opened;
}

bool ReplacingFile::Write(const char* data, std::size_t size) {
    while (size > 0) {
        const DWORD piece = size > 0x40000000 ? 0x40000000 : static_cast<DWORD>(size);
        DWORD written = 0;
        if (!::WriteFile(AsHandle(m_handle), data, piece, &written, nullptr) || written == 0) {
            m_error = static_cast<long>(::GetLastError());
            return false;
        }
        data += written;
        size -= written;
    }
    return true;
}

bool ReplacingFile::CloseNewFile() {
    if (!IsOpen(m_handle)) return false;
    const HANDLE handle = AsHandle(m_handle);
    m_handle = -1;
    if (!::CloseHandle(handle)) {
        m_error = static_cast<long>(::GetLastError());
        Abandon();
        return false;
    }
    return true;
}

bool ReplacingFile::Name() { return true; }  // the new file always has its name

bool ReplacingFile::Rename() {
    if (!::MoveFileExA(m_temporary.c_str(), m_target.c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)) {
        m_error = static_cast<long>(::GetLastError());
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
    if (IsOpen(m_handle)) {
        ::CloseHandle(AsHandle(m_handle));
        m_handle = -1;
    }
    if (!m_temporary.empty()) {
        ::DeleteFileA(m_temporary.c_str());
        m_temporary.clear();
    }
    m_forLibrary.reset();
    RemoveFolder();
}

void ReplacingFile::RemoveFolder() {
    if (m_folder.empty()) return;
    for (const char* leftover : kLibraryLeftovers) ::DeleteFileA((m_folder + "\\" + leftover).c_str());
    if (IsOpen(m_folderHandle)) {
        ::CloseHandle(AsHandle(m_folderHandle));
        m_folderHandle = -1;
    }
    ::RemoveDirectoryA(m_folder.c_str());
    m_folder.clear();
}

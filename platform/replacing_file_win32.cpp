// Windows side of ReplacingFile: CREATE_NEW beside the target, MoveFileExA over it.
#include <windows.h>

#include <algorithm>
#include <random>

#include "platform/replacing_file.h"
#include "platform/temporary_name.h"

namespace {

HANDLE AsHandle(std::intptr_t handle) { return reinterpret_cast<HANDLE>(handle); }

bool IsOpen(std::intptr_t handle) { return handle != -1; }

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

}  // namespace

ReplacingFile::OpenResult ReplacingFile::Open(const std::string& target, std::span<const FileStatus> databases,
                                              Target kind) {
    Abandon();
    m_error = 0;
    m_target = target;
    if (const auto existing = StatusOfPath(target)) {
        for (const FileStatus& database : databases) {
            if (database.known && existing->identity == database.identity) return OpenResult::isTheDatabase;
        }
        if (!existing->regular && kind == Target::regularOnly) {
            m_error = ERROR_BAD_FILE_TYPE;
            return OpenResult::couldNotOpen;
        }
        if (!existing->regular) {  // a device such as NUL: written as it is
            const HANDLE handle = ::CreateFileA(target.c_str(), GENERIC_WRITE, FILE_SHARE_READ, nullptr,
                                                CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
            if (handle == INVALID_HANDLE_VALUE) {
                m_error = static_cast<long>(::GetLastError());
                return OpenResult::couldNotOpen;
            }
            m_handle = reinterpret_cast<std::intptr_t>(handle);
            return OpenResult::opened;
        }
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
    const std::size_t nameLimit = NameLimitBeside(folder, name.size());
    std::random_device random;
    for (int attempt = 0; attempt < 100; ++attempt) {
        const std::string candidate = folder + TemporaryName("~", name, std::to_string(random()), nameLimit, AnsiCut);
        const HANDLE handle = ::CreateFileA(candidate.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                                            FILE_ATTRIBUTE_NORMAL, nullptr);
        if (handle != INVALID_HANDLE_VALUE) {
            m_handle = reinterpret_cast<std::intptr_t>(handle);
            m_temporary = candidate;
            return OpenResult::opened;
        }
        if (::GetLastError() != ERROR_FILE_EXISTS && ::GetLastError() != ERROR_ALREADY_EXISTS) break;
    }
    m_error = static_cast<long>(::GetLastError());
    return OpenResult::couldNotOpen;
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

bool ReplacingFile::Rename() {
    m_handedOver = false;
    if (!::MoveFileExA(m_temporary.c_str(), m_target.c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)) {
        m_error = static_cast<long>(::GetLastError());
        Abandon();
        return false;
    }
    m_temporary.clear();
    return true;
}

void ReplacingFile::Abandon() {
    m_handedOver = false;
    if (IsOpen(m_handle)) {
        ::CloseHandle(AsHandle(m_handle));
        m_handle = -1;
    }
    if (!m_temporary.empty()) {
        ::DeleteFileA(m_temporary.c_str());
        m_temporary.clear();
    }
}

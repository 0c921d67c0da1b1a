// Win32 backend of CFile. The file is opened with share mode 0, so while it is held no
// other opener, in this process or another, can open it for reading or for writing.
#include <windows.h>

#include "platform/file.h"
#include "platform/file_backend.h"

#include <string>

namespace {

// Several system codes fold into one cause, so the callers here pass the raw code along beside it.
// A code not listed becomes genericException rather than a failure of its own.
int CauseOf(DWORD error) {
    switch (error) {
        case ERROR_FILE_NOT_FOUND: return CFileException::fileNotFound;
        case ERROR_PATH_NOT_FOUND:
        case ERROR_INVALID_NAME:
        case ERROR_BAD_PATHNAME:
        case ERROR_INVALID_DRIVE:
        case ERROR_FILENAME_EXCED_RANGE: return CFileException::badPath;
        case ERROR_TOO_MANY_OPEN_FILES: return CFileException::tooManyOpenFiles;
        case ERROR_ACCESS_DENIED:
        case ERROR_NETWORK_ACCESS_DENIED: return CFileException::accessDenied;
        case ERROR_INVALID_HANDLE: return CFileException::invalidFile;
        case ERROR_SHARING_VIOLATION: return CFileException::sharingViolation;
        case ERROR_LOCK_VIOLATION: return CFileException::lockViolation;
        case ERROR_HANDLE_DISK_FULL:
        case ERROR_DISK_FULL: return CFileException::diskFull;
        // A read at the end of the file does not come this way: ReadAt returns 0 for this code
        // before it asks for a cause.
        case ERROR_HANDLE_EOF: return CFileException::endOfFile;
        case ERROR_NOT_READY:
        case ERROR_CRC:
        case ERROR_SEEK:
        case ERROR_SECTOR_NOT_FOUND:
        case ERROR_WRITE_FAULT:
        case ERROR_READ_FAULT:
        case ERROR_GEN_FAILURE:
        case ERROR_IO_DEVICE: return CFileException::hardIO;
        default: return CFileException::genericException;
    }
}

// Fills a status from an open handle without closing it, so each caller keeps its ownership. On
// failure the default status goes back, whose `known` is false; callers test that and not the
// other fields.
FileStatus StatusOfHandle(HANDLE handle) {
    BY_HANDLE_FILE_INFORMATION info{};
    if (!::GetFileInformationByHandle(handle, &info)) return {};
    FileStatus status;
    status.known = true;
    // The system gives the 64-bit index in two halves. The high one is widened before the shift,
    // since shifting a 32-bit value by 32 is undefined. High 1 and low 5 give 4294967296 + 5 =
    // 4294967301.
    status.identity = {info.dwVolumeSerialNumber,
                       std::uint64_t{info.nFileIndexHigh} << 32 | info.nFileIndexLow};
    // A folder opened by StatusOfPath also has the type FILE_TYPE_DISK, so the attribute is needed
    // to tell it from a file.
    status.regular = ::GetFileType(handle) == FILE_TYPE_DISK &&
                     (info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) == 0;
    status.size = std::uint64_t{info.nFileSizeHigh} << 32 | info.nFileSizeLow;
    status.modified = static_cast<std::int64_t>(std::uint64_t{info.ftLastWriteTime.dwHighDateTime} << 32 |
                                                info.ftLastWriteTime.dwLowDateTime);
    return status;
}

// Owns the handle from construction on and closes it in the destructor. The constructor does not
// check it: OpenForReading rules out INVALID_HANDLE_VALUE first.
class Win32File : public SystemFile {
public:
    explicit Win32File(HANDLE handle) : m_handle(handle) {}
    ~Win32File() override { ::CloseHandle(m_handle); }

    // Seeks, then reads, in two calls that share the handle's one file pointer. Calls on the same
    // object must therefore not overlap, or one could read at the other's position.
    std::uint32_t ReadAt(std::uint64_t position, unsigned char* buffer, std::uint32_t count) override {
        LARGE_INTEGER target;
        target.QuadPart = static_cast<LONGLONG>(position);
        if (!::SetFilePointerEx(m_handle, target, nullptr, FILE_BEGIN)) {
            // Fetched before anything else runs, since a later system call may overwrite the
            // thread's last error.
            const DWORD error = ::GetLastError();
            throw CFileException(CauseOf(error), {}, static_cast<long>(error));
        }
        DWORD got = 0;
        if (!::ReadFile(m_handle, buffer, count, &got, nullptr)) {
            const DWORD error = ::GetLastError();
            if (error == ERROR_HANDLE_EOF) return 0;  // the end of the file is no error
            throw CFileException(CauseOf(error), {}, static_cast<long>(error));
        }
        return got;
    }

    FileStatus Status() const override { return StatusOfHandle(m_handle); }

private:
    HANDLE m_handle;
};

}  // namespace

namespace file_backend {

std::unique_ptr<SystemFile> OpenForReading(const std::string& path, FileStatus& status, int& cause, long& osError) {
    // The ANSI call takes `path` in the ANSI code page, the encoding that FileNameInUtf8 converts
    // from. Share mode 0 also makes this open fail while another handle has the file open for
    // reading; that arrives as a sharing violation.
    const HANDLE handle = ::CreateFileA(path.c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING,
                                        FILE_ATTRIBUTE_NORMAL, nullptr);
    if (handle == INVALID_HANDLE_VALUE) {
        osError = static_cast<long>(::GetLastError());
        cause = CauseOf(static_cast<DWORD>(osError));
        return nullptr;
    }
    // Ownership passes to the object before the checks, so that the early return below closes the
    // handle too.
    auto file = std::make_unique<Win32File>(handle);
    // Devices (CON, COM1) and pipes open too, but a read from them can wait for ever.
    if (::GetFileType(handle) != FILE_TYPE_DISK) {
        cause = CFileException::accessDenied;
        return nullptr;
    }
    // No test for a folder is needed: without FILE_FLAG_BACKUP_SEMANTICS, CreateFileA has already
    // refused to open one.
    status = file->Status();
    return file;
}

}  // namespace file_backend

std::optional<FileStatus> StatusOfPath(const std::string& path) {
    // No access asked, and every sharing allowed: this also tells a file that another
    // program (or this one) holds without sharing. Folders need the backup flag.
    const HANDLE handle = ::CreateFileA(path.c_str(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                        nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    if (handle == INVALID_HANDLE_VALUE) return std::nullopt;
    const FileStatus status = StatusOfHandle(handle);
    ::CloseHandle(handle);
    if (!status.known) return std::nullopt;
    return status;
}

// The handle stays the process's own and is not closed here. With output redirected to a file, the
// status is that file's, so its identity can be compared with another's.
std::optional<FileStatus> StatusOfDescriptor(int descriptor) {
    constexpr DWORD kStandardHandles[] = {STD_INPUT_HANDLE, STD_OUTPUT_HANDLE, STD_ERROR_HANDLE};
    if (descriptor < 0 || descriptor > 2) return std::nullopt;  // no other is ever asked for
    const HANDLE handle = ::GetStdHandle(kStandardHandles[descriptor]);
    // Null means that the process has no such standard handle, INVALID_HANDLE_VALUE that the call
    // failed.
    if (handle == nullptr || handle == INVALID_HANDLE_VALUE) return std::nullopt;
    const FileStatus status = StatusOfHandle(handle);
    if (!status.known) return std::nullopt;
    return status;
}

std::optional<int> DescriptorNamed(const std::string&) { return std::nullopt; }
std::optional<FileIdentity> IdentityOfHandle(std::intptr_t handle) {
    // The handle is only borrowed: whoever opened it still has to close it.
    const FileStatus status = StatusOfHandle(reinterpret_cast<HANDLE>(handle));
    if (!status.known) return std::nullopt;
    return status.identity;
}

long DiskFullError() { return ERROR_DISK_FULL; }

// Converts by way of UTF-16, asking for the length before each conversion. In code page 1252 the
// single byte E9 becomes one wide character and then the two bytes C3 A9. If a length cannot be
// had, the path goes back unconverted.
std::string FileNameInUtf8(const std::string& path) {
    // Both conversion functions reject a length of 0, so an empty path is answered here.
    if (path.empty()) return path;
    const int wide = ::MultiByteToWideChar(CP_ACP, 0, path.data(), static_cast<int>(path.size()), nullptr, 0);
    if (wide <= 0) return path;
    std::wstring text(static_cast<std::size_t>(wide), L'\0');
    ::MultiByteToWideChar(CP_ACP, 0, path.data(), static_cast<int>(path.size()), text.data(), wide);
    // The lengths are passed explicitly, so no terminating null is counted or written. The last
    // two arguments have to be null for CP_UTF8.
    const int size = ::WideCharToMultiByte(CP_UTF8, 0, text.data(), wide, nullptr, 0, nullptr, nullptr);
    if (size <= 0) return path;
    std::string utf8(static_cast<std::size_t>(size), '\0');
    ::WideCharToMultiByte(CP_UTF8, 0, text.data(), wide, utf8.data(), size, nullptr, nullptr);
    return utf8;
}

std::string SystemErrorText(long osError) {
    char text[512] = {};
    // No insert arguments are supplied, so placeholders such as %1 must be left in the text as
    // they are.
    const DWORD length = ::FormatMessageA(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr,
                                          static_cast<DWORD>(osError), MAKELANGID(LANG_NEUTRAL, SUBLANG_DEFAULT),
                                          text, sizeof text, nullptr);
    std::string message(text, length);
    // System messages end in a full stop and a line break; both go, so that the text can stand
    // inside a longer message.
    while (!message.empty() && (message.back() == '\n' || message.back() == '\r' || message.back() == ' ' ||
                                message.back() == '.')) {
        message.pop_back();
    }
    // Reached when the system has no text for the code, as the length is then 0: the number is
    // shown instead.
    if (message.empty()) message = "system error " + std::to_string(osError);
    return message;
}

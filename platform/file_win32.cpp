// Win32 backend of CFile. The file is opened with share mode 0, so while it is held no
// other opener, in this process or another, can open it for reading or for writing.
#include <windows.h>

#include "platform/file.h"
#include "platform/file_backend.h"

struct FileHandle {
    HANDLE handle;
};

namespace {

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

}  // namespace

namespace file_backend {

FileHandle* OpenForReading(const std::string& path, int& cause) {
    const HANDLE handle = ::CreateFileA(path.c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING,
                                        FILE_ATTRIBUTE_NORMAL, nullptr);
    if (handle == INVALID_HANDLE_VALUE) {
        cause = CauseOf(::GetLastError());
        return nullptr;
    }
    // Devices (CON, COM1) and pipes open too, but a read from them can wait for ever.
    if (::GetFileType(handle) != FILE_TYPE_DISK) {
        ::CloseHandle(handle);
        cause = CFileException::accessDenied;
        return nullptr;
    }
    return new FileHandle{handle};
}

std::uint32_t ReadAt(FileHandle* file, std::uint64_t position, unsigned char* buffer,
                     std::uint32_t count) {
    LARGE_INTEGER target;
    target.QuadPart = static_cast<LONGLONG>(position);
    if (!::SetFilePointerEx(file->handle, target, nullptr, FILE_BEGIN)) {
        throw CFileException(CauseOf(::GetLastError()));
    }
    DWORD got = 0;
    if (!::ReadFile(file->handle, buffer, count, &got, nullptr)) {
        const DWORD error = ::GetLastError();
        if (error == ERROR_HANDLE_EOF) return 0;  // the end of the file is no error
        throw CFileException(CauseOf(error));
    }
    return got;
}

void Close(FileHandle* file) {
    ::CloseHandle(file->handle);
    delete file;
}

}  // namespace file_backend

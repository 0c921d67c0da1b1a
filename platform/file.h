// The framework's file class.
//
// CFile opens an existing file for reading, held against writers, and serves reads
// through a read-ahead buffer, so that readers taking one byte at a time cost no system call per
// byte. Reads give exactly what unbuffered reads would: fewer bytes than asked at the
// end of the file, none past it, and no error for either. A reader that wants the file's
// bytes in memory holds them (Hold), each read once.
#pragma once

#include <cstdint>
#include <cstring>
#include <memory>
#include <span>
#include <string>

#include "platform/exceptions.h"
#include "platform/file_status.h"

class SystemFile;  // the platform's open file (file_backend.h)

class CFile {
public:
    enum OpenFlags : unsigned { modeRead = 0 };
    static constexpr std::uint32_t kBufferSize = 64 * 1024;

    CFile();
    ~CFile();
    CFile(const CFile&) = delete;
    CFile& operator=(const CFile&) = delete;

    // Opens an existing file for reading, held against writers (Windows: without
    // sharing; POSIX: a shared lock, so readers work side by side while a holder of an
    // exclusive lock is a sharing violation). On failure the file holds nothing, and
    // `error` (when given) receives the cause, the path and the system's code.
    bool Open(const std::string& path, unsigned flags = modeRead, CFileException* error = nullptr);
    // Holds `file` as if it had been opened (for files that are not on disk, and tests).
    void Attach(std::unique_ptr<SystemFile> file);

    // Sets the position from the start of the file. A negative offset throws badSeek;
    // positions past the end are accepted.
    std::uint32_t Seek(std::int32_t offset);

    // Reads up to `count` bytes; returns how many were delivered. Bytes of `buffer`
    // past that count keep what they held.
    std::uint32_t Read(void* buffer, std::uint32_t count) {
        if (count <= m_bufferEnd - m_bufferPos) {  // the common case: a few bytes from the buffer
            std::memcpy(buffer, m_buffer.get() + m_bufferPos, count);
            m_bufferPos += count;
            return count;
        }
        return ReadSlow(static_cast<unsigned char*>(buffer), count);
    }

    // Reads up to `count` bytes at `position` straight from the file, as one read of the
    // system where the file has them: for a reader that wants a few bytes of each of many
    // files (the header that ranks a backup), which the read-ahead would read far past.
    // Leaves the position and the read-ahead buffer as they were.
    std::uint32_t ReadDirect(std::uint64_t position, void* buffer, std::uint32_t count);

    void Close();
    bool IsOpen() const { return m_file != nullptr; }

    // Keeps the bytes from `from` up to `end` (never past the size the file had when
    // opened) in memory until the file is closed, or another is opened or attached. The
    // first Hold since then sets where the held bytes start; a later one reads only those
    // past the bytes held, in one read, and none that the read-ahead buffer has read
    // already. Reads through Read are not affected. Throws CFileException when the system
    // refuses the read, CMemoryException when the memory cannot be had; the bytes held
    // before stay either way.
    void Hold(std::uint64_t from, std::uint64_t end);
    // The bytes held, from HeldStart().
    std::span<const std::uint8_t> Held() const { return {m_held.get(), m_heldSize}; }
    std::uint64_t HeldStart() const { return m_heldStart; }
    // Below this position every byte from HeldStart() is held or past the end of the file:
    // the furthest `end` that Hold was given.
    std::uint64_t HeldReach() const { return m_heldReach; }

    // The held file's identity and state as it was opened; not `known` without a file.
    const FileStatus& OpenedStatus() const { return m_openedStatus; }
    // Whether the held file's size or modification time is no longer what it was when
    // opened: a writer changed it while it was read.
    bool ChangedSinceOpen() const;

    // How many reads were asked of the operating system since construction.
    std::uint64_t SystemReadCount() const { return m_systemReads; }

private:
    void AttachOpened(std::unique_ptr<SystemFile> file, const FileStatus& status);
    std::uint32_t ReadSlow(unsigned char* buffer, std::uint32_t count);
    std::uint64_t Position() const { return m_bufferStart + m_bufferPos; }
    std::uint32_t SystemRead(std::uint64_t position, unsigned char* buffer, std::uint32_t count);
    void DropBuffer(std::uint64_t position);
    void DropHeld();
    void ThrowIfClosed() const;

    std::unique_ptr<SystemFile> m_file;
    FileStatus m_openedStatus;
    std::unique_ptr<unsigned char[]> m_buffer;
    std::uint64_t m_bufferStart = 0;  // file position of m_buffer[0]
    std::uint32_t m_bufferPos = 0;    // the read position, relative to m_bufferStart
    std::uint32_t m_bufferEnd = 0;    // bytes valid in m_buffer
    std::uint64_t m_knownEnd = UINT64_MAX;  // the end of the file, once a read has met it
    std::uint64_t m_systemReads = 0;
    bool m_holding = false;                  // Hold was called since the open or the attach
    struct HeldMemoryFree {
        std::size_t size;  // of the allocation
        void operator()(std::uint8_t* memory) const noexcept;
    };
    std::unique_ptr<std::uint8_t[], HeldMemoryFree> m_held;  // Hold's bytes from m_heldStart
    std::size_t m_heldSize = 0;
    std::uint64_t m_heldStart = 0;
    std::uint64_t m_heldReach = 0;
};


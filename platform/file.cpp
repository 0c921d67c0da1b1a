#include "platform/file.h"

#include <algorithm>
#include <new>

#include "platform/file_backend.h"
#include "platform/large_memory.h"

CFile::CFile() : m_buffer(new unsigned char[kBufferSize]) {}

CFile::~CFile() { Close(); }

bool CFile::Open(const std::string& path, unsigned /*flags*/, CFileException* error) {
    Close();
    int cause = CFileException::none;
    long osError = 0;
    FileStatus status;
    std::unique_ptr<SystemFile> file = file_backend::OpenForReading(path, status, cause, osError);
    if (file == nullptr) {
        if (error != nullptr) *error = CFileException(cause, path, osError);
        return false;
    }
    AttachOpened(std::move(file), status);
    return true;
}

void CFile::Attach(std::unique_ptr<SystemFile> file) {
    const FileStatus status = file->Status();
    AttachOpened(std::move(file), status);
}

void CFile::AttachOpened(std::unique_ptr<SystemFile> file, const FileStatus& status) {
    Close();
    m_file = std::move(file);
    m_openedStatus = status;
    m_knownEnd = UINT64_MAX;
    DropBuffer(0);
    DropHeld();
}

void CFile::Close() {
    m_file.reset();  // closing also lets go of the hold
    m_openedStatus = FileStatus{};
    DropBuffer(0);
    DropHeld();
}

void CFile::DropHeld() {
    m_holding = false;
    m_held.reset();
    m_heldSize = 0;
    m_heldStart = 0;
    m_heldReach = 0;
}

void CFile::Hold(std::uint64_t from, std::uint64_t end) {
    ThrowIfClosed();
    if (!m_holding) {
        m_holding = true;
        m_heldStart = from;
    }
    const std::uint64_t reach = std::max(m_heldReach, end);
    if (m_openedStatus.known) end = std::min(end, m_openedStatus.size);
    const std::uint64_t start = m_heldStart + m_heldSize;  // the first byte not held
    if (end <= start || start >= m_knownEnd) {
        m_heldReach = reach;
        return;
    }
    if (end - start > UINT32_MAX || end - m_heldStart > SIZE_MAX) throw CMemoryException();
    const auto count = static_cast<std::uint32_t>(end - start);
    const auto size = static_cast<std::size_t>(end - m_heldStart);
    std::unique_ptr<std::uint8_t[], HeldMemoryFree> held(AllocateLargeMemory(size), HeldMemoryFree{size});
    if (held == nullptr) throw CMemoryException();
    std::uint8_t* const into = held.get() + m_heldSize;
    std::uint32_t got = 0;
    if (start >= m_bufferStart && start < m_bufferStart + m_bufferEnd) {  // read ahead already
        got = static_cast<std::uint32_t>(std::min<std::uint64_t>(count, m_bufferStart + m_bufferEnd - start));
        std::memcpy(into, m_buffer.get() + (start - m_bufferStart), got);
    }
    if (got < count) got += SystemRead(start + got, into + got, count - got);
    if (m_heldSize != 0) std::memcpy(held.get(), m_held.get(), m_heldSize);
    m_held = std::move(held);
    m_heldSize += got;
    m_heldReach = reach;
}

void CFile::HeldMemoryFree::operator()(std::uint8_t* memory) const noexcept { FreeLargeMemory(memory, size); }

bool CFile::ChangedSinceOpen() const {
    if (m_file == nullptr || !m_openedStatus.known) return false;
    const FileStatus now = m_file->Status();
    return now.known && (now.size != m_openedStatus.size || now.modified != m_openedStatus.modified);
}

void CFile::ThrowIfClosed() const {
    // Reading a file that is not held counts as a file that was not found.
    if (m_file == nullptr) throw CFileException(CFileException::fileNotFound);
}

void CFile::DropBuffer(std::uint64_t position) {
    m_bufferStart = position;
    m_bufferPos = 0;
    m_bufferEnd = 0;
}

std::uint32_t CFile::Seek(std::int32_t offset) {
    ThrowIfClosed();
    if (offset < 0) throw CFileException(CFileException::badSeek);
    const auto target = static_cast<std::uint64_t>(offset);
    // A target inside the buffered window keeps the buffer.
    if (target >= m_bufferStart && target <= m_bufferStart + m_bufferEnd) {
        m_bufferPos = static_cast<std::uint32_t>(target - m_bufferStart);
    } else {
        DropBuffer(target);
    }
    return static_cast<std::uint32_t>(offset);
}

std::uint32_t CFile::ReadDirect(std::uint64_t position, void* buffer, std::uint32_t count) {
    ThrowIfClosed();
    return SystemRead(position, static_cast<unsigned char*>(buffer), count);
}

std::uint32_t CFile::SystemRead(std::uint64_t position, unsigned char* buffer, std::uint32_t count) {
    std::uint32_t total = 0;
    while (total < count) {
        ++m_systemReads;
        const std::uint32_t got = m_file->ReadAt(position + total, buffer + total, count - total);
        total += got;
        // A read that stops short at the size the file had when opened has met its end: no
        // read is asked for only to hear so (a file that a writer has grown since is found
        // by ChangedSinceOpen).
        const bool atOpenedEnd = m_openedStatus.known && position + total == m_openedStatus.size;
        if (got == 0 || (total < count && atOpenedEnd)) {
            m_knownEnd = position + total;
            break;
        }
    }
    return total;
}

std::uint32_t CFile::ReadSlow(unsigned char* buffer, std::uint32_t count) {
    ThrowIfClosed();
    const std::uint32_t buffered = m_bufferEnd - m_bufferPos;
    std::memcpy(buffer, m_buffer.get() + m_bufferPos, buffered);
    m_bufferPos += buffered;
    const std::uint32_t wanted = count - buffered;
    const std::uint64_t position = Position();
    // The file is held against writers, so its end stays where a read last met it (a
    // writer that ignores the hold is found afterwards by ChangedSinceOpen).
    if (position >= m_knownEnd) return buffered;

    if (wanted >= kBufferSize) {  // a large block goes straight into the caller's buffer
        const std::uint32_t got = SystemRead(position, buffer + buffered, wanted);
        DropBuffer(position + got);
        return buffered + got;
    }
    DropBuffer(position);
    try {
        m_bufferEnd = SystemRead(position, m_buffer.get(), kBufferSize);
    } catch (const CFileException&) {
        // The read-ahead went further than the reader asked: a bad sector past the bytes
        // wanted must not end the walk earlier than reads of the asked size would.
        const std::uint32_t got = SystemRead(position, buffer + buffered, wanted);
        DropBuffer(position + got);
        return buffered + got;
    }
    const std::uint32_t take = std::min(m_bufferEnd, wanted);
    std::memcpy(buffer + buffered, m_buffer.get(), take);
    m_bufferPos = take;
    return buffered + take;
}

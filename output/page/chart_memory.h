// The memory of the charts' series that grow along the walk of the values (the days of each
// track, the pixel columns): their room, known before the walk, is taken in one piece of
// large memory, so that the walk meets a few faults for them in place of one for each 4 KiB.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory_resource>

#include "platform/large_memory.h"

class ChartMemory final : public std::pmr::memory_resource {
public:
    ChartMemory() = default;
    ChartMemory(const ChartMemory&) = delete;
    ChartMemory& operator=(const ChartMemory&) = delete;
    ~ChartMemory() override { FreeLargeMemory(m_piece, m_size); }

    // Room for `bytes` in one piece, taken at the first allocation; what is asked for past
    // it comes from the heap. Only before any allocation.
    void Expect(std::size_t bytes) {
        if (m_piece == nullptr) m_size = bytes;
    }

private:
    void* do_allocate(std::size_t bytes, std::size_t alignment) override {
        if (m_piece == nullptr && m_size != 0) {
            m_piece = AllocateLargeMemory(m_size);
            if (m_piece == nullptr) m_size = 0;  // the heap then serves all
        }
        const std::size_t start = (m_used + alignment - 1) / alignment * alignment;
        if (m_piece != nullptr && alignment <= alignof(std::max_align_t) && start <= m_size && bytes <= m_size - start) {
            m_used = start + bytes;
            return m_piece + start;
        }
        return std::pmr::new_delete_resource()->allocate(bytes, alignment);
    }
    void do_deallocate(void* memory, std::size_t bytes, std::size_t alignment) override {
        auto* const byte = static_cast<std::uint8_t*>(memory);
        if (m_piece != nullptr && byte >= m_piece && byte < m_piece + m_size) {
            if (byte + bytes == m_piece + m_used) m_used = static_cast<std::size_t>(byte - m_piece);  // the last one given
            return;  // the rest of the piece is let go of with it
        }
        std::pmr::new_delete_resource()->deallocate(memory, bytes, alignment);
    }
    bool do_is_equal(const std::pmr::memory_resource& other) const noexcept override { return this == &other; }

    std::uint8_t* m_piece = nullptr;
    std::size_t m_size = 0;
    std::size_t m_used = 0;
};

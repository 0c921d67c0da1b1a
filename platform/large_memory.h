// Memory of megabytes that is written once, such as the bytes of a file that a walk holds:
// each fresh page of it costs a fault of microseconds, so a platform that can map it in
// large pages does (large_memory_posix.cpp, large_memory_win32.cpp).
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory_resource>
#include <new>

// Null when the memory cannot be had; aligned for any type. Freed by FreeLargeMemory
// with the same size.
std::uint8_t* AllocateLargeMemory(std::size_t size);
void FreeLargeMemory(std::uint8_t* memory, std::size_t size) noexcept;

// The same as a memory resource, for the containers that take one.
class LargeMemoryResource final : public std::pmr::memory_resource {
private:
    void* do_allocate(std::size_t bytes, std::size_t alignment) override {
        std::uint8_t* const memory = alignment <= alignof(std::max_align_t) ? AllocateLargeMemory(bytes) : nullptr;
        if (memory == nullptr) throw std::bad_alloc();
        return memory;
    }
    void do_deallocate(void* memory, std::size_t bytes, std::size_t /*alignment*/) noexcept override {
        FreeLargeMemory(static_cast<std::uint8_t*>(memory), bytes);
    }
    bool do_is_equal(const std::pmr::memory_resource& other) const noexcept override { return this == &other; }
};

// POSIX large memory: anonymous mappings aligned to the large pages and marked for them.
#include <sys/mman.h>

#include <cstdint>
#include <new>

#include "platform/large_memory.h"

namespace {

constexpr std::size_t kLargePage = std::size_t{2} << 20;
// Below this the bytes take the heap's memory; from it on, whole large pages: zeroing the
// rest of the last one costs less than the faults of its small pages would.
constexpr std::size_t kLargePageFrom = kLargePage / 2;

std::size_t MappedLength(std::size_t size) { return (size + kLargePage - 1) / kLargePage * kLargePage; }

}  // namespace

std::uint8_t* AllocateLargeMemory(std::size_t size) {
    if (size < kLargePageFrom) return new (std::nothrow) std::uint8_t[size];
    if (size > SIZE_MAX - 2 * kLargePage) return nullptr;
    // Mapped at a boundary of the large pages, and marked for them: a fault then maps 2 MiB
    // at once where the system has them to give, and small pages where it has not.
    const std::size_t length = MappedLength(size);
    void* const mapped = ::mmap(nullptr, length + kLargePage, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (mapped == MAP_FAILED) return nullptr;
    auto* const base = static_cast<std::uint8_t*>(mapped);
    const std::size_t lead = (kLargePage - reinterpret_cast<std::uintptr_t>(base) % kLargePage) % kLargePage;
    std::uint8_t* const start = base + lead;
    if (lead != 0) ::munmap(base, lead);
    ::munmap(start + length, kLargePage - lead);
#ifdef MADV_HUGEPAGE
    ::madvise(start, length, MADV_HUGEPAGE);  // a hint: refused, the pages stay small ones
#endif
    return start;
}

void FreeLargeMemory(std::uint8_t* memory, std::size_t size) noexcept {
    if (size < kLargePageFrom) {
        delete[] memory;
    } else if (memory != nullptr) {
        ::munmap(memory, MappedLength(size));
    }
}

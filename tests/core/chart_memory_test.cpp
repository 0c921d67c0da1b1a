// ChartMemory: the room expected is handed out in one piece, in order and without overlap,
// and what does not fit is the heap's.
#include <gtest/gtest.h>

#include <cstddef>
#include <cstdint>
#include <cstring>

#include "output/page/chart_memory.h"

namespace {

bool Within(const void* memory, const void* piece, std::size_t size) {
    const auto* const byte = static_cast<const std::uint8_t*>(memory);
    const auto* const start = static_cast<const std::uint8_t*>(piece);
    return byte >= start && byte < start + size;
}

TEST(ChartMemory, HandsOutTheExpectedRoomInOrderAndTheRestFromTheHeap) {
    constexpr std::size_t kRoom = (1u << 20) + 100;  // of the large pages where the system has them
    ChartMemory memory;
    memory.Expect(kRoom);
    void* const first = memory.allocate(1u << 20, 8);
    constexpr std::size_t kAligned = alignof(std::max_align_t);
    void* const second = memory.allocate(40, kAligned);
    EXPECT_EQ(reinterpret_cast<std::uintptr_t>(second) % kAligned, 0u);
    EXPECT_TRUE(Within(second, first, kRoom));
    EXPECT_GE(static_cast<std::uint8_t*>(second), static_cast<std::uint8_t*>(first) + (1u << 20));
    void* const past = memory.allocate(100, 8);  // no longer fits
    EXPECT_FALSE(Within(past, first, kRoom));
    std::memset(first, 1, 1u << 20), std::memset(second, 2, 40), std::memset(past, 3, 100);

    memory.deallocate(second, 40, kAligned);  // the last one given: its room is given again
    EXPECT_EQ(memory.allocate(48, kAligned), second);
    memory.deallocate(past, 100, 8);
}

}  // namespace

// Windows large memory: the heap's (large pages there need a privilege users lack).
#include <new>

#include "platform/large_memory.h"

std::uint8_t* AllocateLargeMemory(std::size_t size) { return new (std::nothrow) std::uint8_t[size]; }

void FreeLargeMemory(std::uint8_t* memory, std::size_t /*size*/) noexcept { delete[] memory; }

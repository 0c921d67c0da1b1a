// Every finite single, both signs, written by WriteRealExactly as std::to_chars(float)
// writes it. Some 4 billion values, on every core: `ctest -L exhaustive`, not in the
// default run.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <bit>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "decode/exact_values.h"

namespace {

TEST(AllReals, EverySingleIsWrittenAsToCharsWritesIt) {
    constexpr std::uint64_t kSingles = std::uint64_t{1} << 32;
    const unsigned threads = std::max(1u, std::thread::hardware_concurrency());
    std::atomic<std::uint64_t> differences{0};
    std::mutex firstLock;
    std::vector<std::string> first;  // the first few, for the message
    std::vector<std::thread> workers;
    for (unsigned worker = 0; worker < threads; ++worker) {
        workers.emplace_back([&, worker] {
            char ours[kMaxExactValueSize], theirs[64];
            for (std::uint64_t bits = worker; bits < kSingles; bits += threads) {
                const float value = std::bit_cast<float>(static_cast<std::uint32_t>(bits));
                if (!std::isfinite(value)) continue;
                char* ourEnd = WriteRealExactly(ours, value);
                char* theirEnd = std::to_chars(theirs, theirs + sizeof theirs, value).ptr;
                if (ourEnd - ours == theirEnd - theirs && std::memcmp(ours, theirs, static_cast<std::size_t>(ourEnd - ours)) == 0) continue;
                if (differences++ < 10) {
                    const std::lock_guard<std::mutex> hold(firstLock);
                    first.push_back(std::string(ours, ourEnd) + " written for " + std::string(theirs, theirEnd));
                }
            }
        });
    }
    for (std::thread& worker : workers) worker.join();
    EXPECT_EQ(differences.load(), 0u) << ::testing::PrintToString(first);
}

}  // namespace

// Every single, both signs: written by WriteRealExactly as std::to_chars(float) writes it,
// read as a double by ShortestRealAsDouble as std::from_chars reads that text, and written
// by WriteRealText as the handheld's steps write it. Some 4 billion values each, on every
// core: `ctest -L exhaustive`, not in the default run.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <bit>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <functional>
#include <mutex>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "decode/exact_values.h"
#include "decode/field_text.h"
#include "decode/shortest_real.h"

namespace {

// Runs `writeBoth` for every single on every core; it writes our text and the expected one.
// Returns the first few that differ, "ours written for expected", and counts them all.
using WriteBoth = std::function<void(float, std::string_view& ours, std::string_view& expected)>;

void ExpectEverySingleTheSame(const WriteBoth& writeBoth) {
    constexpr std::uint64_t kSingles = std::uint64_t{1} << 32;
    const unsigned threads = std::max(1u, std::thread::hardware_concurrency());
    std::atomic<std::uint64_t> differences{0};
    std::mutex firstLock;
    std::vector<std::string> first;  // the first few, for the message
    std::vector<std::thread> workers;
    for (unsigned worker = 0; worker < threads; ++worker) {
        workers.emplace_back([&, worker] {
            std::string_view ours, expected;
            for (std::uint64_t bits = worker; bits < kSingles; bits += threads) {
                writeBoth(std::bit_cast<float>(static_cast<std::uint32_t>(bits)), ours, expected);
                if (ours == expected) continue;
                if (differences++ < 10) {
                    const std::lock_guard<std::mutex> hold(firstLock);
                    first.push_back(std::string(ours) + " written for " + std::string(expected));
                }
            }
        });
    }
    for (std::thread& worker : workers) worker.join();
    EXPECT_EQ(differences.load(), 0u) << ::testing::PrintToString(first);
}

TEST(AllReals, EverySingleIsWrittenAsToCharsWritesIt) {
    ExpectEverySingleTheSame([](float value, std::string_view& ours, std::string_view& expected) {
        thread_local char ourText[kMaxExactValueSize], theirText[64];
        if (!std::isfinite(value)) value = 0;
        ours = std::string_view(ourText, WriteRealExactly(ourText, value));
        expected = std::string_view(theirText, std::to_chars(theirText, theirText + sizeof theirText, value).ptr);
    });
}

TEST(AllReals, EverySinglesShortestTextIsReadAsTheSameDouble) {
    ExpectEverySingleTheSame([](float value, std::string_view& ours, std::string_view& expected) {
        thread_local char ourText[32], theirText[32];
        if (!std::isfinite(value)) value = 0;
        char shortest[64];
        double read = 0;
        std::from_chars(shortest, std::to_chars(shortest, shortest + sizeof shortest, value).ptr, read);
        const auto bitsOf = [](char* text, double number) {
            return std::string_view(text, std::to_chars(text, text + 32, std::bit_cast<std::uint64_t>(number), 16).ptr);
        };
        ours = bitsOf(ourText, ShortestRealAsDouble(value));
        expected = bitsOf(theirText, read);
    });
}

// The handheld's rule, step by step: the scaling into 1 to 10 one rounded step at a time.
char* HandheldRealText(char* at, float value) {
    double x = value;
    if (x == 0 || std::isnan(x)) return std::strcpy(at, "0") + 1;
    if (x < 0) {
        *at++ = '-';
        x = -x;
    }
    if (std::isinf(x)) return std::strcpy(at, "inf") + 3;
    int exponent = 0;
    if (x > 10000) {
        do {
            x = x * 0.1;
            ++exponent;
        } while (x > 10);
    } else if (x < 0.0001) {
        do {
            x = x * 10;
            --exponent;
        } while (x < 1);
    }
    const int whole = static_cast<int>(x);
    const int decimals = static_cast<int>((x - whole) * 10000);
    at = std::to_chars(at, at + 11, whole).ptr;
    if (decimals != 0) {
        *at++ = '.';
        for (int unit = 1000; unit > 0; unit /= 10) *at++ = static_cast<char>('0' + decimals / unit % 10);
    }
    if (exponent != 0) {
        *at++ = 'e';
        at = std::to_chars(at, at + 11, exponent).ptr;
    }
    return at;
}

TEST(AllReals, EverySingleHasTheDesignedTextOfTheHandheldsSteps) {
    ExpectEverySingleTheSame([](float value, std::string_view& ours, std::string_view& expected) {
        thread_local char ourText[kMaxFieldTextSize], theirText[64];
        ours = std::string_view(ourText, WriteRealText(ourText, value));
        expected = std::string_view(theirText, HandheldRealText(theirText, value));
    });
}

}  // namespace

// Compares FormatReal with the handheld's steps, taken one by one and printed with the
// printf formats of its rule, for every single-precision bit pattern (4294967296 of them).
// FormatReal scales with one multiplication where that is provably the same; this is the
// check that it is. Usage: check-format-real [THREADS]   (a minute or two on 16 threads)
#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "decode/corvel_layout.h"

namespace {

std::string StepByStep(float value) {
    double x = value;
    if (x == 0 || std::isnan(x)) return "0";
    std::string text;
    if (x < 0) {
        text = "-";
        x = -x;
    }
    if (std::isinf(x)) return text + "inf";
    int n = 0;
    if (x > 10000) {
        do {
            x = x * 0.1;
            ++n;
        } while (x > 10);
    } else if (x < 0.0001) {
        do {
            x = x * 10;
            --n;
        } while (x < 1);
    }
    const int c = static_cast<int>(x);
    const int d = static_cast<int>((x - c) * 10000);
    char digits[64];
    if (n == 0 && d == 0) {
        std::snprintf(digits, sizeof digits, "%d", c);
    } else if (n == 0) {
        std::snprintf(digits, sizeof digits, "%d.%04d", c, d);
    } else if (d == 0) {
        std::snprintf(digits, sizeof digits, "%de%d", c, n);
    } else {
        std::snprintf(digits, sizeof digits, "%d.%04de%d", c, d, n);
    }
    return text + digits;
}

}  // namespace

int main(int argc, char** argv) {
    const unsigned threads = argc > 1 ? static_cast<unsigned>(std::atoi(argv[1]))
                                      : std::max(1u, std::thread::hardware_concurrency());
    if (threads == 0) {
        std::fprintf(stderr, "usage: check-format-real [THREADS]\n");
        return 2;
    }
    std::atomic<std::uint64_t> differences{0};
    std::vector<std::thread> workers;
    for (unsigned worker = 0; worker < threads; ++worker) {
        workers.emplace_back([worker, threads, &differences] {
            for (std::uint64_t pattern = worker; pattern <= 0xFFFFFFFFu; pattern += threads) {
                const auto bits = static_cast<std::uint32_t>(pattern);
                float value;
                std::memcpy(&value, &bits, sizeof value);
                const std::string expected = StepByStep(value);
                const std::string text = FormatReal(value);
                if (text != expected && differences.fetch_add(1) < 20) {
                    std::printf("%08X: FormatReal gives \"%s\", the steps \"%s\"\n", bits, text.c_str(),
                                expected.c_str());
                }
            }
        });
    }
    for (std::thread& worker : workers) worker.join();
    std::printf("%llu of 4294967296 singles differ\n", static_cast<unsigned long long>(differences.load()));
    return differences.load() == 0 ? 0 : 1;
}

// The shortest text of a real (WriteRealExactly): byte for byte what std::to_chars(float)
// writes, and its double (ShortestRealAsDouble) what std::from_chars reads of that text,
// over a random sample of every single and the classes where the forms or the arithmetic
// change. tests/exhaustive/ checks every single.
#include <gtest/gtest.h>

#include <bit>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <limits>
#include <random>
#include <string>
#include <string_view>
#include <vector>

#include "decode/exact_values.h"
#include "decode/shortest_real.h"

namespace {

std::string Written(float value) {
    char text[kMaxExactValueSize];
    return std::string(text, WriteRealExactly(text, value));
}

std::string ToChars(float value) {
    char text[64];
    return std::string(text, std::to_chars(text, text + sizeof text, value).ptr);
}

// Whether std::from_chars of this C++ library reads a decimal as the double nearest to it,
// as a reference for ShortestRealAsDouble: the one of the Windows build under Wine is off
// by one unit in the last place for some (ItsDoubleIsTheOneNearestItsText).
bool ReaderRoundsCorrectly() {
    static const bool correct = [] {
        const std::string_view text = "3.1436296e+26";
        double read = 0;
        std::from_chars(text.data(), text.data() + text.size(), read);
        return read == 0x1.0408f2358436fp+88;
    }();
    return correct;
}

// Compares both signs of each value; stops at the first few differences.
void ExpectAsToChars(const std::vector<float>& values) {
    int differences = 0;
    for (const float magnitude : values) {
        for (const float value : {magnitude, -magnitude}) {
            const std::string ours = Written(value), theirs = ToChars(value);
            double read = 0;
            std::from_chars(theirs.data(), theirs.data() + theirs.size(), read);
            const double ourDouble = ShortestRealAsDouble(value);
            const bool sameDouble = !ReaderRoundsCorrectly() || std::bit_cast<std::uint64_t>(ourDouble) == std::bit_cast<std::uint64_t>(read);
            if (ours == theirs && sameDouble) continue;
            ADD_FAILURE() << "0x" << std::hex << std::bit_cast<std::uint32_t>(value) << ": " << ours << " written for " << theirs
                          << ", read as " << std::hexfloat << ourDouble << " for " << read;
            if (++differences == 5) return;
        }
    }
}

float FromBits(std::uint32_t bits) { return std::bit_cast<float>(bits); }

TEST(ShortestReal, TheFormsOfTheDocumentedValues) {
    const struct {
        float value;
        const char* text;
    } cases[] = {
        {82.6f, "82.6"},
        {0.1f, "0.1"},
        {12345.6f, "12345.6"},
        {1e10f, "1e+10"},
        {-0.0f, "-0"},
        {0.0f, "0"},
        {0.001f, "0.001"},  // a tie of the two forms' lengths: the fixed one
        {0.0001f, "1e-04"},
        {123456.7f, "123456.7"},
        {16777216.0f, "16777216"},
        {1.5e9f, "1.5e+09"},
        {1234567936.0f, "1234567936"},  // the fixed form, shorter, is the exact integer
        {1275000064.0f, "1.275e+09"},   // halfway to the single below, read back as this even one
        {std::numeric_limits<float>::max(), "3.4028235e+38"},
        {std::numeric_limits<float>::min(), "1.1754944e-38"},
        {std::numeric_limits<float>::denorm_min(), "1e-45"},
        {std::numeric_limits<float>::infinity(), "inf"},
        {-std::numeric_limits<float>::infinity(), "-inf"},
        {std::numeric_limits<float>::quiet_NaN(), "nan"},
    };
    for (const auto& c : cases) EXPECT_EQ(Written(c.value), c.text) << c.text;
}

// The nearest doubles as a correctly rounding reader gives them, on every platform: the
// digits times a power of ten exact as a double, an exact integer, and the texts read back.
TEST(ShortestReal, ItsDoubleIsTheOneNearestItsText) {
    const struct {
        float value;
        double nearest;
    } cases[] = {
        {82.6f, 0x1.4a66666666666p+6},           // 826 / 10, not the single 82.59999847
        {0.1f, 0x1.999999999999ap-4},
        {-0.0f, -0.0},
        {1234567936.0f, 0x1.26580c0000000p+30},  // the fixed form: the exact integer
        {1275000064.0f, 0x1.2ffbd30000000p+30},  // 1.275e+09, not the integer
        {3.1436296e+26f, 0x1.0408f2358436fp+88},
        {-2.9788338e+29f, -0x1.e141ada99547dp+97},  // 10^22, the largest exact power
    };
    for (const auto& c : cases) {
        EXPECT_EQ(std::bit_cast<std::uint64_t>(ShortestRealAsDouble(c.value)), std::bit_cast<std::uint64_t>(c.nearest))
            << ToChars(c.value) << " read as " << std::hexfloat << ShortestRealAsDouble(c.value);
    }
}

TEST(ShortestReal, EdgeClassesAreAsToChars) {
    std::vector<float> values;
    // Subnormals: the smallest, the largest, and a spread between, then the smallest normals.
    for (std::uint32_t bits = 1; bits < 0x00800000u; bits = bits * 3 + 1) values.push_back(FromBits(bits));
    for (std::uint32_t bits = 0x007FFFF0u; bits <= 0x00800010u; ++bits) values.push_back(FromBits(bits));
    // Powers of ten and their neighbours, from 1e-45 to 1e38.
    for (int exponent = -45; exponent <= 38; ++exponent) {
        const std::string text = "1e" + std::to_string(exponent);
        float power = 0;
        std::from_chars(text.data(), text.data() + text.size(), power);
        const auto bits = std::bit_cast<std::uint32_t>(power);
        for (std::uint32_t near = bits - 2; near <= bits + 2; ++near) values.push_back(FromBits(near));
    }
    // Powers of two, where the gap below is half the one above.
    for (int exponent = -149; exponent <= 127; ++exponent) values.push_back(std::ldexp(1.0f, exponent));
    // The largest singles, and the integers up to 2^24 and a little past it.
    for (std::uint32_t bits = 0x7F7FFF00u; bits <= 0x7F7FFFFFu; ++bits) values.push_back(FromBits(bits));
    for (std::uint32_t integer = 0; integer <= (1u << 24) + 64; integer += integer < 100000 ? 1 : 61) {
        values.push_back(static_cast<float>(integer));
    }
    ExpectAsToChars(values);
}

TEST(ShortestReal, ARandomSampleOfEverySingleIsAsToChars) {
    std::mt19937 random(20270103);
    std::vector<float> values;
    while (values.size() < 1000000) {
        const float value = FromBits(static_cast<std::uint32_t>(random()));
        if (std::isfinite(value)) values.push_back(value);
    }
    ExpectAsToChars(values);
}

}  // namespace

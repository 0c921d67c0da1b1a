// The shortest decimal of a single that reads back as the same single, found exactly with
// 64-bit arithmetic (the method of Ulf Adams' Ryu for binary32), and its text as
// std::to_chars(float) writes it.
#pragma once

#include <cstdint>

// digits × 10^exponent: the fewest digits that read back as the single, and of those the
// closest to it (ties to an even last digit).
struct ShortestDecimal {
    std::uint32_t digits;
    std::int32_t exponent;
};

// Of a finite single other than zero, either sign (the sign bit is ignored).
ShortestDecimal ShortestDecimalOf(float value);

// A finite single as std::to_chars(float) writes it: the fixed form, or the scientific
// one (`1e+10`, `1.5e-07`) where that is shorter; in fixed form a single of 2^24 and over
// is its exact integer. The text is at most 15 bytes; the 20 bytes from `at` may be
// written (copies of a fixed size).
char* WriteShortestReal(char* at, float value);

// The double nearest the decimal that WriteShortestReal writes of a finite single (82.6 for
// the single nearest 82.6, not 82.59999847), as reading that text back gives it.
double ShortestRealAsDouble(float value);

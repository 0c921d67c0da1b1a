#include "decode/shortest_real.h"

#include <array>
#include <bit>
#include <charconv>
#include <cmath>
#include <cstring>

namespace {

constexpr int kMantissaBits = 23;
constexpr int kExponentBias = 127;
// The bits kept of 5^i and of 2^k / 5^i in the tables: enough that the products of a
// 26-bit mantissa are exact in their top 32 bits.
constexpr int kPow5Bits = 61;
constexpr int kPow5InverseBits = 59;

// The bit length of 5^e for e of 0 to 3528: floor(e log2 5) + 1.
constexpr std::int32_t Pow5Bits(std::int32_t e) { return static_cast<std::int32_t>((static_cast<std::uint32_t>(e) * 1217359) >> 19) + 1; }
// floor(e log10 2) and floor(e log10 5), for e of 0 to 1650 and 0 to 2620.
constexpr std::uint32_t Log10Pow2(std::int32_t e) { return (static_cast<std::uint32_t>(e) * 78913) >> 18; }
constexpr std::uint32_t Log10Pow5(std::int32_t e) { return (static_cast<std::uint32_t>(e) * 732923) >> 20; }

// An unsigned number of up to 160 bits, for making the tables at compile time (the
// Windows build's compiler has no 128-bit integer).
struct WideNumber {
    std::array<std::uint32_t, 5> words{};  // least significant first

    constexpr void MultiplyBy(std::uint32_t factor) {
        std::uint64_t carry = 0;
        for (std::uint32_t& word : words) {
            const std::uint64_t product = static_cast<std::uint64_t>(word) * factor + carry;
            word = static_cast<std::uint32_t>(product);
            carry = product >> 32;
        }
    }
    constexpr void Double() {
        std::uint32_t carry = 0;
        for (std::uint32_t& word : words) {
            const std::uint32_t next = word >> 31;
            word = word << 1 | carry;
            carry = next;
        }
    }
    constexpr bool AtLeast(const WideNumber& other) const {
        for (std::size_t i = words.size(); i-- > 0;) {
            if (words[i] != other.words[i]) return words[i] > other.words[i];
        }
        return true;
    }
    constexpr void Subtract(const WideNumber& other) {
        std::uint64_t borrow = 0;
        for (std::size_t i = 0; i < words.size(); ++i) {
            const std::uint64_t difference = static_cast<std::uint64_t>(words[i]) - other.words[i] - borrow;
            words[i] = static_cast<std::uint32_t>(difference);
            borrow = difference >> 63;
        }
    }
    constexpr bool Bit(int index) const { return (words[static_cast<std::size_t>(index / 32)] >> (index % 32) & 1) != 0; }
    constexpr int BitLength() const {
        for (int index = 32 * static_cast<int>(words.size()); index-- > 0;) {
            if (Bit(index)) return index + 1;
        }
        return 0;
    }
    // The `count` (at most 64) bits from bit `from` up.
    constexpr std::uint64_t Bits(int from, int count) const {
        std::uint64_t bits = 0;
        for (int index = from + count; index-- > from;) bits = bits << 1 | (index >= 0 && Bit(index) ? 1 : 0);
        return bits;
    }
};

constexpr WideNumber PowerOf5(int exponent) {
    WideNumber power;
    power.words[0] = 1;
    for (int step = 0; step < exponent; ++step) power.MultiplyBy(5);
    return power;
}

// The largest power of ten that a single's digits are scaled by, either way: 10^30 for
// the largest exponent, 5^47 for the smallest subnormal (with one more for the digit
// below the last).
constexpr std::size_t kInverseCount = Log10Pow2(254 - kExponentBias - kMantissaBits - 2) + 1;
constexpr std::size_t kPowerCount = 2 + (kExponentBias + kMantissaBits + 1) - Log10Pow5(kExponentBias + kMantissaBits + 1);

// 5^i in its top kPow5Bits bits: floor(5^i / 2^(Pow5Bits(i) - kPow5Bits)).
constexpr auto kPow5 = [] {
    std::array<std::uint64_t, kPowerCount> table{};
    for (std::size_t i = 0; i < table.size(); ++i) {
        const WideNumber power = PowerOf5(static_cast<int>(i));
        if (power.BitLength() != Pow5Bits(static_cast<std::int32_t>(i))) throw "Pow5Bits is wrong";
        table[i] = power.Bits(Pow5Bits(static_cast<std::int32_t>(i)) - kPow5Bits, kPow5Bits);
    }
    return table;
}();

// 2^(Pow5Bits(i) - 1 + kPow5InverseBits) / 5^i, rounded up (plus one where exact).
constexpr auto kPow5Inverse = [] {
    std::array<std::uint64_t, kInverseCount> table{};
    for (std::size_t i = 0; i < table.size(); ++i) {
        const WideNumber divisor = PowerOf5(static_cast<int>(i));
        const int top = Pow5Bits(static_cast<std::int32_t>(i)) - 1 + kPow5InverseBits;
        WideNumber remainder;
        std::uint64_t quotient = 0;
        for (int bit = top; bit >= 0; --bit) {  // long division of 2^top
            remainder.Double();
            if (bit == top) remainder.words[0] |= 1;
            quotient <<= 1;
            if (remainder.AtLeast(divisor)) {
                remainder.Subtract(divisor);
                quotient |= 1;
            }
        }
        table[i] = quotient + 1;
    }
    return table;
}();

// The top bits of m × factor from bit `shift` (32 or more) up, in 64-bit products.
std::uint32_t MultiplyShift(std::uint32_t m, std::uint64_t factor, std::int32_t shift) {
    const std::uint64_t low = static_cast<std::uint64_t>(m) * static_cast<std::uint32_t>(factor);
    const std::uint64_t high = static_cast<std::uint64_t>(m) * static_cast<std::uint32_t>(factor >> 32);
    return static_cast<std::uint32_t>(((low >> 32) + high) >> (shift - 32));
}

std::uint32_t FactorsOf5(std::uint32_t value) {
    std::uint32_t count = 0;
    while (value % 5 == 0) {
        value /= 5;
        ++count;
    }
    return count;
}

bool MultipleOfPowerOf5(std::uint32_t value, std::uint32_t exponent) { return FactorsOf5(value) >= exponent; }
bool MultipleOfPowerOf2(std::uint32_t value, std::uint32_t exponent) { return (value & ((1u << exponent) - 1)) == 0; }

}  // namespace

ShortestDecimal ShortestDecimalOf(float value) {
    const std::uint32_t bits = std::bit_cast<std::uint32_t>(value);
    const std::uint32_t fraction = bits & ((1u << kMantissaBits) - 1);
    const std::uint32_t biased = bits >> kMantissaBits & 0xFF;

    // The single is m2 × 2^e2; its neighbours' midpoints are, four times over, mm and mp.
    const std::int32_t e2 = (biased == 0 ? 1 : static_cast<std::int32_t>(biased)) - kExponentBias - kMantissaBits - 2;
    const std::uint32_t m2 = biased == 0 ? fraction : (1u << kMantissaBits) | fraction;
    // Ties read back to the even single, so an even one owns the midpoints.
    const bool acceptBounds = (m2 & 1) == 0;
    const std::uint32_t mv = 4 * m2;
    const std::uint32_t mp = 4 * m2 + 2;
    // The gap below is half the one above at a power of two (but for the smallest normal).
    const std::uint32_t mmShift = fraction != 0 || biased <= 1 ? 1 : 0;
    const std::uint32_t mm = 4 * m2 - 1 - mmShift;

    // The three scaled to a power of ten: vr, vp, vm × 10^e10, truncated.
    std::uint32_t vr, vp, vm;
    std::int32_t e10;
    bool vmIsTrailingZeros = false;
    bool vrIsTrailingZeros = false;
    std::uint32_t lastRemovedDigit = 0;
    if (e2 >= 0) {
        const std::uint32_t q = Log10Pow2(e2);
        e10 = static_cast<std::int32_t>(q);
        const std::int32_t k = kPow5InverseBits + Pow5Bits(static_cast<std::int32_t>(q)) - 1;
        const std::int32_t i = -e2 + static_cast<std::int32_t>(q) + k;
        vr = MultiplyShift(mv, kPow5Inverse[q], i);
        vp = MultiplyShift(mp, kPow5Inverse[q], i);
        vm = MultiplyShift(mm, kPow5Inverse[q], i);
        if (q != 0 && (vp - 1) / 10 <= vm / 10) {
            // The loop below removes no digit: the one below vr's last is needed all the same.
            const std::int32_t l = kPow5InverseBits + Pow5Bits(static_cast<std::int32_t>(q - 1)) - 1;
            lastRemovedDigit = MultiplyShift(mv, kPow5Inverse[q - 1], -e2 + static_cast<std::int32_t>(q) - 1 + l) % 10;
        }
        if (q <= 9) {
            // At most one of mp, mv and mm is a multiple of 5.
            if (mv % 5 == 0) {
                vrIsTrailingZeros = MultipleOfPowerOf5(mv, q);
            } else if (acceptBounds) {
                vmIsTrailingZeros = MultipleOfPowerOf5(mm, q);
            } else {
                vp -= MultipleOfPowerOf5(mp, q) ? 1 : 0;
            }
        }
    } else {
        const std::uint32_t q = Log10Pow5(-e2);
        e10 = static_cast<std::int32_t>(q) + e2;
        const std::int32_t i = -e2 - static_cast<std::int32_t>(q);
        const std::int32_t k = Pow5Bits(i) - kPow5Bits;
        std::int32_t j = static_cast<std::int32_t>(q) - k;
        const auto power = static_cast<std::size_t>(i);
        vr = MultiplyShift(mv, kPow5[power], j);
        vp = MultiplyShift(mp, kPow5[power], j);
        vm = MultiplyShift(mm, kPow5[power], j);
        if (q != 0 && (vp - 1) / 10 <= vm / 10) {
            j = static_cast<std::int32_t>(q) - 1 - (Pow5Bits(i + 1) - kPow5Bits);
            lastRemovedDigit = MultiplyShift(mv, kPow5[power + 1], j) % 10;
        }
        if (q <= 1) {
            // mv = 4 × m2 has two trailing zero bits, mp one, mm one where mmShift is 1.
            vrIsTrailingZeros = true;
            if (acceptBounds) {
                vmIsTrailingZeros = mmShift == 1;
            } else {
                --vp;
            }
        } else if (q < 31) {
            vrIsTrailingZeros = MultipleOfPowerOf2(mv, q - 1);
        }
    }

    // Digits removed while vp and vm still differ above them: the shortest in the interval.
    std::int32_t removed = 0;
    std::uint32_t output;
    if (vmIsTrailingZeros || vrIsTrailingZeros) {
        // Rare: the bounds or the value itself end in zeros, which decide ties and bounds.
        while (vp / 10 > vm / 10) {
            vmIsTrailingZeros &= vm % 10 == 0;
            vrIsTrailingZeros &= lastRemovedDigit == 0;
            lastRemovedDigit = vr % 10;
            vr /= 10;
            vp /= 10;
            vm /= 10;
            ++removed;
        }
        if (vmIsTrailingZeros) {
            while (vm % 10 == 0) {
                vrIsTrailingZeros &= lastRemovedDigit == 0;
                lastRemovedDigit = vr % 10;
                vr /= 10;
                vp /= 10;
                vm /= 10;
                ++removed;
            }
        }
        if (vrIsTrailingZeros && lastRemovedDigit == 5 && vr % 2 == 0) lastRemovedDigit = 4;  // a tie: to even
        output = vr + ((vr == vm && (!acceptBounds || !vmIsTrailingZeros)) || lastRemovedDigit >= 5 ? 1 : 0);
    } else {
        // The common case: only the last removed digit decides the rounding, so digits
        // go two at a time while they can.
        bool roundUp = lastRemovedDigit >= 5;
        while (vp / 100 > vm / 100) {
            roundUp = vr % 100 >= 50;
            vr /= 100;
            vp /= 100;
            vm /= 100;
            removed += 2;
        }
        if (vp / 10 > vm / 10) {
            roundUp = vr % 10 >= 5;
            vr /= 10;
            vm /= 10;
            ++removed;
        }
        output = vr + (vr == vm || roundUp ? 1 : 0);
    }
    return {output, e10 + removed};
}

namespace {

constexpr std::array<std::uint32_t, 10> kPowersOf10 = {1, 10, 100, 1000, 10000, 100000, 1000000, 10000000, 100000000, 1000000000};

// The number of decimal digits of 1 to 999999999: from the bit length, 1233/4096 being
// just over log10 2.
std::int32_t DigitCount(std::uint32_t digits) {
    const auto guess = static_cast<std::size_t>(std::bit_width(digits) * 1233 >> 12);
    return static_cast<std::int32_t>(guess) + 1 - (digits < kPowersOf10[guess] ? 1 : 0);
}

constexpr auto kDigitPairs = [] {
    std::array<char, 200> pairs{};
    for (std::size_t i = 0; i < 100; ++i) {
        pairs[2 * i] = static_cast<char>('0' + i / 10);
        pairs[2 * i + 1] = static_cast<char>('0' + i % 10);
    }
    return pairs;
}();

const char* DigitPair(std::uint32_t value) { return &kDigitPairs[static_cast<std::size_t>(value) * 2]; }

// The `count` digits of `value`, leading zeros included, written from `at` on, two at a time.
char* WriteDigits(char* at, std::uint64_t value, std::int32_t count) {
    char* digit = at + count;
    for (; digit - at >= 2; value /= 100) {
        digit -= 2;
        std::memcpy(digit, DigitPair(static_cast<std::uint32_t>(value % 100)), 2);
    }
    if (digit != at) *at = static_cast<char>('0' + value % 10);
    return at + count;
}

// The digits of a ShortestDecimal, right-aligned in ten bytes with leading zeros, and
// room after them, so that the forms move them with copies of a fixed size: the digits
// come in no order that a branch predictor could learn.
struct DigitText {
    explicit DigitText(std::uint32_t digits) {
        const std::uint32_t low = digits % 100000000, high = low / 10000, lowest = low % 10000;
        std::memcpy(bytes, DigitPair(digits / 100000000), 2);
        std::memcpy(bytes + 2, DigitPair(high / 100), 2);
        std::memcpy(bytes + 4, DigitPair(high % 100), 2);
        std::memcpy(bytes + 6, DigitPair(lowest / 100), 2);
        std::memcpy(bytes + 8, DigitPair(lowest % 100), 2);
    }
    char bytes[24] = {};
};

}  // namespace

namespace {

// The form that WriteShortestReal gives a decimal: of the two the shorter, the fixed one on
// a tie. A single's exponent has two digits.
struct ShortestForm {
    std::int32_t count;               // of the digits
    std::int32_t scientificExponent;  // of the first digit
    std::int32_t fixedSize;
    bool fixed;
};

ShortestForm FormOf(ShortestDecimal decimal) {
    const std::int32_t count = DigitCount(decimal.digits);
    const std::int32_t scientificExponent = decimal.exponent + count - 1;
    const std::int32_t scientificSize = count + (count > 1 ? 1 : 0) + 4;
    const std::int32_t fixedSize = decimal.exponent >= 0 ? scientificExponent + 1
                                   : scientificExponent >= 0 ? count + 1
                                                             : count + 1 - scientificExponent;
    return {count, scientificExponent, fixedSize, fixedSize <= scientificSize};
}

// 10^0 to 10^22: every one a double exactly.
constexpr std::array<double, 23> kExactPowersOfTen = [] {
    std::array<double, 23> powers{};
    double power = 1;
    for (double& p : powers) {
        p = power;
        power *= 10;
    }
    return powers;
}();

}  // namespace

// Each form is written with copies of a fixed size, which leave bytes past its end: at
// most 20 bytes from `at` are touched, within the room of kMaxExactValueSize.
char* WriteShortestReal(char* at, float value) {
    if (std::signbit(value)) *at++ = '-';
    if (value == 0) {
        *at++ = '0';
        return at;
    }
    const ShortestDecimal decimal = ShortestDecimalOf(value);
    const auto [count, scientificExponent, fixedSize, fixed] = FormOf(decimal);
    if (fixed && decimal.exponent >= 0) {
        // Of the integers of that length that read back, the single itself is the closest.
        const std::uint32_t bits = std::bit_cast<std::uint32_t>(value);
        const std::int32_t shift = static_cast<std::int32_t>(bits >> kMantissaBits & 0xFF) - kExponentBias - kMantissaBits;
        const std::uint64_t mantissa = (1u << kMantissaBits) | (bits & ((1u << kMantissaBits) - 1));
        return WriteDigits(at, shift >= 0 ? mantissa << shift : mantissa >> -shift, fixedSize);
    }
    const DigitText text(decimal.digits);
    const char* first = text.bytes + 10 - count;
    if (fixed) {
        if (scientificExponent >= 0) {  // 1 to 8 digits before the point, 1 to 8 after
            const std::int32_t whole = scientificExponent + 1;
            std::memcpy(at, first, 8);
            at[whole] = '.';
            std::memcpy(at + whole + 1, first + whole, 8);
            return at + count + 1;
        }
        // "0." and at most three zeros before the digits.
        const std::int32_t start = 1 - scientificExponent;
        std::memcpy(at, "0.000000", 8);
        std::memcpy(at + start, first, 10);
        return at + start + count;
    }
    at[0] = first[0];
    at[1] = '.';
    std::memcpy(at + 2, first + 1, 8);
    at += count + (count > 1 ? 1 : 0);  // the point only before more digits
    at[0] = 'e';
    at[1] = scientificExponent < 0 ? '-' : '+';
    std::memcpy(at + 2, DigitPair(static_cast<std::uint32_t>(scientificExponent < 0 ? -scientificExponent : scientificExponent)), 2);
    return at + 4;
}

double ShortestRealAsDouble(float value) {
    if (value == 0) return value;
    const ShortestDecimal decimal = ShortestDecimalOf(value);
    double magnitude;
    if (decimal.exponent >= 0 && FormOf(decimal).fixed) {
        magnitude = std::fabs(static_cast<double>(value));  // the text is the single's exact integer
    } else if (decimal.exponent >= -22 && decimal.exponent <= 22) {
        // The digits (below 2^53) and the power are doubles exactly: one operation rounds
        // their product or quotient to the nearest double, as reading the text does.
        const double digits = decimal.digits;
        const double power = kExactPowersOfTen[static_cast<std::size_t>(decimal.exponent < 0 ? -decimal.exponent : decimal.exponent)];
        magnitude = decimal.exponent >= 0 ? digits * power : digits / power;
    } else {
        char text[24];
        const char* end = WriteShortestReal(text, value);
        double read = 0;
        std::from_chars(text, end, read);
        return read;
    }
    return std::signbit(value) ? -magnitude : magnitude;
}

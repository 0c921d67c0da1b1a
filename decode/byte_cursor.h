// Reads the big-endian numbers and fixed-width texts of the database from a span of bytes.
// Every number and text of a database is decoded here, and here alone lives the rule for
// data that ends too soon: a byte past the end of the span reads as zero.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <span>
#include <string>

class ByteCursor {
public:
    explicit ByteCursor(std::span<const std::uint8_t> bytes, std::size_t position = 0)
        : m_bytes(bytes), m_position(position) {}

    std::uint8_t U8() { return Byte(m_position++); }

    // A 16-bit number, signed, widened with its sign.
    std::int32_t S16() { return static_cast<std::int16_t>(U16()); }

    std::uint16_t U16() {
        const std::uint16_t value = static_cast<std::uint16_t>(Byte(m_position) << 8 | Byte(m_position + 1));
        m_position += 2;
        return value;
    }

    std::uint32_t U24() {
        const std::uint32_t value =
            std::uint32_t{Byte(m_position)} << 16 | std::uint32_t{Byte(m_position + 1)} << 8 | Byte(m_position + 2);
        m_position += 3;
        return value;
    }

    std::uint32_t U32() {
        const std::uint32_t value = std::uint32_t{Byte(m_position)} << 24 | std::uint32_t{Byte(m_position + 1)} << 16 |
                                    std::uint32_t{Byte(m_position + 2)} << 8 | Byte(m_position + 3);
        m_position += 4;
        return value;
    }

    std::int32_t S32() { return static_cast<std::int32_t>(U32()); }

    // The bit pattern of an IEEE 754 single.
    float Real() {
        const std::uint32_t bits = U32();
        float value;
        static_assert(sizeof value == sizeof bits);
        std::memcpy(&value, &bits, sizeof value);
        return value;
    }

    // A field of `count` bytes: the bytes before its first NUL, all of them without one.
    std::string Text(std::size_t count) {
        std::string text;
        for (std::size_t i = 0; i < count; ++i) {
            const std::uint8_t byte = Byte(m_position + i);
            if (byte == 0) break;
            text.push_back(static_cast<char>(byte));
        }
        m_position += count;
        return text;
    }

    void Skip(std::size_t count) { m_position += count; }
    std::size_t Position() const { return m_position; }

private:
    std::uint8_t Byte(std::size_t at) const { return at < m_bytes.size() ? m_bytes[at] : 0; }

    std::span<const std::uint8_t> m_bytes;
    std::size_t m_position;
};

// The page as it is written: straight into the export's buffer, each piece in place, so
// that no text of a chart is made as a string of its own and joined to the next.
#pragma once

#include <charconv>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>
#include <type_traits>

#include "decode/exact_values.h"
#include "output/page/html_text.h"
#include "output/piece_writer.h"

// A coordinate of a drawing, with one decimal at most: drawn at a tenth of a pixel, which
// is finer than any screen or printer shows. Written from whole tenths, which is faster
// than std::to_chars in fixed notation and the same for these sizes.
struct Coordinate {
    double value;
};
// A text of the page as HtmlEscaped writes it.
struct EscapedText {
    std::string_view utf8;
};
// A day number's calendar date, "YYYY-MM-DD".
struct DateOf {
    std::uint32_t day;
};

class PageText {
public:
    explicit PageText(PieceWriter& out) : m_out(out) {}

    PageText& operator<<(std::string_view text) {
        m_out.Append(text);
        return *this;
    }
    PageText& operator<<(const char* text) { return *this << std::string_view(text); }
    PageText& operator<<(char c) {
        char* at = m_out.Room(1);
        *at = c;
        m_out.Commit(at + 1);
        return *this;
    }
    template <typename Integer>
        requires std::is_integral_v<Integer> && (!std::is_same_v<Integer, char>) && (!std::is_same_v<Integer, bool>)
    PageText& operator<<(Integer number) {
        char* at = m_out.Room(24);
        m_out.Commit(std::to_chars(at, at + 24, number).ptr);
        return *this;
    }
    PageText& operator<<(Coordinate coordinate) {
        const long tenths = std::lround(coordinate.value * 10);
        char* at = m_out.Room(24);
        if (tenths < 0 && tenths > -10) *at++ = '-';
        at = std::to_chars(at, at + 22, tenths / 10).ptr;
        if (tenths % 10 != 0) {
            *at++ = '.';
            *at++ = static_cast<char>('0' + std::labs(tenths % 10));
        }
        m_out.Commit(at);
        return *this;
    }
    PageText& operator<<(EscapedText text) {
        m_out.Commit(WriteHtmlEscaped(m_out.Room(text.utf8.size() * kMostEscapedPerByte), text.utf8));
        return *this;
    }
    // Nothing for a day past the year 9999, as CalendarDate gives.
    PageText& operator<<(DateOf date) {
        char* at = m_out.Room(16);
        char* end = WriteCalendarDate(at, date.day);
        m_out.Commit(end != nullptr ? end : at);
        return *this;
    }

    // What `write` writes from the pointer that it is given, at most `most` bytes, up to the
    // end that it hands back.
    template <typename Writer>
    PageText& Write(std::size_t most, Writer write) {
        m_out.Commit(write(m_out.Room(most)));
        return *this;
    }

private:
    PieceWriter& m_out;
};

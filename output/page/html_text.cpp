/*
 * Escapes UTF-8 text for HTML in one pass. The three public functions share WriteEscaped, which
 * writes to a buffer that the caller has already made large enough and returns the end of what it
 * wrote, with no terminating null. The two that return a string get that room from Escaped; a flag
 * decides whether directional characters become visible text.
 */
#include "output/page/html_text.h"

#include <algorithm>

#include "decode/terminal_text.h"

namespace {

// "\u202E": the code point of the UTF-8 character of `length` bytes at `at`.
char* WriteCodePoint(char* out, std::string_view utf8, std::size_t at, std::size_t length) {
    const auto byte = [&](std::size_t offset) { return static_cast<unsigned char>(utf8[at + offset]); };
    // Two bytes carry 5 + 6 bits of the code point, three carry 4 + 6 + 6: E2 80 AE gives 0x2000 |
    // 0 | 0x2E = 0x202E. Any length but 2 is read as three bytes.
    const unsigned code = length == 2 ? (byte(0) & 0x1Fu) << 6 | (byte(1) & 0x3Fu)
                                      : (byte(0) & 0x0Fu) << 12 | (byte(1) & 0x3Fu) << 6 | (byte(2) & 0x3Fu);
    constexpr char kDigits[] = "0123456789ABCDEF";
    *out++ = '\\';
    *out++ = 'u';
    for (int shift = 12; shift >= 0; shift -= 4) *out++ = kDigits[code >> shift & 0xF];
    return out;
}

char* WriteEscaped(char* out, std::string_view utf8, bool showDirectional) {
    // Most texts of a page (dates, numbers, titles of marks) hold nothing to escape.
    const auto special = [showDirectional](char c) {
        // D8 and E2 only begin the directional characters, and other characters share them (a
        // curly quote starts with E2), so a match merely leads to the loop, where BidiControlSize
        // decides.
        return c == '&' || c == '<' || c == '>' || c == '"' || c == '\'' || c == '\r' ||
               (showDirectional && (c == '\xD8' || c == '\xE2'));
    };
    if (std::none_of(utf8.begin(), utf8.end(), special)) return std::copy(utf8.begin(), utf8.end(), out);
    const auto put = [&out](std::string_view text) { out = std::copy(text.begin(), text.end(), out); };
    for (std::size_t at = 0; at < utf8.size(); ++at) {
        if (showDirectional) {
            if (const std::size_t length = BidiControlSize(utf8, at)) {
                out = WriteCodePoint(out, utf8, at, length);
                // The loop's own ++at steps over the character's last byte.
                at += length - 1;
                continue;
            }
        }
        switch (const char c = utf8[at]) {
            case '&': put("&amp;"); break;
            case '<': put("&lt;"); break;
            case '>': put("&gt;"); break;
            case '"': put("&quot;"); break;
            case '\'': put("&#39;"); break;
            case '\r': put("&#13;"); break;
            default: *out++ = c;
        }
    }
    return out;
}

std::string Escaped(std::string_view utf8, bool showDirectional) {
    // Room for the worst case first, then cut to what was written: a" takes 12 bytes and shrinks
    // to 7.
    std::string text(utf8.size() * kMostEscapedPerByte, '\0');
    text.resize(static_cast<std::size_t>(WriteEscaped(text.data(), utf8, showDirectional) - text.data()));
    return text;
}

}  // namespace

char* WriteHtmlEscaped(char* at, std::string_view utf8) { return WriteEscaped(at, utf8, true); }

std::string HtmlEscaped(std::string_view utf8) { return Escaped(utf8, true); }

std::string HtmlEscapedExactly(std::string_view utf8) { return Escaped(utf8, false); }

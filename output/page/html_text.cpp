#include "output/page/html_text.h"

#include <algorithm>

#include "decode/terminal_text.h"

namespace {

// "\u202E": the code point of the UTF-8 character of `length` bytes at `at`.
void AppendCodePoint(std::string& text, std::string_view utf8, std::size_t at, std::size_t length) {
    const auto byte = [&](std::size_t offset) { return static_cast<unsigned char>(utf8[at + offset]); };
    const unsigned code = length == 2 ? (byte(0) & 0x1Fu) << 6 | (byte(1) & 0x3Fu)
                                      : (byte(0) & 0x0Fu) << 12 | (byte(1) & 0x3Fu) << 6 | (byte(2) & 0x3Fu);
    constexpr char kDigits[] = "0123456789ABCDEF";
    text += "\\u";
    for (int shift = 12; shift >= 0; shift -= 4) text += kDigits[code >> shift & 0xF];
}

std::string Escaped(std::string_view utf8, bool showDirectional) {
    // Most texts of a page (dates, numbers, titles of marks) hold nothing to escape.
    const auto special = [showDirectional](char c) {
        return c == '&' || c == '<' || c == '>' || c == '"' || c == '\'' || c == '\r' ||
               (showDirectional && (c == '\xD8' || c == '\xE2'));
    };
    if (std::none_of(utf8.begin(), utf8.end(), special)) return std::string(utf8);
    std::string text;
    text.reserve(utf8.size());
    for (std::size_t at = 0; at < utf8.size(); ++at) {
        if (showDirectional) {
            if (const std::size_t length = BidiControlSize(utf8, at)) {
                AppendCodePoint(text, utf8, at, length);
                at += length - 1;
                continue;
            }
        }
        switch (const char c = utf8[at]) {
            case '&': text += "&amp;"; break;
            case '<': text += "&lt;"; break;
            case '>': text += "&gt;"; break;
            case '"': text += "&quot;"; break;
            case '\'': text += "&#39;"; break;
            case '\r': text += "&#13;"; break;
            default: text += c;
        }
    }
    return text;
}

}  // namespace

std::string HtmlEscaped(std::string_view utf8) { return Escaped(utf8, true); }

std::string HtmlEscapedExactly(std::string_view utf8) { return Escaped(utf8, false); }

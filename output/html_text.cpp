#include "output/html_text.h"

#include <algorithm>

std::string HtmlEscaped(std::string_view utf8) {
    // Most texts of a page (dates, numbers, titles of marks) hold nothing to escape.
    const auto special = [](char c) { return c == '&' || c == '<' || c == '>' || c == '"' || c == '\''; };
    if (std::none_of(utf8.begin(), utf8.end(), special)) return std::string(utf8);
    std::string text;
    text.reserve(utf8.size());
    for (const char c : utf8) {
        switch (c) {
            case '&': text += "&amp;"; break;
            case '<': text += "&lt;"; break;
            case '>': text += "&gt;"; break;
            case '"': text += "&quot;"; break;
            case '\'': text += "&#39;"; break;
            default: text += c;
        }
    }
    return text;
}

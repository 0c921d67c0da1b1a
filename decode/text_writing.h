// The two small writers under every value text: each writes at `at`, into room the caller
// made, and returns the end of what it wrote.
#pragma once

#include <cstring>
#include <string_view>

// Two decimal digits of 0 to 99 ("%02u").
inline char* WriteTwoDigits(char* at, unsigned value) {
    *at++ = static_cast<char>('0' + value / 10);
    *at++ = static_cast<char>('0' + value % 10);
    return at;
}

// The bytes of `text`, as they are.
inline char* WriteText(char* at, std::string_view text) {
    if (!text.empty()) std::memcpy(at, text.data(), text.size());
    return at + text.size();
}

// Quoting a field in place, for both CSV formats; each decides which fields need it.
#pragma once

#include <algorithm>

// Puts the field from `start` to `end` between double quotes, each double quote inside
// doubled; returns its new end. Room for the quoted form (two more bytes than twice the
// field) lies from `start` on.
inline char* QuoteField(char* start, char* end) {
    const auto quotes = std::count(start, end, '"');
    // Moved from the back, so that each byte is read before it is overwritten.
    char* const quotedEnd = end + quotes + 2;
    char* to = quotedEnd;
    *--to = '"';
    for (char* from = end; from != start;) {
        const char c = *--from;
        *--to = c;
        if (c == '"') *--to = '"';
    }
    *--to = '"';
    return quotedEnd;
}

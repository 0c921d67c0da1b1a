/*
 * Fits texts to what FHIR and URIs can hold, byte by byte. HasVisibleText judges the output of
 * FhirText, so it answers for the text as it would be written.
 */
#include "output/fhir/fhir_text.h"

#include "decode/exact_values.h"

std::string PathAsUri(std::string_view path) {
    constexpr char kDigits[] = "0123456789ABCDEF";
    std::string uri;
    for (const char c : ValidUtf8(path)) {
        const auto byte = static_cast<unsigned char>(c);
        const bool kept = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' ||
                          c == '.' || c == '_' || c == '~' || c == '/';
        if (kept) {
            uri += c;
        } else {
            // Bytes are escaped, not characters: a space gives %20, and the two-byte "é" gives
            // %C3%A9.
            uri += '%';
            uri += kDigits[byte >> 4];
            uri += kDigits[byte & 0x0F];
        }
    }
    return uri;
}

std::string FhirText(std::string_view utf8) {
    std::string text;
    text.reserve(utf8.size());
    for (std::size_t at = 0; at < utf8.size(); ++at) {
        const auto byte = static_cast<unsigned char>(utf8[at]);
        if (byte < 0x20 && byte != '\t' && byte != '\r' && byte != '\n') {
            text += "\xEF\xBF\xBD";
        } else if (byte == 0xC2 && at + 1 < utf8.size() && static_cast<unsigned char>(utf8[at + 1]) == 0xA0) {
            text += ' ';
            // Skips the second byte of the no-break space, which would otherwise be copied as a
            // stray 0xA0.
            ++at;
        } else {
            text += utf8[at];
        }
    }
    return text;
}

bool HasVisibleText(std::string_view utf8) {
    // A lone no-break space thus counts as blank, but a control character counts as visible, being
    // U+FFFD by now.
    const std::string text = FhirText(utf8);
    return text.find_first_not_of(" \t\r\n") != std::string::npos;
}

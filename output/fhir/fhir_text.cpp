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
            uri += '%';
            uri += kDigits[byte >> 4];
            uri += kDigits[byte & 0x0F];
        }
    }
    return uri;
}

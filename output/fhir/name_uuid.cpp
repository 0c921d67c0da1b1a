/*
 * Hashes the namespace bytes followed by the name, keeps the first 16 of the 20 digest bytes and
 * overwrites the version and variant bits.
 */
#include "output/fhir/name_uuid.h"

#include "output/fhir/sha1.h"

Uuid NameUuid(const Uuid& space, std::string_view name) {
    std::string bytes(space.begin(), space.end());
    bytes.append(name);
    const Sha1Digest digest = Sha1(bytes);
    Uuid uuid;
    for (std::size_t i = 0; i < uuid.size(); ++i) uuid[i] = digest[i];
    // The low four bits of the hash stay: 0x3C becomes 0x5C.
    uuid[6] = static_cast<std::uint8_t>((uuid[6] & 0x0F) | 0x50);  // version 5
    uuid[8] = static_cast<std::uint8_t>((uuid[8] & 0x3F) | 0x80);  // the RFC 4122 variant
    return uuid;
}

std::string UuidText(const Uuid& uuid) {
    constexpr char kDigits[] = "0123456789abcdef";
    std::string text;
    text.reserve(36);
    for (std::size_t i = 0; i < uuid.size(); ++i) {
        // Dashes before these bytes give groups of 8, 4, 4, 4 and 12 digits, 36 characters in all.
        if (i == 4 || i == 6 || i == 8 || i == 10) text += '-';
        text += kDigits[uuid[i] >> 4];
        text += kDigits[uuid[i] & 0x0F];
    }
    return text;
}

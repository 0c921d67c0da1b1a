#include "decode/file_look.h"

#include <algorithm>
#include <array>

#include "decode/database_file.h"

namespace {

bool StartsWith(std::span<const std::uint8_t> head, std::string_view magic) {
    return head.size() >= magic.size() &&
           std::equal(magic.begin(), magic.end(), head.begin(),
                      [](char m, std::uint8_t byte) { return static_cast<std::uint8_t>(m) == byte; });
}

bool IsPicture(std::span<const std::uint8_t> head) {
    using namespace std::string_view_literals;
    constexpr std::array kMagics{"\x89PNG\r\n\x1A\n"sv, "\xFF\xD8\xFF"sv, "GIF87a"sv, "GIF89a"sv, "BM"sv};
    return std::any_of(kMagics.begin(), kMagics.end(), [&](std::string_view magic) { return StartsWith(head, magic); });
}

// The length of the UTF-8 sequence that `lead` begins, 0 for a byte that begins none.
std::size_t SequenceLength(std::uint8_t lead) {
    if (lead >= 0xC2 && lead <= 0xDF) return 2;
    if (lead >= 0xE0 && lead <= 0xEF) return 3;
    if (lead >= 0xF0 && lead <= 0xF4) return 4;
    return 0;
}

// Printable ASCII, tabs and line ends, and UTF-8 sequences; a sequence that `head` cuts
// at its end counts, as the file goes on past it. A Palm database's name field ends in a
// NUL, which no text holds.
bool IsText(std::span<const std::uint8_t> head, bool cutAtEnd) {
    for (std::size_t at = 0; at < head.size();) {
        const std::uint8_t byte = head[at];
        if (byte < 0x80) {
            const bool control = byte < 0x20 || byte == 0x7F;
            if (control && byte != '\t' && byte != '\n' && byte != '\r' && byte != '\f') return false;
            ++at;
            continue;
        }
        const std::size_t length = SequenceLength(byte);
        if (length == 0) return false;
        for (std::size_t next = 1; next < length; ++next) {
            if (at + next == head.size()) return cutAtEnd;
            if ((head[at + next] & 0xC0) != 0x80) return false;
        }
        at += length;
    }
    return true;
}

}  // namespace

FileLook LookOfFile(std::span<const std::uint8_t> head, std::uint64_t fileSize) {
    if (fileSize == 0) return FileLook::empty;
    if (IsPicture(head)) return FileLook::picture;
    if (IsText(head, fileSize > head.size())) return FileLook::text;
    if (fileSize < kPdbHeaderSize) return FileLook::tooShort;
    return FileLook::other;
}

std::string_view LookWords(FileLook look) {
    switch (look) {
        case FileLook::empty: return "an empty file";
        case FileLook::tooShort: return "a file too short to be a Palm database";
        case FileLook::text: return "a text or CSV file";
        case FileLook::picture: return "a picture";
        case FileLook::other: break;
    }
    return {};
}

std::string NotCorvelWords(FileLook look) {
    std::string words = "not a Corvel database";
    if (const std::string_view looks = LookWords(look); !looks.empty()) words += ": it looks like " + std::string(looks);
    return words;
}

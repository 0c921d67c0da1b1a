// What a file that is not a Palm database looks like, told from its first bytes, so that a
// message can say it in words a person knows ("it looks like a picture").
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>

enum class FileLook {
    other,     // nothing better can be said
    empty,     // no byte at all
    tooShort,  // fewer bytes than the header of a Palm database
    text,      // printable text (ASCII or UTF-8) throughout its first bytes: a note, a CSV file
    picture,   // PNG, JPEG, GIF or BMP, by its magic bytes
};

// How many of the first bytes LookOfFile needs to see: a text is told by these.
inline constexpr std::size_t kFileLookBytes = 512;

// The look of a file of `fileSize` bytes whose first bytes (up to kFileLookBytes of them)
// are `head`.
FileLook LookOfFile(std::span<const std::uint8_t> head, std::uint64_t fileSize);

// "a text or CSV file", "a picture", "an empty file", "a file too short to be a Palm
// database"; for `other` nothing (empty).
std::string_view LookWords(FileLook look);

// "not a Corvel database: it looks like a picture", or "not a Corvel database" alone for
// `other`: the verdict that the check and the refusals give.
std::string NotCorvelWords(FileLook look);

// The name of the temporary file that stands beside a target until it takes the target's
// place (ReplacingFile): a lead ("." on POSIX, "~" on Windows), the target's name, ".", a
// number and ".tmp". The target's name is cut short in it where the whole would pass the
// system's limit on a name, so that every name the system takes for a target can be
// replaced; the start of the name that is kept still tells whose file it is.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

// The length of the longest start of `text` of at most `most` bytes that ends at a
// character boundary of its encoding.
using NameCut = std::size_t (*)(std::string_view text, std::size_t most);

// UTF-8: a cut never lands before a continuation byte. Bytes that are not UTF-8 (more than
// three continuation bytes in a row) are cut where they fall.
inline std::size_t Utf8Cut(std::string_view text, std::size_t most) {
    if (text.size() <= most) return text.size();
    const auto continues = [&](std::size_t at) { return (static_cast<unsigned char>(text[at]) & 0xC0) == 0x80; };
    for (std::size_t back = 0; back < 4 && back <= most; ++back) {
        const std::size_t cut = most - back;
        if (cut == 0 || !continues(cut)) return cut;
    }
    return most;
}

// At most `limit` bytes: only the target's name gives way, down to nothing.
inline std::string TemporaryName(std::string_view lead, std::string_view name, std::string_view number,
                                 std::size_t limit, NameCut cut = Utf8Cut) {
    constexpr std::string_view kEnd = ".tmp";
    const std::size_t added = lead.size() + 1 + number.size() + kEnd.size();
    const std::size_t room = limit > added ? limit - added : 0;
    std::string result(lead);
    result.append(name.substr(0, cut(name, room))).append(".").append(number).append(kEnd);
    return result;
}

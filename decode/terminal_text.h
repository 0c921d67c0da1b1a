// Texts for a terminal or a line-reading script: the file names in messages, verdict lines
// and the report's Loading line, and the stored texts that the check shows. No byte of
// them can move the cursor, retitle the window or begin a new line.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

// A byte that may not reach a line of the report from a text of the database: a C0
// control but the tab (the report's own lines hold tabs), or DEL.
inline bool IsControlByteOfAReportLine(char c) {
    const auto byte = static_cast<unsigned char>(c);
    return (byte >= 0x01 && byte <= 0x1F && byte != '\t') || byte == 0x7F;
}

// A byte that the name of a Corvel database never holds before its NUL: any C0 control,
// the tab too, or DEL.
inline bool IsControlByteOfAName(char c) {
    const auto byte = static_cast<unsigned char>(c);
    return (byte >= 0x01 && byte <= 0x1F) || byte == 0x7F;
}

// Appends "\xNN" (two upper-case hex digits): how a byte that must not reach a terminal
// is shown.
inline void AppendEscapedByte(std::string& out, unsigned char byte) {
    constexpr char kDigits[] = "0123456789ABCDEF";
    out += "\\x";
    out += kDigits[byte >> 4];
    out += kDigits[byte & 0x0F];
}

// How many bytes of `text` from `at` on are a bidirectional formatting character in UTF-8,
// which reorders what a terminal shows after it ("evil\u202Etxt.pdb" shows as
// "evilbdp.txt"): U+061C, U+200E, U+200F, U+202A to U+202E, U+2066 to U+2069; 0 for none.
inline std::size_t BidiControlSize(std::string_view text, std::size_t at) {
    const auto byte = [&](std::size_t offset) {
        return at + offset < text.size() ? static_cast<unsigned char>(text[at + offset]) : 0;
    };
    if (byte(0) == 0xD8 && byte(1) == 0x9C) return 2;  // U+061C
    if (byte(0) != 0xE2) return 0;
    const unsigned third = byte(2);
    if (byte(1) == 0x80 && (third == 0x8E || third == 0x8F || (third >= 0xAA && third <= 0xAE))) return 3;
    if (byte(1) == 0x81 && third >= 0xA6 && third <= 0xA9) return 3;
    return 0;
}

// The control character that starts at `at`, a C0 control, DEL or a C1 control as UTF-8
// writes it (0xC2 0x80 to 0xC2 0x9F), appended to `out` as \xNN for each byte: its length,
// or 0 (nothing appended) for another byte.
inline std::size_t AppendIfControl(std::string& out, std::string_view text, std::size_t at) {
    const auto byte = static_cast<unsigned char>(text[at]);
    const auto next = at + 1 < text.size() ? static_cast<unsigned char>(text[at + 1]) : 0;
    if (byte < 0x20 || byte == 0x7F) {
        AppendEscapedByte(out, byte);
        return 1;
    }
    if (byte == 0xC2 && next >= 0x80 && next <= 0x9F) {
        AppendEscapedByte(out, byte);
        AppendEscapedByte(out, next);
        return 2;
    }
    return 0;
}

// `text` (a file name, or a line that holds one) with each control character as \xNN:
// the C0 controls 0x00 to 0x1F, DEL, the C1 controls U+0080 to U+009F as UTF-8 writes them
// (0xC2 0x80 to 0xC2 0x9F, both bytes escaped), and the bidirectional formatting
// characters (BidiControlSize, each byte escaped). Every other byte stays as it is, so a
// name without control characters is shown unchanged, whatever its encoding.
inline std::string WithControlsEscaped(std::string_view text) {
    std::string shown;
    shown.reserve(text.size());
    for (std::size_t at = 0; at < text.size(); ++at) {
        if (const std::size_t control = AppendIfControl(shown, text, at); control != 0) {
            at += control - 1;
        } else if (const std::size_t bidi = BidiControlSize(text, at); bidi != 0) {
            for (std::size_t index = 0; index < bidi; ++index) {
                AppendEscapedByte(shown, static_cast<unsigned char>(text[at + index]));
            }
            at += bidi - 1;
        } else {
            shown.push_back(text[at]);
        }
    }
    return shown;
}

// The bytes of an export on their way to a terminal, in pieces: each control character that
// would act on the terminal as \xNN, as WithControlsEscaped shows it — the C0 controls but
// the tab, the LF and a CR before an LF (the lines' own ends), DEL, and the C1 controls in
// UTF-8 — so that no text of the database moves the cursor or retitles the window; every
// other byte as it is. A CR or a 0xC2 that ends a piece waits for the next.
class TerminalEscaper {
public:
    // `piece`, after what waited from the piece before, as the terminal is to see it.
    std::string Shown(std::string_view piece) {
        std::string bytes;
        if (m_waiting >= 0) bytes.push_back(static_cast<char>(m_waiting));
        bytes.append(piece);
        m_waiting = -1;
        std::string shown;
        shown.reserve(bytes.size());
        for (std::size_t at = 0; at < bytes.size(); ++at) {
            const auto byte = static_cast<unsigned char>(bytes[at]);
            if (at + 1 == bytes.size() && (byte == '\r' || byte == 0xC2)) {
                m_waiting = byte;  // what it is depends on the next byte
                break;
            }
            const auto next = at + 1 < bytes.size() ? static_cast<unsigned char>(bytes[at + 1]) : 0;
            if (byte == '\t' || byte == '\n' || (byte == '\r' && next == '\n')) {
                shown.push_back(bytes[at]);
            } else if (const std::size_t control = AppendIfControl(shown, bytes, at); control != 0) {
                at += control - 1;
            } else {
                shown.push_back(bytes[at]);
            }
        }
        return shown;
    }
    // What still waits, shown as the last byte: a CR escaped, a 0xC2 as it is.
    std::string Finish() {
        std::string shown;
        if (m_waiting == '\r') AppendEscapedByte(shown, '\r');
        if (m_waiting == 0xC2) shown.push_back('\xC2');
        m_waiting = -1;
        return shown;
    }

private:
    int m_waiting = -1;  // the byte held back from the end of the last piece, or -1
};

// Collects an export's bytes and hands them to its sink in pieces of 64 KiB: one write
// call per line costs more than making the line, and nothing more than a piece is held.
#pragma once

#include <algorithm>
#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "output/byte_sink.h"

// Ends the walk at the first write that the sink refuses (the sink knows why), or at a
// failure of a library that writes a file of its own, which tells why itself.
struct WriteFailure {
    long osError = 0;    // the system's code, where the library had one
    std::string reason;  // else the library's own words, if any
};

class PieceWriter {
public:
    explicit PieceWriter(ByteSink& out) : m_out(out) { m_bytes.resize(kPieceSize + 4096); }

    // Room for `size` bytes after those pending, valid until the next call.
    char* Room(std::size_t size) {
        if (m_bytes.size() < m_used + size) m_bytes.resize(m_used + size);
        return m_bytes.data() + m_used;
    }
    // The bytes of the last Room up to `end` are pending; a full piece goes out.
    void Commit(const char* end) {
        m_used = static_cast<std::size_t>(end - m_bytes.data());
        if (m_used >= kPieceSize) WriteOut();
    }
    void Append(std::string_view text) { Commit(std::copy(text.begin(), text.end(), Room(text.size()))); }

    // Hands the pending bytes to the sink; throws WriteFailure when it refuses them.
    void WriteOut() {
        if (m_used != 0 && !m_out.Write(m_bytes.data(), m_used)) throw WriteFailure{};
        m_used = 0;
    }

private:
    static constexpr std::size_t kPieceSize = 64 * 1024;
    ByteSink& m_out;
    std::vector<char> m_bytes;
    std::size_t m_used = 0;
};

// Reading a pipe or a FIFO in the POSIX tests of the command line.
#pragma once

#include <unistd.h>

#include <cerrno>
#include <string>

namespace test_support {

// Everything a reader of `fd` gets until every writer has closed it.
inline std::string ReadToTheEnd(int fd) {
    std::string bytes;
    char piece[65536];
    for (ssize_t got; (got = read(fd, piece, sizeof piece)) != 0;) {
        if (got < 0 && errno == EINTR) continue;
        if (got < 0) break;
        bytes.append(piece, static_cast<std::size_t>(got));
    }
    return bytes;
}

}  // namespace test_support

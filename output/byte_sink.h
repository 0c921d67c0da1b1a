// Where an export's bytes go: a stream such as standard output, or the new version of a
// file (ReplacingFile).
#pragma once

#include <cstddef>
#include <cstdio>

#include "platform/replacing_file.h"

class ByteSink {
public:
    virtual ~ByteSink() = default;
    // Writes all of `size` bytes; false when they could not be written.
    virtual bool Write(const char* data, std::size_t size) = 0;
};

// A binary C stream.
class StreamSink : public ByteSink {
public:
    explicit StreamSink(std::FILE* stream) : m_stream(stream) {}
    bool Write(const char* data, std::size_t size) override {
        return std::fwrite(data, 1, size, m_stream) == size;
    }

private:
    std::FILE* m_stream;
};

class ReplacingFileSink : public ByteSink {
public:
    explicit ReplacingFileSink(ReplacingFile& file) : m_file(file) {}
    bool Write(const char* data, std::size_t size) override { return m_file.Write(data, size); }

private:
    ReplacingFile& m_file;
};

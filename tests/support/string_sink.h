// An export's bytes kept in memory, for comparing with what the tool writes.
#pragma once

#include <cstddef>
#include <string>

#include "output/byte_sink.h"

namespace test_support {

class StringSink : public ByteSink {
public:
    bool Write(const char* data, std::size_t size) override {
        bytes.append(data, size);
        return true;
    }
    std::string bytes;
};

}  // namespace test_support

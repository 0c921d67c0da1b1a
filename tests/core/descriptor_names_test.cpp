// The names that open one of the process's own descriptors rather than a file of their own.
#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "platform/file_status.h"

namespace {

TEST(DescriptorNames, OnlyTheSystemsNamesOfADescriptorAreOne) {
    struct Case {
        std::string path;
        std::optional<int> descriptor;
    };
    const Case cases[] = {
        {"/dev/stdin", 0}, {"/dev/stdout", 1}, {"/dev/stderr", 2}, {"/dev/fd/1", 1}, {"/dev/fd/12", 12},
        {"/proc/self/fd/3", 3}, {"//dev///stdout", 1}, {"/dev/./fd/2", 2}, {"/proc/self/fd/999999999", 999999999},
        // The system takes no leading zero, no sign and nothing after the number; a relative
        // name is a file of the current folder.
        {"/dev/fd/01", std::nullopt}, {"/dev/fd/+1", std::nullopt}, {"/dev/fd/1/", std::nullopt},
        {"/dev/fd/1x", std::nullopt}, {"/dev/fd/", std::nullopt}, {"/dev/fd/9999999999", std::nullopt},
        {"dev/stdout", std::nullopt}, {"/dev/stdout.csv", std::nullopt}, {"/dev/null", std::nullopt},
        {"-", std::nullopt}, {"", std::nullopt}, {"/proc/1/fd/1", std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
#ifdef _WIN32
        EXPECT_EQ(DescriptorNamed(c.path), std::nullopt);  // no such names there
#else
        EXPECT_EQ(DescriptorNamed(c.path), c.descriptor);
#endif
    }
}

}  // namespace

// POSIX: the shell has expanded the wildcards already, and a `*` that reaches the program
// was quoted, so it is part of a file's name.
#include "platform/file_arguments.h"

std::vector<FileArgument> ExpandFileArguments(std::span<const std::string> arguments) {
    std::vector<FileArgument> expanded;
    expanded.reserve(arguments.size());
    for (const std::string& argument : arguments) expanded.push_back({argument, {argument}});
    return expanded;
}

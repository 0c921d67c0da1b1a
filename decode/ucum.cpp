#include "decode/ucum.h"

// Accepts every code that is not empty, until the grammar and its atoms are written.
std::optional<std::string> UcumProblem(std::string_view code) {
    if (code.empty()) return "an empty unit";
    return std::nullopt;
}

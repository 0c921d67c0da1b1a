// A count with its noun, as every line, page and resource of the outputs says it.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

// "1 backup", "3 backups": `one` for a count of 1, else `many`.
inline std::string CountText(std::size_t count, std::string_view one, std::string_view many) {
    return std::to_string(count) + " " + std::string(count == 1 ? one : many);
}

// "1 record", "69 records".
inline std::string RecordsText(std::size_t count) { return CountText(count, "record", "records"); }

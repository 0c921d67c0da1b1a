// A small database cut short inside a record's fields: the records before it whole, the
// one it cuts keeping its first field and losing the other two, the one after it absent.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "tools/pdb_writer/pdb_writer.h"

namespace test_support {

// Tracks n (integer), w (real) and s (integer); four data records on 2026-06-01 to
// 2026-06-04, at entries 2 to 5. The file ends two bytes into the third record's second
// field: entry 4 is cut (n kept, w and s lost), entry 5 is absent.
inline pdb_writer::Bytes CutDatabase() {
    using namespace pdb_writer;
    std::vector<Record> records = {{SummaryRecord(5, 3, 0)},
                                   {DefinitionsRecord({{kInteger, 0, "n"}, {kReal, 0, "w"}, {kInteger, 0, "s"}}, {})}};
    for (int day = 1; day <= 4; ++day) {
        records.push_back({pdb_writer::DataRecord(DayNumber(2026, 6, day)).Integer(day).Real(80.5f + day).Integer(100 * day), 0,
                           static_cast<std::uint32_t>(day)});
    }
    Bytes bytes = BuildPdb({}, records);
    // The third data record's offset, from its entry (78 + 8 bytes an entry).
    const std::size_t entry = 78 + 8 * 4;
    const std::size_t offset = (std::size_t{bytes[entry]} << 24) | (std::size_t{bytes[entry + 1]} << 16) |
                               (std::size_t{bytes[entry + 2]} << 8) | bytes[entry + 3];
    bytes.resize(offset + 4 + 4 + 2);  // the date, n, half of w
    return bytes;
}

}  // namespace test_support

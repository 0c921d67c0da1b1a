// Damaged copies of Corvel databases, made here rather than stored: the bundled sample and
// a few small databases, cut short where a backup copied in part can end (inside the
// header, the entry list, records 0 and 1, a data record's date, a field of each type,
// between records, one byte short of the end), one with an entry at 2^31 and one whose
// record has less room than its size before the next record starts. Each case says what
// it should give: not a Corvel database, or the statuses of its live data records as a
// walk by the exact rule finds them (database/session.h, RecordStatus).
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "tests/support/test_support.h"
#include "tools/pdb_writer/pdb_writer.h"

namespace test_support {

// How many live data records are whole, cut (some fields lost), absent (no row) and
// unreachable (no row).
struct SalvageCounts {
    std::size_t whole = 0;
    std::size_t cut = 0;
    std::size_t absent = 0;
    std::size_t unreachable = 0;

    std::size_t Rows() const { return whole + cut; }
    bool operator==(const SalvageCounts&) const = default;
};

struct SalvageCase {
    std::string name;  // unique, usable as a file name: "sample-in-steps"
    pdb_writer::Bytes bytes;
    // The database the copy was made from, whose records hold the values a row may show.
    pdb_writer::Bytes original;
    // Not a Corvel database (the check's verdict); `counts` then says nothing.
    bool notCorvel = false;
    SalvageCounts counts;
    // The load (the designed walk) ends with a failure: it cannot position at an entry.
    bool loadFails = false;
};

void PrintTo(const SalvageCase& salvageCase, std::ostream* out);

// Every case, the sample's first, in a fixed order.
const std::vector<SalvageCase>& SalvageCorpus();

// Writes every case into `dir` as NAME.pdb and gives the paths, in corpus order.
std::vector<std::string> WriteSalvageCorpus(const TempDir& dir);

// The databases built for one track type each, before any cut (the cases cut them), and
// the sample: those whose every cut a property test may try.
struct SalvageOriginal {
    std::string name;
    pdb_writer::Bytes bytes;
};
const std::vector<SalvageOriginal>& SalvageOriginals();

// Where entry `index` of the database `bytes` points (its 4-byte offset), and its
// attributes byte.
std::uint32_t EntryOffset(const pdb_writer::Bytes& bytes, std::size_t index);
std::uint8_t EntryAttributes(const pdb_writer::Bytes& bytes, std::size_t index);
std::size_t EntryCount(const pdb_writer::Bytes& bytes);

// The first `length` bytes of `bytes`.
pdb_writer::Bytes Cut(const pdb_writer::Bytes& bytes, std::size_t length);

}  // namespace test_support

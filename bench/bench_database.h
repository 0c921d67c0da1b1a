// The database the benchmarks load: the largest record list a header can give (65535
// entries), twelve tracks of every type, and field values spread over every text form.
// The bytes are the same on every run and every platform, so it can also seed a fuzzer.
#pragma once

#include <vector>

#include "tools/pdb_writer/pdb_writer.h"

namespace bench_database {

inline constexpr int kEntries = 65535;  // the summary, the definitions and 65533 data records
inline constexpr int kTracks = 12;
inline constexpr int kEntriesPerDay = 3;  // so the dates stay inside 1970 to 2038

pdb_writer::Bytes BenchDatabase();

// `count` backups cut from it, oldest first, a day apart: each holds a quarter of its data
// records, the windows spread evenly from the first record to the last so that neighbours
// overlap; each but the first has corrected a value of every 97th record and deleted every
// 101st since.
std::vector<pdb_writer::Bytes> BenchBackups(int count);

}  // namespace bench_database

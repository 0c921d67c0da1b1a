// The database the benchmarks load: the largest record list a header can give (65535
// entries), twelve tracks of every type, and field values spread over every text form.
// The bytes are the same on every run and every platform, so it can also seed a fuzzer.
#pragma once

#include "tools/pdb_writer/pdb_writer.h"

namespace bench_database {

inline constexpr int kEntries = 65535;  // the summary, the definitions and 65533 data records
inline constexpr int kTracks = 12;
inline constexpr int kEntriesPerDay = 3;  // so the dates stay inside 1970 to 2038

pdb_writer::Bytes BenchDatabase();

}  // namespace bench_database

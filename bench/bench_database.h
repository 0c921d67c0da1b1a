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

// The data records of one backup unless told otherwise: a quarter of the database's.
inline constexpr int kBackupRecords = (kEntries - 2) / 4;

// `count` backups cut from it, oldest first, a day apart: each holds `records` of its data
// records in a row. Neighbours share at least half their records: the windows are spread
// evenly from the first record to the last where that keeps them half a window apart or
// closer, else they start half a window apart. Each but the first has corrected a value of
// every 97th record and deleted every 101st since.
std::vector<pdb_writer::Bytes> BenchBackups(int count, int records = kBackupRecords);

}  // namespace bench_database

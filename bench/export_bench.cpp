// The CSV export of the benchmark database: the walk after one load, into a file.
#include <benchmark/benchmark.h>
#include <stdlib.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "bench/bench_database.h"
#include "bench/bench_support.h"
#include "tests/support/legacy_csv_export.h"
#include "database/load.h"

namespace {

// The benchmark database and the CSV file, in a folder of their own.
class ExportFiles {
public:
    // The folder member is constructed before this body runs, so Database() already names a place
    // to write to.
    ExportFiles() { pdb_writer::WriteFile(Database(), bench_database::BenchDatabase()); }
    std::string Database() const { return m_folder.File("CorvelDB.pdb"); }
    std::string Csv() const { return m_folder.File("export.csv"); }

private:
    ScratchFolder m_folder;
};

// The zone is set for the whole process before the load, so the load and the timed exports run
// under the same rules; each capture sets its own.
void BM_ExportCsv(benchmark::State& state, const char* zone) {
    // Declared before the session and so destroyed after it: the session is gone by the time the
    // folder is removed.
    const ExportFiles scratch;
    ::setenv("TZ", zone, 1);
    ::tzset();
    DatabaseSession session;
    CountingReportList report;
    LoadDatabase(session, scratch.Database(), report);

    for (auto _ : state) {
        if (ExportCsv(session, scratch.Csv()).outcome != ExportOutcome::written) {
            state.SkipWithError("the export failed");
            // SkipWithError does not end a range-for loop by itself, so the break has to.
            break;
        }
    }
    std::error_code noFile;
    const auto csvBytes = static_cast<std::int64_t>(std::filesystem::file_size(scratch.Csv(), noFile));
    state.counters["csv_bytes"] = static_cast<double>(csvBytes);
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * csvBytes);
    state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations() * session.Records().size()));
}
// UTC0 has no clock changes; the second zone is five hours behind UTC, with daylight saving from
// March's second Sunday to November's first.
BENCHMARK_CAPTURE(BM_ExportCsv, utc, "UTC0")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_ExportCsv, daylight_saving, "EST5EDT,M3.2.0,M11.1.0")->Unit(benchmark::kMillisecond);

}  // namespace

// The html page of the benchmark database: both walks and the page after one load, into
// memory, so that the figure is the page's own work and no disk's.
#include <benchmark/benchmark.h>

#include <cstddef>
#include <cstdint>
#include <string>

#include "bench/bench_database.h"
#include "bench/bench_support.h"
#include "database/load.h"
#include "output/export.h"

namespace {

// Counts the bytes and keeps none.
class CountingSink : public ByteSink {
public:
    bool Write(const char* data, std::size_t size) override {
        benchmark::DoNotOptimize(data);
        bytes += size;
        return true;
    }
    std::size_t bytes = 0;
};

void BM_HtmlPage(benchmark::State& state) {
    const ScratchFolder folder;
    const std::string database = folder.File("CorvelDB.pdb");
    pdb_writer::WriteFile(database, bench_database::BenchDatabase());
    DatabaseSession session;
    CountingReportList report;
    LoadDatabase(session, database, report);
    ExportOptions options;
    options.format = ExportFormat::html;

    std::size_t pageBytes = 0;
    for (auto _ : state) {
        CountingSink sink;
        if (!WriteExport(session, options, sink)) {
            state.SkipWithError("the page failed");
            break;
        }
        pageBytes = sink.bytes;
    }
    state.counters["page_bytes"] = static_cast<double>(pageBytes);
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * pageBytes));
}
BENCHMARK(BM_HtmlPage)->Unit(benchmark::kMillisecond);

}  // namespace

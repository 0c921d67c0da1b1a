// The load of the benchmark database, with the report discarded, and FormatReal alone.
#include <benchmark/benchmark.h>
#include <stdlib.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <string>
#include <vector>

#include "bench/bench_database.h"
#include "bench/bench_support.h"
#include "decode/corvel_layout.h"
#include "decode/field_text.h"
#include "database/load.h"

namespace {

// The benchmark database in a folder of its own, removed at exit.
class BenchDatabaseFile {
public:
    BenchDatabaseFile() : m_path(m_folder.File("CorvelDB.pdb")) {
        const pdb_writer::Bytes bytes = bench_database::BenchDatabase();
        pdb_writer::WriteFile(m_path, bytes);
        m_size = bytes.size();
    }
    const std::string& path() const { return m_path; }
    std::uint64_t size() const { return m_size; }

private:
    ScratchFolder m_folder;
    std::string m_path;
    std::uint64_t m_size = 0;
};

const BenchDatabaseFile& Database() {
    static const BenchDatabaseFile file;
    return file;
}

// A POSIX TZ text, or null for the machine's own zone (TZ unset), as a user has it.
void SetTimeZone(const char* zone) {
    if (zone != nullptr) {
        ::setenv("TZ", zone, 1);
    } else {
        ::unsetenv("TZ");
    }
    ::tzset();
}

// The whole load, from the open to the last data line, under the time zone `zone`.
void BM_LoadDatabase(benchmark::State& state, const char* zone) {
    const BenchDatabaseFile& database = Database();
    SetTimeZone(zone);
    DatabaseSession session;  // one for the run, as a front end holds it
    CountingReportList report;
    std::uint64_t readCalls = 0;
    for (auto _ : state) {
        const std::uint64_t before = session.File().SystemReadCount();
        LoadDatabase(session, database.path(), report);
        readCalls = session.File().SystemReadCount() - before;
    }
    state.counters["read_calls"] = static_cast<double>(readCalls);
    state.counters["read_call_limit"] = static_cast<double>(database.size() / CFile::kBufferSize + 16);
    state.counters["buffer_bytes"] = CFile::kBufferSize;
    state.counters["report_bytes"] = static_cast<double>(report.bytes / state.iterations());
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * database.size()));
    state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations() * session.Records().size()));
}
BENCHMARK_CAPTURE(BM_LoadDatabase, machine_zone, nullptr)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_LoadDatabase, utc, "UTC0")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_LoadDatabase, daylight_saving, "EST5EDT,M3.2.0,M11.1.0")->Unit(benchmark::kMillisecond);

// Values whose bit patterns are spread evenly over every finite single, both signs:
// subnormals, the exponent forms both ways, and the plain range between them.
std::vector<float> AllMagnitudes() {
    constexpr std::uint32_t kCount = 4096;
    constexpr std::uint32_t kLargestFinite = 0x7F7FFFFF;
    std::vector<float> values;
    for (std::uint32_t i = 0; i < kCount; ++i) {
        const std::uint32_t bits = (kLargestFinite / kCount * i + i) | (i % 2 ? 0x80000000u : 0);
        float value;
        static_assert(sizeof value == sizeof bits);
        std::memcpy(&value, &bits, sizeof value);
        values.push_back(value);
    }
    return values;
}

// Readings such as a handheld holds: 0.0001 to 10000, printed without an exponent.
std::vector<float> EverydayValues() {
    std::vector<float> values;
    for (int i = 0; i < 4096; ++i) values.push_back(static_cast<float>(0.0001 + i * 2.4414));
    return values;
}

void BM_FormatReal(benchmark::State& state, std::vector<float> (*makeValues)()) {
    const std::vector<float> values = makeValues();
    for (auto _ : state) {
        for (const float value : values) benchmark::DoNotOptimize(FormatReal(value));
    }
    state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations() * values.size()));
}
BENCHMARK_CAPTURE(BM_FormatReal, all_magnitudes, AllMagnitudes);
BENCHMARK_CAPTURE(BM_FormatReal, everyday, EverydayValues);

}  // namespace

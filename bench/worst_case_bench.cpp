// The worst small files: a few hundred bytes that claim 65535 entries past their end,
// 32767 tracks, or the largest definitions block. The load and the export must take
// time in proportion to what they write (compare bytes_per_second across the cases) and
// hold one record at a time, whatever the output (peak_heap stays flat as the output
// grows; it is the entry list plus the definitions block plus one line).
#include <benchmark/benchmark.h>
#include <stdlib.h>

#include <atomic>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <new>
#include <string>
#include <vector>

#include "bench/bench_support.h"
#include "tests/support/legacy_csv_export.h"
#include "database/load.h"
#include "tools/pdb_writer/pdb_writer.h"

// Every allocation is counted, so that a benchmark can report the peak heap of its walk.
namespace {
std::atomic<std::size_t> liveHeap{0};
std::atomic<std::size_t> peakHeap{0};
constexpr std::size_t kSizePrefix = 16;  // keeps the default new alignment
}  // namespace

void* operator new(std::size_t size) {
    auto* block = static_cast<unsigned char*>(std::malloc(size + kSizePrefix));
    if (block == nullptr) throw std::bad_alloc();
    *reinterpret_cast<std::size_t*>(block) = size;
    const std::size_t live = liveHeap += size;
    std::size_t peak = peakHeap.load();
    while (live > peak && !peakHeap.compare_exchange_weak(peak, live)) {
    }
    return block + kSizePrefix;
}

// The block came from malloc in operator new above, which the compiler cannot see.
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"
#endif
void operator delete(void* pointer) noexcept {
    if (pointer == nullptr) return;
    auto* block = static_cast<unsigned char*>(pointer) - kSizePrefix;
    liveHeap -= *reinterpret_cast<std::size_t*>(block);
    std::free(block);
}
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic pop
#endif

void operator delete(void* pointer, std::size_t) noexcept { operator delete(pointer); }

namespace {

using namespace pdb_writer;

// A header that claims `entries` entries, with only a summary of `tracks` tracks and
// `niners` niner lists and an empty definitions record behind it. Every entry past the
// end of the file reads as offset 0, so each is a data record read from the header's
// bytes; the definitions read past the end are all zero: integer tracks.
Bytes Claiming(std::uint16_t entries, std::int16_t tracks, std::int16_t niners) {
    Header header;
    header.numRecords = entries;
    return BuildPdb(header, {{SummaryRecord(0, tracks, niners)}, {Bytes{}}});
}

// 65535 real entries over a file larger than the read-ahead buffer, the data entries
// alternating between a record at its start and one at its end, so that no two records
// in a row are near each other.
Bytes Scattered() {
    constexpr std::uint16_t kEntries = 65535;
    const Bytes record = DataRecord(DayNumber(2001, 4, 9)).Integer(182);
    std::vector<Record> records = {{SummaryRecord(0, 1, 0)}, {DefinitionsRecord({{kInteger, 0, "Weight"}}, {})},
                                   {record}};
    const std::uint32_t nearRecord = 78 + 8 * kEntries + 2 + 16 + 18;
    const std::uint32_t farRecord = nearRecord + 8 + 256 * 1024;
    for (std::uint32_t index = 3; index < kEntries; ++index) {
        records.push_back({{}, 0, 0, index % 2 ? farRecord : nearRecord});
    }
    Bytes gap(farRecord - nearRecord - record.size(), 0);
    gap.insert(gap.end(), record.begin(), record.end());
    return BuildPdb(Header{}, records, gap);
}

// The same records one after the other: what Scattered costs without the jumps.
Bytes Adjacent() {
    constexpr std::uint16_t kEntries = 65535;
    std::vector<Record> records = {{SummaryRecord(0, 1, 0)}, {DefinitionsRecord({{kInteger, 0, "Weight"}}, {})}};
    for (std::uint32_t index = 2; index < kEntries; ++index) {
        records.push_back({DataRecord(DayNumber(2001, 4, 9)).Integer(182)});
    }
    return BuildPdb(Header{}, records);
}

const ScratchFolder& Scratch() {
    static const ScratchFolder folder;
    return folder;
}

void ResetPeak() { peakHeap = liveHeap.load(); }
double PeakSinceReset(std::size_t baseline) { return static_cast<double>(peakHeap.load() - baseline); }

void BM_Load(benchmark::State& state, Bytes (*build)()) {
    const std::string path = Scratch().File("worst.pdb");
    const Bytes bytes = build();
    WriteFile(path, bytes);
    ::setenv("TZ", "UTC0", 1);
    CountingReportList report;
    double peak = 0;
    for (auto _ : state) {
        DatabaseSession session;  // holds no record list yet
        const std::size_t baseline = liveHeap.load();
        ResetPeak();
        LoadDatabase(session, path, report);
        peak = PeakSinceReset(baseline);
    }
    state.counters["file_bytes"] = static_cast<double>(bytes.size());
    state.counters["output_bytes"] = static_cast<double>(report.bytes / state.iterations());
    state.counters["peak_heap"] = peak;
    state.SetBytesProcessed(static_cast<std::int64_t>(report.bytes));
}

void BM_Export(benchmark::State& state, Bytes (*build)()) {
    const std::string path = Scratch().File("worst.pdb");
    WriteFile(path, build());
    ::setenv("TZ", "UTC0", 1);
    DatabaseSession session;
    CountingReportList report;
    LoadDatabase(session, path, report);

    std::FILE* sized = std::tmpfile();
    WriteCsv(session, sized);
    const long outputBytes = std::ftell(sized);
    std::fclose(sized);

#ifdef _WIN32
    std::FILE* discard = std::fopen("NUL", "wb");
#else
    std::FILE* discard = std::fopen("/dev/null", "wb");
#endif
    double peak = 0;
    for (auto _ : state) {
        const std::size_t baseline = liveHeap.load();
        ResetPeak();
        WriteCsv(session, discard);
        peak = PeakSinceReset(baseline);
    }
    std::fclose(discard);
    state.counters["output_bytes"] = static_cast<double>(outputBytes);
    state.counters["peak_heap"] = peak;
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * outputBytes));
}

// 65535 entries past the end of a 112-byte file, each line with 0, 16 or 256 fields.
Bytes Entries65535Tracks0() { return Claiming(65535, 0, 0); }
Bytes Entries65535Tracks16() { return Claiming(65535, 16, 0); }
Bytes Entries65535Tracks256() { return Claiming(65535, 256, 0); }
// 32767 tracks in every line, 1, 62 and 1022 data lines.
Bytes Entries3Tracks32767() { return Claiming(3, 32767, 0); }
Bytes Entries64Tracks32767() { return Claiming(64, 32767, 0); }
Bytes Entries1024Tracks32767() { return Claiming(1024, 32767, 0); }
// The largest definitions block counts allow (6.9 MB), read from past the end.
Bytes LargestDefinitions() { return Claiming(3, 32767, 32767); }

#define WORST_CASE(build)                                                             \
    BENCHMARK_CAPTURE(BM_Load, build, build)->Unit(benchmark::kMillisecond); \
    BENCHMARK_CAPTURE(BM_Export, build, build)->Unit(benchmark::kMillisecond)

WORST_CASE(Entries65535Tracks0);
WORST_CASE(Entries65535Tracks16);
WORST_CASE(Entries65535Tracks256);
WORST_CASE(Entries3Tracks32767);
WORST_CASE(Entries64Tracks32767);
WORST_CASE(Entries1024Tracks32767);
WORST_CASE(LargestDefinitions);
WORST_CASE(Adjacent);
WORST_CASE(Scattered);

}  // namespace

// The shortest text of a real: WriteRealExactly against std::to_chars, over the reals of
// the benchmark database in the order of its records.
#include <benchmark/benchmark.h>

#include <charconv>
#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

#include "bench/bench_database.h"
#include "bench/bench_support.h"
#include "database/record_walk.h"
#include "database/session.h"
#include "decode/exact_values.h"
#include "decode/shortest_real.h"

namespace {

// Keeps each finite real of the walked records (NaN and the infinities are written as none).
class RealCollector : public RecordVisitor {
public:
    void OnDataRecord(const DataRecord& record, const CorvelDefinitions&) override {
        for (std::size_t index = 0; index < record.ValueCount(); ++index) {
            // Value returns a variant by value, so it is kept in a local that the pointer from
            // get_if can point into.
            const FieldValue value = record.Value(index);
            if (const auto* real = std::get_if<RealValue>(&value); real != nullptr && std::isfinite(real->value)) {
                reals.push_back(real->value);
            }
        }
    }
    std::vector<float> reals;
};

const std::vector<float>& BenchReals() {
    // The lambda runs once, at the first call. Each benchmark calls this before its timed loop, so
    // the writing and walking of the database are not measured.
    static const std::vector<float> reals = [] {
        // Declared before the session and so destroyed after it: the folder outlasts the session
        // that reads the file in it.
        const ScratchFolder folder;
        const std::string path = folder.File("CorvelDB.pdb");
        pdb_writer::WriteFile(path, bench_database::BenchDatabase());
        DatabaseSession session;
        session.Open(path);
        RealCollector collector;
        session.Walk(collector, WalkRule::exact);
        return collector.reals;
    }();
    return reals;
}

template <char* (*Write)(char*, float)>
void BM_WriteReal(benchmark::State& state) {
    const std::vector<float>& reals = BenchReals();
    // At least 64 characters, as ToChars gives std::to_chars that much room from the start of the
    // buffer.
    char text[64];
    for (auto _ : state) {
        for (const float value : reals) {
            char* end = Write(text, value);
            // With the clobber below, this makes the end pointer and the written text count as
            // used, so the compiler cannot drop the writes.
            benchmark::DoNotOptimize(end);
            benchmark::ClobberMemory();
        }
    }
    // An item is one real, so the rates compare per real, not per pass.
    state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations() * reals.size()));
}

char* ToChars(char* at, float value) { return std::to_chars(at, at + 64, value).ptr; }

BENCHMARK(BM_WriteReal<WriteRealExactly>)->Name("BM_WriteReal/write_real_exactly");
BENCHMARK(BM_WriteReal<WriteShortestReal>)->Name("BM_WriteReal/write_shortest_real");
BENCHMARK(BM_WriteReal<ToChars>)->Name("BM_WriteReal/std_to_chars");

}  // namespace

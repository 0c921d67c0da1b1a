// Writes the benchmark database to a path, for the ratio script and for fuzz seeds.
#include <cstdio>
#include <exception>

#include "bench/bench_database.h"

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: make-bench-database OUTPUT.pdb\n");
        return 2;
    }
    try {
        pdb_writer::WriteFile(argv[1], bench_database::BenchDatabase());
    } catch (const std::exception& failure) {
        std::fprintf(stderr, "make-bench-database: %s\n", failure.what());
        return 1;
    }
    return 0;
}

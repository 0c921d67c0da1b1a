// Writes the benchmark database to a path, for the ratio script and for fuzz seeds; with
// --backups=N, N overlapping backups cut from it into a folder, for the merge's figures.
#include <cstdio>
#include <exception>
#include <string>
#include <string_view>

#include "bench/bench_database.h"

int main(int argc, char** argv) {
    const std::string_view backups = argc == 3 ? std::string_view(argv[1]) : std::string_view();
    if ((argc != 2 && argc != 3) || (argc == 3 && backups.substr(0, 10) != "--backups=")) {
        std::fprintf(stderr, "usage: make-bench-database OUTPUT.pdb | make-bench-database --backups=N FOLDER\n");
        return 2;
    }
    try {
        if (argc == 3) {
            const int count = std::stoi(std::string(backups.substr(10)));
            const std::vector<pdb_writer::Bytes> files = bench_database::BenchBackups(count);
            for (std::size_t index = 0; index < files.size(); ++index) {
                const std::string number = std::to_string(index + 1);
                const std::string name = "/backup-" + std::string(number.size() < 2 ? "0" : "") + number + ".pdb";
                pdb_writer::WriteFile(argv[2] + name, files[index]);
            }
            return 0;
        }
        pdb_writer::WriteFile(argv[1], bench_database::BenchDatabase());
    } catch (const std::exception& failure) {
        std::fprintf(stderr, "make-bench-database: %s\n", failure.what());
        return 1;
    }
    return 0;
}

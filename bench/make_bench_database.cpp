// Writes the benchmark database to a path, for the ratio script and for fuzz seeds; with
// --backups=N, N overlapping backups cut from it into a folder, for the merge's figures
// (--records=M: M data records each, such as many small backups).
#include <algorithm>
#include <cstdio>
#include <exception>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>

#include "bench/bench_database.h"

namespace {

constexpr const char* kUsage =
    "usage: make-bench-database OUTPUT.pdb | make-bench-database --backups=N [--records=M] FOLDER\n";

// The number after `prefix` in `argument`, or nothing when it does not start so.
std::optional<int> NumberAfter(std::string_view argument, std::string_view prefix) {
    if (argument.substr(0, prefix.size()) != prefix) return std::nullopt;
    const std::string digits(argument.substr(prefix.size()));
    std::size_t used = 0;
    const int number = std::stoi(digits, &used);
    if (used != digits.size()) throw std::invalid_argument("not a number: " + std::string(argument));
    return number;
}

// backup-01.pdb and on, numbered with as many digits as the last one needs (two at least),
// so that the names sort in the backups' order.
std::string BackupName(std::size_t index, std::size_t count) {
    const std::string number = std::to_string(index + 1);
    const std::size_t digits = std::max<std::size_t>(2, std::to_string(count).size());
    return "backup-" + std::string(digits - number.size(), '0') + number + ".pdb";
}

}  // namespace

int main(int argc, char** argv) {
    try {
        if (argc == 2) {
            pdb_writer::WriteFile(argv[1], bench_database::BenchDatabase());
            return 0;
        }
        const std::optional<int> count = argc == 3 || argc == 4 ? NumberAfter(argv[1], "--backups=") : std::nullopt;
        const std::optional<int> records = argc == 4 ? NumberAfter(argv[2], "--records=") : std::nullopt;
        if (!count || (argc == 4 && !records)) {
            std::fputs(kUsage, stderr);
            return 2;
        }
        const std::string folder = argv[argc - 1];
        const std::vector<pdb_writer::Bytes> files =
            bench_database::BenchBackups(*count, records.value_or(bench_database::kBackupRecords));
        for (std::size_t index = 0; index < files.size(); ++index) {
            pdb_writer::WriteFile(folder + "/" + BackupName(index, files.size()), files[index]);
        }
    } catch (const std::exception& failure) {
        std::fprintf(stderr, "make-bench-database: %s\n", failure.what());
        return 1;
    }
    return 0;
}

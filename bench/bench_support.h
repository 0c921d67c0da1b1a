// What the benchmarks share: a scratch folder and a report list that keeps nothing.
#pragma once

#include <benchmark/benchmark.h>

#include <cstdint>
#include <string>
#include <string_view>

#include "database/report_list.h"

// A folder of the benchmarks' own under the temporary folder, removed with its files at
// the end; the database file that a load left open is closed first.
class ScratchFolder {
public:
    ScratchFolder();
    ~ScratchFolder();
    ScratchFolder(const ScratchFolder&) = delete;
    ScratchFolder& operator=(const ScratchFolder&) = delete;

    std::string File(const std::string& name) const { return m_folder + "/" + name; }

private:
    std::string m_folder;
};

// Counts the report's bytes, as the command-line tool streams them, and keeps none: the
// load's own cost, without a list that grows.
class CountingReportList : public ReportList {
public:
    void Clear() override {}
    void Append(std::string_view line) override {
        benchmark::DoNotOptimize(line.data());
        bytes += line.size();
    }
    std::uint64_t bytes = 0;
};

// mavrix-cli: the report and the CSV export of a Corvel database, for scripts and batch use.
#include <cstdio>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include "platform/file.h"
#include "report/database_load.h"

namespace {

constexpr const char* kVersion = "mavrix-cli 1.0.0";

constexpr const char* kUsage =
    "Usage: mavrix-cli report FILE\n"
    "       mavrix-cli --help | --version\n"
    "\n"
    "  report FILE   print the report of the Corvel database FILE: its version and\n"
    "                dates, the summary counts, one line per data record, and a mark\n"
    "                for each deleted record\n"
    "\n"
    "Dates are shown in the local time zone (TZ). Exit status: 0 when the whole\n"
    "database was read, 1 when reading failed (the lines so far are printed, then\n"
    "the reason on standard error), 2 for a usage error.\n";

// Streams each line to standard output as it comes; nothing is held.
class StdoutReportList : public ReportList {
public:
    void Clear() override {}
    void Append(std::string_view line) override {
        std::fwrite(line.data(), 1, line.size(), stdout);
        if (line.empty() || line.back() != '\n') std::fputc('\n', stdout);  // date lines end with their own
    }
};

int UsageError(const char* problem) {
    std::fprintf(stderr, "mavrix-cli: %s\n%s", problem, kUsage);
    return 2;
}

int Report(const std::string& path) {
    static char buffer[1 << 16];
    std::setvbuf(stdout, buffer, _IOFBF, sizeof buffer);
    PdbHeader header;
    std::vector<PdbRecordEntry> records;
    StdoutReportList report;
    int status = 0;
    try {
        LoadDatabase(path, header, records, report);
    } catch (const CException& failure) {
        std::fflush(stdout);
        std::fprintf(stderr, "%s\n", failure.GetErrorMessage().c_str());
        status = 1;
    }
    if (std::fflush(stdout) != 0 || std::ferror(stdout)) {
        std::fprintf(stderr, "mavrix-cli: could not write the report\n");
        status = 1;
    }
    return status;
}

}  // namespace

int main(int argc, char** argv) {
    const std::vector<std::string_view> args(argv + 1, argv + argc);
    if (args.size() == 1 && (args[0] == "--help" || args[0] == "-h")) {
        std::fputs(kUsage, stdout);
        return 0;
    }
    if (args.size() == 1 && args[0] == "--version") {
        std::puts(kVersion);
        return 0;
    }
    if (args.empty()) return UsageError("no command given");
    if (args[0] == "report") {
        if (args.size() != 2) return UsageError("report takes one FILE");
        return Report(std::string(args[1]));
    }
    return UsageError(("unknown command '" + std::string(args[0]) + "'").c_str());
}

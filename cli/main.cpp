// mavrix-cli: the report and the CSV export of a Corvel database, for scripts and batch use.
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>
#include <string_view>
#include <system_error>
#include <vector>

#ifdef _WIN32
#include <fcntl.h>
#include <io.h>
#else
#include <sys/stat.h>
#include <unistd.h>
#endif

#include "platform/file.h"
#include "report/csv_export.h"
#include "report/database_load.h"

namespace {

constexpr const char* kVersion = "mavrix-cli 1.0.0";

constexpr const char* kUsage =
    "Usage: mavrix-cli report FILE\n"
    "       mavrix-cli export FILE OUT\n"
    "       mavrix-cli --help | --version\n"
    "\n"
    "  report FILE       print the report of the Corvel database FILE: its version and\n"
    "                    dates, the summary counts, one line per data record, and a\n"
    "                    mark for each deleted record\n"
    "  export FILE OUT   write the data records of FILE to the CSV file OUT (created,\n"
    "                    or replaced): a header line with the track names, then one\n"
    "                    line per live data record, every line ended by CR LF; OUT -\n"
    "                    writes to standard output. OUT may not be FILE itself.\n"
    "\n"
    "Dates are shown in the local time zone (TZ). Exit status: 0 on success; 1 when\n"
    "reading or writing failed, with the reason on standard error (report prints the\n"
    "lines so far first; export creates no OUT when FILE cannot be read, and keeps\n"
    "the lines so far when writing OUT fails); 2 for a usage error.\n";

// Streams the lines to standard output as they come, in pieces of 64 KiB: nothing more
// is held.
class StdoutReportList : public ReportList {
public:
    StdoutReportList() { m_pending.reserve(kPieceSize + 4096); }
    ~StdoutReportList() override { Flush(); }

    void Clear() override {}
    void Append(std::string_view line) override {
        m_pending.append(line);
        if (line.empty() || line.back() != '\n') m_pending.push_back('\n');  // date lines end with their own
        if (m_pending.size() >= kPieceSize) Flush();
    }

    void Flush() {
        std::fwrite(m_pending.data(), 1, m_pending.size(), stdout);
        m_pending.clear();
    }

private:
    static constexpr std::size_t kPieceSize = 64 * 1024;
    std::string m_pending;
};

int UsageError(const char* problem) {
    std::fprintf(stderr, "mavrix-cli: %s\n%s", problem, kUsage);
    return 2;
}

int Report(const std::string& path) {
    PdbHeader header;
    std::vector<PdbRecordEntry> records;
    StdoutReportList report;
    int status = 0;
    try {
        LoadDatabase(path, header, records, report);
    } catch (const CException& failure) {
        report.Flush();  // the lines so far, then the reason
        std::fflush(stdout);
        std::fprintf(stderr, "%s\n", failure.GetErrorMessage().c_str());
        status = 1;
    }
    report.Flush();
    if (std::fflush(stdout) != 0 || std::ferror(stdout)) {
        std::fprintf(stderr, "mavrix-cli: could not write the report\n");
        status = 1;
    }
    return status;
}

// The load's report is not wanted by the export.
class DiscardedReportList : public ReportList {
public:
    void Clear() override {}
    void Append(std::string_view) override {}
    bool KeepsLines() const override { return false; }
};

// Whether standard output is the file at `path`, as with `>> FILE`.
bool StandardOutputIs(const std::string& path) {
#ifdef _WIN32
    // The load holds the database without sharing, so it fails to open a file that
    // standard output already holds open.
    (void)path;
    return false;
#else
    struct stat outputStatus;
    struct stat fileStatus;
    return fstat(STDOUT_FILENO, &outputStatus) == 0 && stat(path.c_str(), &fileStatus) == 0 &&
           outputStatus.st_dev == fileStatus.st_dev && outputStatus.st_ino == fileStatus.st_ino;
#endif
}

// Whether writing to `outPath` would write into the database, however either is named.
bool IsTheDatabase(const std::string& databasePath, const std::string& outPath) {
    if (outPath == "-") return StandardOutputIs(databasePath);
    std::error_code unused;  // a missing file is no other file's double
    return std::filesystem::equivalent(databasePath, outPath, unused);
}

int ExportToStandardOutput(const std::vector<PdbRecordEntry>& records) {
#ifdef _WIN32
    _setmode(_fileno(stdout), _O_BINARY);  // the lines carry their own CR LF
#endif
    bool written = false;
    try {
        written = WriteCsv(stdout, records);
    } catch (const CException&) {
        std::fflush(stdout);  // the lines before the failure, then its message
        throw;
    }
    written = std::fflush(stdout) == 0 && !std::ferror(stdout) && written;
    if (written) return 0;
    std::fprintf(stderr, "%s\n", kExportWriteFailedMessage);
    return 1;
}

int Export(const std::string& databasePath, const std::string& outPath) {
    if (IsTheDatabase(databasePath, outPath)) {
        std::fprintf(stderr, "mavrix-cli: will not export to '%s': it is the database '%s' itself\n",
                     outPath.c_str(), databasePath.c_str());
        return 1;
    }
    PdbHeader header;
    std::vector<PdbRecordEntry> records;
    DiscardedReportList report;
    try {
        LoadDatabase(databasePath, header, records, report);  // a failure here leaves OUT untouched
        if (outPath == "-") return ExportToStandardOutput(records);
        const ExportOutcome outcome = ExportCsv(outPath, records);
        if (outcome == ExportOutcome::written) return 0;
        std::fprintf(stderr, "%s\n", ExportOutcomeMessage(outcome));
        return 1;
    } catch (const CException& failure) {
        std::fprintf(stderr, "%s\n", failure.GetErrorMessage().c_str());
        return 1;
    }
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
    if (args[0] == "export") {
        if (args.size() != 3) return UsageError("export takes FILE and OUT");
        return Export(std::string(args[1]), std::string(args[2]));
    }
    return UsageError(("unknown command '" + std::string(args[0]) + "'").c_str());
}

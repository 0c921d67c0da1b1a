// mavrix-cli: the report and the CSV export of a Corvel database, for scripts and batch use.
#include <cerrno>
#include <cstdio>
#include <string>
#include <string_view>
#include <vector>

#ifdef _WIN32
#include <fcntl.h>
#include <io.h>
#endif

#include "cli/interrupt_cleanup.h"
#include "platform/file.h"
#include "report/csv_export.h"
#include "report/database_load.h"

namespace {

constexpr const char* kVersion = "mavrix-cli 1.0.0\n";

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

// Whether a cause's sentence already says what the system said.
bool SaysItsReason(int cause) {
    return cause == CFileException::fileNotFound || cause == CFileException::badPath ||
           cause == CFileException::accessDenied || cause == CFileException::sharingViolation;
}

// The message of a failure of the database, the same sentence that the Windows program
// shows: the file's name comes first where the sentence does not name it ("Seek failed
// on an unnamed file"), and the system's reason last where the sentence does not say it.
std::string DatabaseFailure(const std::string& path, const CException& failure) {
    std::string text = failure.GetErrorMessage();
    if (const auto* file = dynamic_cast<const CFileException*>(&failure)) {
        if (file->m_strFileName.empty()) text = path + ": " + text;
        if (file->m_lOsError != 0 && !SaysItsReason(file->m_cause)) {
            text += " (" + SystemErrorText(file->m_lOsError) + ")";
        }
    }
    return text;
}

// One line on standard error, in the tool's one form.
void Complain(const std::string& text) { std::fprintf(stderr, "mavrix-cli: %s\n", text.c_str()); }

std::string Quoted(const std::string& path) { return "'" + path + "'"; }

std::string ItIsTheDatabase(const std::string& output, const std::string& database) {
    return "will not write to " + output + ": it is the database " + Quoted(database) + " itself";
}

// Whether standard output writes into the database that `file` holds (`>> FILE`, `1<>`,
// a hard link, /proc/self/fd/N): the identities of the two open files are compared, so
// nothing can come between the check and the open. Without a held file (its open
// failed) the path's identity is what there is.
bool StandardOutputIsTheDatabase(const CFile& file, const std::string& path) {
    const auto output = StatusOfStandardOutput();
    if (!output) return false;
    if (file.IsOpen()) return file.OpenedStatus().known && output->identity == file.OpenedStatus().identity;
    const auto database = StatusOfPath(path);
    return database && database->identity == output->identity;
}

// Refuses standard output that is the database, before the first byte goes out.
struct OutputIsTheDatabase {};

// Whether standard output took every byte; `what` names it in the message.
bool StandardOutputWritten(const char* what) {
    errno = 0;
    if (std::fflush(stdout) == 0 && !std::ferror(stdout)) return true;
    const int error = errno;
    Complain(std::string("standard output: could not write the ") + what +
             (error != 0 ? " (" + SystemErrorText(error) + ")" : std::string()));
    return false;
}

// Streams the lines to standard output as they come, in pieces of 64 KiB: nothing more
// is held. Texts from the database arrive without control bytes.
class StdoutReportList : public ReportList {
public:
    StdoutReportList(const CFile& database, const std::string& path) : m_database(database), m_path(path) {
        m_pending.reserve(kPieceSize + 4096);
    }

    void Clear() override {}
    void Append(std::string_view line) override {
        m_pending.append(line);
        if (line.empty() || line.back() != '\n') m_pending.push_back('\n');  // date lines end with their own
        if (m_pending.size() >= kPieceSize) Flush();
    }
    bool KeepsControlBytes() const override { return false; }

    // Throws OutputIsTheDatabase instead of writing the first byte into the database.
    void Flush() {
        if (!m_checked) {
            if (StandardOutputIsTheDatabase(m_database, m_path)) throw OutputIsTheDatabase{};
            m_checked = true;
        }
        std::fwrite(m_pending.data(), 1, m_pending.size(), stdout);
        m_pending.clear();
    }

private:
    static constexpr std::size_t kPieceSize = 64 * 1024;
    const CFile& m_database;
    const std::string& m_path;
    std::string m_pending;
    bool m_checked = false;
};

int UsageError(const char* problem) {
    std::fprintf(stderr, "mavrix-cli: %s\n%s", problem, kUsage);
    return 2;
}

// A writer that ignored the hold changed the database while it was read: what was read
// may be a mix of two versions.
bool DatabaseChanged(const DatabaseSession& session, const std::string& path) {
    if (!session.File().ChangedSinceOpen()) return false;
    Complain(path + " changed while it was read; run again once nothing writes it");
    return true;
}

int Report(DatabaseSession& session, const std::string& path) {
    StdoutReportList report(session.File(), path);
    int status = 0;
    try {
        try {
            LoadDatabase(session, path, report);
        } catch (const CException& failure) {
            report.Flush();  // the lines so far, then the reason
            std::fflush(stdout);
            Complain(DatabaseFailure(path, failure));
            status = 1;
        }
        report.Flush();
    } catch (const OutputIsTheDatabase&) {
        Complain(ItIsTheDatabase("standard output", path));
        return 1;
    }
    if (!StandardOutputWritten("report")) status = 1;
    if (DatabaseChanged(session, path)) status = 1;
    return status;
}

// The load's report is not wanted by the export.
class DiscardedReportList : public ReportList {
public:
    void Clear() override {}
    void Append(std::string_view) override {}
    bool KeepsLines() const override { return false; }
};

int ExportToStandardOutput(DatabaseSession& session, const std::string& databasePath) {
    if (StandardOutputIsTheDatabase(session.File(), databasePath)) {
        Complain(ItIsTheDatabase("standard output", databasePath));
        return 1;
    }
#ifdef _WIN32
    _setmode(_fileno(stdout), _O_BINARY);  // the lines carry their own CR LF
#endif
    bool written = false;
    try {
        written = WriteCsv(session, stdout);
    } catch (const CException&) {
        std::fflush(stdout);  // the lines before the failure, then its message
        throw;
    }
    if (!written) {
        Complain(std::string("standard output: ") + kExportWriteFailedMessage);
        return 1;
    }
    if (!StandardOutputWritten("CSV")) return 1;
    return DatabaseChanged(session, databasePath) ? 1 : 0;
}

int ExportToFile(DatabaseSession& session, const std::string& databasePath, const std::string& outPath) {
    InterruptCleanup cleanup;
    const ExportResult result = ExportCsv(session, outPath, &cleanup);
    switch (result.outcome) {
        case ExportOutcome::written:
            return 0;
        case ExportOutcome::isTheDatabase:
            Complain(ItIsTheDatabase(Quoted(outPath), databasePath));
            return 1;
        case ExportOutcome::databaseChanged:
            Complain(databasePath + " changed while it was read; " + Quoted(outPath) + " was left as it was");
            return 1;
        case ExportOutcome::couldNotOpen:
        case ExportOutcome::writeFailed:
            break;
    }
    std::string text = outPath + ": " + ExportOutcomeMessage(result.outcome);
    if (result.osError != 0) text += " (" + SystemErrorText(result.osError) + ")";
    Complain(text);
    return 1;
}

int Export(DatabaseSession& session, const std::string& databasePath, const std::string& outPath) {
    DiscardedReportList report;
    try {
        LoadDatabase(session, databasePath, report);  // a failure here leaves OUT untouched
        if (outPath == "-") return ExportToStandardOutput(session, databasePath);
        return ExportToFile(session, databasePath, outPath);
    } catch (const CException& failure) {
        Complain(DatabaseFailure(databasePath, failure));
        return 1;
    }
}

// --help and --version: written whole, or status 1.
int Print(const char* text) {
    std::fputs(text, stdout);
    return StandardOutputWritten("text") ? 0 : 1;
}

}  // namespace

int main(int argc, char** argv) {
    const std::vector<std::string_view> args(argv + 1, argv + argc);
    if (args.size() == 1 && (args[0] == "--help" || args[0] == "-h")) {
        return Print(kUsage);
    }
    if (args.size() == 1 && args[0] == "--version") {
        return Print(kVersion);
    }
    if (args.empty()) return UsageError("no command given");
    DatabaseSession session;  // the one database of this run
    if (args[0] == "report") {
        if (args.size() != 2) return UsageError("report takes one FILE");
        return Report(session, std::string(args[1]));
    }
    if (args[0] == "export") {
        if (args.size() != 3) return UsageError("export takes FILE and OUT");
        return Export(session, std::string(args[1]), std::string(args[2]));
    }
    return UsageError(("unknown command '" + std::string(args[0]) + "'").c_str());
}

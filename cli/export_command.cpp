#include "cli/export_command.h"

#include <cstdio>
#include <algorithm>
#include <filesystem>
#include <optional>
#include <span>
#include <string_view>
#include <thread>

#include "cli/check_command.h"
#include "cli/damage_messages.h"
#include "cli/interrupt_cleanup.h"
#include "cli/messages.h"
#include "cli/ordered_jobs.h"
#include "cli/output_guard.h"
#include "cli/output_names.h"
#include "cli/output_stream.h"
#include "platform/file_status.h"
#include "database/load.h"
#include "database/record_walk.h"
#include "database/track_profile.h"
#include "output/export.h"
#include "output/formats.h"

namespace {

// The load's report is not wanted by the export.
class DiscardedReportList : public ReportList {
public:
    void Clear() override {}
    void Append(std::string_view) override {}
    bool KeepsLines() const override { return false; }
};

int ExportToStream(DatabaseSession& session, const std::string& databasePath, const ExportOptions& options,
                   OutputStream& out, WalkWarning& warning) {
    if (out.Refusal()) {
        warning.Warn();
        Complain(*out.Refusal());
        return 1;
    }
    if (DescriptorIsTheDatabase(out.Descriptor(), session.File(), databasePath)) {
        warning.Warn();
        Complain(ItIsTheDatabase(out.Quoted(), databasePath));
        return 1;
    }
    bool written = false;
    std::string reason;
    try {
        written = WriteExport(session, options, out.Sink(), &reason);
    } catch (const CException&) {
        out.Flush();  // the lines before the failure, then its message
        throw;
    }
    if (written) warning.WarnOfLoss();
    warning.Warn();
    if (!written) {
        Complain(StreamFailure(out.Name(), reason));
        return 1;
    }
    if (!out.Written("export")) return 1;
    return DatabaseChanged(session, databasePath) ? 1 : 0;
}

int ExportToFile(DatabaseSession& session, const std::string& databasePath, const std::string& outPath,
                 const ExportOptions& options, ReplacingFile::Target target, ExportGuard& cleanup,
                 WalkWarning& warning) {
    const ExportResult result = Export(session, outPath, options, &cleanup, target);
    if (result.outcome == ExportOutcome::written) warning.WarnOfLoss();
    warning.Warn();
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
    Complain(OutputFailure(outPath, result));
    return 1;
}

// Why a batch leaves `out` alone: the name in the output folder is a symbolic link (which
// the replacement would follow out of the folder, or create a file for where a dangling
// one points) or something other than a regular file. Nothing when it may be written,
// also when its status cannot be told: the export's open then says why.
std::optional<std::string> RefusedBatchOutput(const std::string& out) {
    namespace fs = std::filesystem;
    std::error_code error;
    switch (fs::symlink_status(out, error).type()) {
        case fs::file_type::none:
        case fs::file_type::not_found:
        case fs::file_type::regular:
            return std::nullopt;
        case fs::file_type::symlink:
            return "is a symbolic link";
        case fs::file_type::directory:
            return "is a folder";
        case fs::file_type::fifo:
            return "is a FIFO";
        case fs::file_type::block:
        case fs::file_type::character:
            return "is a device";
        default:
            break;
    }
    return "is not a regular file";
}

// Opens the database at `path` in `session`, once for the command: nothing, or the
// message of the failure, which the command gives where it has its place.
std::optional<std::string> OpenDatabase(DatabaseSession& session, const std::string& path) {
    try {
        session.Open(path);
    } catch (const CException& failure) {
        return DatabaseFailure(path, failure);
    }
    return std::nullopt;
}

// How the export in `format` walks the records, which its warning follows.
WalkRule RuleOf(ExportFormat format) { return format == ExportFormat::legacy ? WalkRule::designed : WalkRule::exact; }

// The warning of an export in `format`: the typed formats refuse a file that is not a Corvel
// database, the legacy CSV reads it as the design does.
WalkWarning::NotCorvelInput NotCorvelInputOf(ExportFormat format) {
    return format == ExportFormat::legacy ? WalkWarning::NotCorvelInput::warned : WalkWarning::NotCorvelInput::refused;
}

// The export of the database that `session` holds open, in one walk that the check of
// the open file (`warning`) follows. A database whose layout is damaged is loaded first,
// so that a failure of the walk leaves OUT untouched; a sound layout leaves nothing that
// stops a walk but a read that the system refuses. Status 0 also where records were lost
// (WalkWarning::RecordsLost): the output is written. `cleanup` guards a file's replacement.
// A track profile that does not fit the database's tracks throws its ProfileError before
// anything is written.
int ExportOpenDatabase(DatabaseSession& session, const std::string& outPath, const ExportOptions& given,
                       WalkWarning& warning, ExportGuard& cleanup,
                       ReplacingFile::Target target = ReplacingFile::Target::asNamed) {
    const std::string& databasePath = session.Path();
    ExportOptions options = given;
    options.checkFindings = &warning.Findings();
    try {
        if (warning.LayoutDamaged()) {  // a failure here leaves OUT untouched
            if (RuleOf(options.format) == WalkRule::exact) {
                RecordVisitor none;
                session.Walk(none, WalkRule::exact);
            } else {
                DiscardedReportList report;
                ReportOpenDatabase(session, report);
            }
            warning.WarnOfLoss();  // before the output, as the warning about the layout
        }
        if (const auto descriptor = OutputDescriptor(outPath)) {
            OutputStream out(outPath, *descriptor);
            return ExportToStream(session, databasePath, options, out, warning);
        }
        return ExportToFile(session, databasePath, outPath, options, target, cleanup, warning);
    } catch (const CException& failure) {
        warning.Warn();
        Complain(DatabaseFailure(databasePath, failure, warning.Findings()));
        return 1;
    }
}

// What a batch export holds for its jobs, which only read it.
struct BatchExport {
    const std::vector<std::string>& databases;
    const std::string& folder;
    const ExportOptions& options;
    const OutputChoice& choice;
    std::vector<FileIdentity> inputs;  // no output may take the place of one, however either is named; sorted
    std::vector<std::string> names;    // of the outputs, by OutputNames
};

// Exports database `index` of `batch` into its folder, in a session of its own, with
// `cleanup` guarding the replacement of its output; the status.
int ExportIntoFolder(const BatchExport& batch, std::size_t index, ExportGuard& cleanup) {
    const std::string& database = batch.databases[index];
    const ExportOptions& options = batch.options;
    const std::string out = (std::filesystem::path(batch.folder) / batch.names[index]).string();
    if (const auto target = StatusOfPath(out)) {
        if (std::binary_search(batch.inputs.begin(), batch.inputs.end(), target->identity)) {
            Complain(database + ": not written: " + Quoted(out) + " is one of the databases being read");
            return 1;
        }
    }
    DatabaseSession session;  // nothing carries over from one database to the next
    const std::optional<std::string> openFailure = OpenDatabase(session, database);
    std::optional<WalkWarning> warning;
    if (!openFailure) warning.emplace(session, RuleOf(options.format), NotCorvelInputOf(options.format));
    if (warning && options.format != ExportFormat::legacy) {
        if (const auto refusal = NotCorvelRefusal(warning->SoFar())) {
            Complain(*refusal);
            return 1;
        }
    }
    // Anyone who may write the folder may plant a name in it: what is there now is named
    // here, and the export replaces the name itself, so a link planted after this look
    // is replaced, not followed.
    if (const auto refusal = RefusedBatchOutput(out)) {
        if (warning) warning->Warn();
        Complain(database + ": not written: " + Quoted(out) + " " + *refusal);
        return 1;
    }
    if (const auto kept = KeptOutput(out, batch.choice)) {
        if (warning) warning->Warn();
        Complain(database + ": not written: " + Quoted(out) + " " + *kept + " (--force replaces it)");
        return 1;
    }
    if (openFailure) {
        Complain(*openFailure);
        return 1;
    }
    try {
        if (ExportOpenDatabase(session, out, options, *warning, cleanup, ReplacingFile::Target::regularOnly) != 0) return 1;
    } catch (const ProfileError& misfit) {
        warning->Warn();
        Complain(database + ": not written: " + misfit.what());
        return kUsageStatus;
    }
    Complain(database + ": written to " + out);
    return warning->RecordsLost() ? 1 : 0;
}

}  // namespace

int RunExport(DatabaseSession& session, const std::string& databasePath, const std::string& outPath,
              const ExportOptions& options, const OutputChoice& choice) {
    if (const auto failure = OpenDatabase(session, databasePath)) {
        Complain(*failure);
        return 1;
    }
    if (outPath != "-") {
        // The database itself first: --force never writes it.
        if (IsOneOfFiles(outPath, std::span(&session.File().OpenedStatus().identity, 1))) {
            Complain(ItIsTheDatabase(Quoted(outPath), databasePath));
            return 1;
        }
        if (const auto refusal = RefusedOutput(outPath, choice)) {
            Complain(*refusal);
            return 1;
        }
    }
    WalkWarning warning(session, RuleOf(options.format), NotCorvelInputOf(options.format));
    if (options.format != ExportFormat::legacy) {
        if (const auto refusal = NotCorvelRefusal(warning.SoFar())) {
            Complain(*refusal);
            return 1;
        }
    }
    InterruptCleanup cleanup;
    int status = 0;
    try {
        status = ExportOpenDatabase(session, outPath, options, warning, cleanup);
    } catch (const ProfileError& misfit) {
        warning.Warn();
        Complain(misfit.what());
        return kUsageStatus;
    }
    if (status == 0) {
        if (const auto note = FormatNote(outPath, choice, options.format)) Complain(*note);
    }
    return status != 0 || warning.RecordsLost() ? 1 : 0;
}

std::string OutputExtension(ExportFormat format) {
    return std::string(FormatRowOf(format).extensions.front());
}

int RunBatchExport(const std::vector<std::string>& databases, const std::string& folder, const ExportOptions& options,
                   const OutputChoice& choice, std::size_t jobs) {
    std::error_code error;
    std::filesystem::create_directories(folder, error);
    if (error) {
        Complain(folder + ": could not create the folder (" + error.message() + ")");
        return 1;
    }
    BatchExport batch{databases, folder, options, choice, IdentitiesOfFiles(databases),
                      OutputNames(databases, OutputExtension(options.format))};
    std::sort(batch.inputs.begin(), batch.inputs.end());  // looked up once per output
    const std::size_t threads = std::clamp<std::size_t>(jobs, 1, std::max<std::size_t>(databases.size(), 1));
    InterruptCleanup cleanup(threads);
    struct Outcome {
        int status = 0;
        std::string lines;  // held while jobs run side by side
    };
    std::vector<Outcome> outcomes(databases.size());
    int status = 0;
    RunInOrder(
        databases.size(), threads,
        [&](std::size_t job, std::size_t thread) {
            std::optional<HeldComplaints> held;  // one job at a time writes its lines as they come
            if (threads > 1) held.emplace();
            outcomes[job].status = ExportIntoFolder(batch, job, cleanup.ForExport(thread));
            if (held) outcomes[job].lines = held->Lines();
        },
        [&](std::size_t job) {
            std::fputs(outcomes[job].lines.c_str(), stderr);
            std::string().swap(outcomes[job].lines);
            status = std::max(status, outcomes[job].status);  // a usage error (2) over a failure (1)
        });
    return status;
}

std::size_t DefaultJobs() { return std::max(1u, std::thread::hardware_concurrency()); }

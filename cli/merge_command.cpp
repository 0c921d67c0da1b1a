#include "cli/merge_command.h"

#include <cstdio>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "cli/check_command.h"
#include "cli/damage_messages.h"
#include "cli/interrupt_cleanup.h"
#include "cli/messages.h"
#include "cli/output_guard.h"
#include "cli/output_stream.h"
#include "platform/file_status.h"
#include "database/timeline.h"
#include "output/export.h"

namespace {

// "FILE: N records, T taken, S same, C changed, D duplicates, X deleted", the words the
// same for every count, so that a script reads the line by them.
// ", N word", for a count of damage that a sound backup does not have.
std::string WhereNotZero(std::size_t count, const char* word) {
    return count == 0 ? std::string() : ", " + std::to_string(count) + " " + word;
}

std::string CountsLine(const TimelineSource& source) {
    const TimelineCounts& counts = source.counts;
    return source.path + ": " + std::to_string(counts.records) + " records, " + std::to_string(counts.taken) +
           " taken, " + std::to_string(counts.same) + " same, " + std::to_string(counts.changed) + " changed, " +
           std::to_string(counts.duplicates) + " duplicates, " + std::to_string(counts.deleted) + " deleted" +
           WhereNotZero(counts.repaired, "repaired") + WhereNotZero(counts.cut, "cut") +
           WhereNotZero(counts.absent, "absent") + WhereNotZero(counts.unreachable, "unreachable");
}

// Whether `out` writes into one of the backups.
bool OutputIsAnInput(const Timeline& timeline, const OutputStream& out) {
    const auto output = StatusOfDescriptor(out.Descriptor());
    if (!output) return false;
    for (const TimelineSource& source : timeline.Sources()) {
        if (IdentityOf(source) == output->identity) {
            Complain(ItIsTheDatabase(out.Quoted(), source.path));
            return true;
        }
    }
    return false;
}

int WriteToStream(const Timeline& timeline, const ExportOptions& options, OutputStream& out) {
    if (out.Refusal()) {
        Complain(*out.Refusal());
        return 1;
    }
    if (OutputIsAnInput(timeline, out)) return 1;
    if (std::string reason; !WriteExport(timeline, options, out.Sink(), &reason)) {
        Complain(StreamFailure(out.Name(), reason));
        return 1;
    }
    return out.Written("merge") ? 0 : 1;
}

std::string ItIsABackup(const std::string& outPath) {
    return "will not write to " + Quoted(outPath) + ": it is one of the backups being merged";
}

// Why OUT, a file, is left alone before the backups are read, or nothing: one of the
// backups (however either is named; --force never writes one), or RefusedOutput.
std::optional<std::string> RefusedMergeOutput(const std::string& outPath, const std::vector<std::string>& databases,
                                              const OutputChoice& choice) {
    if (IsOneOfFiles(outPath, IdentitiesOfFiles(databases))) return ItIsABackup(outPath);
    return RefusedOutput(outPath, choice);
}

int WriteToFile(const Timeline& timeline, const std::string& outPath, const ExportOptions& options,
                const OutputChoice& choice) {
    InterruptCleanup cleanup;
    const ExportResult result = Export(timeline, outPath, options, &cleanup);
    switch (result.outcome) {
        case ExportOutcome::written:
            if (const auto note = FormatNote(outPath, choice, options.format)) Complain(*note);
            return 0;
        case ExportOutcome::isTheDatabase:
            Complain(ItIsABackup(outPath));
            return 1;
        case ExportOutcome::databaseChanged:  // the backups were read whole before
        case ExportOutcome::couldNotOpen:
        case ExportOutcome::writeFailed:
            break;
    }
    Complain(OutputFailure(outPath, result));
    return 1;
}

}  // namespace

int RunMerge(const std::vector<std::string>& databases, const std::string& outPath, const ExportOptions& options,
             const OutputChoice& choice) {
    if (outPath != "-") {
        if (const auto refusal = RefusedMergeOutput(outPath, databases, choice)) {
            Complain(*refusal);
            return 1;
        }
    }
    // Each backup is checked along the merge's one read of it, so that it gets the warning
    // and the failure's message that an export of it gets.
    std::vector<std::optional<DatabaseCheck>> checks(databases.size());
    const CheckAlongWalk* reading = nullptr;  // the check of the backup being read
    const auto describe = [&](const std::string& path, const CException& failure) {
        const std::vector<CheckFinding> none;
        return DatabaseFailure(path, failure, reading != nullptr ? reading->SoFar().findings : none);
    };
    const auto around = [&](std::size_t backup, DatabaseSession& session,
                            const std::function<void()>& read) -> std::optional<std::string> {
        CheckAlongWalk check(session);
        // A file that is not a Corvel database would only make invented records.
        if (check.Whole()) {
            if (auto refusal = NotCorvelRefusal(check.SoFar())) return *refusal + "; left out of the merge";
        }
        reading = &check;
        try {
            read();
        } catch (...) {
            reading = nullptr;
            throw;
        }
        reading = nullptr;
        if (session.File().ChangedSinceOpen()) return std::nullopt;  // what was read may be of two files: no check of it
        checks[backup] = check.Finish();
        checks[backup]->path = databases[backup];  // a file given twice is named as each place names it
        return std::nullopt;
    };
    std::optional<Timeline> timeline;
    try {
        timeline.emplace(Timeline::Merge(databases, describe, around));
    } catch (const CException& failure) {  // the records cannot be held
        Complain("merge: " + failure.GetErrorMessage());
        return 1;
    }
    for (std::size_t index = 0; index < checks.size(); ++index) {
        if (checks[index]) timeline->AttachFindings(index, &checks[index]->findings);
    }
    int status = 0;
    for (std::size_t index = 0; index < timeline->Sources().size(); ++index) {
        const TimelineSource& source = timeline->Sources()[index];
        if (source.counts.Lost()) {  // in place of the general warning: what the merge could not take of it
            Complain(LostRecordsMessage(source.path, source.counts));
            status = 1;
        } else if (checks[index]) {
            WarnIfNotSound(*checks[index]);
        }
        if (source.failure) {
            Complain(*source.failure);
            status = 1;
        }
        if (source.sharesNoRecord) {
            Complain(source.path + " shares no record with the other backups: is it the same patient's?");
        }
        Complain(CountsLine(source));
    }
    int written = 0;
    if (const auto descriptor = OutputDescriptor(outPath)) {
        OutputStream out(outPath, *descriptor);
        written = WriteToStream(*timeline, options, out);
    } else {
        written = WriteToFile(*timeline, outPath, options, choice);
    }
    return written != 0 ? written : status;
}

/*
 * Runs a merge in stages: refuse an unsuitable OUT, read the backups into one timeline, report on
 * them, then write the timeline to a descriptor or to a file. A file is checked by name before the
 * backups are read; an open stream is checked afterwards, against the identities that the timeline
 * keeps of its sources. Both writers complain for themselves and return 0 or 1, and RunMerge
 * combines that with whether an input failed.
 */
#include "cli/merge_command.h"

#include <cstdio>
#include <optional>
#include <string>
#include <vector>

#include "cli/interrupt_cleanup.h"
#include "cli/messages.h"
#include "cli/output_guard.h"
#include "cli/output_stream.h"
#include "platform/file_status.h"
#include "database/timeline.h"
#include "database/track_profile.h"
#include "output/checked_merge.h"
#include "output/export.h"
#include "output/export_period.h"

namespace {

// Whether `out` writes into one of the backups.
bool OutputIsAnInput(const Timeline& timeline, const OutputStream& out) {
    // Identities are compared, not names, so output redirected into a backup is found whatever
    // name was used. A descriptor whose status cannot be had counts as no match.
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
    // Both refusals must come before WriteExport: once a byte has gone to the sink, a backup
    // behind the stream would already be altered.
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
    // Tested ahead of RefusedOutput and without a look at `choice`, because RefusedOutput lets
    // everything pass under --force.
    if (IsOneOfFiles(outPath, IdentitiesOfFiles(databases))) return ItIsABackup(outPath);
    return RefusedOutput(outPath, choice);
}

int WriteToFile(const Timeline& timeline, const std::string& outPath, const ExportOptions& options,
                const OutputChoice& choice) {
    // Declared before Export and alive until the return, since Export gets a pointer to it as the
    // guard of its steps; its destructor puts the earlier signal handlers back.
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
             const OutputChoice& choice, const MergeOptions& merging) {
    if (outPath != "-") {
        if (const auto refusal = RefusedMergeOutput(outPath, databases, choice)) {
            Complain(*refusal);
            return 1;
        }
    }
    // The names as the databases' are compared: in UTF-8 (on Windows the line is in the
    // ANSI code page).
    std::vector<TrackRename> renames = merging.renames;
    // Only the copy is converted. The warning further down prints `merging.renames`, as typed, and
    // relies on both lists having the same order.
    for (TrackRename& rename : renames) {
        rename.from = FileNameInUtf8(rename.from);
        rename.to = FileNameInUtf8(rename.to);
    }
    // An optional, so that it can be built inside the try and still be alive for the writing;
    // `timeline` refers into it.
    std::optional<CheckedMerge> merge;
    try {
        merge.emplace(databases, renames);
    } catch (const CException& failure) {  // the records cannot be held
        Complain("merge: " + failure.GetErrorMessage());
        return 1;
    }
    const Timeline& timeline = merge->History();
    ComplainAll(merge->Lines({merging.verbose, "--rename"}));
    // A rename that matched nothing is only warned of and leaves the status alone: --rename=A=B
    // without a track A gives "no backup has a track named 'A'", and the merge goes on.
    for (std::size_t index = 0; index < renames.size(); ++index) {
        if (timeline.RenamesUsed()[index]) continue;
        Complain("warning: --rename=" + merging.renames[index].from + "=" + merging.renames[index].to +
                 ": no backup has a track named '" + merging.renames[index].from + "'");
    }
    // A failed input does not stop the writing. If one of three backups fails and OUT is written,
    // `written` is 0, the outcome line still appears and the status is 1.
    const int status = merge->AnyFailed() ? 1 : 0;
    int written = 0;
    const std::optional<int> descriptor = OutputDescriptor(outPath);
    try {
        if (descriptor) {
            OutputStream out(outPath, *descriptor);
            written = WriteToStream(timeline, options, out);
        } else {
            written = WriteToFile(timeline, outPath, options, choice);
        }
    } catch (const ProfileError& misfit) {  // it does not fit the merged tracks: nothing was written
        Complain(misfit.what());
        return kUsageStatus;
    }
    if (written != 0) return written;
    if (descriptor == 2) return status;  // OUT is standard error: the line would end its data
    // Days are filtered by the export's own options, so the line tells what OUT holds and not what
    // the whole timeline holds.
    const TimelineExtent extent = timeline.Extent([&](std::uint32_t day) { return KeepsDay(options, day); });
    Complain(OutcomeLine(outPath == "-" ? "standard output" : outPath, extent, timeline.Sources().size()));
    return status;
}

// An export: walks the record list of a session's last load again over its still-held
// file, re-reading records 0 and 1 into the summary and definitions in force, and writes
// one format (output/export_options.h) to a stream or as the new version of a file.
//
// Asking for the file name and showing a message belong to the caller.
//
// With a track profile (ExportOptions::profile), each export below first checks it against
// the columns that its table will have (TableWalk::Columns) and throws its ProfileError
// when it does not fit, before anything is created or written.
#pragma once

#include <cstdio>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "platform/replacing_file.h"
#include "output/byte_sink.h"
#include "database/session.h"
#include "output/export_options.h"

class TableWalk;
struct TableSource;

// What the caller shows when the export did not run to its end.
inline constexpr const char* kExportOpenFailedMessage = "Could not open file, try again";
inline constexpr const char* kExportWriteFailedMessage = "Could not write file, the export is incomplete";

enum class ExportOutcome {
    written,
    couldNotOpen,   // nothing was written; the target is as it was
    writeFailed,    // the target is as it was
    isTheDatabase,  // the target is the database being read: refused before anything was created
    databaseChanged,  // the database changed while it was read: the target is as it was
};

struct ExportResult {
    ExportOutcome outcome = ExportOutcome::written;
    long osError = 0;    // the system's code where the output failed, else 0
    std::string reason;  // else the format's own words for why its file failed, if any
};

// The message for an outcome other than `written`; nullptr for `written`. Refusing the
// database counts as a target that could not be opened.
const char* ExportOutcomeMessage(ExportOutcome outcome);

// What a front end adds around the replacement of the target.
class ExportGuard {
public:
    virtual ~ExportGuard() = default;
    // Runs `step`, which creates, renames or removes `file`'s temporary file; the front
    // end may keep an interruption from coming between the step and its note of
    // file.TemporaryPath().
    virtual void Guard(const std::function<void()>& step, const ReplacingFile& file) {
        (void)file;
        step();
    }
};

// Writes the export to `out`. Returns false when a write failed; the walk stops there,
// and for a format whose library writes a file of its own (sqlite), which needs Export. A
// CFileException or CMemoryException of the walk propagates, with what was made before
// it written. `reason`, where given, gets the format's own words for a failure (a limit of
// its tables), empty where it has none.
bool WriteExport(DatabaseSession& session, const ExportOptions& options, ByteSink& out, std::string* reason = nullptr);
bool WriteExport(DatabaseSession& session, const ExportOptions& options, std::FILE* out);  // a binary stream

// Writes the export as the new version of the file at `path` (ReplacingFile): the target
// is replaced whole, or on any failure of the output left as it was. A target that is the
// session's database is refused before anything is created, and the new file does not
// replace the target when the database changed since it was opened (a writer that
// ignored the hold cut it short or rewrote it). An empty record list (no load yet, or a
// load that failed before its record list) gives what the format writes for no records.
// A CFileException or CMemoryException of the walk propagates after what was written
// before it was put in place: it is what can still be had from a damaged database.
// With ReplacingFile::Target::regularOnly, the name itself is replaced and a link, FIFO or
// device there is refused (a batch's outputs stay in their folder).
ExportResult Export(DatabaseSession& session, const std::string& path, const ExportOptions& options,
                    ExportGuard* guard = nullptr, ReplacingFile::Target target = ReplacingFile::Target::asNamed);

// The same for a timeline merged from several backups (database/timeline.h), in a format
// whose row merges: its records with their sources. A target that is one of its
// databases, opened or not, is refused (isTheDatabase); the databases were read whole
// before, so none can change under the export.
bool WriteExport(const TableWalk& merged, const ExportOptions& options, ByteSink& out, std::string* reason = nullptr);
bool WriteExport(const TableWalk& merged, const ExportOptions& options, std::FILE* out);
ExportResult Export(const TableWalk& merged, const std::string& path, const ExportOptions& options,
                    ExportGuard* guard = nullptr);

// The identity of one of a timeline's databases, opened or not: a backup that could not
// be opened (held by another program, unreadable, not a database) is still a user's file.
// Nothing when no file is there.
std::optional<FileIdentity> IdentityOf(const TableSource& source);

// The identities of the files at `paths` (links followed) that are there, opened by this
// run or not.
std::vector<FileIdentity> IdentitiesOfFiles(std::span<const std::string> paths);

// Whether the file at `path` (links followed) is one of `files`.
bool IsOneOfFiles(const std::string& path, std::span<const FileIdentity> files);

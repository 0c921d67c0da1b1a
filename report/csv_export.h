// The CSV export: walks the record list of a session's last load again over its still-held
// file and writes the header line and one line per live data record.
//
//   Date, <track 1>, <track 2>, ...          at record 1 (an empty line with no tracks)
//   MM/DD/YYYY , <value 1>, <value 2>, ...   one per live data record
//
// Every line ends with CR LF on every platform; texts are single-byte, as stored, with no
// byte order mark. A text holding a comma, a double quote, a CR or an LF is written
// between double quotes with each double quote doubled, and the blank before it goes
// inside the quotes (`," a,b"`): the field is then the text with one leading blank, as
// every other field is, and strict and lenient readers alike keep every column in place.
// Every other text is written as it is.
//
// Asking for the file name and showing a message belong to the caller.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "report/database_session.h"
#include "platform/replacing_file.h"
#include "report/byte_sink.h"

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
    long osError = 0;  // the system's code where the output failed, else 0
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

// Writes the CSV of the session's last load to `out`, re-reading records 0 and 1 into the
// summary and definitions in force. Returns false when a write failed; the walk stops
// there. A CFileException or CMemoryException of the walk propagates, with the lines
// before it written.
bool WriteCsv(DatabaseSession& session, ByteSink& out);
bool WriteCsv(DatabaseSession& session, std::FILE* out);  // a binary stream

// Writes the CSV of the session's last load as the new version of the file at `path`
// (ReplacingFile): the target is replaced whole, or on any failure of the output left as
// it was. A target that is the session's database is refused before anything is created, and the new file
// does not replace the target when the database changed since it was opened (a writer
// that ignored the hold cut it short or rewrote it). An empty record
// list (no load yet, or a load that failed before its record list) gives an empty file.
// A CFileException or CMemoryException of the walk propagates after the lines written
// before it were put in place: they are what can still be had from a damaged database.
ExportResult ExportCsv(DatabaseSession& session, const std::string& path, ExportGuard* guard = nullptr);

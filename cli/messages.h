// The tool's messages: one line on standard error, in one form, naming the file and
// keeping the sentence that the Windows program shows.
#pragma once

#include <cstdio>
#include <span>
#include <string>
#include <vector>

#include "platform/exceptions.h"
#include "platform/file.h"
#include "database/check.h"
#include "database/session.h"
#include "output/database_failure.h"
#include "output/export.h"

// The exit status of a usage error: a command line, or a track profile, that cannot be run.
inline constexpr int kUsageStatus = 2;

// "mavrix-cli: TEXT" on standard error, always one line: every control character of TEXT
// (of a file name in it, or of a system sentence that names the file) as \xNN.
void Complain(const std::string& text);
// Complain of each of `lines`, in one write: a merge says a line of each of its backups.
void ComplainAll(std::span<const std::string> lines);

// While it lives, this thread's Complain lines are kept in it instead of written: a batch's
// exports run side by side, and each one's lines are written after the lines of the
// inputs before it.
class HeldComplaints {
public:
    HeldComplaints();   // this thread's lines are held from now on
    ~HeldComplaints();  // they go where they went before
    HeldComplaints(const HeldComplaints&) = delete;
    HeldComplaints& operator=(const HeldComplaints&) = delete;

    // The lines held, each as Complain writes it, with its newline.
    const std::string& Lines() const { return m_lines; }

private:
    friend void Complain(const std::string& text);
    friend void ComplainAll(std::span<const std::string> lines);
    std::string m_lines;
    HeldComplaints* m_outer;
};

// DatabaseFailure, the message of a failure of the database: output/database_failure.h.

std::string Quoted(const std::string& path);

// "OUT: Could not write file, the export is incomplete (No space left on device)": an
// export's output that could not be opened or written, with the system's reason, or the
// format's own where the system gave none ("too many tracks for a SQLite table: ...").
std::string OutputFailure(const std::string& outPath, const ExportResult& result);

// The same for a stream (standard output, a descriptor) whose write the format gave up,
// with the format's `reason` where it has one.
std::string StreamFailure(const std::string& name, const std::string& reason);

// "will not write to OUTPUT: it is the database 'DATABASE' itself"
std::string ItIsTheDatabase(const std::string& output, const std::string& database);

// Whether the process's descriptor `descriptor` writes into the database that `file`
// holds (`>> FILE`, `1<>`, a hard link, /proc/self/fd/N): the identities of the two open
// files are compared, so nothing can come between the check and the open. Without a held
// file (its open failed) the path's identity is what there is.
bool DescriptorIsTheDatabase(int descriptor, const CFile& file, const std::string& path);
// The same for standard output.
bool StandardOutputIsTheDatabase(const CFile& file, const std::string& path);
// Whether standard output is one of `files`, not yet opened (">> CorvelDB.pdb"); complains
// of the first that it is, so that a command writes nothing.
bool StandardOutputIsOneOf(const std::vector<std::string>& files);

// Whether `stream` took every byte; complains otherwise, `name` naming the stream and
// `what` what went there. `earlierError`: the errno of a write that already failed, where
// the caller has one (a text longer than the stream's buffer goes out before the flush,
// which then has nothing to say).
bool StreamWritten(std::FILE* stream, const std::string& name, const char* what, int earlierError = 0);
// The same for standard output.
bool StandardOutputWritten(const char* what, int earlierError = 0);

// Whether a writer that ignored the hold changed the database while it was read (what was
// read may then be a mix of two versions); complains if so.
bool DatabaseChanged(const DatabaseSession& session, const std::string& path);

/*
 * Gives the tool's messages one form and answers the questions that lead to them, such as whether
 * a stream took its bytes or writes into a database. Complain and ComplainAll send lines to
 * standard error, or to the calling thread's innermost HeldComplaints. StandardOutputIsOneOf,
 * StreamWritten and DatabaseChanged complain by themselves; the other tests only answer, and the
 * functions that return text leave the complaining to their caller.
 */
#include "cli/messages.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <string_view>

#include "platform/file_status.h"
#include "decode/terminal_text.h"

namespace {
thread_local HeldComplaints* t_held = nullptr;  // where this thread's lines go instead of standard error
}  // namespace

// Holders nest as a stack: each remembers the one before it and its destructor puts that back.
// They must therefore end in reverse order, in the thread that made them.
HeldComplaints::HeldComplaints() : m_outer(t_held) { t_held = this; }

HeldComplaints::~HeldComplaints() { t_held = m_outer; }

void Complain(const std::string& text) {
    if (t_held != nullptr) {
        t_held->m_lines += "mavrix-cli: " + WithControlsEscaped(text) + "\n";
        return;
    }
    std::fprintf(stderr, "mavrix-cli: %s\n", WithControlsEscaped(text).c_str());
}

void ComplainAll(std::span<const std::string> lines) {
    std::string text;
    for (const std::string& line : lines) text += "mavrix-cli: " + WithControlsEscaped(line) + "\n";
    if (t_held != nullptr) {
        t_held->m_lines += text;
        return;
    }
    std::fwrite(text.data(), 1, text.size(), stderr);
}

std::string Quoted(const std::string& path) { return "'" + path + "'"; }

std::string ItIsTheDatabase(const std::string& output, const std::string& database) {
    return "will not write to " + output + ": it is the database " + Quoted(database) + " itself";
}

bool StandardOutputIsTheDatabase(const CFile& file, const std::string& path) {
    return DescriptorIsTheDatabase(1, file, path);
}

bool StandardOutputIsOneOf(const std::vector<std::string>& files) {
    // Never opened, so that the comparison falls through to the identity found by path.
    const CFile notOpened;
    for (const std::string& file : files) {
        if (StandardOutputIsTheDatabase(notOpened, file)) {
            Complain(ItIsTheDatabase("standard output", file));
            return true;
        }
    }
    return false;
}

bool DescriptorIsTheDatabase(int descriptor, const CFile& file, const std::string& path) {
    const auto output = StatusOfDescriptor(descriptor);
    if (!output) return false;
    // With an open file the path is not consulted, even when the opened status is unknown: by now
    // the path may name another file.
    if (file.IsOpen()) return file.OpenedStatus().known && output->identity == file.OpenedStatus().identity;
    const auto database = StatusOfPath(path);
    return database && database->identity == output->identity;
}

bool StandardOutputWritten(const char* what, int earlierError) {
    return StreamWritten(stdout, "standard output", what, earlierError);
}

bool StreamWritten(std::FILE* stream, const std::string& name, const char* what, int earlierError) {
    // Cleared so that a value found afterwards comes from the flush. When an earlier write failed,
    // the stream's error flag is still set though the flush may succeed; errno then stays 0 and
    // `earlierError` supplies the reason. With both 0 the message has no parentheses.
    errno = 0;
    if (std::fflush(stream) == 0 && !std::ferror(stream)) return true;
    const int error = errno != 0 ? errno : earlierError;
    Complain(name + ": could not write the " + what +
             (error != 0 ? " (" + SystemErrorText(error) + ")" : std::string()));
    return false;
}

bool DatabaseChanged(const DatabaseSession& session, const std::string& path) {
    if (!session.File().ChangedSinceOpen()) return false;
    Complain(path + " changed while it was read; run again once nothing writes it");
    return true;
}

std::string StreamFailure(const std::string& name, const std::string& reason) {
    // The system error is given as 0, so that OutputFailure shows `reason`, or nothing in
    // parentheses when it is empty.
    return OutputFailure(name, {ExportOutcome::writeFailed, 0, reason});
}

std::string OutputFailure(const std::string& outPath, const ExportResult& result) {
    std::string text = outPath + ": " + ExportOutcomeMessage(result.outcome);
    if (result.osError != 0) {
        text += " (" + SystemErrorText(result.osError) + ")";
    } else if (!result.reason.empty()) {
        text += " (" + result.reason + ")";
    }
    return text;
}

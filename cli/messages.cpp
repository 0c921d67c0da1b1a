#include "cli/messages.h"

#include <cerrno>
#include <cstdio>

#include "platform/file_status.h"
#include "decode/terminal_text.h"

namespace {

// Whether a cause's sentence already says what the system said.
bool SaysItsReason(int cause) {
    return cause == CFileException::fileNotFound || cause == CFileException::badPath ||
           cause == CFileException::accessDenied || cause == CFileException::sharingViolation;
}

}  // namespace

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

void Complain(const std::string& text) {
    std::fprintf(stderr, "mavrix-cli: %s\n", WithControlsEscaped(text).c_str());
}

std::string Quoted(const std::string& path) { return "'" + path + "'"; }

std::string ItIsTheDatabase(const std::string& output, const std::string& database) {
    return "will not write to " + output + ": it is the database " + Quoted(database) + " itself";
}

bool StandardOutputIsTheDatabase(const CFile& file, const std::string& path) {
    const auto output = StatusOfStandardOutput();
    if (!output) return false;
    if (file.IsOpen()) return file.OpenedStatus().known && output->identity == file.OpenedStatus().identity;
    const auto database = StatusOfPath(path);
    return database && database->identity == output->identity;
}

bool StandardOutputWritten(const char* what) {
    errno = 0;
    if (std::fflush(stdout) == 0 && !std::ferror(stdout)) return true;
    const int error = errno;
    Complain(std::string("standard output: could not write the ") + what +
             (error != 0 ? " (" + SystemErrorText(error) + ")" : std::string()));
    return false;
}

bool DatabaseChanged(const DatabaseSession& session, const std::string& path) {
    if (!session.File().ChangedSinceOpen()) return false;
    Complain(path + " changed while it was read; run again once nothing writes it");
    return true;
}


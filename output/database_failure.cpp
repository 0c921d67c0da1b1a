#include "output/database_failure.h"

#include <algorithm>
#include <filesystem>
#include <string_view>

#include "platform/file_status.h"

namespace {

// Whether a cause's sentence already says what the system said.
bool SaysItsReason(int cause) {
    return cause == CFileException::fileNotFound || cause == CFileException::badPath ||
           cause == CFileException::accessDenied || cause == CFileException::sharingViolation;
}

// The finding of the check that is the cause of `failure`, if any: the readers cannot
// position to an entry at 2^31 or more, and a negative definitions' size is memory that
// cannot be had. A read the system refused, or a file that could not be opened, has none.
const CheckFinding* CauseAmong(const CException& failure, std::span<const CheckFinding> findings) {
    std::string_view id;
    if (const auto* file = dynamic_cast<const CFileException*>(&failure)) {
        if (file->m_cause == CFileException::badSeek) id = "entry-unreachable";
    } else if (dynamic_cast<const CMemoryException*>(&failure) != nullptr) {
        id = "negative-definitions-size";
    }
    if (id.empty()) return nullptr;
    const auto found = std::find_if(findings.begin(), findings.end(), [&](const CheckFinding& finding) {
        return finding.id == id && !finding.detail.empty();
    });
    return found != findings.end() ? &*found : nullptr;
}

}  // namespace

std::string DatabaseFailure(const std::string& path, const CException& failure,
                            std::span<const CheckFinding> findings) {
    std::string text = failure.GetErrorMessage();
    const auto* file = dynamic_cast<const CFileException*>(&failure);
    if (file != nullptr) {
        // A folder cannot be opened as a file, which the system tells in its own way.
        if (const auto folder = FolderRefusal(path)) return *folder;
        // A read or seek of the open file names none: the sentence names the database.
        if (file->m_strFileName.empty()) text = CFileException(file->m_cause, path).GetErrorMessage();
        if (file->m_lOsError != 0 && !SaysItsReason(file->m_cause)) {
            text += " (" + SystemErrorText(file->m_lOsError) + ")";
        }
    }
    if (const CheckFinding* cause = CauseAmong(failure, findings)) {
        if (file == nullptr) text = path + ": " + text;  // a damaged file is named, whatever the sentence
        text += " (damaged: " + cause->detail + ")";
    }
    return text;
}

std::optional<std::string> FolderRefusal(const std::string& path) {
    std::error_code error;
    if (!std::filesystem::is_directory(path, error)) return std::nullopt;
    return path + " is a folder: give the CorvelDB.pdb inside it";
}

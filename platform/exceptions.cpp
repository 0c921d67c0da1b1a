/*
 * Builds the message texts of the exceptions: what() asks the concrete class for its message, and
 * a file failure fills its file name into a template chosen by cause.
 */
#include "platform/exceptions.h"

#include <iterator>

namespace {

// Indexed by CFileException::Cause, so the order must match the enum's values.
const char* const kCauseMessages[] = {
    "No error occurred.",
    "An unknown error occurred while accessing %1.",
    "%1 was not found.",
    "%1 contains an invalid path.",
    "%1 could not be opened because there are too many open files.",
    "Access to %1 was denied.",
    "An invalid file handle was associated with %1.",
    "%1 could not be removed because it is the current directory.",
    "%1 could not be created because the directory is full.",
    "Seek failed on %1",
    "A hardware I/O error was reported while accessing %1.",
    "A sharing violation occurred while accessing %1.",
    "A locking violation occurred while accessing %1.",
    "Disk full while accessing %1.",
    "An attempt was made to access %1 past its end.",
};

}  // namespace

const char* CException::what() const noexcept {
    try {
        // Kept in the object so that the returned pointer outlives the call; a later what()
        // overwrites it.
        m_what = GetErrorMessage();
    } catch (...) {
        return "Out of memory.";
    }
    return m_what.c_str();
}

std::string CFileException::GetErrorMessage() const {
    const int count = static_cast<int>(std::size(kCauseMessages));
    // A cause outside the table, such as -1 or 15, gets the unknown error's text.
    std::string message = kCauseMessages[m_cause >= 0 && m_cause < count ? m_cause : genericException];
    const auto at = message.find("%1");
    if (at != std::string::npos) {
        message.replace(at, 2, m_strFileName.empty() ? "an unnamed file" : m_strFileName);
    }
    return message;
}

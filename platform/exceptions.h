// The framework's exceptions: a file failure with its cause and file name, and an
// allocation failure. Kept apart from the file class, so that code that only throws
// CMemoryException needs nothing else.
#pragma once

#include <exception>
#include <string>

class CException : public std::exception {
public:
    // The text that the program shows for this failure.
    virtual std::string GetErrorMessage() const = 0;
    const char* what() const noexcept override;

protected:
    mutable std::string m_what;
};

class CFileException : public CException {
public:
    enum Cause : int {
        none = 0,
        genericException = 1,
        fileNotFound = 2,
        badPath = 3,
        tooManyOpenFiles = 4,
        accessDenied = 5,
        invalidFile = 6,
        removeCurrentDir = 7,
        directoryFull = 8,
        badSeek = 9,
        hardIO = 10,
        sharingViolation = 11,
        lockViolation = 12,
        diskFull = 13,
        endOfFile = 14,
    };

    explicit CFileException(int cause = none, std::string fileName = {}, long osError = 0)
        : m_cause(cause), m_strFileName(std::move(fileName)), m_lOsError(osError) {}

    // The cause's message with %1 replaced by the file name ("an unnamed file" when empty).
    std::string GetErrorMessage() const override;

    int m_cause;
    std::string m_strFileName;
    long m_lOsError;  // the system's own error code, 0 when there is none
};

class CMemoryException : public CException {
public:
    std::string GetErrorMessage() const override { return "Out of memory."; }
};

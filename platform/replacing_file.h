// A new version of a user's file, written so that the old one is replaced whole or not
// at all: the bytes go into a new temporary file beside the target (created exclusively),
// which is closed and only then renamed over the target. Until Commit the target keeps
// its bytes, or stays missing; Abandon, a failed step and the destructor remove the
// temporary file.
//
// A target that is a symbolic link has the file it points to replaced. A target that is
// not a regular file (a FIFO, a device such as /dev/null) is written directly. The
// temporary file's name fits the folder's limit on a name (platform/temporary_name.h).
//
// A front end may hold back interruptions around Open, Commit and Abandon (they create,
// rename and remove the temporary file): the one wait among them that another program
// decides, Open's wait for a FIFO's reader or a device, lets every signal through (POSIX).
//
// On POSIX the new file's permission bits are never wider than the database's read and
// write bits (nor the old target's), and the umask applies.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>

#include "platform/file_status.h"

class ReplacingFile {
public:
    enum class OpenResult {
        opened,
        couldNotOpen,   // Error() tells why; nothing was created
        isTheDatabase,  // the target is the database being read; nothing was created
    };

    // What a target that is not a plain file gets.
    enum class Target {
        asNamed,      // a symbolic link has the file it points to replaced; a FIFO or device is written
        regularOnly,  // the name itself is replaced: a link, FIFO or device there is refused (ELOOP,
                      // ENODEV), and the final rename replaces whatever was put there meanwhile
    };

    ReplacingFile() = default;
    ~ReplacingFile() { Abandon(); }
    ReplacingFile(const ReplacingFile&) = delete;
    ReplacingFile& operator=(const ReplacingFile&) = delete;

    // Prepares the new version of `target`. `database` is the status of the file being
    // read (not `known` when none is): a target that is that file is refused.
    OpenResult Open(const std::string& target, const FileStatus& database, Target kind = Target::asNamed) {
        return Open(target, std::span(&database, 1), kind);
    }
    // The same for an output of several databases: a target that is one of them is
    // refused, and the new file is never more widely readable or writable than any.
    OpenResult Open(const std::string& target, std::span<const FileStatus> databases, Target kind = Target::asNamed);

    // Closes the new file, leaving it to a writer that opens TemporaryPath() by its name (a
    // library that writes its own file format); Commit then puts it in place as it is, and
    // Abandon removes it. False when there is no temporary file (a FIFO or a device is
    // written directly): nothing is left to hand over, and the target is as it was.
    bool HandOver();

    // Writes all of `size` bytes; false when the system refuses (Error() tells why).
    bool Write(const char* data, std::size_t size);

    // Closes the new file and puts it in place of the target. False when the close or the
    // rename failed: the temporary file is removed and the target is as it was.
    bool Commit();

    // Closes and removes the new file; the target is as it was. Does nothing after Commit.
    void Abandon();

    // The temporary file while it exists; empty when none does (also when writing directly).
    const std::string& TemporaryPath() const { return m_temporary; }

    // The system's code of the step that failed.
    long Error() const { return m_error; }

private:
    bool CloseNewFile();  // false, the new file removed, when the close fails
    bool Rename();        // the temporary file over the target

    std::string m_target;     // where the new version goes, links resolved
    std::string m_temporary;  // the new version until Commit
    long m_error = 0;
    bool m_handedOver = false;  // HandOver closed the handle; the temporary file stays
    std::intptr_t m_handle = -1;  // the new file's descriptor (POSIX) or HANDLE (Windows); -1 for none
};

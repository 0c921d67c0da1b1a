// A new version of a user's file, written so that the old one is replaced whole or not
// at all: the bytes go into a new file beside the target, which is closed and only then
// renamed over the target. Until Commit the target keeps its bytes, or stays missing;
// Abandon, a failed step and the destructor remove the new file.
//
// On Linux the new file has no name until Commit (O_TMPFILE), where the file system
// allows: Commit links it to a hidden name beside the target and renames that over the
// target, so that a kill during the write leaves nothing. Elsewhere, and where O_TMPFILE
// is refused, it is a hidden temporary file beside the target, created exclusively.
//
// A library that opens its file by name (SQLite) gets the new file in a private folder
// beside the target (Writer::library): a folder of its own with a fresh name, which no
// other user can change (POSIX: mode 0700, held open and reached through
// /proc/self/fd/N; Windows: held open without the sharing that a rename needs), so that
// nobody who may write the target's folder can point the name at another file.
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
#include <optional>
#include <span>
#include <string>

#include "platform/file_status.h"

// The new file as a library that opens files by name (SQLite) is to reach it.
struct NamedNewFile {
    std::string path;       // a name that no other user can point at another file
    FileIdentity identity;  // of the file created, which the file the library opens must be
    // The path passes through the link /proc/self/fd/N to the folder held open: it is to be
    // opened as it is, since resolving the link to the folder's name would lose the hold.
    bool throughHeldFolder = false;
};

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

    // Who writes the new file.
    enum class Writer {
        bytes,    // Write
        library,  // a library that opens ForLibrary().path itself; a FIFO or device is not written
    };

    ReplacingFile() = default;
    ~ReplacingFile() { Abandon(); }
    ReplacingFile(const ReplacingFile&) = delete;
    ReplacingFile& operator=(const ReplacingFile&) = delete;

    // Prepares the new version of `target`. `database` is the status of the file being
    // read (not `known` when none is): a target that is that file is refused.
    OpenResult Open(const std::string& target, const FileStatus& database, Target kind = Target::asNamed,
                    Writer writer = Writer::bytes) {
        return Open(target, std::span(&database, 1), kind, writer);
    }
    // The same for an output of several databases: a target that is one of them is
    // refused, and the new file is never more widely readable or writable than any.
    OpenResult Open(const std::string& target, std::span<const FileStatus> databases, Target kind = Target::asNamed,
                    Writer writer = Writer::bytes);

    // For Writer::library: the new file, empty, as the library is to open it; Commit puts
    // it in place as the library left it. Empty when the target is a FIFO or a device,
    // which a library's file cannot be written into.
    const std::optional<NamedNewFile>& ForLibrary() const { return m_forLibrary; }

    // Writes all of `size` bytes; false when the system refuses (Error() tells why).
    bool Write(const char* data, std::size_t size);

    // Closes the new file and puts it in place of the target. False when the close or the
    // rename failed: the temporary file is removed and the target is as it was.
    bool Commit();

    // Closes and removes the new file; the target is as it was. Does nothing after Commit.
    void Abandon();

    // The new file's name while it has one; empty when it has none (O_TMPFILE, or writing
    // directly). A name through /proc/self/fd/N reaches the private folder held open.
    const std::string& TemporaryPath() const { return m_temporary; }

    // The private folder of Writer::library while it exists, else empty: removed after the
    // new file (which is its only file) once that is gone.
    const std::string& PrivateFolder() const { return m_folder; }

    // The system's code of the step that failed.
    long Error() const { return m_error; }

private:
    OpenResult OpenForLibrary(const std::string& folder, const std::string& name, unsigned mode);
    bool CloseNewFile();  // false, the new file removed, when the close fails
    bool Name();          // gives a new file without a name its hidden name beside the target
    bool Rename();        // the new file over the target
    void RemoveFolder();  // the private folder, once the new file is gone from it

    std::string m_target;     // where the new version goes, links resolved
    std::string m_temporary;  // the new version's name until Commit
    std::string m_folder;     // the private folder of Writer::library
    std::optional<NamedNewFile> m_forLibrary;
    long m_error = 0;
    bool m_unnamed = false;  // the new file has no name yet (O_TMPFILE)
    std::intptr_t m_handle = -1;  // the new file's descriptor (POSIX) or HANDLE (Windows); -1 for none
    std::intptr_t m_folderHandle = -1;  // the private folder's, held while it exists
};

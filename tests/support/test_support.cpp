/*
 * Gives the tests scratch folders, a time zone that is put back afterwards, file holds that stand
 * for a writer, and runs of the command-line program with its exit status and output collected. A
 * run sends the program's output to files in a TempDir of its own, waits for the program to end
 * and only then reads the files back. On Windows the process is started directly; elsewhere the
 * command line goes through the shell, so arguments are quoted for whichever parser will read
 * them. The time zone is state of the whole process, kept in TZ and inherited by the started
 * program, so runs with different zones must not overlap.
 */
#include "tests/support/test_support.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <random>
#include <sstream>

#ifdef _WIN32
#include <windows.h>
#else
#include <fcntl.h>
#include <sys/file.h>
#include <sys/wait.h>
#include <unistd.h>
#endif

namespace fs = std::filesystem;

namespace test_support {

namespace {

// Null removes TZ, which is how ScopedTimeZone puts back a state in which the variable was not
// set. The closing tzset call makes the C library take up the new value in this process too.
void SetZone(const char* zone) {
#ifdef _WIN32
    _putenv_s("TZ", zone ? zone : "");  // an empty value removes the variable
    ::SetEnvironmentVariableA("TZ", zone);  // for the programs that RunCli starts
    _tzset();
#else
    if (zone) {
        setenv("TZ", zone, 1);
    } else {
        unsetenv("TZ");
    }
    tzset();
#endif
}

#ifdef _WIN32
// Quotes one argument so that the C runtime's command-line parser gives it back unchanged:
// backslashes are literal except before a quote, where they and the quote are escaped.
std::string Quote(const std::string& arg) {
    // An empty argument has to be quoted, or it would vanish from the command line.
    if (!arg.empty() && arg.find_first_of(" \t\"") == std::string::npos) return arg;
    std::string quoted = "\"";
    std::size_t backslashes = 0;
    for (char c : arg) {
        if (c == '\\') {
            ++backslashes;
            continue;
        }
        // Before a quote, n backslashes become 2n + 1: one backslash and a quote are written as
        // three backslashes and the quote. Before another character the run is written as it was.
        quoted.append(c == '"' ? 2 * backslashes + 1 : backslashes, '\\');
        backslashes = 0;
        quoted += c;
    }
    // Backslashes at the end now stand before the closing quote, so they are doubled to stay
    // literal.
    quoted.append(2 * backslashes, '\\');
    return quoted + "\"";
}

// A file that the started program inherits as its standard output or error.
HANDLE CreateInheritableFile(const std::string& path) {
    SECURITY_ATTRIBUTES inherit{sizeof inherit, nullptr, TRUE};
    return ::CreateFileA(path.c_str(), GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, &inherit,
                         CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
}

// Runs the command line directly, without cmd.exe, so that no character in it is special.
// The program's standard input is empty. Gives its exit status, or -1 when it cannot start.
int RunProcess(std::string commandLine, const std::string& out, const std::string& err) {
    SECURITY_ATTRIBUTES inherit{sizeof inherit, nullptr, TRUE};
    STARTUPINFOA startup{};
    startup.cb = sizeof startup;
    startup.dwFlags = STARTF_USESTDHANDLES;
    startup.hStdInput = ::CreateFileA("NUL", GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, &inherit,
                                      OPEN_EXISTING, 0, nullptr);
    startup.hStdOutput = CreateInheritableFile(out);
    startup.hStdError = CreateInheritableFile(err);
    PROCESS_INFORMATION process{};
    int status = -1;
    // The program is started only when both output files are open. The command line is passed as a
    // writable buffer, which is why the function takes its own copy of it.
    if (startup.hStdOutput != INVALID_HANDLE_VALUE && startup.hStdError != INVALID_HANDLE_VALUE &&
        ::CreateProcessA(nullptr, commandLine.data(), nullptr, nullptr, TRUE, 0, nullptr, nullptr,
                         &startup, &process)) {
        ::WaitForSingleObject(process.hProcess, INFINITE);
        DWORD code = 0;
        if (::GetExitCodeProcess(process.hProcess, &code)) status = static_cast<int>(code);
        ::CloseHandle(process.hThread);
        ::CloseHandle(process.hProcess);
    }
    // These handles are closed whether or not the program started; while one is open, the scratch
    // folder could not be deleted.
    for (HANDLE handle : {startup.hStdInput, startup.hStdOutput, startup.hStdError}) {
        if (handle != INVALID_HANDLE_VALUE) ::CloseHandle(handle);
    }
    return status;
}
#else
std::string Quote(const std::string& arg) {
    std::string quoted = "'";
    // Nothing can be escaped inside single quotes, so a quote closes the string, adds an escaped
    // quote and opens the string again: it's becomes 'it'\''s'.
    for (char c : arg) quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return quoted + "'";
}
#endif

}  // namespace

TempDir::TempDir() {
    std::random_device seed;
    const fs::path base = fs::temp_directory_path();
    for (;;) {
        fs::path candidate = base / ("mavrix-test-" + std::to_string(seed()));
        // The call gives false when the folder already exists, so a taken name leads to another
        // number and two tests do not share a folder. Other failures throw.
        if (fs::create_directory(candidate)) {
            m_path = candidate.string();
            return;
        }
    }
}

TempDir::~TempDir() {
    std::error_code ignored;
    // The owner's rights are added back first, since a folder that a test made unreadable or
    // read-only could not be emptied. Errors are swallowed because a destructor must not throw.
    fs::permissions(m_path, fs::perms::owner_all, fs::perm_options::add, ignored);
    fs::remove_all(m_path, ignored);
}

std::string TempDir::File(const std::string& name) const { return (fs::path(m_path) / name).string(); }

std::string TempDir::Write(const std::string& name, const pdb_writer::Bytes& bytes) const {
    const std::string path = File(name);
    pdb_writer::WriteFile(path, bytes);
    return path;
}

// Binary mode keeps the line ends as they are in the file. A file that cannot be opened gives an
// empty string, just as an empty file does.
std::string ReadWholeFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream content;
    content << in.rdbuf();
    return content.str();
}

ScopedTimeZone::ScopedTimeZone(const std::string& zone) {
    const char* previous = std::getenv("TZ");
    // The flag keeps an unset variable apart from one set to an empty text. The value is copied
    // because the pointer from getenv may not survive the change that SetZone makes.
    m_hadPrevious = previous != nullptr;
    if (previous) m_previous = previous;
    SetZone(zone.c_str());
}

// Nested scopes must end in the reverse order of their start, as local variables do, or the wrong
// zone is left behind.
ScopedTimeZone::~ScopedTimeZone() { SetZone(m_hadPrevious ? m_previous.c_str() : nullptr); }

const char* CliPath() { return MAVRIX_CLI; }

std::string TextMode(std::string text) {
#ifdef _WIN32
    // The search goes on behind the inserted return and its newline, or it would find the same
    // newline again: in "a\nb" it is found at 1 and the next search starts at 3.
    for (std::size_t at = text.find('\n'); at != std::string::npos; at = text.find('\n', at + 2)) {
        text.insert(at, 1, '\r');
    }
#endif
    return text;
}

CliResult RunCli(const std::vector<std::string>& args, const std::string& zone) {
#ifdef _WIN32
    TempDir scratch;
    const std::string out = scratch.File("stdout");
    const std::string err = scratch.File("stderr");
    std::string command = Quote(MAVRIX_CLI);
    for (const std::string& arg : args) command.append(" ").append(Quote(arg));  // "+" here trips a false -Wrestrict of GCC 12

    // Set before the start, because the program takes the zone from the environment it inherits.
    ScopedTimeZone timeZone(zone);
    CliResult result;
    // Standard output and error stay in text mode: each "\n" that the program writes
    // there arrives as "\r\n".
    result.status = RunProcess(command, out, err);
    result.out = ReadWholeFile(out);
    result.err = ReadWholeFile(err);
    return result;
#else
    ScopedTimeZone timeZone(zone);
    return RunCliInShell("", args);
#endif
}

#ifndef _WIN32
std::string ShellQuote(const std::string& text) { return Quote(text); }

namespace {

ScriptResult RunScript(const char* interpreter, const std::string& script, const std::vector<std::string>& args) {
    TempDir scratch;
    const std::string output = scratch.File("output");
    std::string command = interpreter + (" " + Quote(script));
    for (const std::string& arg : args) command.append(" ").append(Quote(arg));
    // The order counts: 2>&1 joins standard error to the file only when it comes after the
    // redirection of standard output.
    command.append(" >").append(Quote(output)).append(" 2>&1");
    // The status is handed on undecoded, unlike in RunCliInShell: 0 is success, but under Linux a
    // script that exits with 1 gives 256.
    const int status = std::system(command.c_str());
    return {status, ReadWholeFile(output)};
}

}  // namespace

ScriptResult RunPython(const std::string& script, const std::vector<std::string>& args) {
    return RunScript("python3", script, args);
}

ScriptResult RunNode(const std::string& script, const std::vector<std::string>& args) {
    return RunScript("node", script, args);
}

CliResult RunCliInShell(const std::string& before, const std::vector<std::string>& args, const std::string& output) {
    TempDir scratch;
    const std::string out = scratch.File("stdout");
    const std::string err = scratch.File("stderr");
    // With exec the program replaces the shell, so limits set by `before` hold for it, and a
    // signal that ends it shows in the raw status instead of being turned into an exit code by the
    // shell.
    std::string command = before + " exec " + Quote(MAVRIX_CLI);
    for (const std::string& arg : args) command.append(" ").append(Quote(arg));  // "+" here trips a false -Wrestrict of GCC 12
    // When the caller redirects standard output, the scratch file is not created and result.out
    // stays empty.
    command += (output.empty() ? " >" + Quote(out) : " " + output) + " 2>" + Quote(err);
    const int raw = std::system(command.c_str());
    CliResult result;
    // An end by a signal is given as 128 plus its number, as shells do: SIGKILL, 9, gives 137.
    result.status = WIFEXITED(raw) ? WEXITSTATUS(raw) : 128 + WTERMSIG(raw);
    result.out = ReadWholeFile(out);
    result.err = ReadWholeFile(err);
    return result;
}
#endif

#ifdef _WIN32
// Share mode 0 makes the open fail while someone else has the file open, and shuts others out
// while this handle lives. On failure m_handle stays -1, which holds() reports.
WriterHold::WriterHold(const std::string& path) {
    const HANDLE handle = ::CreateFileA(path.c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_EXISTING,
                                        FILE_ATTRIBUTE_NORMAL, nullptr);
    if (handle != INVALID_HANDLE_VALUE) m_handle = reinterpret_cast<std::intptr_t>(handle);
}

WriterHold::~WriterHold() {
    if (m_handle != -1) ::CloseHandle(reinterpret_cast<HANDLE>(m_handle));
}

bool IsHeldByAReader(const std::string& path) {
    const HANDLE handle = ::CreateFileA(path.c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (handle != INVALID_HANDLE_VALUE) {
        ::CloseHandle(handle);
        return false;
    }
    // Only a sharing violation counts as held; a missing file or a refused access gives false.
    return ::GetLastError() == ERROR_SHARING_VIOLATION;
}
#else
WriterHold::WriterHold(const std::string& path) {
    // The lock belongs to the open file, not to this process alone, so a descriptor inherited by a
    // started program would keep it after the close here. O_CLOEXEC prevents that.
    const int fd = ::open(path.c_str(), O_RDWR | O_CLOEXEC);
    if (fd < 0) return;
    // LOCK_NB gives up at once instead of waiting for the present holder; m_handle then stays -1.
    if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
        ::close(fd);
        return;
    }
    m_handle = fd;
}

WriterHold::~WriterHold() {
    if (m_handle != -1) ::close(static_cast<int>(m_handle));
}

bool IsHeldByAReader(const std::string& path) {
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return false;
    // Shared and exclusive locks both refuse this one, so a WriterHold on the path counts as held
    // too. errno is read before close can change it; a lock that was granted ends with that close.
    const bool held = ::flock(fd, LOCK_EX | LOCK_NB) != 0 && errno == EWOULDBLOCK;
    ::close(fd);
    return held;
}
#endif

}  // namespace test_support

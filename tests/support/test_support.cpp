#include "tests/support/test_support.h"

#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <random>
#include <sstream>

#ifdef _WIN32
#include <process.h>
#else
#include <sys/wait.h>
#endif

namespace fs = std::filesystem;

namespace test_support {

namespace {

void SetZone(const char* zone) {
#ifdef _WIN32
    _putenv_s("TZ", zone ? zone : "");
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

std::string Quote(const std::string& arg) {
#ifdef _WIN32
    return "\"" + arg + "\"";
#else
    std::string quoted = "'";
    for (char c : arg) quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return quoted + "'";
#endif
}

}  // namespace

TempDir::TempDir() {
    std::random_device seed;
    const fs::path base = fs::temp_directory_path();
    for (;;) {
        fs::path candidate = base / ("mavrix-test-" + std::to_string(seed()));
        if (fs::create_directory(candidate)) {
            m_path = candidate.string();
            return;
        }
    }
}

TempDir::~TempDir() {
    std::error_code ignored;
    fs::permissions(m_path, fs::perms::owner_all, fs::perm_options::add, ignored);
    fs::remove_all(m_path, ignored);
}

std::string TempDir::File(const std::string& name) const { return (fs::path(m_path) / name).string(); }

std::string TempDir::Write(const std::string& name, const pdb_writer::Bytes& bytes) const {
    const std::string path = File(name);
    pdb_writer::WriteFile(path, bytes);
    return path;
}

std::string ReadWholeFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream content;
    content << in.rdbuf();
    return content.str();
}

ScopedTimeZone::ScopedTimeZone(const std::string& zone) {
    const char* previous = std::getenv("TZ");
    m_hadPrevious = previous != nullptr;
    if (previous) m_previous = previous;
    SetZone(zone.c_str());
}

ScopedTimeZone::~ScopedTimeZone() { SetZone(m_hadPrevious ? m_previous.c_str() : nullptr); }

CliResult RunCli(const std::vector<std::string>& args, const std::string& zone) {
    TempDir scratch;
    const std::string out = scratch.File("stdout");
    const std::string err = scratch.File("stderr");
    std::string command = Quote(MAVRIX_CLI);
    for (const std::string& arg : args) command += " " + Quote(arg);
    command += " >" + Quote(out) + " 2>" + Quote(err);

    ScopedTimeZone timeZone(zone);
#ifdef _WIN32
    command = "\"" + command + "\"";  // cmd /c strips one pair of outer quotes
#endif
    const int raw = std::system(command.c_str());
    CliResult result;
#ifdef _WIN32
    result.status = raw;
#else
    result.status = WIFEXITED(raw) ? WEXITSTATUS(raw) : 128 + WTERMSIG(raw);
#endif
    result.out = ReadWholeFile(out);
    result.err = ReadWholeFile(err);
    return result;
}

}  // namespace test_support

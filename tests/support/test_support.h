// What the tests share: scratch files, the time zone, and running mavrix-cli.
#pragma once

#include <string>
#include <vector>

#include "tools/pdb_writer/pdb_writer.h"

namespace test_support {

// A fresh folder for one test, removed with everything in it at the end.
class TempDir {
public:
    TempDir();
    ~TempDir();
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;

    const std::string& path() const { return m_path; }
    // The path of `name` inside the folder.
    std::string File(const std::string& name) const;
    // Writes `bytes` to `name` inside the folder and gives its path.
    std::string Write(const std::string& name, const pdb_writer::Bytes& bytes) const;

private:
    std::string m_path;
};

std::string ReadWholeFile(const std::string& path);

// Sets the process's time zone (a POSIX TZ text such as "UTC0" or "EST5EDT") for as long
// as it lives.
class ScopedTimeZone {
public:
    explicit ScopedTimeZone(const std::string& zone);
    ~ScopedTimeZone();

private:
    std::string m_previous;
    bool m_hadPrevious;
};

struct CliResult {
    int status = -1;
    std::string out;
    std::string err;
};

// Runs the mavrix-cli under test with `args`, in the time zone `zone`, and collects its
// exit status and both output streams.
CliResult RunCli(const std::vector<std::string>& args, const std::string& zone = "UTC0");

}  // namespace test_support

// What the tests share: scratch files, the time zone, and running mavrix-cli.
#pragma once

#include <cstdint>
#include <random>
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

// Numbers and bytes from a fixed seed, for the tests that try many odd files.
class RandomSource {
public:
    explicit RandomSource(std::uint32_t seed) : m_engine(seed) {}
    std::uint32_t operator()() { return static_cast<std::uint32_t>(m_engine()); }
    std::uint32_t Below(std::uint32_t n) { return (*this)() % n; }
    pdb_writer::Bytes Bytes(std::uint32_t size) {
        pdb_writer::Bytes bytes(size);
        for (auto& byte : bytes) byte = static_cast<std::uint8_t>((*this)());
        return bytes;
    }

private:
    std::mt19937 m_engine;
};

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

// Holds a file as a program that writes it does (POSIX: an exclusive lock; Windows: open
// without sharing), for as long as it lives.
class WriterHold {
public:
    explicit WriterHold(const std::string& path);
    ~WriterHold();
    WriterHold(const WriterHold&) = delete;
    WriterHold& operator=(const WriterHold&) = delete;
    bool holds() const { return m_handle != -1; }

private:
    std::intptr_t m_handle = -1;
};

// Whether a reader holds `path` now, so that a writer could not hold it.
bool IsHeldByAReader(const std::string& path);

struct CliResult {
    int status = -1;
    std::string out;
    std::string err;
};

// The mavrix-cli under test.
const char* CliPath();

// Runs the mavrix-cli under test with `args`, in the time zone `zone`, and collects its
// exit status and both output streams.
CliResult RunCli(const std::vector<std::string>& args, const std::string& zone = "UTC0");

// `text` as a text-mode standard stream carries it: on Windows each "\n" as "\r\n".
std::string TextMode(std::string text);

#ifndef _WIN32
// Runs mavrix-cli through the shell: `before` is shell text run first in the same shell
// (such as "ulimit -f 8;"), `output` the redirection of standard output in place of the
// capture (such as ">> 'db.pdb'"; empty: captured into `out`).
CliResult RunCliInShell(const std::string& before, const std::vector<std::string>& args,
                        const std::string& output = "");
// Quotes `text` for the shell.
std::string ShellQuote(const std::string& text);

// Runs `python3 SCRIPT ARGS...` (a reading back of an output by a Python library): its exit
// status as std::system gives it, and what it printed, standard error after standard output.
struct ScriptResult {
    int status;
    std::string output;
};
ScriptResult RunPython(const std::string& script, const std::vector<std::string>& args);
// The same with `node SCRIPT ARGS...` (the FHIR validators of tests/fhir).
ScriptResult RunNode(const std::string& script, const std::vector<std::string>& args);
#endif

}  // namespace test_support

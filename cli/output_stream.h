// An OUT of export or merge that is no file of its own but one of the process's open
// descriptors: `-` for standard output, or a name that the system gives a descriptor
// (/dev/stdout, /dev/stderr, /dev/fd/N, /proc/self/fd/N). The output goes into the
// descriptor where it stands, as the shell's redirection left it (`>> log.csv` keeps the
// lines before), and never into a database that is read; a format that needs a file of its
// own (sqlite) cannot go there. On a terminal each control character of the bytes that
// would act on it (ESC, BEL, a C1 control) is shown as \xNN (TerminalEscaper); into a file
// or a pipe the bytes are exact.
#pragma once

#include <cstdio>
#include <memory>
#include <optional>
#include <string>

#include "output/byte_sink.h"

// The descriptor that OUT writes into, or nothing for an OUT that is a file to replace.
std::optional<int> OutputDescriptor(const std::string& out);

// "standard input", "standard output", "standard error", "descriptor N".
std::string DescriptorName(int descriptor);

// Where the bytes of an export go when OUT is a descriptor.
class OutputStream {
public:
    // `out` as given, and the descriptor it names.
    OutputStream(const std::string& out, int descriptor);
    ~OutputStream();
    OutputStream(const OutputStream&) = delete;
    OutputStream& operator=(const OutputStream&) = delete;

    // Why nothing may go there (standard input, a descriptor not open for writing), or nothing.
    const std::optional<std::string>& Refusal() const { return m_refusal; }
    int Descriptor() const { return m_descriptor; }
    // OUT in a message: "standard output" for `-`, else its name; Quoted as a sentence
    // names a file ("will not write to '/dev/stdout': ...").
    const std::string& Name() const { return m_name; }
    std::string Quoted() const;

    ByteSink& Sink() { return *m_sink; }  // not when refused
    // What was written so far goes out (before a message about what failed).
    void Flush();
    // Whether every byte went out; complains otherwise, `what` naming the output ("export").
    bool Written(const char* what);

private:
    class TerminalSink;

    const int m_descriptor;
    const std::string m_name;
    const bool m_standard;  // `-`
    std::FILE* m_stream = nullptr;  // null when refused
    bool m_owned = false;  // m_stream is a stream of its own on a copy of the descriptor
    std::optional<std::string> m_refusal;
    std::unique_ptr<ByteSink> m_sink;
    TerminalSink* m_terminal = nullptr;  // m_sink, on a terminal
};

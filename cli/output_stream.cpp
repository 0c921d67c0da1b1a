#include "cli/output_stream.h"

#include <cerrno>

#ifdef _WIN32
#include <fcntl.h>
#include <io.h>
#else
#include <unistd.h>
#endif

#include "cli/messages.h"
#include "platform/file_status.h"
#include "platform/terminal.h"
#include "decode/terminal_text.h"

namespace {

constexpr int kStandardInput = 0, kStandardOutput = 1, kStandardError = 2;

// A stream of its own on a copy of `descriptor`, so that closing it leaves the descriptor
// open; null, with errno, when the descriptor is not open for writing.
std::FILE* StreamOnACopyOf(int descriptor) {
#ifdef _WIN32
    (void)descriptor;  // Windows names no other descriptor
    errno = EBADF;
    return nullptr;
#else
    const int copy = ::dup(descriptor);
    if (copy < 0) return nullptr;
    std::FILE* stream = ::fdopen(copy, "wb");
    if (stream == nullptr) {
        const int error = errno;
        ::close(copy);
        errno = error;
    }
    return stream;
#endif
}

}  // namespace

// A terminal: the bytes with the controls that would act on it escaped.
class OutputStream::TerminalSink : public ByteSink {
public:
    explicit TerminalSink(std::FILE* stream) : m_stream(stream) {}
    bool Write(const char* data, std::size_t size) override { return Put(m_escaper.Shown({data, size})); }
    // What the last piece held back.
    bool Finish() { return Put(m_escaper.Finish()); }

private:
    bool Put(const std::string& bytes) { return std::fwrite(bytes.data(), 1, bytes.size(), m_stream) == bytes.size(); }

    std::FILE* const m_stream;
    TerminalEscaper m_escaper;
};

std::optional<int> OutputDescriptor(const std::string& out) {
    if (out == "-") return kStandardOutput;
    return DescriptorNamed(out);
}

std::string DescriptorName(int descriptor) {
    switch (descriptor) {
        case kStandardInput: return "standard input";
        case kStandardOutput: return "standard output";
        case kStandardError: return "standard error";
        default: break;
    }
    return "descriptor " + std::to_string(descriptor);
}

OutputStream::OutputStream(const std::string& out, int descriptor)
    : m_descriptor(descriptor), m_name(out == "-" ? "standard output" : out), m_standard(out == "-") {
    if (descriptor == kStandardInput) {
        m_refusal = "will not write to " + Quoted() + ": it is standard input";
    } else if (descriptor == kStandardOutput) {
        m_stream = stdout;
    } else if (descriptor == kStandardError) {
        m_stream = stderr;
    } else {
        m_stream = StreamOnACopyOf(descriptor);
        m_owned = m_stream != nullptr;
        if (m_stream == nullptr) {
            const int error = errno;
            const std::string why = error == EBADF    ? "is not open"
                                    : error == EINVAL ? "is not open for writing"  // fdopen: read only
                                                      : "cannot be written (" + SystemErrorText(error) + ")";
            m_refusal = m_name + ": " + DescriptorName(descriptor) + " " + why;
        }
    }
    if (m_stream == nullptr) return;  // refused: nothing is written
#ifdef _WIN32
    _setmode(_fileno(m_stream), _O_BINARY);  // the lines carry their own line ends
#endif
    if (IsTerminal(descriptor)) {
        auto terminal = std::make_unique<TerminalSink>(m_stream);
        m_terminal = terminal.get();
        m_sink = std::move(terminal);
    } else {
        m_sink = std::make_unique<StreamSink>(m_stream);
    }
}

OutputStream::~OutputStream() {
    if (m_owned) std::fclose(m_stream);
}

std::string OutputStream::Quoted() const { return m_standard ? m_name : ::Quoted(m_name); }

void OutputStream::Flush() {
    if (m_terminal != nullptr) m_terminal->Finish();
    if (m_stream != nullptr) std::fflush(m_stream);
}

bool OutputStream::Written(const char* what) {
    if (m_stream == nullptr) return false;
    if (m_terminal != nullptr) m_terminal->Finish();  // a failure shows in the stream's error
    return StreamWritten(m_stream, m_name, what);
}

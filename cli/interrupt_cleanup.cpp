#include "cli/interrupt_cleanup.h"

#ifdef _WIN32

// Windows ends a console program on Ctrl+C from another thread, where the open temporary
// file cannot be removed; nothing is done there.
InterruptCleanup::InterruptCleanup() = default;
InterruptCleanup::~InterruptCleanup() = default;
void InterruptCleanup::Guard(const std::function<void()>& step, const ReplacingFile&) { step(); }

#else

#include <signal.h>
#include <iterator>
#include <unistd.h>

namespace {

constexpr int kSignals[] = {SIGINT, SIGTERM, SIGHUP};

// The temporary file to remove, and the private folder it is in, or null; written only
// while the signals are held back.
const char* volatile g_temporary = nullptr;
const char* volatile g_folder = nullptr;
struct sigaction g_previous[std::size(kSignals)];
bool g_installed[std::size(kSignals)];  // not for a signal ignored at the start (nohup, a background job)

void RemoveAndEnd(int signal) {
    if (const char* path = g_temporary) ::unlink(path);
    if (const char* folder = g_folder) ::rmdir(folder);
    ::signal(signal, SIG_DFL);  // then end as the signal would have ended us
    ::raise(signal);
}

sigset_t Signals() {
    sigset_t set;
    sigemptyset(&set);
    for (int signal : kSignals) sigaddset(&set, signal);
    return set;
}

}  // namespace

InterruptCleanup::InterruptCleanup() {
    struct sigaction action {};
    action.sa_handler = RemoveAndEnd;
    action.sa_mask = Signals();
    for (std::size_t i = 0; i < std::size(kSignals); ++i) {
        // Whoever started the tool with a signal ignored wants it to live through that signal.
        g_installed[i] = ::sigaction(kSignals[i], nullptr, &g_previous[i]) == 0 && g_previous[i].sa_handler != SIG_IGN;
        if (g_installed[i]) ::sigaction(kSignals[i], &action, nullptr);
    }
}

InterruptCleanup::~InterruptCleanup() {
    g_temporary = nullptr;
    g_folder = nullptr;
    for (std::size_t i = 0; i < std::size(kSignals); ++i) {
        if (g_installed[i]) ::sigaction(kSignals[i], &g_previous[i], nullptr);
    }
}

void InterruptCleanup::Guard(const std::function<void()>& step, const ReplacingFile& file) {
    const sigset_t signals = Signals();
    sigset_t before;
    ::sigprocmask(SIG_BLOCK, &signals, &before);
    const auto note = [&] {
        g_temporary = file.TemporaryPath().empty() ? nullptr : file.TemporaryPath().c_str();
        g_folder = file.PrivateFolder().empty() ? nullptr : file.PrivateFolder().c_str();
    };
    try {
        step();
    } catch (...) {
        note();
        ::sigprocmask(SIG_SETMASK, &before, nullptr);
        throw;
    }
    note();
    ::sigprocmask(SIG_SETMASK, &before, nullptr);
}

#endif

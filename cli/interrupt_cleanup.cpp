#include "cli/interrupt_cleanup.h"

#ifdef _WIN32

// Windows ends a console program on Ctrl+C from another thread, where the open temporary
// file cannot be removed; nothing is done there.
class InterruptNotes {};
struct HeldSignals {};

InterruptCleanup::InterruptCleanup(std::size_t) {}
InterruptCleanup::~InterruptCleanup() = default;
ExportGuard& InterruptCleanup::ForExport(std::size_t) { return *this; }
void InterruptCleanup::Guard(const std::function<void()>& step, const ReplacingFile&) { step(); }

SignalsHeldForNewThreads::SignalsHeldForNewThreads() = default;
SignalsHeldForNewThreads::~SignalsHeldForNewThreads() = default;

#else

#include <signal.h>
#include <time.h>
#include <unistd.h>

#include <atomic>
#include <iterator>
#include <vector>

namespace {

constexpr int kSignals[] = {SIGINT, SIGTERM, SIGHUP};

sigset_t Signals() {
    sigset_t set;
    sigemptyset(&set);
    for (int signal : kSignals) sigaddset(&set, signal);
    return set;
}

// The temporary file of one export, and the private folder it is in, or null; written only
// while the signals are held back in the export's thread.
struct Note {
    std::atomic<const char*> temporary{nullptr};
    std::atomic<const char*> folder{nullptr};
};

}  // namespace

class InterruptNotes {
public:
    explicit InterruptNotes(std::size_t exports) : m_notes(exports) {
        m_guards.reserve(exports);
        for (Note& note : m_notes) m_guards.emplace_back(*this, note);
    }

    ExportGuard& ForExport(std::size_t index) { return m_guards.at(index); }

    // Removes every noted file once no step is under way (a step of another thread ends in
    // a moment, its note then names what exists), or once a second has passed: a step
    // that waits for something the interrupted thread holds would never end.
    void RemoveAll() {
        m_ending.store(true);
        const long long start = Nanoseconds();
        while (m_stepsUnderway.load() != 0 && Nanoseconds() - start < 1'000'000'000) {
        }
        for (const Note& note : m_notes) {
            if (const char* path = note.temporary.load()) ::unlink(path);
            if (const char* folder = note.folder.load()) ::rmdir(folder);
        }
    }

private:
    // The monotonic clock, which a signal handler may read.
    static long long Nanoseconds() {
        timespec now{};
        ::clock_gettime(CLOCK_MONOTONIC, &now);
        return now.tv_sec * 1'000'000'000LL + now.tv_nsec;
    }

    class NoteGuard : public ExportGuard {
    public:
        NoteGuard(InterruptNotes& notes, Note& note) : m_notes(notes), m_note(note) {}

        void Guard(const std::function<void()>& step, const ReplacingFile& file) override {
            const sigset_t signals = Signals();
            sigset_t before;
            ::pthread_sigmask(SIG_BLOCK, &signals, &before);
            m_notes.m_stepsUnderway.fetch_add(1);
            if (m_notes.m_ending.load()) {  // another thread removes the files and ends the program
                m_notes.m_stepsUnderway.fetch_sub(1);
                for (;;) ::pause();
            }
            const auto note = [&] {
                m_note.temporary.store(file.TemporaryPath().empty() ? nullptr : file.TemporaryPath().c_str());
                m_note.folder.store(file.PrivateFolder().empty() ? nullptr : file.PrivateFolder().c_str());
                m_notes.m_stepsUnderway.fetch_sub(1);
                ::pthread_sigmask(SIG_SETMASK, &before, nullptr);
            };
            try {
                step();
            } catch (...) {
                note();
                throw;
            }
            note();
        }

    private:
        InterruptNotes& m_notes;
        Note& m_note;
    };

    std::vector<Note> m_notes;
    std::vector<NoteGuard> m_guards;
    std::atomic<int> m_stepsUnderway{0};
    std::atomic<bool> m_ending{false};
};

namespace {

// The notes of the cleanup in force, or null.
std::atomic<InterruptNotes*> g_notes{nullptr};
struct sigaction g_previous[std::size(kSignals)];
bool g_installed[std::size(kSignals)];  // not for a signal ignored at the start (nohup, a background job)

void RemoveAndEnd(int signal) {
    if (InterruptNotes* notes = g_notes.load()) notes->RemoveAll();
    ::signal(signal, SIG_DFL);  // then end as the signal would have ended us
    ::raise(signal);
}

}  // namespace

InterruptCleanup::InterruptCleanup(std::size_t exports) : m_notes(std::make_unique<InterruptNotes>(exports)) {
    g_notes.store(m_notes.get());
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
    for (std::size_t i = 0; i < std::size(kSignals); ++i) {
        if (g_installed[i]) ::sigaction(kSignals[i], &g_previous[i], nullptr);
    }
    g_notes.store(nullptr);
}

ExportGuard& InterruptCleanup::ForExport(std::size_t index) { return m_notes->ForExport(index); }

void InterruptCleanup::Guard(const std::function<void()>& step, const ReplacingFile& file) {
    ForExport(0).Guard(step, file);
}

struct HeldSignals {
    sigset_t mask;
};

SignalsHeldForNewThreads::SignalsHeldForNewThreads() : m_before(std::make_unique<HeldSignals>()) {
    const sigset_t signals = Signals();
    ::pthread_sigmask(SIG_BLOCK, &signals, &m_before->mask);
}

SignalsHeldForNewThreads::~SignalsHeldForNewThreads() { ::pthread_sigmask(SIG_SETMASK, &m_before->mask, nullptr); }

#endif

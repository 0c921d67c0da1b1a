// Keeps an interruption (SIGINT, SIGTERM, SIGHUP) from leaving an export's temporary file
// behind: while one exists, the signal removes it, and the private folder it is in (a
// library's file), before the program ends by the signal. A new file without a name
// (O_TMPFILE) needs nothing: it has its name only within Commit, whose signals are held.
// A signal handler can only reach state of the process, so this holds the temporary path
// of each export that may run at once (a batch's jobs); an export's steps that create,
// rename or remove its file run with the signals held back in their thread, and the
// handler, in whichever thread it runs, waits for the steps under way in the others, so
// that every noted path is a file that exists. The wait for a FIFO's reader lets the
// signals through (ReplacingFile), so none is held back for long.
// A signal that was ignored when the tool started (nohup, a shell's background job) is
// left ignored: the export then lives through it.
#pragma once

#include <cstddef>
#include <memory>

#include "output/export.h"

class InterruptNotes;  // what the handler reads
struct HeldSignals;     // a thread's signals as they were

class InterruptCleanup : public ExportGuard {
public:
    // Installs the handlers, with room for the files of `exports` exports at once.
    explicit InterruptCleanup(std::size_t exports = 1);
    ~InterruptCleanup() override;  // restores the handlers of before
    InterruptCleanup(const InterruptCleanup&) = delete;
    InterruptCleanup& operator=(const InterruptCleanup&) = delete;

    // The guard of export `index` (below `exports`), which one thread at a time uses.
    ExportGuard& ForExport(std::size_t index);

    // The guard of export 0.
    void Guard(const std::function<void()>& step, const ReplacingFile& file) override;

private:
    std::unique_ptr<InterruptNotes> m_notes;
};

// While it lives, this thread holds the signals back, and so does every thread it starts
// meanwhile, for good: a batch's jobs then never run the handler, which runs in the thread
// that waits for them, where it interrupts no job's step and holds nothing a step needs.
class SignalsHeldForNewThreads {
public:
    SignalsHeldForNewThreads();
    ~SignalsHeldForNewThreads();  // this thread's signals as they were
    SignalsHeldForNewThreads(const SignalsHeldForNewThreads&) = delete;
    SignalsHeldForNewThreads& operator=(const SignalsHeldForNewThreads&) = delete;

private:
    std::unique_ptr<HeldSignals> m_before;
};

// Keeps an interruption (SIGINT, SIGTERM, SIGHUP) from leaving an export's temporary file
// behind: while one exists, the signal removes it, and the private folder it is in (a
// library's file), before the program ends by the signal. A new file without a name
// (O_TMPFILE) needs nothing: it has its name only within Commit, whose signals are held.
// A signal handler can only reach state of the process, so this holds the one temporary
// path of the run; the export's steps that create, rename or remove the file run with the
// signals held back, so the noted path is always the file that exists. The wait for a
// FIFO's reader lets the signals through (ReplacingFile), so none is held back for long.
// A signal that was ignored when the tool started (nohup, a shell's background job) is
// left ignored: the export then lives through it.
#pragma once

#include "output/export.h"

class InterruptCleanup : public ExportGuard {
public:
    InterruptCleanup();   // installs the handlers
    ~InterruptCleanup() override;  // restores the handlers of before

    void Guard(const std::function<void()>& step, const ReplacingFile& file) override;
};

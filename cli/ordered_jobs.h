// Jobs run side by side whose results are taken in their order: a batch's exports, whose
// lines on standard error follow the order of the inputs.
#pragma once

#include <cstddef>
#include <functional>

// Runs jobs 0 to `count` - 1 on `threads` threads (started here, each job on one of them,
// in the order of the jobs), and calls `finished(job)` in the calling thread, in the order
// of the jobs, once the job and every one before it have run. `run(job, thread)` gets the
// index of its thread (below `threads`), whose state it may use as its own. With one
// thread, each job runs in the calling thread, `finished` right after it. The threads
// never take the interruption signals (SignalsHeldForNewThreads): the calling thread does.
// An exception of a job stops the taking of jobs; it is thrown here once the jobs under
// way have ended and those before it are finished.
void RunInOrder(std::size_t count, std::size_t threads, const std::function<void(std::size_t job, std::size_t thread)>& run,
                const std::function<void(std::size_t job)>& finished);

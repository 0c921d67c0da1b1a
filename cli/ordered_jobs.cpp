/*
 * Worker threads take job numbers from a shared counter while the calling thread walks the same
 * numbers in order, waiting for each before it calls `finished`. The mutex guards the done flags,
 * the awaited job and the failures; the counter and the stop flag are atomic. Workers use this
 * function's locals by reference, so they are joined before a failure is rethrown.
 */
#include "cli/ordered_jobs.h"

#include <atomic>
#include <condition_variable>
#include <exception>
#include <mutex>
#include <system_error>
#include <thread>
#include <vector>

#include "cli/interrupt_cleanup.h"

void RunInOrder(std::size_t count, std::size_t threads, const std::function<void(std::size_t job, std::size_t thread)>& run,
                const std::function<void(std::size_t job)>& finished) {
    if (threads <= 1) {
        for (std::size_t job = 0; job < count; ++job) {
            run(job, 0);
            finished(job);
        }
        return;
    }
    std::mutex mutex;
    std::condition_variable ran;
    std::vector<char> done(count, 0);  // under `mutex`
    std::size_t awaited = 0;           // the job the calling thread waits for, under `mutex`
    std::vector<std::exception_ptr> failures(count);
    std::atomic<std::size_t> next{0};
    std::atomic<bool> stopped{false};
    const auto work = [&](std::size_t thread) {
        // The stop flag is read before a number is taken, so a number once taken is run. With 3
        // jobs and 2 threads, the numbers 3 and 4 end the workers.
        for (std::size_t job; !stopped.load() && (job = next.fetch_add(1)) < count;) {
            std::exception_ptr failure;
            try {
                run(job, thread);
            } catch (...) {
                failure = std::current_exception();
                stopped.store(true);
            }
            const std::lock_guard lock(mutex);
            failures[job] = failure;
            done[job] = 1;
            if (job == awaited) ran.notify_one();  // a later job waits, unseen, for those before it
        }
    };
    std::vector<std::thread> workers;
    {
        const SignalsHeldForNewThreads held;
        try {
            for (std::size_t thread = 0; thread < threads; ++thread) workers.emplace_back(work, thread);
        } catch (const std::system_error&) {  // the system gives no more threads: those there are do the jobs
        }
    }
    // Not even one thread could be started: the jobs all run here first, and the loop below then
    // finds them done without waiting.
    if (workers.empty()) work(0);
    std::exception_ptr failure;
    for (std::size_t job = 0; job < count && !failure; ++job) {
        {
            std::unique_lock lock(mutex);
            awaited = job;
            ran.wait(lock, [&] { return done[job] != 0; });  // taken before any later job, so it ends
            failure = failures[job];
        }
        if (!failure) finished(job);
    }
    stopped.store(true);
    for (std::thread& worker : workers) worker.join();
    if (failure) std::rethrow_exception(failure);
}

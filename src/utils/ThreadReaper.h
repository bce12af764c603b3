#pragma once
// Process-lifetime owner of the worker threads that outlived their owners: an
// export still winding down when its runner is deleted, an atlas build still
// inside one decode when the registry shut down, the start-up encoder probe.
// Their bodies hold only shared state, so they may finish on their own; the
// reaper makes sure they have finished before the entry point tears down SDL,
// FFmpeg's globals and GL.
//
// Threads: adopt from any thread; joinAll from the entry point (or a test)
// after the composition root's work has stopped. One mutex guards the list;
// it is never held while a thread is joined.

#include <cstddef>
#include <mutex>
#include <vector>

#include "utils/WorkerThread.h"

namespace jx {

class ThreadReaper {
public:
    static ThreadReaper &instance();

    // Takes a thread whose owner goes away. Its stop is requested now; the
    // threads adopted earlier that have finished are joined on the way.
    void adopt(WorkerThread thread);
    // Requests stop on every adopted thread and joins them all, waiting as
    // long as it takes. Safe to call more than once.
    void joinAll() noexcept;
    // Threads adopted and not yet joined.
    std::size_t pending() const;

private:
    ThreadReaper() = default;
    ~ThreadReaper();

    mutable std::mutex mutex_;
    std::vector<WorkerThread> threads_; // under mutex_
};

} // namespace jx

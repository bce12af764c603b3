#include "utils/ThreadReaper.h"

#include <algorithm>

#include "utils/Log.h"

namespace jx {

ThreadReaper &ThreadReaper::instance() {
    // Never destroyed: the entry point joins it explicitly, and a static
    // destructor running after the loggers went would have nothing to log to.
    static ThreadReaper *reaper = new ThreadReaper;
    return *reaper;
}

ThreadReaper::~ThreadReaper() { joinAll(); }

void ThreadReaper::adopt(WorkerThread thread) {
    if (!thread.joinable()) return;
    thread.requestStop();
    std::vector<WorkerThread> done;
    {
        std::lock_guard lock(mutex_);
        auto firstDone = std::stable_partition(threads_.begin(), threads_.end(),
                                               [](const WorkerThread &t) { return !t.finished(); });
        std::move(firstDone, threads_.end(), std::back_inserter(done));
        threads_.erase(firstDone, threads_.end());
        SPDLOG_DEBUG("ThreadReaper: adopted worker '{}' ({} still pending)", thread.name(), threads_.size() + 1);
        threads_.push_back(std::move(thread));
    }
    // done joins here, outside the lock; their bodies have already returned.
}

void ThreadReaper::joinAll() noexcept {
    // Again until none is left: a thread being joined may hand over another.
    for (;;) {
        std::vector<WorkerThread> threads;
        {
            std::lock_guard lock(mutex_);
            threads.swap(threads_);
        }
        if (threads.empty()) return;
        for (auto &t : threads) t.requestStop();
        for (auto &t : threads) {
            if (!t.finished()) SPDLOG_INFO("ThreadReaper: waiting for worker '{}' to finish", t.name());
            t.join();
        }
    }
}

std::size_t ThreadReaper::pending() const {
    std::lock_guard lock(mutex_);
    return threads_.size();
}

} // namespace jx

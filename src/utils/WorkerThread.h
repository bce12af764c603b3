#pragma once
// The program's one way to run work off the GUI thread on a thread of its own.
//
// A WorkerThread is a joinable, named thread with a stop token. Its body runs
// inside runGuarded: an exception that escapes the body (a bad_alloc on a big
// frame, a throwing decoder) does not end the process; it becomes one error
// log line and the reason is handed to the failure callback, which turns it
// into the job's failure result. The destructor requests stop and joins, so no
// thread is ever detached. A thread that may outlive its owner (a job its owner
// cannot wait for) is handed to the ThreadReaper, which joins it at shutdown.
//
// Work on a Qt pool (QThreadPool, QtConcurrent) goes through guardedCall, which
// gives a pool job the same catch-all.
//
// Threads: construct, move, requestStop, join and destroy on the owning
// thread; requestStop, finished and waitFinished are safe from any thread.

#include <chrono>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <stop_token>
#include <string>
#include <string_view>
#include <thread>
#include <type_traits>

namespace jx {

// Runs body. When it throws, logs one error line naming the job and the
// reason and returns the reason; returns nothing when it returned normally.
std::optional<std::string> runGuarded(std::string_view jobName, const std::function<void()> &body) noexcept;

// Runs f through runGuarded and returns its value, or fallback (the job's
// failure result) when it threw. For pool jobs and futures.
template <class F, class R>
R guardedCall(std::string_view jobName, F &&f, R fallback) {
    std::optional<R> value;
    if (runGuarded(jobName, [&] { value.emplace(f()); }) || !value) return fallback;
    return std::move(*value);
}

class WorkerThread {
public:
    using Body = std::function<void(std::stop_token)>;
    // Called on the worker thread with the reason when the body threw.
    using OnFailure = std::function<void(const std::string &reason)>;

    WorkerThread() noexcept = default;
    // Starts body on a new thread named name (the first 15 bytes show in the
    // system's thread list).
    WorkerThread(std::string name, Body body, OnFailure onFailure = {});
    // Requests stop and joins.
    ~WorkerThread();
    WorkerThread(WorkerThread &&) noexcept = default;
    // Stops and joins the thread this object held before taking the other.
    WorkerThread &operator=(WorkerThread &&other) noexcept;
    WorkerThread(const WorkerThread &) = delete;
    WorkerThread &operator=(const WorkerThread &) = delete;

    bool joinable() const noexcept { return thread_.joinable(); }
    const std::string &name() const noexcept;
    // Raises the stop token the body watches; does not wait.
    void requestStop() noexcept;
    bool stopRequested() const noexcept;
    // True once the body (and its failure callback) returned.
    bool finished() const noexcept;
    // Waits up to timeout for the body to return; true when it did. Does not
    // join: join or hand the thread to the reaper afterwards.
    bool waitFinished(std::chrono::milliseconds timeout) const;
    // Waits for the body to return and joins. Called from the worker itself
    // (a thread cannot join itself) it hands the thread to the ThreadReaper.
    void join() noexcept;
    void stopAndJoin() noexcept;
    bool isCurrentThread() const noexcept;

private:
    struct State {
        std::string name;
        mutable std::mutex mutex;
        mutable std::condition_variable done;
        bool finished = false; // under mutex
    };
    std::shared_ptr<State> state_;
    std::jthread thread_;
};

} // namespace jx

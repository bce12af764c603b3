#include "utils/WorkerThread.h"

#include <exception>
#include <new>

#include "platform/ThreadPriority.h"
#include "utils/Log.h"
#include "utils/ThreadReaper.h"

namespace jx {

std::optional<std::string> runGuarded(std::string_view jobName, const std::function<void()> &body) noexcept {
    std::string reason;
    try {
        body();
        return std::nullopt;
    } catch (const std::bad_alloc &) {
        reason = "out of memory";
    } catch (const std::exception &e) {
        reason = e.what();
    } catch (...) {
        reason = "unknown exception";
    }
    try {
        SPDLOG_ERROR("worker '{}': job failed: {}", jobName, reason);
    } catch (...) {
        // Logging itself failed (out of memory); the result still says why.
    }
    return reason;
}

WorkerThread::WorkerThread(std::string name, Body body, OnFailure onFailure)
    : state_(std::make_shared<State>()) {
    state_->name = std::move(name);
    thread_ = std::jthread([state = state_, body = std::move(body),
                            onFailure = std::move(onFailure)](std::stop_token stop) {
        setCurrentThreadName(state->name.c_str());
        const std::optional<std::string> failure = runGuarded(state->name, [&] { body(stop); });
        if (failure && onFailure)
            (void)runGuarded(state->name + " (failure report)", [&] { onFailure(*failure); });
        std::lock_guard lock(state->mutex);
        state->finished = true;
        state->done.notify_all();
    });
}

WorkerThread::~WorkerThread() { stopAndJoin(); }

WorkerThread &WorkerThread::operator=(WorkerThread &&other) noexcept {
    if (this != &other) {
        stopAndJoin();
        state_ = std::move(other.state_);
        thread_ = std::move(other.thread_);
    }
    return *this;
}

const std::string &WorkerThread::name() const noexcept {
    static const std::string none;
    return state_ ? state_->name : none;
}

void WorkerThread::requestStop() noexcept { thread_.request_stop(); }

bool WorkerThread::stopRequested() const noexcept { return thread_.get_stop_token().stop_requested(); }

bool WorkerThread::finished() const noexcept {
    if (!state_) return true;
    std::lock_guard lock(state_->mutex);
    return state_->finished;
}

bool WorkerThread::waitFinished(std::chrono::milliseconds timeout) const {
    if (!state_) return true;
    std::unique_lock lock(state_->mutex);
    return state_->done.wait_for(lock, timeout, [this] { return state_->finished; });
}

bool WorkerThread::isCurrentThread() const noexcept { return thread_.get_id() == std::this_thread::get_id(); }

void WorkerThread::join() noexcept {
    if (!thread_.joinable()) return;
    if (isCurrentThread()) {
        // The owner went away on its own worker (its last reference was
        // dropped there); the reaper joins the thread once the body returns.
        SPDLOG_DEBUG("worker '{}': released on its own thread; handed to the reaper", name());
        WorkerThread self;
        self.state_ = std::move(state_);
        self.thread_ = std::move(thread_);
        ThreadReaper::instance().adopt(std::move(self));
        return;
    }
    thread_.join();
}

void WorkerThread::stopAndJoin() noexcept {
    requestStop();
    join();
}

} // namespace jx

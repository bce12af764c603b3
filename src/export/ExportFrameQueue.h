#pragma once
// A bounded hand-off of rendered frames from one parallel-export worker to
// the consumer that encodes them in timeline order.
//
// Threads: one producer (the worker) pushes, one consumer (the coordinator's
// thread) pops; close may come from either. mutex_ guards every field below
// it; notFull_ wakes the producer, notEmpty_ the consumer, close wakes both.

#include <condition_variable>
#include <cstdint>
#include <deque>
#include <mutex>
#include <optional>

#include "export/ExportConfig.h"

namespace jx {

class ExportFrameQueue {
public:
    explicit ExportFrameQueue(int32_t capacity) : capacity_(capacity < 1 ? 1 : capacity) {}

    // Blocks while full and open. False when the queue is closed; the frame
    // is then not taken.
    bool push(ExportRenderedFrame &&frame) {
        std::unique_lock lock(mutex_);
        notFull_.wait(lock, [this] { return closed_ || count_ < capacity_; });
        if (closed_) return false;
        frames_.push_back(std::move(frame));
        ++count_;
        notEmpty_.notify_one();
        return true;
    }

    // Blocks while empty and open. Frames queued before a close are still
    // handed out; nothing once the queue is closed and empty.
    std::optional<ExportRenderedFrame> pop() {
        std::unique_lock lock(mutex_);
        notEmpty_.wait(lock, [this] { return closed_ || count_ > 0; });
        if (count_ == 0) return std::nullopt;
        ExportRenderedFrame frame = std::move(frames_.front());
        frames_.pop_front();
        --count_;
        notFull_.notify_one();
        return frame;
    }

    void close() {
        std::lock_guard lock(mutex_);
        closed_ = true;
        notFull_.notify_all();
        notEmpty_.notify_all();
    }

    // Drops whatever is still queued (after the producer has gone).
    void discard() {
        std::lock_guard lock(mutex_);
        frames_.clear();
        count_ = 0;
        notFull_.notify_all();
    }

    int32_t capacity() const { return capacity_; }

private:
    const int32_t capacity_;
    std::mutex mutex_;
    std::condition_variable notFull_;
    std::condition_variable notEmpty_;
    std::deque<ExportRenderedFrame> frames_; // mutex_
    int32_t count_ = 0;                      // mutex_
    bool closed_ = false;                    // mutex_
};

} // namespace jx

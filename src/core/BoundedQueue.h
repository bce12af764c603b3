#pragma once
// A bounded FIFO of owned FFmpeg packets or frames for the playback pipeline's
// threads. Every operation runs under the queue's own mutex; producers wait on
// notFull, consumers on notEmpty. An empty entry (null item) marks the end of
// a stream. Each entry carries the seek serial it was produced under, so that
// a consumer can drop what a producer appended after a seek emptied the queue.

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <mutex>

extern "C" {
#include <libavcodec/packet.h>
#include <libavutil/frame.h>
}

namespace jx {

namespace detail {
inline AVPacket *newReference(const AVPacket *p) { return av_packet_clone(p); }
inline AVFrame *newReference(const AVFrame *f) { return av_frame_clone(f); }
inline void release(AVPacket *p) { av_packet_free(&p); }
inline void release(AVFrame *f) { av_frame_free(&f); }
} // namespace detail

template <typename T> class BoundedQueue {
public:
    struct Entry {
        T *item = nullptr;    // null: end-of-stream marker
        uint64_t serial = 0;  // seek serial of the producer when it made the item
    };

    explicit BoundedQueue(int32_t capacity = 1) { setCapacity(capacity); }
    ~BoundedQueue() { clear(); }
    BoundedQueue(const BoundedQueue &) = delete;
    BoundedQueue &operator=(const BoundedQueue &) = delete;

    // Appends a new reference to item (the caller keeps its own). Waits while
    // full unless dropNewestWhenFull; a full dropping queue or a closed one
    // frees the new reference. True when the item was appended.
    bool push(const T *item, uint64_t serial = 0)
    {
        T *ref = detail::newReference(item);
        if (!ref)
            return false;
        std::unique_lock lock(mutex_);
        if (dropNewestWhenFull_ && int32_t(items_.size()) >= capacity_) {
            lock.unlock();
            detail::release(ref);
            return false;
        }
        notFull_.wait(lock, [&] { return closed_ || int32_t(items_.size()) < capacity_; });
        if (closed_) {
            lock.unlock();
            detail::release(ref);
            return false;
        }
        items_.push_back({ref, serial});
        notEmpty_.notify_all();
        return true;
    }

    // Appends the end marker without waiting for room.
    void pushEndMarker(uint64_t serial = 0)
    {
        std::lock_guard lock(mutex_);
        items_.push_back({nullptr, serial});
        notEmpty_.notify_one();
    }

    // Waits up to timeoutMs (negative: no limit, 0: no wait) for an entry. False
    // on timeout or when closed and empty; the caller owns out.item.
    bool pop(Entry &out, int timeoutMs)
    {
        std::unique_lock lock(mutex_);
        auto ready = [&] { return !items_.empty() || closed_; };
        if (timeoutMs < 0)
            notEmpty_.wait(lock, ready);
        else if (timeoutMs > 0)
            notEmpty_.wait_for(lock, std::chrono::milliseconds(timeoutMs), ready);
        if (items_.empty())
            return false;
        out = items_.front();
        items_.pop_front();
        notFull_.notify_one();
        return true;
    }

    // Copies the head entry without taking it (the item stays owned by the
    // queue). Only meaningful for the single consumer, which alone pops.
    bool peek(Entry &out) const
    {
        std::lock_guard lock(mutex_);
        if (items_.empty())
            return false;
        out = items_.front();
        return true;
    }

    void close()
    {
        std::lock_guard lock(mutex_);
        closed_ = true;
        notEmpty_.notify_all();
        notFull_.notify_all();
    }

    // Frees every entry and wakes all producers.
    void clear()
    {
        std::deque<Entry> dropped;
        {
            std::lock_guard lock(mutex_);
            dropped.swap(items_);
            notFull_.notify_all();
        }
        for (auto &e : dropped)
            if (e.item)
                detail::release(e.item);
    }

    void setCapacity(int32_t n)
    {
        std::lock_guard lock(mutex_);
        capacity_ = n > 0 ? n : 1;
        notFull_.notify_all();
    }

    void setDropNewestWhenFull(bool drop)
    {
        std::lock_guard lock(mutex_);
        dropNewestWhenFull_ = drop;
    }

    // Frees every entry and opens a closed queue again.
    void reopen()
    {
        clear();
        std::lock_guard lock(mutex_);
        closed_ = false;
    }

    // Waits up to timeoutMs (at least 0) until the queue holds n entries or is
    // closed; returns the size then. Every push wakes it, so a waiter sees each
    // new entry as it lands.
    int32_t waitForSize(int32_t n, int timeoutMs) const
    {
        std::unique_lock lock(mutex_);
        notEmpty_.wait_for(lock, std::chrono::milliseconds(std::max(timeoutMs, 0)),
                           [&] { return closed_ || int32_t(items_.size()) >= n; });
        return int32_t(items_.size());
    }

    int32_t size() const
    {
        std::lock_guard lock(mutex_);
        return int32_t(items_.size());
    }

    int32_t capacity() const
    {
        std::lock_guard lock(mutex_);
        return capacity_;
    }

private:
    mutable std::mutex mutex_;
    mutable std::condition_variable notEmpty_;
    std::condition_variable notFull_;
    std::deque<Entry> items_;       // guarded by mutex_
    int32_t capacity_ = 1;          // guarded by mutex_
    bool closed_ = false;           // guarded by mutex_
    bool dropNewestWhenFull_ = false; // guarded by mutex_
};

} // namespace jx

#include "core/audio/CaptureRing.h"

#include <algorithm>

namespace jx::core::audio {

CaptureRing::CaptureRing(size_t capacitySamples)
    : capacity_(std::max<size_t>(capacitySamples, 1)), samples_(new std::atomic<int16_t>[capacity_]) {
    for (size_t i = 0; i < capacity_; ++i) samples_[i].store(0, std::memory_order_relaxed);
}

void CaptureRing::write(const int16_t *samples, size_t count) {
    if (!samples || count == 0) return;
    if (count > capacity_) {
        samples += count - capacity_;
        count = capacity_;
    }
    const int64_t w = written_.load(std::memory_order_relaxed);
    const int64_t end = w + int64_t(count);
    if (end - oldest_.load(std::memory_order_relaxed) > int64_t(capacity_)) {
        oldest_.store(end - int64_t(capacity_), std::memory_order_relaxed);
        std::atomic_thread_fence(std::memory_order_release);  // the raise is seen before any overwritten sample
    }
    for (size_t i = 0; i < count; ++i)
        samples_[size_t(w + int64_t(i)) % capacity_].store(samples[i], std::memory_order_relaxed);
    written_.store(end, std::memory_order_release);
}

size_t CaptureRing::read(int16_t *out, size_t maxSamples) {
    if (!out || maxSamples == 0) return 0;
    const int64_t w = written_.load(std::memory_order_acquire);
    const int64_t start = std::max(read_.load(std::memory_order_relaxed), oldest_.load(std::memory_order_acquire));
    // The writer may have lapped `w` between the two loads: then nothing is readable yet.
    const size_t count = size_t(std::clamp<int64_t>(w - start, 0, int64_t(maxSamples)));
    for (size_t i = 0; i < count; ++i)
        out[i] = samples_[size_t(start + int64_t(i)) % capacity_].load(std::memory_order_relaxed);
    if (afterCopyHook_) afterCopyHook_(afterCopyContext_);
    std::atomic_thread_fence(std::memory_order_acquire);
    const int64_t oldestNow = oldest_.load(std::memory_order_relaxed);
    if (oldestNow > start) {
        // Part of the copy may be newer audio than its position says: drop it.
        read_.store(oldestNow, std::memory_order_release);
        return 0;
    }
    read_.store(start + int64_t(count), std::memory_order_release);
    return count;
}

} // namespace jx::core::audio

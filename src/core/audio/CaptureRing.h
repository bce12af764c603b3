#pragma once
// Lock-free single-producer, single-consumer ring of int16 samples between the
// capture thread and the recorder's encode loop. Three counters only grow:
// written (samples ever stored), read (samples ever consumed) and oldest (the
// smallest counter still held). The producer never waits: when the consumer
// falls more than the ring's size behind, the oldest samples are overwritten.
//
// Ordering. The producer announces an overwrite before it makes it: it raises
// `oldest` and issues a release fence, then stores the samples, then publishes
// `written` with release. The consumer loads `written` with acquire, copies,
// issues an acquire fence and loads `oldest` again. If any sample it copied
// came from an overwriting store, the fences pair up and the second load sees
// the raised `oldest`, so a torn copy is detected before it is used and
// dropped. Samples are relaxed atomics so the copy itself is race-free.

#include <atomic>
#include <cstdint>
#include <memory>

namespace jx::core::audio {

class CaptureRing {
public:
    explicit CaptureRing(size_t capacitySamples);
    CaptureRing(const CaptureRing &) = delete;
    CaptureRing &operator=(const CaptureRing &) = delete;

    size_t capacity() const { return capacity_; }
    // Producer side (capture thread); keeps only the last `capacity` samples of a larger buffer.
    void write(const int16_t *samples, size_t count);
    // Consumer side: up to maxSamples of the oldest unread samples. 0 when
    // nothing is there, or when the writer overwrote what was being copied
    // (the consumer then continues from the oldest sample still held).
    size_t read(int16_t *out, size_t maxSamples);

    int64_t written() const { return written_.load(std::memory_order_acquire); }
    int64_t oldest() const { return oldest_.load(std::memory_order_acquire); }
    int64_t readCount() const { return read_.load(std::memory_order_acquire); }

    // Test hook: runs between the copy and the overwrite check of read().
    void setAfterCopyHookForTest(void (*hook)(void *), void *context) {
        afterCopyHook_ = hook;
        afterCopyContext_ = context;
    }

private:
    size_t capacity_;
    std::unique_ptr<std::atomic<int16_t>[]> samples_;
    std::atomic<int64_t> written_{0};  // producer stores, consumer loads
    std::atomic<int64_t> oldest_{0};   // producer stores, consumer loads
    std::atomic<int64_t> read_{0};     // consumer only (atomic for observers)
    void (*afterCopyHook_)(void *) = nullptr;
    void *afterCopyContext_ = nullptr;
};

} // namespace jx::core::audio

#pragma once
// Lock-free single-producer, single-consumer ring of mixed audio blocks
// between the mixer's mix-ahead thread and the device callback. Every slot is
// allocated once, at construction, so neither side allocates afterwards.
//
// Threads: the producer (the mix-ahead thread) calls writable/publish; the
// consumer (the device callback) calls front/pop. Any thread may read the
// counters. Two counters only grow: written (blocks ever published) and read
// (blocks ever popped). The producer fills a slot and publishes `written`
// with release; the consumer loads it with acquire before it reads the slot,
// and publishes `read` with release when it is done with a slot, so the
// producer (acquire) never writes a slot that is still being copied.

#include <atomic>
#include <cstdint>
#include <vector>

namespace jx::core::audio {

class MixAheadRing {
public:
    struct Block {
        // The seek serial the block was rendered for; the consumer drops a
        // block whose serial is no longer current.
        uint64_t serial = 0;
        int32_t frames = 0;
        std::vector<int16_t> samples;  // frames × channels, capacity fixed at construction
    };

    MixAheadRing(int32_t slots, int32_t framesPerBlock, int32_t channels);
    MixAheadRing(const MixAheadRing &) = delete;
    MixAheadRing &operator=(const MixAheadRing &) = delete;

    int32_t slots() const { return int32_t(blocks_.size()); }
    int32_t framesPerBlock() const { return framesPerBlock_; }
    int32_t channels() const { return channels_; }

    // Producer: the next free slot (its samples sized to one block), or null when the ring is full.
    Block *writable();
    // Producer: makes the slot returned by writable() visible to the consumer.
    void publish();

    // Consumer: the oldest published block, or null when the ring is empty.
    Block *front();
    // Consumer: releases the block returned by front().
    void pop();

    uint64_t written() const { return written_.load(std::memory_order_acquire); }
    uint64_t readCount() const { return read_.load(std::memory_order_acquire); }
    // Blocks published and not yet popped (a snapshot).
    int32_t size() const { return int32_t(written() - readCount()); }

private:
    std::vector<Block> blocks_;
    int32_t framesPerBlock_ = 0;
    int32_t channels_ = 0;
    std::atomic<uint64_t> written_{0};  // stored by the producer only
    std::atomic<uint64_t> read_{0};     // stored by the consumer only
};

} // namespace jx::core::audio

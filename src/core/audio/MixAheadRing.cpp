#include "core/audio/MixAheadRing.h"

#include <algorithm>

namespace jx::core::audio {

MixAheadRing::MixAheadRing(int32_t slots, int32_t framesPerBlock, int32_t channels)
    : blocks_(size_t(std::max(slots, 1))), framesPerBlock_(std::max(framesPerBlock, 1)),
      channels_(std::max(channels, 1)) {
    for (Block &block : blocks_) block.samples.assign(size_t(framesPerBlock_) * size_t(channels_), 0);
}

MixAheadRing::Block *MixAheadRing::writable() {
    const uint64_t w = written_.load(std::memory_order_relaxed);
    if (w - read_.load(std::memory_order_acquire) >= blocks_.size()) return nullptr;
    Block &block = blocks_[size_t(w % blocks_.size())];
    block.samples.resize(size_t(framesPerBlock_) * size_t(channels_));  // within capacity: no allocation
    return &block;
}

void MixAheadRing::publish() { written_.store(written_.load(std::memory_order_relaxed) + 1, std::memory_order_release); }

MixAheadRing::Block *MixAheadRing::front() {
    const uint64_t r = read_.load(std::memory_order_relaxed);
    if (written_.load(std::memory_order_acquire) == r) return nullptr;
    return &blocks_[size_t(r % blocks_.size())];
}

void MixAheadRing::pop() { read_.store(read_.load(std::memory_order_relaxed) + 1, std::memory_order_release); }

} // namespace jx::core::audio

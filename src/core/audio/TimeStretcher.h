#pragma once
// Pitch-preserving time stretch of one continuous int16 PCM stream: each call
// brings a block of F frames to n frames without changing its pitch. The
// stretcher keeps the stream's history between calls (its start-up delay is
// neither compensated nor reported), so one stretcher serves one clip at a time.

#include <cstdint>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "core/AudioPcmS16.h"

namespace jx {

class TimeStretcher {
public:
    TimeStretcher();
    ~TimeStretcher();
    TimeStretcher(TimeStretcher &&) noexcept;
    TimeStretcher &operator=(TimeStretcher &&) noexcept;
    TimeStretcher(const TimeStretcher &) = delete;
    TimeStretcher &operator=(const TimeStretcher &) = delete;

    // Makes the private state: the library instance, not yet configured.
    void create();
    // Frees the library instance and the state; nothing when there is none.
    void destroy();
    bool created() const { return state_ != nullptr; }
    // The format the library instance is configured for; 0 until the first fed block.
    int32_t configuredChannels() const;
    int32_t configuredSampleRate() const;

    // Replaces pcm by its stretch to n frames. A block without channels or
    // frames, an n of 0 or less, or a block that already has n frames is left
    // as it is and not fed to the library. Creates the state on first use.
    // While the library has fewer than n frames ready (its start-up), the rest
    // of the block is silence.
    static void process(AudioPcmS16 &pcm, int32_t n, TimeStretcher &stretcher);

    struct State;

private:
    std::unique_ptr<State> state_;
};

// One float vector per channel of `frames` frames; value = sample * 2^-15.
std::vector<std::vector<float>> deinterleaveS16ToFloat(const AudioPcmS16 &pcm, int32_t channels, int32_t frames);

// The stretchers of one owner (the mixer, an export run), one per timeline
// layer (clip uuid): two clips of one source are two streams and must never
// share a stretcher's history. Used by one thread at a time.
class TimeStretcherMap {
public:
    // The layer's stretcher, created on first use.
    TimeStretcher &forLayer(const std::string &layerUuid);
    void clear() { stretchers_.clear(); }
    size_t size() const { return stretchers_.size(); }

private:
    std::unordered_map<std::string, TimeStretcher> stretchers_;
};

} // namespace jx

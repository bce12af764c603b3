#pragma once
// One clip's voice effect: turns blocks of interleaved int16 PCM into the
// effected blocks in place. Hides the engine's start-up behind a short
// dry-to-wet crossfade (350 ms when the chain shifts pitch, 5 ms otherwise)
// and lifts the wet block back towards the dry level (at most 4x).
// Processed by one thread at a time; takes no lock of its own.

#include <cstdint>
#include <memory>
#include <vector>

namespace jx {

class VoiceFxEngine;

class VoiceFxProcessor {
public:
    // Primes the engine with 10 ms of silence so that the DSP chain is
    // allocated on the constructing thread, not on the audio thread.
    VoiceFxProcessor(int32_t effectId, std::vector<float> params, int32_t sampleRate, int32_t channels);
    ~VoiceFxProcessor();
    VoiceFxProcessor(const VoiceFxProcessor &) = delete;
    VoiceFxProcessor &operator=(const VoiceFxProcessor &) = delete;

    void process(int16_t *samples, int32_t frames, int32_t sampleRate, int32_t channels);
    // Clears the DSP tails and restarts the crossfade.
    void reset();

    int32_t effectId() const { return effectId_; }
    int32_t crossfadeLength() const { return crossfadeLength_; }
    int32_t crossfadeRemaining() const { return crossfadeRemaining_; }

    // Multiplies wet by min(4, dryRms / wetRms) when both RMS are at least 32
    // and the wet is quieter; rounds half away from zero and clamps.
    static void applyMakeupGain(const int16_t *dry, int16_t *wet, size_t count);
    // True when the vector's node headers include a pitch-shift node.
    static bool hasPitchShift(const std::vector<float> &params);

private:
    std::unique_ptr<VoiceFxEngine> engine_;
    int32_t effectId_;
    std::vector<float> params_;
    int32_t crossfadeLength_ = 1;
    int32_t crossfadeRemaining_ = 1;
    std::vector<int16_t> wet_;
    std::vector<int16_t> dry_;
};

} // namespace jx

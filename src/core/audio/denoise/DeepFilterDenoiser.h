#pragma once
// Streaming voice denoiser: takes 48 kHz stereo int16 blocks, denoises the
// mono mix of the two channels in frames of the suppressor's own length and
// returns it on both channels. Output is delayed by the buffering, never
// dropped or padded: all process outputs plus flush equal the input frames.
// One denoiser per job, used by one thread at a time.

#include <cstdint>
#include <memory>
#include <string>

#include "core/AudioPcmS16.h"

namespace jx::core::audio::denoise {

class DeepFilterDenoiser {
public:
    static constexpr int32_t kSampleRate = 48000;
    static constexpr int32_t kChannels = 2;

    // A model that cannot be loaded does not throw: the denoiser passes the
    // mono mix through and isModelLoaded() says false.
    DeepFilterDenoiser(const std::string &modelPath, int32_t level);
    ~DeepFilterDenoiser();
    DeepFilterDenoiser(const DeepFilterDenoiser &) = delete;
    DeepFilterDenoiser &operator=(const DeepFilterDenoiser &) = delete;

    bool isModelLoaded() const;
    // Fills `out` with every whole frame denoised so far; false only for an
    // input that is not 48000 Hz stereo (nothing is buffered then).
    bool process(const AudioPcmS16 &in, AudioPcmS16 &out);
    // The frames still buffered, denoised; always true.
    bool flush(AudioPcmS16 &out);

    int32_t frameLength() const;
    float attenuationLimitDb() const;
    float postFilterBeta() const;

private:
    struct Impl;
    std::unique_ptr<Impl> d_;
};

// 0, 2 and 3 unchanged; 1 for every other value.
int32_t sanitizeDenoiseLevel(int32_t level);

// The attenuation limit (dB) of a level: 10, 15, 20, 30; 15 for others.
float attenuationLimitForLevel(int32_t level);

} // namespace jx::core::audio::denoise

#pragma once
// Fixed-point mixing of int16 PCM into 32-bit accumulators, and the final
// saturation back to int16. Gains are floats limited to 0..8 and applied in
// Q12 (4096 = unity); a sample contributes (s * q) >> 12, rounding toward
// minus infinity. Accumulators are interleaved like the PCM.

#include <cstdint>
#include <vector>

#include "core/AudioPcmS16.h"

namespace jx {

// Q12 value of a gain already limited to 0..8: trunc(gain * 4096 + 0.5) in single precision.
int32_t gainToQ12(float gain);

// Adds the pcm's first min(frames, pcm frames) frames at one gain. Nothing is
// added for a NaN, infinite, negative or zero gain, or a pcm whose channel
// count differs from `channels`.
void mixPcmS16(std::vector<int32_t> &acc, int32_t frames, int32_t channels, const AudioPcmS16 &pcm, float gain);

// Like mixPcmS16 with a gain moving linearly from startGain on the first frame
// to endGain on the last (NaN, infinite or negative gains count as 0).
void mixPcmS16Ramp(std::vector<int32_t> &acc, int32_t frames, int32_t channels, const AudioPcmS16 &pcm,
                   float startGain, float endGain);

// Resizes `out` to the accumulator's length and stores each element limited to the int16 range.
void saturateToS16(const std::vector<int32_t> &acc, std::vector<int16_t> &out);

} // namespace jx

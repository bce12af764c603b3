#include "core/audio/PcmMix.h"

#include <algorithm>
#include <cmath>

namespace jx {
namespace {

constexpr float kMaxGain = 8.0f;

float limitRampGain(float gain) {
    if (!std::isfinite(gain) || gain < 0.0f) return 0.0f;
    return std::min(gain, kMaxGain);
}

// Frames that can be added: the block's length, capped by what the pcm holds.
int64_t mixableFrames(const std::vector<int32_t> &acc, int32_t frames, int32_t channels, const AudioPcmS16 &pcm) {
    if (channels <= 0 || frames <= 0 || pcm.channels != channels) return 0;
    int64_t m = std::min<int64_t>(frames, pcm.frameCount());
    // Never write past the accumulator, whatever the caller claims.
    m = std::min<int64_t>(m, int64_t(acc.size()) / channels);
    return m;
}

} // namespace

int32_t gainToQ12(float gain) { return int32_t(gain * 4096.0f + 0.5f); }

void mixPcmS16(std::vector<int32_t> &acc, int32_t frames, int32_t channels, const AudioPcmS16 &pcm, float gain) {
    if (!std::isfinite(gain) || gain <= 0.0f) return;
    gain = std::min(gain, kMaxGain);
    const int64_t m = mixableFrames(acc, frames, channels, pcm);
    if (m <= 0) return;
    const int32_t q = gainToQ12(gain);
    const int64_t n = m * channels;
    const int16_t *src = pcm.samples.data();
    int32_t *dst = acc.data();
    for (int64_t k = 0; k < n; ++k) dst[k] += (int32_t(src[k]) * q) >> 12;
}

void mixPcmS16Ramp(std::vector<int32_t> &acc, int32_t frames, int32_t channels, const AudioPcmS16 &pcm,
                   float startGain, float endGain) {
    startGain = limitRampGain(startGain);
    endGain = limitRampGain(endGain);
    if (startGain == 0.0f && endGain == 0.0f) return;
    const int64_t m = mixableFrames(acc, frames, channels, pcm);
    if (m <= 0) return;
    const int64_t q0 = gainToQ12(startGain);
    const int64_t q1 = gainToQ12(endGain);
    // Position in Q12 scaled by 2^16, so the per-frame step keeps 16 fraction bits.
    const int64_t step = m >= 2 ? ((q1 - q0) * 65536) / (m - 1) : 0;
    int64_t position = q0 * 65536;
    const int16_t *src = pcm.samples.data();
    int32_t *dst = acc.data();
    for (int64_t i = 0; i < m; ++i) {
        const int32_t q = int32_t(position >> 16);
        for (int32_t c = 0; c < channels; ++c) {
            const int64_t k = i * channels + c;
            dst[k] += (int32_t(src[k]) * q) >> 12;
        }
        position += step;
    }
}

void saturateToS16(const std::vector<int32_t> &acc, std::vector<int16_t> &out) {
    out.resize(acc.size());
    for (size_t i = 0; i < acc.size(); ++i) out[i] = int16_t(std::clamp<int32_t>(acc[i], -32768, 32767));
}

} // namespace jx

#include "core/AudioPcmS16.h"

#include <algorithm>
#include <cstring>

namespace jx {

void AudioPcmS16::resampleNearest(int32_t frames) {
    const int64_t sourceFrames = frameCount();
    if (channels <= 0 || sourceFrames <= 0 || frames <= 0 || frames == sourceFrames) return;
    std::vector<int16_t> out(size_t(frames) * size_t(channels), 0);
    for (int32_t i = 0; i < frames; ++i) {
        // The quotient in double precision, truncated, so shortening always keeps frame 0.
        const int64_t src = std::min<int64_t>(int64_t(double(i) * double(sourceFrames) / double(frames)), sourceFrames - 1);
        std::memcpy(&out[size_t(i) * channels], &samples[size_t(src) * channels], sizeof(int16_t) * channels);
    }
    samples = std::move(out);
}

} // namespace jx

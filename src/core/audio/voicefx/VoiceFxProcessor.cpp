#include "core/audio/voicefx/VoiceFxProcessor.h"

#include <algorithm>
#include <cmath>

#include "core/audio/voicefx/VoiceFxEngine.h"

namespace jx {
namespace {

constexpr int32_t kPitchCrossfadeMs = 350;
constexpr int32_t kCrossfadeMs = 5;
constexpr double kMinRms = 32.0;
constexpr double kMaxMakeup = 4.0;

double rms(const int16_t *s, size_t count) {
    double sum = 0.0;
    for (size_t i = 0; i < count; ++i) sum += double(s[i]) * double(s[i]);
    return std::sqrt(sum / double(count));
}

int16_t roundToS16(double v) {
    // std::round rounds halves away from zero.
    return int16_t(std::clamp(std::round(v), -32768.0, 32767.0));
}

} // namespace

bool VoiceFxProcessor::hasPitchShift(const std::vector<float> &params) {
    size_t pos = 1;
    while (pos + 1 < params.size()) {
        // The kind is the value's integer part (a NaN never matches).
        const float kind = params[pos];
        if (kind >= float(VoiceFxNodeType::PitchShift) && kind < float(VoiceFxNodeType::PitchShift) + 1.0f) return true;
        const float n = params[pos + 1];
        const size_t pairs = (std::isnan(n) || n <= 0.0f) ? 0 : size_t(std::min(n, float(params.size())));
        pos += 2 + 2 * pairs;
    }
    return false;
}

VoiceFxProcessor::VoiceFxProcessor(int32_t effectId, std::vector<float> params, int32_t sampleRate, int32_t channels)
    : engine_(std::make_unique<VoiceFxEngine>()), effectId_(effectId), params_(std::move(params)) {
    const int32_t ms = hasPitchShift(params_) ? kPitchCrossfadeMs : kCrossfadeMs;
    crossfadeLength_ = std::max<int32_t>(1, int32_t(int64_t(sampleRate) * ms / 1000));
    crossfadeRemaining_ = crossfadeLength_;
    if (engine_ && !params_.empty() && sampleRate > 0 && channels > 0) {
        const int32_t frames = std::max(1, sampleRate / 100);
        std::vector<int16_t> silence(size_t(frames) * size_t(channels), 0);
        std::vector<int16_t> discard(silence.size(), 0);
        engine_->process(silence.data(), discard.data(), frames, sampleRate, channels, params_.data(),
                         int32_t(params_.size()));
    }
}

VoiceFxProcessor::~VoiceFxProcessor() = default;

void VoiceFxProcessor::applyMakeupGain(const int16_t *dry, int16_t *wet, size_t count) {
    if (count == 0) return;
    const double dryRms = rms(dry, count);
    const double wetRms = rms(wet, count);
    if (dryRms < kMinRms || wetRms < kMinRms || wetRms >= dryRms) return;
    const double g = std::min(kMaxMakeup, dryRms / wetRms);
    for (size_t i = 0; i < count; ++i) wet[i] = roundToS16(double(wet[i]) * g);
}

void VoiceFxProcessor::process(int16_t *samples, int32_t frames, int32_t sampleRate, int32_t channels) {
    if (!engine_ || !samples || frames <= 0 || channels <= 0 || params_.empty()) return;
    const size_t n = size_t(frames) * size_t(channels);
    const int32_t remaining = crossfadeRemaining_;
    if (remaining > 0) dry_.assign(samples, samples + n);
    if (wet_.size() < n) wet_.resize(n, 0);
    if (engine_->process(samples, wet_.data(), frames, sampleRate, channels, params_.data(),
                         int32_t(params_.size())) < 0)
        return;
    applyMakeupGain(samples, wet_.data(), n);
    if (remaining > 0) {
        const double length = double(crossfadeLength_);
        const int32_t m = std::min(remaining, frames);
        for (int32_t k = 1; k <= m; ++k) {
            const double w = double(crossfadeLength_ - remaining + k) / length;
            const size_t base = size_t(k - 1) * size_t(channels);
            for (int32_t c = 0; c < channels; ++c)
                wet_[base + c] = roundToS16(double(dry_[base + c]) * (1.0 - w) + double(wet_[base + c]) * w);
        }
        crossfadeRemaining_ = remaining - m;
    }
    std::copy(wet_.begin(), wet_.begin() + std::ptrdiff_t(n), samples);
}

void VoiceFxProcessor::reset() {
    if (engine_) engine_->reset();
    crossfadeRemaining_ = crossfadeLength_;
}

} // namespace jx

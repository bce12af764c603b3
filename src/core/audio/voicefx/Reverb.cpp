#include "core/audio/voicefx/Reverb.h"

#include <algorithm>
#include <cmath>

namespace jx::voicefx {
namespace {

constexpr float kMaxLineDelay = 47999.0f;
constexpr float kCombDelaysMs[Reverb::kCombs] = {25.3f, 26.9f, 29.7f, 33.1f, 37.1f, 41.1f, 43.7f, 47.3f};
constexpr float kAllpassDelaysMs[Reverb::kAllpasses] = {9.7f, 5.0f, 3.3f, 1.7f};

float lineDelay(float samples) { return std::clamp(samples, 1.0f, kMaxLineDelay); }

} // namespace

void Reverb::init(float rate) {
    rate_ = rate;
    for (auto &comb : combs_) {
        comb.line.init();
        comb.damping.clear();
        comb.damping.setMode(OnePoleFilter::LowPass);
        comb.damping.setCoefficient(onePoleCoefficient(8000.0f, rate));
    }
    for (auto &ap : allpasses_) ap.line.init();
    tap_.init();
    preDelay_.init();
    lowShelf_.clear();
    lowShelf_.setMode(OnePoleFilter::LowPass);
    outputLowPass_.clear();
    outputLowPass_.setMode(OnePoleFilter::LowPass);
}

void Reverb::setParameters(const Settings &s) {
    wet_ = std::clamp(s.wetPercent / 100.0f, 0.0f, 1.0f);
    dry_ = 1.0f - wet_;
    outputGain_ = std::pow(10.0f, s.outputDb / 20.0f);
    lowGain_ = std::pow(10.0f, s.lowShelfDb / 20.0f);

    const float room = 0.7f + 0.6f * std::clamp(s.roomPercent / 100.0f, 0.0f, 1.0f);
    const float decaySeconds = std::clamp(s.decayMs, 100.0f, 20000.0f) * 0.001f;
    const float nyquistGuard = 0.45f * rate_;
    dampingCutoff_ = std::min(nyquistGuard, std::min(nyquistGuard, std::max(20.0f, s.dampingHz)) *
                                                std::min(2.0f, std::max(0.1f, s.dampingScale)));
    const float dampingG = std::tan(3.14159265358979f *
                                    std::min(std::clamp(dampingCutoff_ / rate_, 0.0005f, 0.499f), 0.497f));
    for (int i = 0; i < kCombs; ++i) {
        Comb &comb = combs_[size_t(i)];
        const float tau = room * kCombDelaysMs[i] * 0.001f;
        comb.feedback = std::clamp(std::pow(10.0f, -3.0f * tau / decaySeconds), 0.0f, 1.0f);
        comb.delay = lineDelay(tau * rate_);
        comb.line.setDelay(comb.delay);
        comb.damping.setCoefficient(dampingG);
    }
    const float apGain = 0.3f + 0.6f * std::clamp(s.diffusionPercent / 100.0f, 0.0f, 1.0f);
    for (int i = 0; i < kAllpasses; ++i) {
        Allpass &ap = allpasses_[size_t(i)];
        ap.gain = apGain;
        ap.delay = lineDelay(room * kAllpassDelaysMs[i] * 0.001f * rate_);
        ap.line.setDelay(ap.delay);
    }
    tap_.setDelay(lineDelay(s.tapMs * 0.001f * rate_));
    preDelay_.setDelay(lineDelay(s.preDelayMs * 0.001f * rate_));
    lowShelf_.setCoefficient(onePoleCoefficient(std::min(std::max(20.0f, s.lowShelfHz), nyquistGuard), rate_));
    outputLowPass_.setCoefficient(
        onePoleCoefficient(std::min(std::max(20.0f, s.outputLowPassHz), nyquistGuard), rate_));
}

float Reverb::process(float x) {
    const float tap = tap_.read();
    tap_.write(x);
    const float pre = preDelay_.read();
    preDelay_.write(x);
    float sum = 0.0f;
    for (auto &comb : combs_) {
        const float d = comb.line.read();
        comb.line.write(comb.damping.process(d) * comb.feedback + pre);
        sum += d;  // the raw read, not the damped value
    }
    float u = 0.25f * sum;
    for (auto &ap : allpasses_) {
        const float d = ap.line.read();
        const float v = d * ap.gain + u;
        ap.line.write(v);
        u = d - v * ap.gain;
    }
    const float m = (u * wet_ + tap * dry_) * outputGain_;
    const float l = lowShelf_.process(m);
    const float shelved = l * lowGain_ + (m - l);
    return outputLowPass_.process(shelved) + x;
}

} // namespace jx::voicefx

#include "core/audio/voicefx/Modulation.h"

#include <algorithm>
#include <cmath>

namespace jx::voicefx {
namespace {
constexpr float kTwoPi = 6.28318530717959f;
}

void Phasor::init(float rate, float frequency, float phase) {
    rate_ = rate;
    phase_ = phase;
    setFrequency(frequency);
}

void Phasor::setFrequency(float frequency) {
    frequency_ = frequency;
    increment_ = kTwoPi * frequency / rate_;
}

float Phasor::process() {
    const float out = phase_ / kTwoPi;
    phase_ += increment_;
    if (phase_ > kTwoPi) phase_ -= kTwoPi;
    if (phase_ < 0.0f) phase_ = 0.0f;
    return out;
}

void SineOscillator::init(float rate) {
    rate_ = rate;
    invRate_ = 1.0f / rate;
    amplitude = 0.5f;
    phase_ = 0.0f;
    increment_ = invRate_;  // 1 Hz
}

float SineOscillator::next() {
    const float v = amplitude * std::sin(kTwoPi * phase_);
    phase_ += increment_;
    if (phase_ > 1.0f) phase_ -= 1.0f;
    return v;
}

void Tremolo::init(float rate) {
    osc_.init(rate);
    offset_ = 0.5f;
}

void Tremolo::setDepth(float d) {
    osc_.amplitude = std::clamp(d, 0.0f, 1.0f) * 0.5f;
    offset_ = 1.0f - osc_.amplitude;
}

void Flanger::init(float rate) {
    rate_ = rate;
    line_.init();
    feedback_ = 0.194f;
    p_ = 0.0f;
    baseDelay_ = rate * 0.0052750004f;
    lfoAmplitude_ = 0.9f * baseDelay_;
    const float magnitude = std::clamp(1.2f / rate, -0.25f, 0.25f);
    step_ = step_ < 0.0f ? -magnitude : magnitude;
}

void Flanger::setLfoDepth(float d) { lfoAmplitude_ = std::clamp(d, 0.0f, 0.93f) * baseDelay_; }

void Flanger::setLfoRate(float hz) {
    const float sign = step_ < 0.0f ? -1.0f : 1.0f;
    step_ = std::clamp(4.0f * hz / rate_ * sign, -0.25f, 0.25f);
}

float Flanger::process(float x) {
    // Triangle LFO: reflect at +-1 and turn the step around.
    p_ += step_;
    if (p_ > 1.0f) {
        p_ = 2.0f - p_;
        step_ = -step_;
    } else if (p_ < -1.0f) {
        p_ = -2.0f - p_;
        step_ = -step_;
    }
    line_.setDelay(1.0f + p_ * lfoAmplitude_ + baseDelay_);
    const float y = line_.read();
    line_.write(x + y * feedback_);
    return (x + y) * 0.5f;
}

float Overdrive::softClip(float v) {
    if (v < -3.0f) return -1.0f;
    if (v > 3.0f) return 1.0f;
    return v * (v * v + 27.0f) / (9.0f * v * v + 27.0f);
}

void Overdrive::init() {
    drive2_ = 1.0f;
    preGain_ = 24.0f;
    postGain_ = 1.0f;
}

void Overdrive::setDrive(float d) {
    drive2_ = 2.0f * std::clamp(d, 0.0f, 1.0f);
    const float d2 = drive2_;
    preGain_ = d2 * 0.5f + (24.0f * std::pow(d2, 5.0f) - d2 * 0.5f) * d2 * d2;
    postGain_ = 1.0f / softClip(0.33f + d2 * (2.0f - d2) * (preGain_ - 0.33f));
}

} // namespace jx::voicefx

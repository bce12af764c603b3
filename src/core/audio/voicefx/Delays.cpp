#include "core/audio/voicefx/Delays.h"

#include <algorithm>
#include <cmath>

namespace jx::voicefx {
namespace {
constexpr float kTwoPi = 6.28318530717959f;
constexpr float kMaxChorusDelay = 11999.0f;
}

void EchoDelay::init(float rate) {
    rate_ = rate;
    line_.init();
    setDelaySamples(0.5f * rate);
    dry_ = 1.0f;
    wet_ = 0.5f;
    feedback_ = 0.5f;
}

void EchoDelay::setDelaySamples(float samples) {
    delay_ = std::clamp(samples, 1.0f, kMaxDelay);
    line_.setDelay(delay_);
}

float EchoDelay::process(float x) {
    const float d = line_.read();
    line_.write(d * feedback_ + x);
    return x * dry_ + d * wet_;
}

void ModulatedDelay::init(float rate) {
    rate_ = rate;
    line_.init();
    phase_ = 0.0f;
}

void ModulatedDelay::setPhase(float p) {
    phase_ = p - std::floor(p);
    if (phase_ < 0.0f) phase_ += 1.0f;
}

void ModulatedDelay::setParameters(float centreMs, float depthMs, float frequency, float feedback) {
    centre_ = std::clamp(centreMs * 0.001f * rate_, 1.0f, kMaxChorusDelay);
    depth_ = depthMs * 0.001f * rate_;
    if (centre_ + depth_ > kMaxChorusDelay) depth_ = kMaxChorusDelay - centre_;
    if (depth_ < 0.0f) depth_ = 0.0f;
    frequency_ = frequency;
    feedback_ = std::clamp(feedback, 0.0f, 1.0f);
}

float ModulatedDelay::process(float x) {
    const float s = std::sin(kTwoPi * phase_);
    phase_ += frequency_ / rate_;
    if (phase_ >= 1.0f) phase_ -= 1.0f;
    line_.setDelay(std::clamp(centre_ + s * depth_, 1.0f, kMaxChorusDelay));
    const float y = line_.read();
    line_.write(y * feedback_ + x);
    return y;
}

} // namespace jx::voicefx

#include "core/audio/voicefx/Filters.h"

#include <algorithm>
#include <cmath>

namespace jx::voicefx {
namespace {
constexpr float kPi = 3.14159265358979f;
}

float onePoleCoefficient(float cutoffHz, float rate) { return std::tan(kPi * std::min(cutoffHz / rate, 0.497f)); }

void OnePoleFilter::setCoefficient(float g) {
    g_ = g;
    bigG_ = 1.0f / (1.0f + g);
}

float OnePoleFilter::process(float x) {
    const float lp = (g_ * x + s_) * bigG_;
    s_ = (x - lp) * g_ + lp;
    if (mode_ == LowPass) return lp;
    if (mode_ == HighPass) return x - lp;
    return 0.0f;
}

void StateVariableFilter::init(float rate) {
    rate_ = rate;
    fc_ = 200.0f;
    res_ = 0.5f;
    drive_ = 0.5f;
    preDrive_ = 0.5f;
    freq_ = 0.25f;
    damp_ = 0.0f;
    low_ = 0.0f;
    band_ = 0.0f;
    fcMax_ = rate / 3.0f;
}

void StateVariableFilter::updateDamp() {
    damp_ = std::min(2.0f * (1.0f - std::pow(res_, 0.25f)), std::min(2.0f, 2.0f / freq_ - freq_ * 0.5f));
}

void StateVariableFilter::setCutoff(float hz) {
    fc_ = std::clamp(hz, 1e-6f, fcMax_);
    freq_ = 2.0f * std::sin(kPi * std::min(0.25f, fc_ / (2.0f * rate_)));
    updateDamp();
}

void StateVariableFilter::setResonance(float r) {
    res_ = std::clamp(r, 0.0f, 1.0f);
    drive_ = preDrive_ * res_;
    updateDamp();
}

StateVariableFilter::Output StateVariableFilter::process(float x) {
    float lowSum = 0.0f;
    float highSum = 0.0f;
    for (int pass = 0; pass < 2; ++pass) {
        const float notch = x - damp_ * band_;
        low_ = low_ + freq_ * band_;
        const float high = notch - low_;
        band_ = freq_ * high + band_ - drive_ * band_ * band_ * band_;
        lowSum += low_;
        highSum += high;
    }
    return {lowSum * 0.5f, highSum * 0.5f};
}

} // namespace jx::voicefx

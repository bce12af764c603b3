#include "core/audio/voicefx/PitchShifter.h"

#include <algorithm>
#include <cmath>

namespace jx::voicefx {
namespace {
constexpr float kPi = 3.14159265358979f;
}

void PitchShifter::init(float rate) {
    rate_ = rate;
    for (auto &line : lines_) line.init();
    phasors_[0].init(rate, 50.0f, 0.0f);
    phasors_[1].init(rate, 50.0f, kPi);
    window_ = float(kLineLength);
    shiftUp_ = true;
    forced_ = true;
    setTransposition(transposition_);
}

void PitchShifter::setWindow(float w) {
    window_ = w;
    forced_ = true;
    setTransposition(transposition_);
}

void PitchShifter::setTransposition(float v) {
    if (v == transposition_ && !forced_) return;
    transposition_ = v;
    const float magnitude = std::fabs(v);
    const int k = int(magnitude);
    // 12 semitones make 2, 24 make 3: the octave count adds, it does not multiply.
    const float ratio = std::pow(2.0f, float(k % 12) / 12.0f) * float(int(magnitude / 12.0f) + 1);
    shiftUp_ = v > 0.0f;
    modFrequency_ = std::max(0.0f, (ratio - 1.0f) * rate_ / window_);
    for (auto &phasor : phasors_) phasor.setFrequency(modFrequency_);
    forced_ = false;
}

float PitchShifter::process(float x) {
    float a = phasors_[0].process();
    float b = phasors_[1].process();
    if (shiftUp_) {
        a = 1.0f - a;
        b = 1.0f - b;
    }
    lines_[0].write(x);
    lines_[1].write(x);
    lines_[0].setDelay(a * (window_ - 1.0f));
    const float tapA = lines_[0].read() * std::sin(kPi * a);
    lines_[1].setDelay(b * (window_ - 1.0f));
    const float tapB = lines_[1].read() * std::sin(kPi * b);
    return tapA + tapB;
}

} // namespace jx::voicefx

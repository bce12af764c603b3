#pragma once
// Comb-and-allpass reverb: eight damped feedback combs fed through a
// pre-delay, four allpasses, a tapped dry path, a low shelf and an output
// low-pass. The input always passes through unchanged on top of the
// processed part. About 2.7 MB of inline lines: allocate once, re-init in place.

#include <array>

#include "core/audio/voicefx/DelayLine.h"
#include "core/audio/voicefx/Filters.h"

namespace jx::voicefx {

class Reverb {
public:
    static constexpr int kCombs = 8;
    static constexpr int kAllpasses = 4;

    struct Settings {
        float decayMs = 1500.0f;
        float tapMs = 7.0f;
        float preDelayMs = 11.0f;
        float dampingHz = 5000.0f;
        float dampingScale = 0.5f;  // already divided by 100
        float diffusionPercent = 100.0f;
        float roomPercent = 100.0f;
        float lowShelfHz = 250.0f;
        float lowShelfDb = 0.0f;
        float outputLowPassHz = 20000.0f;
        float wetPercent = 100.0f;
        float outputDb = -6.0f;
    };

    void init(float rate);
    void setParameters(const Settings &s);
    float process(float x);

    float combDelay(int i) const { return combs_[size_t(i)].delay; }
    float combFeedback(int i) const { return combs_[size_t(i)].feedback; }
    float allpassDelay(int i) const { return allpasses_[size_t(i)].delay; }
    float allpassGain() const { return allpasses_[0].gain; }
    float dampingCutoff() const { return dampingCutoff_; }
    float outputGain() const { return outputGain_; }

private:
    using Line = DelayLine<48000>;
    struct Comb {
        Line line;
        OnePoleFilter damping;
        float feedback = 0.0f;
        float delay = 1.0f;
    };
    struct Allpass {
        Line line;
        float gain = 0.0f;
        float delay = 1.0f;
    };

    float rate_ = 44100.0f;
    std::array<Comb, kCombs> combs_;
    std::array<Allpass, kAllpasses> allpasses_;
    Line tap_;
    Line preDelay_;
    OnePoleFilter lowShelf_;
    OnePoleFilter outputLowPass_;
    float lowGain_ = 1.0f;
    float wet_ = 1.0f;
    float dry_ = 0.0f;
    float outputGain_ = 1.0f;
    float dampingCutoff_ = 8000.0f;
};

} // namespace jx::voicefx

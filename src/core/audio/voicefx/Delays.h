#pragma once
// Echo (a feedback delay of up to two seconds at 48 kHz) and the modulated
// delay that makes a chorus voice. Both are large (inline lines), so their
// owners allocate them once and re-initialise them in place.

#include "core/audio/voicefx/DelayLine.h"

namespace jx::voicefx {

class EchoDelay {
public:
    static constexpr float kMaxDelay = 95999.0f;

    void init(float rate);
    void setDelaySamples(float samples);
    void setFeedback(float f) { feedback_ = f; }
    void setGains(float dry, float wet) {
        dry_ = dry;
        wet_ = wet;
    }
    float process(float x);

    float delaySamples() const { return delay_; }
    float feedback() const { return feedback_; }
    float dryGain() const { return dry_; }
    float wetGain() const { return wet_; }

private:
    DelayLine<96000> line_;
    float rate_ = 44100.0f;
    float dry_ = 1.0f;
    float wet_ = 0.5f;
    float feedback_ = 0.5f;
    float delay_ = 1.0f;
};

class ModulatedDelay {
public:
    void init(float rate);
    void setPhase(float p);
    void setParameters(float centreMs, float depthMs, float frequency, float feedback);
    float process(float x);  // the wet signal only

    float centre() const { return centre_; }
    float depth() const { return depth_; }
    float frequency() const { return frequency_; }

private:
    DelayLine<12000> line_;
    float rate_ = 44100.0f;
    float centre_ = 1.0f;
    float depth_ = 0.0f;
    float frequency_ = 0.0f;
    float feedback_ = 0.0f;
    float phase_ = 0.0f;
};

} // namespace jx::voicefx

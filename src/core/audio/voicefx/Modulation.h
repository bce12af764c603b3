#pragma once
// Modulating and shaping blocks of the voice effects: phasor, sine
// oscillator, tremolo, triangle-LFO flanger and soft-clip overdrive.

#include "core/audio/voicefx/DelayLine.h"

namespace jx::voicefx {

// Ramp 0..1 (phase / 2 pi, taken before the step).
class Phasor {
public:
    void init(float rate, float frequency, float phase);
    void setFrequency(float frequency);
    float process();
    float frequency() const { return frequency_; }

private:
    float frequency_ = 0.0f;
    float rate_ = 44100.0f;
    float increment_ = 0.0f;
    float phase_ = 0.0f;
};

class SineOscillator {
public:
    void init(float rate);
    void setFrequency(float f) { increment_ = f * invRate_; }
    float amplitude = 0.5f;
    float next();  // amplitude * sin(2 pi phase), then the phase steps

private:
    float rate_ = 44100.0f;
    float invRate_ = 1.0f / 44100.0f;
    float phase_ = 0.0f;
    float increment_ = 0.0f;
};

class Tremolo {
public:
    void init(float rate);
    void setFrequency(float f) { osc_.setFrequency(f); }
    // The gain swings between 1 - depth and 1.
    void setDepth(float d);
    float process(float x) { return x * (osc_.next() + offset_); }

private:
    SineOscillator osc_;
    float offset_ = 0.5f;
};

class Flanger {
public:
    void init(float rate);
    void setLfoDepth(float d);
    void setLfoRate(float hz);
    float process(float x);

    float baseDelay() const { return baseDelay_; }
    float lfoAmplitude() const { return lfoAmplitude_; }
    float lfoStep() const { return step_; }

private:
    DelayLine<960> line_;
    float rate_ = 44100.0f;
    float feedback_ = 0.194f;
    float p_ = 0.0f;
    float step_ = 1.0f;  // only its sign matters before the first init
    float lfoAmplitude_ = 0.0f;
    float baseDelay_ = 0.0f;
};

class Overdrive {
public:
    static float softClip(float v);
    void init();
    void setDrive(float d);
    float process(float x) const { return softClip(preGain_ * x) * postGain_; }

    float preGain() const { return preGain_; }
    float postGain() const { return postGain_; }

private:
    float drive2_ = 1.0f;
    float preGain_ = 24.0f;
    float postGain_ = 1.0f;
};

} // namespace jx::voicefx

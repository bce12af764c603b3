#pragma once
// Filters of the voice effects: a trapezoidal one-pole (low- or high-pass)
// and a double-sampled state-variable filter.

#include <cstdint>

namespace jx::voicefx {

// g for a cutoff at a rate: tan(pi * min(cutoff / rate, 0.497)); no lower bound.
float onePoleCoefficient(float cutoffHz, float rate);

class OnePoleFilter {
public:
    enum Mode : int32_t { LowPass = 0, HighPass = 1 };

    void setCoefficient(float g);
    void setMode(int32_t mode) { mode_ = mode; }
    void clear() { s_ = 0.0f; }
    float process(float x);
    float g() const { return g_; }

private:
    float g_ = 0.0f;
    float bigG_ = 1.0f;  // 1 / (1 + g)
    float s_ = 0.0f;
    int32_t mode_ = LowPass;
};

class StateVariableFilter {
public:
    void init(float rate);
    void setCutoff(float hz);
    void setResonance(float r);

    struct Output {
        float low;
        float high;
    };
    Output process(float x);

    float freq() const { return freq_; }
    float damp() const { return damp_; }
    float drive() const { return drive_; }

private:
    void updateDamp();

    float rate_ = 44100.0f;
    float fc_ = 200.0f;
    float res_ = 0.5f;
    float drive_ = 0.5f;
    float preDrive_ = 0.5f;
    float freq_ = 0.25f;
    float damp_ = 0.0f;
    float fcMax_ = 14700.0f;
    float low_ = 0.0f;
    float band_ = 0.0f;
};

} // namespace jx::voicefx

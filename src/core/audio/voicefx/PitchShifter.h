#pragma once
// Delay-line pitch shifter: two taps sweep through a window of W samples,
// half a period apart, and crossfade under sine windows. Shifting up shrinks
// the delay (pitch * ~ratio), shifting down grows it (pitch * ~(2 - ratio)).
// Fractional semitones are truncated.

#include "core/audio/voicefx/DelayLine.h"
#include "core/audio/voicefx/Modulation.h"

namespace jx::voicefx {

class PitchShifter {
public:
    static constexpr int kLineLength = 16384;

    void init(float rate);
    void setWindow(float w);
    void setTransposition(float semitones);
    float process(float x);

    float modulationFrequency() const { return modFrequency_; }
    bool shiftsUp() const { return shiftUp_; }

private:
    DelayLine<kLineLength> lines_[2];
    Phasor phasors_[2];
    float window_ = float(kLineLength);
    float transposition_ = 0.0f;
    bool shiftUp_ = true;
    float modFrequency_ = 0.0f;
    float rate_ = 44100.0f;
    bool forced_ = true;
};

} // namespace jx::voicefx

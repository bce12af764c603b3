#pragma once
// The signal path of one voice-effect processor: the flat parameter vector
// read as a chain of DSP nodes, run on the first two channels of every frame.
// One chain per (sample rate, channel count); a chain is rebuilt when the
// vector's hash changes. All chain state is guarded by the engine's mutex.

#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <utility>
#include <vector>

#include "core/audio/voicefx/Delays.h"
#include "core/audio/voicefx/Filters.h"
#include "core/audio/voicefx/Modulation.h"
#include "core/audio/voicefx/PitchShifter.h"
#include "core/audio/voicefx/Reverb.h"

namespace jx {

enum class VoiceFxNodeType : int32_t {
    StateVariableLowPass = 3,
    StateVariableHighPass = 5,
    Echo = 6,
    Gain = 7,
    Flanger = 8,
    Overdrive = 9,
    PitchShift = 13,
    Chorus = 14,
    Delay = 17,
    Reverb = 19,
    OnePoleLowPass = 20,
    Tremolo = 22,
    OnePoleHighPass = 26,
    ShortEcho = 32,
};

class VoiceFxNode {
public:
    VoiceFxNode(int32_t kind, std::vector<std::pair<int32_t, float>> params);
    ~VoiceFxNode();

    // Sets mix and gain to 1, stores the rate and initialises the kind's state.
    void configure(float sampleRate);
    // Runs one frame (left and right each through their own block).
    void process(float &left, float &right);

    int32_t kind() const { return kind_; }
    float sampleRate() const { return sampleRate_; }
    // The first pair with the key, else the default.
    float param(int32_t key, float defaultValue) const;

    // Read access for checks of the configured state.
    const voicefx::EchoDelay *echo() const { return echo_ ? &echo_[0] : nullptr; }
    const voicefx::ModulatedDelay *chorus(int channel) const { return chorus_ ? &chorus_[channel] : nullptr; }
    const voicefx::PitchShifter *pitchShifter() const { return pitch_ ? &pitch_[0] : nullptr; }
    float semitones() const { return semitones_; }
    float gain() const { return gain_; }

private:
    void configureEcho(float defDelayMs, float defFeedback, float defDryDb, float defWetDb);

    int32_t kind_;
    std::vector<std::pair<int32_t, float>> params_;
    float mix_ = 1.0f;
    float gain_ = 1.0f;
    float sampleRate_ = 44100.0f;
    float semitones_ = 0.0f;

    voicefx::StateVariableFilter svf_[2];
    voicefx::OnePoleFilter onePole_[2];
    voicefx::Overdrive overdrive_[2];
    voicefx::Flanger flanger_[2];
    voicefx::Tremolo tremolo_[2];
    // Large lines, allocated on the first configure that needs them and kept.
    std::unique_ptr<voicefx::EchoDelay[]> echo_;
    std::unique_ptr<voicefx::ModulatedDelay[]> chorus_;
    std::unique_ptr<voicefx::PitchShifter[]> pitch_;
    std::unique_ptr<voicefx::Reverb[]> reverb_;
};

struct VoiceFxChain {
    int32_t sampleRate = 44100;
    int32_t channels = 1;
    uint64_t paramHash = 0;
    std::vector<std::unique_ptr<VoiceFxNode>> nodes;

    // Rebuilds the nodes from the vector (P, then per node kind, n, n pairs);
    // a vector cut short keeps the nodes completed before the cut.
    void configure(const float *params, int32_t length);
};

class VoiceFxEngine {
public:
    VoiceFxEngine();
    ~VoiceFxEngine();
    VoiceFxEngine(const VoiceFxEngine &) = delete;
    VoiceFxEngine &operator=(const VoiceFxEngine &) = delete;

    // Processes `frames` interleaved frames from in to out (not overlapping).
    // Returns the bytes written (frames * channels * 2), or -1 for a null
    // buffer or frames / channels of 0 or less.
    int32_t process(const int16_t *in, int16_t *out, int32_t frames, int32_t sampleRate, int32_t channels,
                    const float *params, int32_t length);

    // Re-initialises every node at its own rate: clears lines, filter states
    // and LFO phases; parameters stay.
    void reset();

    // 64-bit FNV-1a over the floats' bit patterns; 0 for no vector.
    static uint64_t hashParams(const float *params, int32_t length);

    // Number of chains (one per rate and channel count seen).
    size_t chainCount() const;

private:
    mutable std::mutex mutex_;
    std::map<uint64_t, VoiceFxChain> chains_;  // guarded by mutex_
};

} // namespace jx

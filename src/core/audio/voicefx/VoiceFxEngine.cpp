#include "core/audio/voicefx/VoiceFxEngine.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace jx {
namespace {

constexpr int32_t kDefaultRate = 44100;
constexpr int32_t kMaxNodes = 64;

// Integer part of a vector value; NaN and values beyond int32 become safe bounds.
int32_t integerPart(float v) {
    if (std::isnan(v)) return 0;
    return int32_t(std::clamp(std::trunc(double(v)), double(INT32_MIN), double(INT32_MAX)));
}

float dbToGain(float db) { return std::pow(10.0f, db / 20.0f); }

int16_t toS16(float v) {
    if (std::isnan(v)) return 0;
    // Truncation toward zero on the 32767 scale.
    return int16_t(std::clamp(v, -1.0f, 1.0f) * 32767.0f);
}

template <typename T>
void ensurePair(std::unique_ptr<T[]> &blocks) {
    if (!blocks) blocks = std::make_unique<T[]>(2);
}

} // namespace

VoiceFxNode::VoiceFxNode(int32_t kind, std::vector<std::pair<int32_t, float>> params)
    : kind_(kind), params_(std::move(params)) {}

VoiceFxNode::~VoiceFxNode() = default;

float VoiceFxNode::param(int32_t key, float defaultValue) const {
    for (const auto &[k, v] : params_)
        if (k == key) return v;
    return defaultValue;
}

void VoiceFxNode::configureEcho(float defDelayMs, float defFeedback, float defDryDb, float defWetDb) {
    ensurePair(echo_);
    const float delay = std::clamp(param(0, defDelayMs) * 0.001f * sampleRate_, 1.0f, voicefx::EchoDelay::kMaxDelay);
    const float feedback = std::min(0.95f, std::clamp(param(1, defFeedback) / 100.0f, 0.0f, 1.0f));
    // Positive decibels act as 0 dB: neither path is ever amplified.
    const float dry = std::clamp(dbToGain(param(2, defDryDb)), 0.0f, 1.0f);
    const float wet = std::clamp(dbToGain(param(3, defWetDb)), 0.0f, 1.0f);
    for (int ch = 0; ch < 2; ++ch) {
        echo_[ch].init(sampleRate_);
        echo_[ch].setDelaySamples(delay);
        echo_[ch].setFeedback(feedback);
        echo_[ch].setGains(dry, wet);
    }
}

void VoiceFxNode::configure(float sampleRate) {
    mix_ = 1.0f;
    gain_ = 1.0f;
    sampleRate_ = sampleRate;
    switch (VoiceFxNodeType(kind_)) {
    case VoiceFxNodeType::StateVariableLowPass:
    case VoiceFxNodeType::StateVariableHighPass:
        for (auto &f : svf_) {
            f.init(sampleRate);
            f.setCutoff(param(0, 5000.0f));
            f.setResonance(std::clamp(param(1, 1.0f) / 10.0f, 0.0f, 1.0f));
        }
        break;
    case VoiceFxNodeType::Echo:
    case VoiceFxNodeType::Delay:
        configureEcho(500.0f, 50.0f, 0.0f, 0.0f);
        break;
    case VoiceFxNodeType::ShortEcho:
        configureEcho(80.0f, 40.0f, -3.0f, -6.0f);
        break;
    case VoiceFxNodeType::Gain:
        gain_ = dbToGain(param(0, 0.0f));
        break;
    case VoiceFxNodeType::Flanger:
        mix_ = std::clamp(param(0, 50.0f) / 100.0f, 0.0f, 1.0f);
        for (auto &f : flanger_) {
            f.init(sampleRate);
            f.setLfoDepth(std::clamp(param(1, 1.0f), 0.0f, 1.0f));
            f.setLfoRate(param(2, 0.1f));
        }
        break;
    case VoiceFxNodeType::Overdrive:
        for (auto &o : overdrive_) {
            o.init();
            o.setDrive(std::clamp(param(0, 0.5f), 0.0f, 1.0f));
        }
        break;
    case VoiceFxNodeType::PitchShift: {
        // Key 0 above 2 is semitones (capped at 24); in (0, 2] a pitch ratio.
        semitones_ = 0.0f;
        const float v = param(0, 1.0f);
        if (v > 2.0f) semitones_ = std::min(v, 24.0f);
        else if (v > 0.0f) semitones_ = std::clamp(12.0f * std::log2(v), -24.0f, 24.0f);
        const float window = std::min(16384.0f, std::trunc(std::clamp(param(1, 1024.0f), 256.0f, 8192.0f)));
        ensurePair(pitch_);
        for (int ch = 0; ch < 2; ++ch) {
            pitch_[ch].init(sampleRate);
            pitch_[ch].setWindow(window);
            pitch_[ch].setTransposition(semitones_);
        }
        break;
    }
    case VoiceFxNodeType::Chorus: {
        mix_ = std::clamp(param(0, 50.0f) / 100.0f, 0.0f, 1.0f);
        const float depthMs = 10.0f + 20.0f * std::clamp(param(2, 3.0f) / 100.0f, 0.0f, 1.0f);
        const float rate = std::clamp(param(1, 0.8f), 0.1f, 20.0f);
        ensurePair(chorus_);
        chorus_[0].init(sampleRate);
        chorus_[0].setPhase(0.0f);
        chorus_[0].setParameters(100.0f, depthMs, rate, 0.0f);
        chorus_[1].init(sampleRate);
        chorus_[1].setPhase(0.5f);
        chorus_[1].setParameters(102.0f, depthMs, rate * 1.03f, 0.0f);
        break;
    }
    case VoiceFxNodeType::Reverb: {
        voicefx::Reverb::Settings s;
        s.decayMs = param(0, 1500.0f);
        s.tapMs = param(1, 7.0f);
        s.preDelayMs = param(2, 11.0f);
        s.dampingHz = param(3, 5000.0f);
        s.dampingScale = param(4, 50.0f) / 100.0f;
        s.diffusionPercent = param(5, 100.0f);
        s.roomPercent = param(6, 100.0f);
        s.lowShelfHz = param(7, 250.0f);
        s.lowShelfDb = param(8, 0.0f);
        s.outputLowPassHz = param(9, 20000.0f);
        s.wetPercent = param(10, 100.0f);
        s.outputDb = param(11, -6.0f);
        ensurePair(reverb_);
        for (int ch = 0; ch < 2; ++ch) {
            reverb_[ch].init(sampleRate);
            reverb_[ch].setParameters(s);
        }
        break;
    }
    case VoiceFxNodeType::OnePoleLowPass:
    case VoiceFxNodeType::OnePoleHighPass: {
        const float g = voicefx::onePoleCoefficient(param(0, 5000.0f), sampleRate);
        for (auto &f : onePole_) {
            f.clear();
            f.setMode(kind_ == int32_t(VoiceFxNodeType::OnePoleLowPass) ? voicefx::OnePoleFilter::LowPass
                                                                         : voicefx::OnePoleFilter::HighPass);
            f.setCoefficient(g);
        }
        break;
    }
    case VoiceFxNodeType::Tremolo:
        for (auto &t : tremolo_) {
            t.init(sampleRate);
            t.setFrequency(param(0, 5.0f));
            t.setDepth(std::clamp(param(1, 1.0f), 0.0f, 1.0f));
        }
        break;
    }
}

void VoiceFxNode::process(float &l, float &r) {
    switch (VoiceFxNodeType(kind_)) {
    case VoiceFxNodeType::StateVariableLowPass:
        l = svf_[0].process(l).low;
        r = svf_[1].process(r).low;
        break;
    case VoiceFxNodeType::StateVariableHighPass:
        l = svf_[0].process(l).high;
        r = svf_[1].process(r).high;
        break;
    case VoiceFxNodeType::Echo:
    case VoiceFxNodeType::Delay:
    case VoiceFxNodeType::ShortEcho:
        l = echo_[0].process(l);
        r = echo_[1].process(r);
        break;
    case VoiceFxNodeType::Gain:
        l *= gain_;
        r *= gain_;
        break;
    case VoiceFxNodeType::Flanger: {
        const float fl = flanger_[0].process(l);
        const float fr = flanger_[1].process(r);
        l = (2.0f * fl - l) * mix_ + l * (1.0f - mix_);
        r = (2.0f * fr - r) * mix_ + r * (1.0f - mix_);
        break;
    }
    case VoiceFxNodeType::Overdrive:
        l = overdrive_[0].process(l);
        r = overdrive_[1].process(r);
        break;
    case VoiceFxNodeType::PitchShift:
        l = pitch_[0].process(l);
        r = pitch_[1].process(r);
        break;
    case VoiceFxNodeType::Chorus:
        // The dry signal stays at full level.
        l = chorus_[0].process(l) * mix_ + l;
        r = chorus_[1].process(r) * mix_ + r;
        break;
    case VoiceFxNodeType::Reverb:
        l = reverb_[0].process(l);
        r = reverb_[1].process(r);
        break;
    case VoiceFxNodeType::OnePoleLowPass:
    case VoiceFxNodeType::OnePoleHighPass:
        l = onePole_[0].process(l);
        r = onePole_[1].process(r);
        break;
    case VoiceFxNodeType::Tremolo:
        l = tremolo_[0].process(l);
        r = tremolo_[1].process(r);
        break;
    }
}

void VoiceFxChain::configure(const float *params, int32_t length) {
    nodes.clear();
    if (!params || length < 1) return;
    const int32_t count = integerPart(params[0]);
    if (count < 1 || count > kMaxNodes) return;
    int64_t pos = 1;
    for (int32_t node = 0; node < count && pos + 1 < length; ++node) {
        const int32_t kind = integerPart(params[pos]);
        const int64_t n = integerPart(params[pos + 1]);
        pos += 2;
        if (n < 0 || pos + 2 * n > length) break;
        std::vector<std::pair<int32_t, float>> pairs;
        pairs.reserve(size_t(n));
        for (int64_t i = 0; i < n; ++i) pairs.emplace_back(integerPart(params[pos + 2 * i]), params[pos + 2 * i + 1]);
        pos += 2 * n;
        auto made = std::make_unique<VoiceFxNode>(kind, std::move(pairs));
        made->configure(float(sampleRate));
        nodes.push_back(std::move(made));
    }
}

VoiceFxEngine::VoiceFxEngine() = default;
VoiceFxEngine::~VoiceFxEngine() = default;

uint64_t VoiceFxEngine::hashParams(const float *params, int32_t length) {
    if (!params || length < 1) return 0;
    uint64_t h = 0xcbf29ce484222325ULL;
    for (int32_t i = 0; i < length; ++i) {
        uint32_t bits = 0;
        std::memcpy(&bits, &params[i], sizeof bits);
        h ^= bits;
        h *= 0x100000001b3ULL;
    }
    return h;
}

int32_t VoiceFxEngine::process(const int16_t *in, int16_t *out, int32_t frames, int32_t sampleRate, int32_t channels,
                               const float *params, int32_t length) {
    if (!in || !out || frames <= 0 || channels <= 0) return -1;
    const uint64_t hash = hashParams(params, length);
    std::lock_guard lock(mutex_);
    const int32_t rate = sampleRate > 0 ? sampleRate : kDefaultRate;
    const uint64_t key = (uint64_t(uint32_t(rate)) << 32) | uint64_t(uint32_t(channels));
    VoiceFxChain &chain = chains_[key];
    if (chain.sampleRate != rate || chain.channels != channels) {
        chain.sampleRate = rate;
        chain.channels = channels;
        chain.paramHash = 0;
        chain.nodes.clear();
    }
    if (chain.paramHash != hash) {
        chain.paramHash = hash;
        chain.configure(params, length);
    }
    const size_t n = size_t(frames) * size_t(channels);
    if (chain.nodes.empty()) {
        std::memcpy(out, in, n * sizeof(int16_t));
        return int32_t(n * 2);
    }
    // Channels beyond the second are carried through unchanged.
    if (channels > 2) std::memcpy(out, in, n * sizeof(int16_t));
    for (int32_t f = 0; f < frames; ++f) {
        const size_t base = size_t(f) * size_t(channels);
        float l = float(in[base]) / 32768.0f;
        float r = channels >= 2 ? float(in[base + 1]) / 32768.0f : l;
        for (auto &node : chain.nodes) node->process(l, r);
        out[base] = toS16(l);
        if (channels >= 2) out[base + 1] = toS16(r);
    }
    return int32_t(n * 2);
}

void VoiceFxEngine::reset() {
    std::lock_guard lock(mutex_);
    for (auto &[key, chain] : chains_)
        for (auto &node : chain.nodes) node->configure(node->sampleRate());
}

size_t VoiceFxEngine::chainCount() const {
    std::lock_guard lock(mutex_);
    return chains_.size();
}

} // namespace jx

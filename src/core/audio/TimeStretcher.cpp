#include "core/audio/TimeStretcher.h"

#include <algorithm>
#include <cmath>

#include <rubberband/RubberBandStretcher.h>

namespace jx {

// The library instance and the format it was configured for. The instance is
// built at configuration: Rubber Band takes its channel count and rate at
// construction, so a format change starts a fresh instance with an empty history.
struct TimeStretcher::State {
    std::unique_ptr<RubberBand::RubberBandStretcher> stretcher;
    int32_t channels = 0;
    int32_t sampleRate = 0;
    bool configured = false;
    size_t maxProcessSize = 0;
};

namespace {

// Real-time streaming with all work on the calling thread. The faster (R2)
// engine: the finer one costs about three times as much per block, well
// beyond what a mix pass can spend on one clip. Smooth transients skip the
// phase resets at onsets, which keeps the cost steady from block to block.
constexpr RubberBand::RubberBandStretcher::Options kOptions =
    RubberBand::RubberBandStretcher::OptionProcessRealTime | RubberBand::RubberBandStretcher::OptionEngineFaster |
    RubberBand::RubberBandStretcher::OptionThreadingNever | RubberBand::RubberBandStretcher::OptionTransientsSmooth;

void configure(TimeStretcher::State &state, int32_t channels, int32_t sampleRate) {
    state.stretcher = std::make_unique<RubberBand::RubberBandStretcher>(size_t(sampleRate), size_t(channels), kOptions);
    state.channels = channels;
    state.sampleRate = sampleRate;
    state.configured = true;
    state.maxProcessSize = 0;
}

int16_t floatToS16(float v) {
    v = std::clamp(v, -1.0f, 1.0f);
    return int16_t(std::clamp<long>(std::lroundf(v * 32768.0f), -32768, 32767));
}

} // namespace

TimeStretcher::TimeStretcher() = default;
TimeStretcher::~TimeStretcher() = default;
TimeStretcher::TimeStretcher(TimeStretcher &&) noexcept = default;
TimeStretcher &TimeStretcher::operator=(TimeStretcher &&) noexcept = default;

void TimeStretcher::create() { state_ = std::make_unique<State>(); }

void TimeStretcher::destroy() { state_.reset(); }

int32_t TimeStretcher::configuredChannels() const { return state_ ? state_->channels : 0; }

int32_t TimeStretcher::configuredSampleRate() const { return state_ ? state_->sampleRate : 0; }

std::vector<std::vector<float>> deinterleaveS16ToFloat(const AudioPcmS16 &pcm, int32_t channels, int32_t frames) {
    std::vector<std::vector<float>> out(size_t(std::max(channels, 0)), std::vector<float>(size_t(std::max(frames, 0)), 0.0f));
    const size_t available = pcm.samples.size();
    for (int32_t ch = 0; ch < channels; ++ch) {
        for (int32_t i = 0; i < frames; ++i) {
            const size_t k = size_t(i) * size_t(channels) + size_t(ch);
            if (k >= available) break;
            out[size_t(ch)][size_t(i)] = float(pcm.samples[k]) * (1.0f / 32768.0f);
        }
    }
    return out;
}

void TimeStretcher::process(AudioPcmS16 &pcm, int32_t n, TimeStretcher &stretcher) {
    const int32_t c = pcm.channels;
    if (c <= 0) return;
    const int64_t frames = pcm.frameCount();
    if (frames <= 0 || n <= 0 || frames == n || frames > INT32_MAX) return;
    const int32_t f = int32_t(frames);
    if (pcm.sampleRate <= 0) return;  // the library cannot be configured without a rate

    if (!stretcher.state_) stretcher.create();
    State &state = *stretcher.state_;
    if (!state.configured || c != state.channels || pcm.sampleRate != state.sampleRate)
        configure(state, c, pcm.sampleRate);
    RubberBand::RubberBandStretcher &rb = *state.stretcher;
    if (size_t(f) > state.maxProcessSize) {
        rb.setMaxProcessSize(size_t(f));
        state.maxProcessSize = size_t(f);
    }

    const auto input = deinterleaveS16ToFloat(pcm, c, f);
    std::vector<std::vector<float>> output(size_t(c), std::vector<float>(size_t(n), 0.0f));
    std::vector<const float *> inPtrs(static_cast<size_t>(c));
    std::vector<float *> outPtrs(static_cast<size_t>(c));
    for (int32_t ch = 0; ch < c; ++ch) {
        inPtrs[size_t(ch)] = input[size_t(ch)].data();
        outPtrs[size_t(ch)] = output[size_t(ch)].data();
    }

    rb.setTimeRatio(double(n) / double(f));
    rb.process(inPtrs.data(), size_t(f), false);
    const int available = rb.available();
    if (available > 0) rb.retrieve(outPtrs.data(), std::min<size_t>(size_t(available), size_t(n)));

    AudioPcmS16 stretched;
    stretched.sampleRate = pcm.sampleRate;
    stretched.channels = c;
    stretched.ptsUs = pcm.ptsUs;
    stretched.samples.resize(size_t(n) * size_t(c));
    for (int32_t i = 0; i < n; ++i)
        for (int32_t ch = 0; ch < c; ++ch)
            stretched.samples[size_t(i) * size_t(c) + size_t(ch)] = floatToS16(output[size_t(ch)][size_t(i)]);
    pcm = std::move(stretched);
}

TimeStretcher &TimeStretcherMap::forLayer(const std::string &layerUuid) {
    TimeStretcher &stretcher = stretchers_[layerUuid];
    if (!stretcher.created()) stretcher.create();
    return stretcher;
}

} // namespace jx

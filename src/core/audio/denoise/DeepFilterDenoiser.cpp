#include "core/audio/denoise/DeepFilterDenoiser.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include <spdlog/spdlog.h>

#include "core/audio/denoise/PostFilterBetaOverride.h"
#include "platform/SpeexNoiseSuppressor.h"

namespace jx::core::audio::denoise {
namespace {

constexpr int32_t kDefaultFrameLength = 480;
constexpr float kDefaultPostFilterBeta = 0.02f;

int64_t framesToUs(int64_t frames) { return frames * 1000000 / DeepFilterDenoiser::kSampleRate; }

int16_t floatToS16(float v) {
    v = std::isnan(v) ? 0.0f : std::clamp(v, -1.0f, 1.0f);
    // nearbyint rounds ties to even in the default rounding mode.
    return int16_t(std::clamp(std::nearbyint(v * 32768.0f), -32768.0f, 32767.0f));
}

} // namespace

int32_t sanitizeDenoiseLevel(int32_t level) { return (level == 0 || level == 2 || level == 3) ? level : 1; }

float attenuationLimitForLevel(int32_t level) {
    switch (level) {
    case 0: return 10.0f;
    case 2: return 20.0f;
    case 3: return 30.0f;
    default: return 15.0f;
    }
}

struct DeepFilterDenoiser::Impl {
    DFState *state = nullptr;
    int32_t level = 1;
    float attenLimDb = 15.0f;
    float postFilterBeta = kDefaultPostFilterBeta;
    int32_t frameLength = kDefaultFrameLength;
    std::vector<int16_t> pending;  // interleaved stereo, not yet denoised
    int64_t pendingFrames = 0;
    std::vector<float> inFrame;
    std::vector<float> outFrame;
    int64_t nextOutputUs = 0;
    bool timeSeeded = false;

    // Denoises one frame of interleaved stereo from src into dst (both frameLength * 2 samples).
    void denoiseFrame(const int16_t *src, int16_t *dst) {
        const int32_t n = frameLength;
        for (int32_t i = 0; i < n; ++i)
            inFrame[size_t(i)] = (float(src[2 * i]) / 32768.0f + float(src[2 * i + 1]) / 32768.0f) * 0.5f;
        if (state) df_process_frame(state, inFrame.data(), outFrame.data());
        else std::copy(inFrame.begin(), inFrame.end(), outFrame.begin());
        for (int32_t i = 0; i < n; ++i) {
            const int16_t s = floatToS16(outFrame[size_t(i)]);
            dst[2 * i] = s;
            dst[2 * i + 1] = s;
        }
    }
};

DeepFilterDenoiser::DeepFilterDenoiser(const std::string &modelPath, int32_t level) : d_(std::make_unique<Impl>()) {
    d_->level = level;
    d_->attenLimDb = attenuationLimitForLevel(level);
    const float override = postFilterBetaOverride();
    d_->postFilterBeta = override >= 0.0f ? override : kDefaultPostFilterBeta;
    if (modelPath.empty()) {
        SPDLOG_WARN("DeepFilterDenoiser: empty model path; entering passthrough mode.");
    } else {
        d_->state = df_create(modelPath.c_str(), d_->attenLimDb, nullptr);
        if (!d_->state) {
            SPDLOG_ERROR("DeepFilterDenoiser: df_create failed for '{}'", modelPath);
        } else {
            df_set_post_filter_beta(d_->state, d_->postFilterBeta);
            const size_t reported = df_get_frame_length(d_->state);
            if (reported > 0 && reported <= 1u << 20) d_->frameLength = int32_t(reported);
            SPDLOG_INFO("DeepFilterDenoiser ready: model='{}' level={} atten_lim_db={:.1f} post_filter_beta={:.3f} "
                        "frame={}",
                        modelPath, level, d_->attenLimDb, d_->postFilterBeta, d_->frameLength);
        }
    }
    d_->inFrame.assign(size_t(d_->frameLength), 0.0f);
    d_->outFrame.assign(size_t(d_->frameLength), 0.0f);
}

DeepFilterDenoiser::~DeepFilterDenoiser() {
    if (d_->state) df_free(d_->state);
}

bool DeepFilterDenoiser::isModelLoaded() const { return d_->state != nullptr; }
int32_t DeepFilterDenoiser::frameLength() const { return d_->frameLength; }
float DeepFilterDenoiser::attenuationLimitDb() const { return d_->attenLimDb; }
float DeepFilterDenoiser::postFilterBeta() const { return d_->postFilterBeta; }

bool DeepFilterDenoiser::process(const AudioPcmS16 &in, AudioPcmS16 &out) {
    out.samples.clear();
    out.sampleRate = kSampleRate;
    out.channels = kChannels;
    if (in.sampleRate != kSampleRate || in.channels != kChannels) {
        SPDLOG_ERROR("DeepFilterDenoiser::process: unsupported format sr={} ch={}; expected 48000/2", in.sampleRate,
                     in.channels);
        return false;
    }
    if (in.samples.empty()) return true;
    if (!d_->timeSeeded) {
        d_->nextOutputUs = in.ptsUs;
        d_->timeSeeded = true;
    }
    // Whole frames only: an odd trailing sample would shift the channels.
    const size_t usable = (in.samples.size() / kChannels) * kChannels;
    d_->pending.insert(d_->pending.end(), in.samples.begin(), in.samples.begin() + std::ptrdiff_t(usable));
    d_->pendingFrames += int64_t(usable / kChannels);
    const int64_t whole = d_->pendingFrames / d_->frameLength;
    if (whole == 0) return true;
    const size_t frameSamples = size_t(d_->frameLength) * kChannels;
    out.samples.resize(size_t(whole) * frameSamples);
    for (int64_t k = 0; k < whole; ++k)
        d_->denoiseFrame(d_->pending.data() + size_t(k) * frameSamples, out.samples.data() + size_t(k) * frameSamples);
    d_->pending.erase(d_->pending.begin(), d_->pending.begin() + std::ptrdiff_t(size_t(whole) * frameSamples));
    const int64_t consumed = whole * d_->frameLength;
    d_->pendingFrames -= consumed;
    out.ptsUs = d_->nextOutputUs;
    d_->nextOutputUs += framesToUs(consumed);
    return true;
}

bool DeepFilterDenoiser::flush(AudioPcmS16 &out) {
    out.samples.clear();
    out.sampleRate = kSampleRate;
    out.channels = kChannels;
    out.ptsUs = d_->nextOutputUs;
    if (d_->pendingFrames <= 0) return true;
    const size_t frameSamples = size_t(d_->frameLength) * kChannels;
    d_->pending.resize(frameSamples, 0);
    std::vector<int16_t> frame(frameSamples, 0);
    d_->denoiseFrame(d_->pending.data(), frame.data());
    out.samples.assign(frame.begin(), frame.begin() + std::ptrdiff_t(d_->pendingFrames * kChannels));
    d_->nextOutputUs += framesToUs(d_->pendingFrames);
    d_->pending.clear();
    d_->pendingFrames = 0;
    return true;
}

} // namespace jx::core::audio::denoise

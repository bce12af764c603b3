#include "export/ExportAudioMix.h"

#include <algorithm>
#include <cmath>

#include "core/IMediaSourceCache.h"
#include "core/audio/AudioFades.h"
#include "core/audio/PcmMix.h"
#include "core/audio/VoiceEffectCatalog.h"
#include "core/audio/denoise/AudioDenoiseCache.h"
#include "core/audio/denoise/DeepFilterDenoiser.h"
#include "core/audio/voicefx/VoiceFxProcessor.h"
#include "core/audio/voicefx/VoiceFxProcessorCache.h"
#include "export/ExportInternal.h"

namespace jx {

namespace {
constexpr double kPi = 3.14159265358979323846;
constexpr int64_t kContinuationGapUs = 50000;

bool isVisual(const ExportSegment &s) { return s.kind == kLayerKindVideo || s.kind == kLayerKindPhoto; }

const ExportSegment *findVisual(const std::vector<ExportSegment> &segments, const std::string &id)
{
    for (const auto &s : segments)
        if (isVisual(s) && s.sliceUuid == id) return &s;
    return nullptr;
}
} // namespace

ExportAudioMix::ExportAudioMix(const ExportConfig &config, IMediaSourceCache *cache, const VoiceEffectCatalog *catalog,
                               VoiceFxProcessorCache *voiceFx)
    : config_(config), cache_(cache), catalog_(catalog), voiceFx_(voiceFx), continuations_(continuationSet(config))
{
}

std::unordered_set<std::string> ExportAudioMix::continuationSet(const ExportConfig &config)
{
    std::unordered_set<std::string> set;
    for (const auto &w : config.transitions) {
        if (w.kind != static_cast<int>(TransitionWindowKind::Cross) || w.fromSliceUuid.empty() ||
            w.toSliceUuid.empty())
            continue;
        const ExportSegment *out = findVisual(config.segments, w.fromSliceUuid);
        const ExportSegment *in = findVisual(config.segments, w.toSliceUuid);
        if (!out || !in || out->sourcePath.empty() || out->sourcePath != in->sourcePath) continue;
        const int64_t gap = in->sourceBeginUs - out->sourceEndUs;
        if (gap >= 0 && gap <= kContinuationGapUs) set.insert(w.toSliceUuid);
    }
    return set;
}

void ExportAudioMix::begin(int64_t firstFrame, int64_t spanUs)
{
    const int64_t rate = config_.audioSampleRate;
    total_ = spanUs * rate / 1000000;
    cap_ = static_cast<int32_t>(rate / config_.fps + 1);
    p0_ = std::min(total_, rate * (firstFrame * 1000000 / config_.fps) / 1000000);
    delivered_ = 0;
    acc_.reserve(size_t(cap_) * config_.audioChannels);
}

int32_t ExportAudioMix::blockSize(int64_t i) const
{
    const int64_t due = ((i + 1) * 1000000 / config_.fps) * config_.audioSampleRate / 1000000;
    const int64_t position = p0_ + delivered_;
    const int64_t n = std::min({int64_t(cap_), due - position, total_ - position});
    return n > 0 ? static_cast<int32_t>(n) : 0;
}

float ExportAudioMix::transitionGainAt(const CompositionLayer &s, int64_t u, const std::vector<TransitionWindow> &windows,
                                       const std::unordered_set<std::string> &continuations)
{
    for (const auto &w : windows) {
        if (u < w.startUs || u >= w.endUs || w.endUs <= w.startUs) continue;
        const double len = double(w.endUs - w.startUs);
        if (w.kind == static_cast<int>(TransitionWindowKind::Head) && s.sliceUuid == w.toSliceUuid)
            return float((1.0 - std::cos(kPi * double(u - w.startUs) / len)) / 2.0);
        if (w.kind == static_cast<int>(TransitionWindowKind::Tail) && s.sliceUuid == w.fromSliceUuid)
            return float((1.0 + std::cos(kPi * double(u - w.startUs) / len)) / 2.0);
        if (w.kind == static_cast<int>(TransitionWindowKind::Cross) && !continuations.count(w.toSliceUuid)) {
            const int64_t half = (w.endUs - w.startUs) / 2;
            if (half > 0) {
                if (s.sliceUuid == w.fromSliceUuid && u < w.startUs + half)
                    return float((1.0 + std::cos(kPi * double(u - w.startUs) / double(half))) / 2.0);
                if (s.sliceUuid == w.toSliceUuid && u >= w.startUs + half)
                    return float((1.0 - std::cos(kPi * double(u - w.startUs - half) / double(half))) / 2.0);
            }
        }
    }
    return 1.0f;
}

void ExportAudioMix::mixBlock(int64_t tUs, int32_t n, const std::vector<CompositionLayer> &layers,
                              const std::vector<int32_t> &videoList, const std::vector<int32_t> &activeList,
                              std::vector<int16_t> *out)
{
    acc_.assign(size_t(n) * config_.audioChannels, 0);
    for (int32_t i : videoList)
        if (config_.segments[i].withAudio) mixSegment(i, layers[i], tUs, n);
    for (int32_t i : activeList)
        if (layers[i].kind == kLayerKindAudio) mixSegment(i, layers[i], tUs, n);
    saturateToS16(acc_, *out);
}

void ExportAudioMix::mixSegment(int32_t index, const CompositionLayer &s, int64_t t, int32_t n)
{
    const int32_t rate = config_.audioSampleRate;
    const int32_t channels = config_.audioChannels;
    const int64_t sourceUs = s.sourceUsAt(t);
    const int64_t t1 = std::min(s.endUs - 1, t + int64_t(n) * 1000000 / rate);
    float effectGain = config_.segments[index].voiceEffectVolumeRatio;
    const VoiceEffectCatalog::Entry *entry = nullptr;
    if (s.voiceEffect > 0 && catalog_ && catalog_->isLoaded()) {
        entry = catalog_->findById(s.voiceEffect);
        effectGain = entry ? entry->volumeRatio : 1.0f;
    }
    auto gainAt = [&](int64_t u) {
        return s.volume * fadeGainAt(u, s.startUs, s.endUs, s.fadeInUs, s.fadeOutUs) *
               transitionGainAt(s, u, config_.transitions, continuations_) * effectGain;
    };
    const float g0 = gainAt(t);
    const float g1 = gainAt(t1);
    const bool ramp = g0 != g1 || std::isnan(g0) || std::isnan(g1);
    const int32_t w = scaledCount(s, t, n);

    pcm_.samples.clear();
    bool have = false;
    if (s.denoiseEnabled && config_.sharedContext) {
        const int32_t level = core::audio::denoise::sanitizeDenoiseLevel(s.denoiseLevel);
        have = config_.sharedContext->readPcmAt(s.sourcePath, level, sourceUs, w, rate, channels, pcm_) &&
               !pcm_.samples.empty();
    }
    if (!have) {
        if (cache_->readAudioPcmAt(s.sourcePath, sourceUs, w, rate, channels, &pcm_) != 0 || pcm_.samples.empty())
            return; // no audio here: the segment is silent for this block
    }
    if (w != n) {
        if (config_.keepAudioPitch) {
            TimeStretcher::process(pcm_, n, stretchers_.forLayer(std::to_string(index)));
        } else {
            pcm_.resampleNearest(n);
        }
    }
    if (s.voiceEffect > 0 && !s.sliceUuid.empty() && voiceFx_) {
        auto processor = voiceFx_->find(s.sliceUuid, s.voiceEffect, sourceUs);
        if (!processor && entry) {
            voiceFx_->install(s.sliceUuid, s.voiceEffect, buildVoiceEffectParams(*entry), rate, channels);
            processor = voiceFx_->find(s.sliceUuid, s.voiceEffect, sourceUs);
        }
        if (processor)
            processor->process(pcm_.samples.data(), static_cast<int32_t>(pcm_.frameCount()), rate, channels);
    }
    if (ramp) {
        mixPcmS16Ramp(acc_, n, channels, pcm_, g0, g1);
    } else {
        mixPcmS16(acc_, n, channels, pcm_, g0);
    }
}

} // namespace jx

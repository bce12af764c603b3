// AudioMixer, the mixing half: per block, every audible layer is read at its
// own source time (denoised audio when asked for and cached), brought to the
// block length, passed through its voice effect and added in Q12 fixed point;
// the sum is saturated to int16. Also the reader map, the read memo, the
// setters and the swap-ramp records. A mix pass runs on the mix-ahead thread
// (or in sampleAudio) under the mix mutex.

#include <cmath>
#include <filesystem>
#include <mutex>
#include <unordered_map>
#include <unordered_set>

#include "core/IMediaSourceCache.h"
#include "core/audio/AudioFades.h"
#include "core/audio/AudioMixer.h"
#include "core/audio/AudioMixerState.h"
#include "core/audio/PcmMix.h"
#include "core/audio/denoise/AudioDenoiseCache.h"
#include "core/audio/denoise/DeepFilterDenoiser.h"
#include "core/audio/voicefx/VoiceFxProcessor.h"
#include "utils/Log.h"

namespace jx {
namespace {

using core::audio::denoise::AudioDenoiseCache;

// Per calling thread: blocks already read in this pass, by "path|localUs".
thread_local std::unordered_map<std::string, AudioPcmS16> tReadMemo;

bool isValid(const AudioPcmS16 &pcm) { return pcm.sampleRate >= 1 && pcm.channels >= 1 && !pcm.samples.empty(); }

// True the first time (path, level, stage) is seen in this process.
bool shouldLogDenoisePath(const std::string &path, int32_t level, const char *stage) {
    static std::mutex mutex;
    static std::unordered_set<std::string> seen;
    std::lock_guard lock(mutex);
    return seen.insert(path + "|L" + std::to_string(level) + "|" + stage).second;
}

struct DenoiseRequest {
    const CompositionLayer *layer = nullptr;
    int32_t frames = 0;
    int32_t sampleRate = 0;
    int32_t channels = 0;
    int64_t localUs = 0;
    double rate = 1.0;
    float g0 = 0.0f;
    float g1 = 0.0f;
    bool ramp = false;
};

// Frames to read for a block of n frames played at `rate`.
int32_t framesToRead(int32_t n, double rate) {
    const double w = std::trunc(double(n) * rate + 0.5);
    return w < 2.0 || !std::isfinite(w) ? 1 : int32_t(std::min(w, double(INT32_MAX)));
}

// Brings a block read at another speed to n frames: stretched (pitch kept)
// with a stretcher map, else nearest-frame resampled.
void toBlockLength(AudioPcmS16 &pcm, int32_t n, const CompositionLayer &layer, TimeStretcherMap *stretchers) {
    if (stretchers) TimeStretcher::process(pcm, n, stretchers->forLayer(layer.sliceUuid));
    else pcm.resampleNearest(n);
}

void applyVoiceEffect(const CompositionLayer &layer, int64_t localUs, AudioPcmS16 &pcm, int32_t rate,
                      int32_t channels, VoiceFxProcessorCache *voiceEffects) {
    if (!voiceEffects || layer.voiceEffect <= 0 || layer.sliceUuid.empty()) return;
    const std::shared_ptr<VoiceFxProcessor> processor = voiceEffects->find(layer.sliceUuid, layer.voiceEffect, localUs);
    if (!processor) return;
    const int32_t frames = pcm.channels >= 1 ? int32_t(pcm.samples.size() / size_t(pcm.channels)) : 0;
    processor->process(pcm.samples.data(), frames, rate, channels);
    // A processor replaced meanwhile is still held by the cache's retired
    // list, so dropping this reference never frees it on the audio thread.
}

void addBlock(std::vector<int32_t> &acc, const DenoiseRequest &q, const AudioPcmS16 &pcm) {
    if (q.ramp) mixPcmS16Ramp(acc, q.frames, q.channels, pcm, q.g0, q.g1);
    else mixPcmS16(acc, q.frames, q.channels, pcm, q.g0);
}

bool tryDeliverDenoised(const DenoiseRequest &q, const AudioDenoiseCache *cache, std::vector<int32_t> &acc,
                        AudioPcmS16 &block, TimeStretcherMap *stretchers, VoiceFxProcessorCache *voiceEffects) {
    const CompositionLayer &layer = *q.layer;
    if (!layer.denoiseEnabled) return false;
    if (shouldLogDenoisePath(layer.sourcePath, layer.denoiseLevel, "candidate"))
        SPDLOG_INFO("AudioMixer denoise path candidate: src='{}' level={} cacheNull={} speed={}", layer.sourcePath,
                    layer.denoiseLevel, cache == nullptr, q.rate);
    if (!cache) return false;
    const int32_t level = core::audio::denoise::sanitizeDenoiseLevel(layer.denoiseLevel);
    const int32_t want = q.rate != 1.0 ? framesToRead(q.frames, q.rate) : q.frames;
    const bool ok = cache->readPcmAt(layer.sourcePath, level, q.localUs, want, q.sampleRate, q.channels, block) &&
                    isValid(block);
    if (!ok) {
        if (shouldLogDenoisePath(layer.sourcePath, layer.denoiseLevel, "fallback"))
            SPDLOG_WARN("AudioMixer denoise path FALLBACK to raw: src='{}' level={} srcAudioUs={} sr={} ch={}",
                        layer.sourcePath, layer.denoiseLevel, q.localUs, q.sampleRate, q.channels);
        return false;
    }
    if (q.rate != 1.0) toBlockLength(block, q.frames, layer, stretchers);
    applyVoiceEffect(layer, q.localUs, block, q.sampleRate, q.channels, voiceEffects);
    addBlock(acc, q, block);
    if (shouldLogDenoisePath(layer.sourcePath, layer.denoiseLevel, "delivered"))
        SPDLOG_INFO("AudioMixer denoise path delivered: src='{}' level={} frames={} speed={}", layer.sourcePath,
                    layer.denoiseLevel, q.frames, q.rate);
    return true;
}

bool takesPart(const CompositionLayer *layer, int64_t t) {
    if (!layer || (layer->kind != kLayerKindVideo && layer->kind != kLayerKindAudio)) return false;
    if (layer->sourcePath.empty() || t < layer->startUs || t >= layer->endUs || layer->muted) return false;
    return !(layer->averagePlaybackRate(layer->sourceEndUs - layer->sourceBeginUs) > AudioMixer::kMaxPlaybackRate);
}

} // namespace

void AudioMixer::mixLayers(const std::vector<const CompositionLayer *> &layers, int64_t t, int32_t n, int32_t r,
                           int32_t c, const ReadCallback &read, std::vector<int16_t> *out,
                           const AudioDenoiseCache *denoiseCache, TimeStretcherMap *stretchers,
                           VoiceFxProcessorCache *voiceEffects) {
    if (!out) return;
    if (n < 1 || r < 1 || c < 1) {
        out->assign(n < 1 || c < 1 ? 0 : size_t(n) * size_t(c), 0);
        return;
    }
    tReadMemo.clear();  // the memo only spares repeated reads within one pass
    std::vector<int32_t> acc(size_t(n) * size_t(c), 0);
    AudioPcmS16 block;
    if (read) {
        std::unordered_set<std::string> seen;
        for (const CompositionLayer *layer : layers) {
            if (!takesPart(layer, t)) continue;
            const int64_t u = layer->sourceUsAt(t);
            if (!seen.insert(layer->sourcePath + "|" + std::to_string(u) + "|" + std::to_string(layer->voiceEffect))
                     .second)
                continue;
            const double s = layer->playbackRateAt(t);

            DenoiseRequest q;
            q.layer = layer;
            q.frames = n;
            q.sampleRate = r;
            q.channels = c;
            q.localUs = u;
            q.rate = s;
            const int64_t t1 = std::min(layer->endUs - 1, t + int64_t(n) * 1'000'000 / r);
            q.g0 = layer->volume * fadeGainAt(t, layer->startUs, layer->endUs, layer->fadeInUs, layer->fadeOutUs) *
                   layer->gain;
            q.g1 = layer->volume * fadeGainAt(t1, layer->startUs, layer->endUs, layer->fadeInUs, layer->fadeOutUs) *
                   layer->gain;
            q.ramp = !(q.g0 == q.g1);

            if (tryDeliverDenoised(q, denoiseCache, acc, block, stretchers, voiceEffects)) continue;

            const auto kind = static_cast<SegmentKind>(layer->kind);
            if (s != 1.0) {
                const int32_t rc = read(layer->sourcePath, u, framesToRead(n, s), r, c, kind, &block);
                if (rc != 0 || !isValid(block)) continue;
                toBlockLength(block, n, *layer, stretchers);
                if (!isValid(block)) continue;
            } else {
                const int32_t rc = read(layer->sourcePath, u, n, r, c, kind, &block);
                if (rc != 0 || !isValid(block)) {
                    SPDLOG_TRACE("[{}] read fail rc={} valid={} path='{}' localUs={}", "mixLayers", rc,
                                 isValid(block), layer->sourcePath, u);
                    continue;
                }
            }
            applyVoiceEffect(*layer, u, block, r, c, voiceEffects);
            addBlock(acc, q, block);
        }
    }
    saturateToS16(acc, *out);
}

bool AudioMixer::renderBlock(int64_t t, int32_t frames, int32_t rate, int32_t channels, bool silenceVideoWhileHeld,
                             std::vector<int16_t> *out) {
    CompositionSource source;
    {
        std::lock_guard lock(d_->mixMutex);
        if (d_->resetCachesRequested.exchange(false) && !d_->mediaSourceCache) {
            d_->readers.clear();
            d_->stretchers.clear();
        }
        source = d_->compositionSource;
    }
    if (!source) {
        out->assign(size_t(frames) * size_t(channels), 0);
        return false;
    }
    const CompositionFrame frame = source(t);
    const std::vector<const CompositionLayer *> layers = frame.audioLayers();
    SPDLOG_TRACE("[{}] readUs={} audioLayers={}", "sampleAudio", t, layers.size());

    std::lock_guard lock(d_->mixMutex);
    const int64_t start = steadyNowUs();
    const ReadCallback read = [this, silenceVideoWhileHeld](const std::string &path, int64_t localUs, int32_t n,
                                                            int32_t r, int32_t c, SegmentKind kind, AudioPcmS16 *pcm) {
        return readForMix(path, localUs, n, r, c, kind, silenceVideoWhileHeld, pcm);
    };
    mixLayers(layers, t, frames, rate, channels, read, out, d_->denoiseCache,
              preservePitch_.load() ? &d_->stretchers : nullptr, &d_->voiceEffects);
    const int64_t duration = steadyNowUs() - start;
    if (duration > kSlowMixUs)
        SPDLOG_TRACE("[{}] slow-mix durUs={} frames={} layers={}", "sampleAudio", duration, frames, layers.size());
    return true;
}

int32_t AudioMixer::readForMix(const std::string &path, int64_t localUs, int32_t frames, int32_t rate,
                               int32_t channels, SegmentKind kind, bool silenceVideoWhileHeld, AudioPcmS16 *out) {
    if (!out) return -22;
    // While video cold-starts the held clock repeats one time in sampleAudio;
    // a clip's own sound would stutter, so it stays silent until the clock
    // moves. The mix-ahead thread renders ahead instead and the callback
    // plays nothing while held, so it reads normally.
    if (silenceVideoWhileHeld && kind == SegmentKind::Video && hold_.load()) {
        out->samples.clear();
        return 0;
    }
    std::string key = path + "|" + std::to_string(localUs);
    if (const auto it = tReadMemo.find(key); it != tReadMemo.end()) {
        *out = it->second;
        return 0;
    }
    int32_t rc = -1;
    if (d_->mediaSourceCache) {
        rc = d_->mediaSourceCache->readAudioPcmAt(path, localUs, frames, rate, channels, out);
    } else {
        auto it = d_->readers.find(path);
        if (it == d_->readers.end()) {
            if (d_->readers.size() >= kMaxReaders) d_->readers.erase(d_->readers.begin());
            State::ReaderEntry entry;
            auto reader = std::make_unique<MediaSourceReader>();
            reader->setTargetAudioFormat(rate, channels);
            const int openRc = reader->open(path);
            const MediaSourceReader::Info info = openRc == 0 ? reader->info() : MediaSourceReader::Info{};
            if (openRc != 0 || !info.hasAudio) {
                SPDLOG_WARN("AudioMixer: open({}) for audio failed rc={}; caching as bad", path, openRc);
            } else {
                SPDLOG_INFO("AudioMixer: opened audio source {} sr={} ch={} dur={}us", path, info.sampleRate,
                            info.channels, info.durationUs);
                entry.reader = std::move(reader);
                entry.usable = true;
            }
            it = d_->readers.emplace(path, std::move(entry)).first;
        }
        rc = it->second.usable ? it->second.reader->readAudioPcmAt(localUs, frames, out) : -1;
    }
    if (rc == 0 && isValid(*out)) tReadMemo.emplace(std::move(key), *out);
    return rc;
}

size_t AudioMixer::openReaderCount() const {
    std::lock_guard lock(d_->mixMutex);
    size_t n = 0;
    for (const auto &[path, entry] : d_->readers) n += entry.usable ? 1 : 0;
    return n;
}

// --- Setters -----------------------------------------------------------------

void AudioMixer::setSession(IMediaSourceCache *mediaSourceCache) {
    std::lock_guard lock(d_->mixMutex);
    d_->mediaSourceCache = mediaSourceCache;
    if (!mediaSourceCache) {
        d_->readers.clear();
        d_->stretchers.clear();
        d_->voiceEffects.clear();
    }
}

void AudioMixer::setCompositionSource(CompositionSource source) {
    CompositionSource old;
    {
        std::lock_guard lock(d_->mixMutex);
        old = std::exchange(d_->compositionSource, std::move(source));
    }
    // What the ring holds came from the old source.
    flushAhead(nullptr);
}

void AudioMixer::setDenoiseCache(const AudioDenoiseCache *cache) {
    std::lock_guard lock(d_->mixMutex);
    d_->denoiseCache = cache;
}

void AudioMixer::setVoiceEffect(const std::string &clipUuid, int32_t effectId, std::vector<float> params,
                                int32_t sampleRate, int32_t channels) {
    d_->voiceEffects.install(clipUuid, effectId, std::move(params), sampleRate, channels);
}

void AudioMixer::clearVoiceEffects() { d_->voiceEffects.clear(); }

VoiceFxProcessorCache &AudioMixer::voiceEffects() { return d_->voiceEffects; }

void AudioMixer::resetSourceCaches() {
    // The next mix pass empties the maps; the caller never waits for one.
    d_->resetCachesRequested.store(true);
    wakeMixAhead();
}

void AudioMixer::clearSessionState() {
    CompositionSource old;
    {
        std::lock_guard lock(d_->mixMutex);
        old = std::exchange(d_->compositionSource, CompositionSource{});
        d_->readers.clear();
        d_->stretchers.clear();
        d_->voiceEffects.clear();
    }
    flushAhead(nullptr);
}

// --- Swap ramps and the active pipeline ---------------------------------------

void AudioMixer::armSwapRamp(int32_t sampleRate, int64_t durationUs) {
    if (sampleRate <= 0) {
        SPDLOG_DEBUG("AudioMixer::armSwapRamp: sampleRate={} <= 0, no-op", sampleRate);
        return;
    }
    const long frames = durationUs > 0 ? std::lround(double(sampleRate) * (double(durationUs) / 1'000'000.0))
                                       : std::lround(double(sampleRate) * 0.005);
    if (frames <= 0) return;
    std::lock_guard lock(d_->mutex);
    d_->swapRamps.inTotal = d_->swapRamps.inRemaining = int32_t(frames);
    SPDLOG_DEBUG("AudioMixer::armSwapRamp: sampleRate={} durationUs={} frames={}", sampleRate, durationUs, frames);
}

void AudioMixer::armSwapRampOut(int32_t sampleRate, int64_t durationUs) {
    if (sampleRate <= 0 || durationUs <= 0) {
        SPDLOG_DEBUG("AudioMixer::armSwapRampOut: sampleRate={} durationUs={} no-op", sampleRate, durationUs);
        return;
    }
    const long frames = std::lround((double(durationUs) / 1'000'000.0) * double(sampleRate));
    if (frames <= 0) return;
    std::lock_guard lock(d_->mutex);
    d_->swapRamps.outTotal = d_->swapRamps.outRemaining = int32_t(frames);
    SPDLOG_DEBUG("AudioMixer::armSwapRampOut: sampleRate={} durationUs={} frames={}", sampleRate, durationUs,
                 frames);
}

void AudioMixer::clearSwapRampOut() {
    std::lock_guard lock(d_->mutex);
    if (d_->swapRamps.outRemaining != 0 || d_->swapRamps.outTotal != 0)
        SPDLOG_DEBUG("AudioMixer::clearSwapRampOut: disarming residual OUT ramp (total={} remaining={})",
                     d_->swapRamps.outTotal, d_->swapRamps.outRemaining);
    d_->swapRamps.outTotal = d_->swapRamps.outRemaining = 0;
}

void AudioMixer::setActivePipelineSource(const std::string &path, PlaybackPipeline *pipeline) {
    std::lock_guard lock(d_->mutex);
    d_->activePipeline = pipeline;
    d_->activePipelinePath = pipeline ? path : std::string();
    SPDLOG_DEBUG("AudioMixer::setActivePipelineSource: path='{}' pipeline={}", path, pipeline ? "yes" : "null");
}

void AudioMixer::clearActivePipelineSource() {
    std::lock_guard lock(d_->mutex);
    d_->activePipeline = nullptr;
    d_->activePipelinePath.clear();
    SPDLOG_DEBUG("AudioMixer::clearActivePipelineSource");
}

AudioMixer::SwapRamps AudioMixer::swapRamps() const {
    std::lock_guard lock(d_->mutex);
    return d_->swapRamps;
}

std::string AudioMixer::activePipelineSourcePath() const {
    std::lock_guard lock(d_->mutex);
    return d_->activePipelinePath;
}

} // namespace jx

// Pipeline mounting, pre-roll at cuts, the retained pipeline of a transition,
// the audio ramps around junctions and the cold-start gate.
//
// Only main-track video clips that are not reversed play through a pipeline;
// photos, overlays, reversed clips and trim audition leave the preview to the
// frame provider's own decoders (the "legacy preview path" of the log).

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdlib>

#include "av/HwDevicePool.h"
#include "core/IProxyResolver.h"
#include "core/PlaybackPipeline.h"
#include "core/PreviewFrameProvider.h"
#include "core/audio/AudioMixer.h"
#include "project/PageState.h"
#include "project/Project.h"
#include "session/PlaybackController.h"
#include "utils/Log.h"

namespace jx {

namespace {
// Deadlines and cool-downs use the steady clock: a wall-clock jump must not
// open or close the gate early, nor retry a failed source at once.
int64_t steadyNowMs() {
    return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

int64_t localUsAt(const VideoSlice &clip, int64_t timelineUs) {
    return int64_t(sourceSecondsAt(clip, timelineUs) * 1'000'000.0);
}

bool hasTransition(const TransitionModel &t) { return t.type != kTransitionTypeNone && t.intervalUs > 0; }

// Device type numbers of the shared hardware devices reported after a rebuild.
constexpr int kDeviceD3d11va = 7;
constexpr int kDeviceCuda = 2;
constexpr int kDeviceQsv = 5;
} // namespace

std::string PlaybackController::resolveOpenPath(const std::string &path) const {
    return resolver_ ? resolver_->resolve(path) : path;
}

void PlaybackController::rememberActiveSlice(const VideoSlice &clip) {
    activeSliceUuid_ = clip.uuid;
    activeSrcEndUs_ = sliceSourceEndUs(clip);
    activeSrcBeginUs_ = clip.beginUs;
}

void PlaybackController::tearDownPreroll() {
    if (prerollPipeline_) {
        prerollPipeline_->close();
        prerollPipeline_.reset();
    }
    prerollSourcePath_.clear();
    prerollOpenedPath_.clear();
    prerollSliceUuid_.clear();
    prerollSeedUs_ = -1;
}

void PlaybackController::tearDownActivePipeline() {
    if (activePipeline_) {
        mixer().clearActivePipelineSource();
        activePipeline_->close();
        activePipeline_.reset();
    }
    activeSourcePath_.clear();
    activeOpenedPath_.clear();
    activeSliceUuid_.clear();
    activeSrcEndUs_ = -1;
    activeSrcBeginUs_ = -1;
    pipelineActive_ = false;
    coldStartMeasuring_ = false;
    coldStartGateArmed_ = false;
}

void PlaybackController::releaseRetainedPrevPipeline() {
    if (prevPipeline_) {
        prevPipeline_->close();
        prevPipeline_.reset();
    }
    prevSourcePath_.clear();
    prevSliceUuid_.clear();
    prevLifetimeEndUs_ = std::numeric_limits<int64_t>::min();
}

void PlaybackController::parkActivePipeline(bool clearMixerSource) {
    if (!activePipeline_ || !pipelineActive_)
        return;
    if (clearMixerSource)
        mixer().clearActivePipelineSource();
    activePipeline_->pause();
    pipelineActive_ = false;
    coldStartMeasuring_ = false;
}

void PlaybackController::serviceActivePlaybackSlice(int64_t clockUs) {
    const VideoSlice *clip = playbackSliceAt(clockUs);
    const bool onMain = clip && sliceOnMainTrack(*clip);
    if (clip)
        SPDLOG_TRACE("[{}] activeSlice src='{}' uuid={} type={} onMainTrack={} mixerUs={}", "onPlaybackTick",
                     clip->mediaInfo.imagePath, clip->uuid, clip->mediaInfo.type, onMain, clockUs);
    const bool isPhoto = clip && clip->mediaInfo.type == kMediaTypePhoto;
    const bool parked = !clip || clip->isReverse || isPhoto || (clip->mediaInfo.type == kMediaTypeVideo && !onMain) ||
                        trimAudition_;
    if (parked)
        parkActivePipeline(clip || trimAudition_);

    if (isPhoto && onMain && !clip->isReverse) {
        if (activePipeline_)
            tearDownActivePipeline();
        if (trimAudition_)
            return;
        const int64_t cut = clip->startTimeUs + clip->displayDurationUs;
        if (cut - clockUs > 0 && cut - clockUs <= prerollLeadUs(clockUs)) {
            bool atCut = false;
            if (const VideoSlice *next = selectPrerollNextSlice(clockUs, cut, &atCut))
                startNextPipelinePreroll(*clip, *next, cut, cut - clockUs, atCut);
        }
        return;
    }
    if (!parked && clip->mediaInfo.type == kMediaTypeVideo && !clip->mediaInfo.imagePath.empty())
        driveActiveVideoPipeline(*clip, clockUs);
}

void PlaybackController::driveActiveVideoPipeline(const VideoSlice &clip, int64_t clockUs) {
    const int64_t local = localUsAt(clip, clockUs);
    const std::string &path = clip.mediaInfo.imagePath;
    const bool boundary =
        activePipeline_ && activeSourcePath_ == path && pipelineActive_ && activeSliceUuid_ != clip.uuid;
    bool needsSeek = false;
    if (boundary) {
        const int64_t natural = activePipeline_->lastDisplayedPtsUs();
        const int64_t gap = clip.beginUs - activeSrcEndUs_;
        if (gap < 0 || gap > kContinuityToleranceUs) {
            needsSeek = true;
        } else if (natural >= 0 && natural - clip.beginUs > kContinuityToleranceUs) {
            needsSeek = true;
            SPDLOG_INFO("[SPLIT-DUP] forcedSeek decoderAhead naturalUs={} nextBeginUs={} aheadUs={} tolUs={} "
                        "prevUuid={} nextUuid={}",
                        natural, clip.beginUs, natural - clip.beginUs, kContinuityToleranceUs, activeSliceUuid_,
                        clip.uuid);
        }
        SPDLOG_INFO("[SPLIT-DUP] boundary prevUuid={} nextUuid={} prevSrcEndUs={} nextBeginUs={} prevBeginUs={} "
                    "rewindUs={} forwardGapUs={} needsSeek={} mixerUs={} localUs={} naturalPtsUs={} srcGapAbsUs={} "
                    "prerollPresent={} prerollUuid={} path='{}'",
                    activeSliceUuid_, clip.uuid, activeSrcEndUs_, clip.beginUs, activeSrcBeginUs_,
                    gap < 0 ? -gap : 0, gap > 0 ? gap : 0, needsSeek, clockUs, local, natural, std::llabs(gap),
                    prerollPipeline_ ? "yes" : "no", prerollSliceUuid_, path);
        if (!needsSeek)
            rememberActiveSlice(clip);
    }

    if (!activePipeline_ || activeSourcePath_ != path || needsSeek || !pipelineActive_) {
        const bool adopted = tryAdoptPrerolledPipeline(clip, local);
        if (!adopted)
            ensurePipelineOpenAt(clip, local);
        if (activePipeline_ && pipelineActive_ && activePipeline_->hasVideo())
            armVideoColdStartGate(adopted ? "clip-boundary preroll-adopt" : "clip-boundary rebuild", clockUs, false);
    }

    if (activePipeline_ && pipelineActive_ && activeSourcePath_ == path) {
        const int64_t renderLocal = std::max<int64_t>(0, localUsAt(clip, clockUs));
        PlaybackPipeline::RenderTickResult r = activePipeline_->renderTick(renderLocal, coldStartGateArmed_);
        droppedFrames_ += r.drops;
        if (r.hasFrame && r.frame) {
            ++displayedFrames_;
            if (PreviewFrameProvider *provider = frameProvider())
                provider->pushPipelineFrame(0, path, r.frame->ptsUs, *r.frame, false);
        }
    }

    if (coldStartMeasuring_ && activePipeline_ && activePipeline_->coldStartMs() >= 0) {
        coldStartMeasuring_ = false;
        const int64_t ms = activePipeline_->coldStartMs();
        if (ms < kColdStartWarnMs) {
            SPDLOG_DEBUG("EditorSession::onPlaybackTick: cold-start {} ms (below 150 ms threshold)", ms);
        } else {
            SPDLOG_INFO("EditorSession::onPlaybackTick: cold-start warmup {} ms (>=150 ms threshold) -- emitting "
                        "coldPlaybackWarmupDetected",
                        ms);
            Q_EMIT session_->coldPlaybackWarmupDetected(ms);
        }
    }
    if (!coldStartGateArmed_)
        prerollNextPipelineIfNeeded(clip, clockUs);
}

void PlaybackController::ensurePipelineOpenAt(const VideoSlice &clip, int64_t localUs) {
    const std::string path = clip.mediaInfo.imagePath;
    if (path.empty()) {
        SPDLOG_DEBUG("EditorSession::ensurePipelineOpenAt: slice has empty imagePath; skipping pipeline mount");
        return;
    }
    if (clip.mediaInfo.type == kMediaTypePhoto) {
        SPDLOG_DEBUG("EditorSession::ensurePipelineOpenAt: slice '{}' is a photo; streaming pipeline not engaged",
                     clip.uuid);
        return;
    }
    if (const auto failed = failedOpenAtMs_.find(path);
        failed != failedOpenAtMs_.end() && steadyNowMs() - failed->second < kFailedOpenCooldownMs) {
        SPDLOG_DEBUG("EditorSession::ensurePipelineOpenAt: '{}' still in failed-open cooldown; skipping retry", path);
        return;
    }
    AudioMixer &m = mixer();
    const int32_t rate = m.sampleRate();
    const int32_t channels = m.channels();

    if (activePipeline_ && activeSourcePath_ == path) {
        const int64_t a = std::max<int64_t>(0, localUs);
        const bool sameClip = activeSliceUuid_.empty() || activeSliceUuid_ == clip.uuid;
        bool skipSeek = false;
        const int64_t natural = activePipeline_->lastDisplayedPtsUs();
        if (sameClip) {
            if (natural >= 0 && std::llabs(natural - a) <= kContinuityToleranceUs) {
                skipSeek = true;
                SPDLOG_INFO("EditorSession::ensurePipelineOpenAt: skipping seek -- pipeline already at natural decode "
                            "PTS naturalUs={} localUs={} deltaUs={}",
                            natural, a, natural - a);
            }
        } else if (activeSrcEndUs_ >= 0 && clip.beginUs - activeSrcEndUs_ >= 0 &&
                   clip.beginUs - activeSrcEndUs_ <= kContinuityToleranceUs) {
            skipSeek = true;
            SPDLOG_INFO("EditorSession::ensurePipelineOpenAt: skipping seek across slice boundary -- source position "
                        "is continuous (prevSrcEndUs={} nextBeginUs={})",
                        activeSrcEndUs_, clip.beginUs);
        }
        SPDLOG_INFO("[ensurePipelineOpenAt] same-src skipSeek={} localUs={} naturalUs={}", skipSeek, a, natural);
        if (!skipSeek)
            activePipeline_->seek(a);
        if (rate >= 1 && channels >= 1 && activePipeline_->hasAudio()) {
            if (!sameClip) {
                m.clearSwapRampOut();
                m.armSwapRamp(rate, 0);
            }
            m.setActivePipelineSource(path, activePipeline_.get());
        }
        activePipeline_->play();
        pipelineActive_ = true;
        rememberActiveSlice(clip);
        coldStartMeasuring_ = true;
        if (!sameClip && !skipSeek)
            SPDLOG_INFO("cut_telemetry: type=swap_same_source_seek src='{}' localUs={} sliceUuid={} (same-source "
                        "preroll missed)",
                        path, a, clip.uuid);
        return;
    }

    if (trimAudition_)
        return;
    const bool rebuild = static_cast<bool>(activePipeline_);
    if (rebuild) {
        SPDLOG_INFO("EditorSession::ensurePipelineOpenAt: pipeline source changed '{}' -> '{}', rebuilding",
                    activeSourcePath_, path);
        tearDownActivePipeline();
    }
    auto pipeline = std::make_unique<PlaybackPipeline>();
    const bool formatSet = rate >= 1 && channels >= 1;
    if (!formatSet)
        SPDLOG_WARN("EditorSession::ensurePipelineOpenAt: AudioMixer device closed; pipeline audio source will use "
                    "defaults and AudioMixer audio fast-path stays disabled");
    else
        pipeline->setTargetAudioFormat(rate, channels);
    const std::string openPath = resolveOpenPath(path);
    if (!pipeline->open(openPath)) {
        SPDLOG_WARN("EditorSession::ensurePipelineOpenAt: PlaybackPipeline::open failed for '{}'; falling back to "
                    "legacy preview path",
                    openPath);
        failedOpenAtMs_[path] = steadyNowMs();
        pipeline->close();
        return;
    }
    failedOpenAtMs_.erase(path);
    activePipeline_ = std::move(pipeline);
    activeSourcePath_ = path;
    activeOpenedPath_ = openPath;
    if (PreviewFrameProvider *provider = frameProvider(); provider && clip.mediaInfo.fps > 0.0)
        provider->setFrameRate(int32_t(std::lround(clip.mediaInfo.fps)));
    if (rebuild) {
        SPDLOG_INFO("EditorSession::ensurePipelineOpenAt: rebuild complete; HwDevicePool acquireCount d3d11va={} "
                    "cuda={} qsv={} (values >1 confirm device-context reuse across the cut)",
                    av::sharedDeviceAcquireCount(kDeviceD3d11va), av::sharedDeviceAcquireCount(kDeviceCuda),
                    av::sharedDeviceAcquireCount(kDeviceQsv));
        SPDLOG_INFO("cut_telemetry: type=swap_rebuild src='{}' localUs={} (preroll missed)", path, localUs);
    } else {
        SPDLOG_INFO("cut_telemetry: type=mount src='{}' localUs={}", path, localUs);
    }
    if (formatSet && activePipeline_->hasAudio()) {
        if (rebuild) {
            m.clearSwapRampOut();
            m.armSwapRamp(rate, hasTransition(clip.transition) ? clip.transition.intervalUs / 2 : 0);
        }
        m.setActivePipelineSource(path, activePipeline_.get());
    }
    activePipeline_->seek(std::max<int64_t>(0, localUs));
    activePipeline_->play();
    pipelineActive_ = true;
    rememberActiveSlice(clip);
    coldStartMeasuring_ = true;
}

int64_t PlaybackController::prerollLeadUs(int64_t clockUs) const {
    int64_t lead = kPrerollLeadUs;
    if (const VideoSlice *next = nextMainTrackSliceAfter(clockUs);
        next && next->transition.type != kTransitionTypeNone && next->transition.intervalUs / 2 > 0)
        lead += next->transition.intervalUs / 2;
    return lead;
}

void PlaybackController::prerollNextPipelineIfNeeded(const VideoSlice &clip, int64_t clockUs) {
    if (trimAudition_ || !activePipeline_ || !pipelineActive_)
        return;
    const int64_t cut = clip.startTimeUs + clip.displayDurationUs;
    const int64_t lead = prerollLeadUs(clockUs);
    armTransitionOutRamp(clockUs);
    armTailOutRamp(clockUs);
    if (cut - clockUs > 0 && cut - clockUs <= lead) {
        bool atCut = false;
        if (const VideoSlice *next = selectPrerollNextSlice(clockUs, cut, &atCut))
            startNextPipelinePreroll(clip, *next, cut, cut - clockUs, atCut);
    }
}

void PlaybackController::armTransitionOutRamp(int64_t clockUs) {
    const VideoSlice *next = nextMainTrackSliceAfter(clockUs);
    if (!next)
        return;
    if (hasTransition(next->transition)) {
        const int64_t half = next->transition.intervalUs / 2;
        const int64_t junction = next->startTimeUs;
        if (!(junction - half <= clockUs && clockUs < junction))
            return;
        if (lastOutRampJunctionUuid_ == next->uuid || half <= 0)
            return;
        const int64_t gap = next->beginUs - activeSrcEndUs_;
        if (next->mediaInfo.imagePath == activeSourcePath_ && activeSrcEndUs_ >= 0 && gap >= 0 &&
            gap <= kContinuityToleranceUs) {
            lastOutRampJunctionUuid_ = next->uuid;
            SPDLOG_DEBUG("EditorSession::prerollNextPipelineIfNeeded: skip OUT ramp for same-source contiguous "
                         "junction uuid='{}' (srcEndUs={} nextBeginUs={})",
                         next->uuid, activeSrcEndUs_, next->beginUs);
            return;
        }
        const int32_t rate = mixer().sampleRate();
        if (rate > 0) {
            mixer().armSwapRampOut(rate, half);
            lastOutRampJunctionUuid_ = next->uuid;
            SPDLOG_INFO("EditorSession::prerollNextPipelineIfNeeded: armed OUT ramp for junction uuid='{}' halfUs={} "
                        "(mixerUs={} junctionUs={})",
                        next->uuid, half, clockUs, junction);
        }
        return;
    }
    if (!lastOutRampJunctionUuid_.empty() && lastOutRampJunctionUuid_ != next->uuid)
        lastOutRampJunctionUuid_.clear();
}

void PlaybackController::armTailOutRamp(int64_t clockUs) {
    const PageState *p = page();
    if (!p || tailOutRampArmed_ || !hasTransition(p->tailTransition) || p->videoTracks.empty() ||
        p->videoTracks.front().items.empty())
        return;
    int64_t mainEnd = 0;
    for (const VideoSlice &s : p->videoTracks.front().items)
        mainEnd = std::max(mainEnd, s.startTimeUs + s.displayDurationUs);
    const int64_t d = p->tailTransition.intervalUs;
    const int32_t rate = mixer().sampleRate();
    if (mainEnd - d <= clockUs && clockUs < mainEnd && rate > 0) {
        mixer().armSwapRampOut(rate, mainEnd - clockUs);
        tailOutRampArmed_ = true;
        SPDLOG_INFO("EditorSession::prerollNextPipelineIfNeeded: armed tail OUT ramp type={} intervalUs={} rampUs={} "
                    "(mixerUs={} tailStartUs={} mainEndUs={})",
                    p->tailTransition.type, d, mainEnd - clockUs, clockUs, mainEnd - d, mainEnd);
    }
}

void PlaybackController::armHeadInRamp() {
    const PageState *p = page();
    if (!p || headInRampArmed_ || !hasTransition(p->headTransition) || p->videoTracks.empty() ||
        p->videoTracks.front().items.empty())
        return;
    const int64_t anchor = p->videoTracks.front().items.front().startTimeUs;
    const int64_t m = p->headTransition.intervalUs;
    const int64_t playhead = session_->playheadUs();
    const int32_t rate = mixer().sampleRate();
    if (anchor <= playhead && playhead < anchor + m && rate > 0) {
        mixer().armSwapRamp(rate, anchor + m - playhead);
        headInRampArmed_ = true;
        SPDLOG_INFO("EditorSession::play: armed head IN ramp type={} intervalUs={} rampUs={} (playheadUs={} "
                    "anchorUs={})",
                    p->headTransition.type, m, anchor + m - playhead, playhead, anchor);
    }
}

const VideoSlice *PlaybackController::selectPrerollNextSlice(int64_t clockUs, int64_t cutUs, bool *atCut) {
    *atCut = false;
    const VideoSlice *next = nextVideoSliceAfter(clockUs);
    if (next && !next->mediaInfo.imagePath.empty()) {
        if (!next->isReverse)
            return next;
        if (prerollPipeline_)
            tearDownPreroll();
        return nullptr;
    }
    const VideoSlice *c = videoSliceAt(cutUs);
    if (c && !c->mediaInfo.imagePath.empty() && !c->isReverse && c->mediaInfo.imagePath != activeSourcePath_) {
        *atCut = true;
        return c;
    }
    if (!next && prerollPipeline_)
        SPDLOG_INFO("EditorSession::prerollNextPipelineIfNeeded: next slice gone; tearing down stale preroll");
    if (prerollPipeline_)
        tearDownPreroll();
    return nullptr;
}

void PlaybackController::startNextPipelinePreroll(const VideoSlice &active, const VideoSlice &next, int64_t cutUs,
                                                  int64_t timeToCutUs, bool atCut) {
    bool needsSeek = false;
    int64_t gap = 0;
    if (active.mediaInfo.type == kMediaTypeVideo && activeSourcePath_ == next.mediaInfo.imagePath) {
        gap = next.beginUs - sliceSourceEndUs(active);
        if (gap >= 0 && gap <= kContinuityToleranceUs) {
            // The running pipeline continues into the next clip.
            if (prerollPipeline_)
                tearDownPreroll();
            return;
        }
        needsSeek = true;
    }
    if (prerollPipeline_) {
        if (prerollSliceUuid_ == next.uuid)
            return;
        SPDLOG_INFO("EditorSession::prerollNextPipelineIfNeeded: next-slice target changed '{}' -> '{}'; replacing "
                    "stale preroll",
                    prerollSourcePath_, next.mediaInfo.imagePath);
        tearDownPreroll();
    }
    const int32_t rate = mixer().sampleRate();
    const int32_t channels = mixer().channels();
    if (rate <= 0 || channels <= 0)
        return; // without an audio device each cut is mounted synchronously
    auto pipeline = std::make_unique<PlaybackPipeline>();
    pipeline->setTargetAudioFormat(rate, channels);
    if (needsSeek)
        SPDLOG_INFO("[DUP-SYNC] prerollAlloc path='{}' activeUuid={} nextUuid={} prevSrcEndUs={} nextBeginUs={} "
                    "rewindUs={} forwardGapUs={} needsSeek={} srcDeltaAbsUs={} timeToCutMs={}",
                    next.mediaInfo.imagePath, active.uuid, next.uuid, sliceSourceEndUs(active), next.beginUs,
                    gap < 0 ? -gap : 0, gap > 0 ? gap : 0, needsSeek, std::llabs(gap), timeToCutUs / 1000);
    const std::string openPath = resolveOpenPath(next.mediaInfo.imagePath);
    if (!pipeline->open(openPath)) {
        SPDLOG_WARN("EditorSession::prerollNextPipelineIfNeeded: PlaybackPipeline::open failed for '{}'; preroll "
                    "skipped (ensurePipelineOpenAt will retry synchronously at the cut)",
                    openPath);
        pipeline->close();
        return;
    }
    const int64_t seed = std::max<int64_t>(0, atCut ? localUsAt(next, cutUs) : next.beginUs);
    pipeline->seek(seed);
    pipeline->play();
    prerollPipeline_ = std::move(pipeline);
    prerollSourcePath_ = next.mediaInfo.imagePath;
    prerollOpenedPath_ = openPath;
    prerollSliceUuid_ = next.uuid;
    prerollSeedUs_ = seed;
    SPDLOG_INFO("EditorSession::prerollNextPipelineIfNeeded: started preroll for next slice '{}' (source='{}', "
                "prerollLocalUs={}, timeToCutMs={})",
                next.uuid, next.mediaInfo.imagePath, seed, timeToCutUs / 1000);
}

bool PlaybackController::tryAdoptPrerolledPipeline(const VideoSlice &clip, int64_t localUs) {
    if (!prerollPipeline_)
        return false;
    if (prerollSourcePath_ != clip.mediaInfo.imagePath || prerollSliceUuid_ != clip.uuid) {
        SPDLOG_INFO("EditorSession::tryAdoptPrerolledPipeline: preroll rejected (active='{}' uuid={} vs preroll='{}' "
                    "uuid={}); falling back to ensurePipelineOpenAt synchronous path",
                    clip.mediaInfo.imagePath, clip.uuid, prerollSourcePath_, prerollSliceUuid_);
        return false;
    }
    SPDLOG_INFO("EditorSession::tryAdoptPrerolledPipeline: adopting prerolled pipeline for '{}' (slice {})",
                clip.mediaInfo.imagePath, clip.uuid);
    SPDLOG_INFO("cut_telemetry: type=swap_prerolled src='{}' localUs={} sliceUuid={}", clip.mediaInfo.imagePath,
                localUs, clip.uuid);
    const bool retain = hasTransition(clip.transition) && activePipeline_;
    if (retain) {
        mixer().clearActivePipelineSource();
        if (prevPipeline_) {
            SPDLOG_INFO("EditorSession::tryAdoptPrerolledPipeline: back-to-back transition; tearing down stale prev "
                        "pipeline (slice '{}') before claiming slot",
                        prevSliceUuid_);
            releaseRetainedPrevPipeline();
        }
        prevPipeline_ = std::move(activePipeline_);
        prevPipeline_->pause();
        prevSourcePath_ = activeSourcePath_;
        prevSliceUuid_ = activeSliceUuid_;
        const int64_t half = clip.transition.intervalUs / 2;
        prevLifetimeEndUs_ = clip.startTimeUs + half;
        SPDLOG_INFO("EditorSession::tryAdoptPrerolledPipeline: retained prev pipeline (slice '{}') for transition "
                    "IN-half; lifetimeEndUs={} (junction={} + half={})",
                    prevSliceUuid_, prevLifetimeEndUs_, clip.startTimeUs, half);
    } else {
        tearDownActivePipeline();
    }
    activePipeline_ = std::move(prerollPipeline_);
    activeSourcePath_ = prerollSourcePath_;
    activeOpenedPath_ = prerollOpenedPath_;
    AudioMixer &m = mixer();
    if (m.sampleRate() > 0 && m.channels() > 0 && activePipeline_->hasAudio()) {
        m.clearSwapRampOut();
        m.armSwapRamp(m.sampleRate(), hasTransition(clip.transition) ? clip.transition.intervalUs / 2 : 0);
        m.setActivePipelineSource(clip.mediaInfo.imagePath, activePipeline_.get());
    }
    const int64_t seed = prerollSeedUs_;
    prerollSourcePath_.clear();
    prerollOpenedPath_.clear();
    prerollSliceUuid_.clear();
    prerollSeedUs_ = -1;
    if (std::llabs(seed - localUs) <= kAdoptReseekToleranceUs) {
        SPDLOG_INFO("EditorSession::tryAdoptPrerolledPipeline: skip re-seek (cutDeltaUs={} <= tol={})",
                    std::llabs(seed - localUs), kAdoptReseekToleranceUs);
    } else {
        activePipeline_->seek(std::max<int64_t>(0, localUs));
        SPDLOG_INFO("EditorSession::tryAdoptPrerolledPipeline: re-seeked to localUs={} (delta from preroll seed: {} "
                    "us)",
                    localUs, localUs - seed);
    }
    activePipeline_->play();
    pipelineActive_ = true;
    rememberActiveSlice(clip);
    coldStartMeasuring_ = true;
    SPDLOG_TRACE("[{}] junction-swap localUs={} sliceUuid={} videoFrameQueueDepth={} retainPrev={}",
                 "tryAdoptPrerolledPipeline", localUs, clip.uuid, activePipeline_->videoFrameQueueDepth(), retain);
    return true;
}

void PlaybackController::releasePrevPipelineIfExpired(int64_t clockUs) {
    if (prevPipeline_ && clockUs >= prevLifetimeEndUs_) {
        SPDLOG_INFO("EditorSession::releasePrevPipelineIfExpired: tearing down retained prev pipeline at mixerUs={} "
                    "(lifetimeEnd={}, sliceUuid='{}')",
                    clockUs, prevLifetimeEndUs_, prevSliceUuid_);
        releaseRetainedPrevPipeline();
    }
}

void PlaybackController::armVideoColdStartGate(const char *reason, int64_t clockUs, bool deferredUnpause) {
    coldStartGateArmed_ = true;
    coldStartGateDeadlineMs_ = steadyNowMs() + kGateCeilingMs;
    coldStartEofTicks_ = 0;
    coldStartDeferredUnpause_ = deferredUnpause;
    mixer().setPositionUs(clockUs);
    mixer().holdVideoAudioClock(true);
    SPDLOG_INFO("EditorSession::armVideoColdStartGate: armed ({}); master clock frozen at mixerUs={} (hang-ceiling "
                "+{}ms) until first frame DISPLAYED (audio never leads video)",
                reason, clockUs, kGateCeilingMs);
}

bool PlaybackController::updateVideoColdStartGate(bool *released) {
    *released = false;
    if (!coldStartGateArmed_)
        return false;
    const int64_t now = steadyNowMs();
    if (activePipeline_ && pipelineActive_) {
        if (activePipeline_->videoFrameQueueDepth() != 0 || activePipeline_->videoPacketQueueDepth() != 0) {
            coldStartEofTicks_ = 0;
        } else if (++coldStartEofTicks_ >= kGateEofTicks) {
            SPDLOG_INFO("EditorSession::onPlaybackTick: video cold-start gate EOF release (no video frames or packets "
                        "for {}ms; seek near EOF); unpausing audio",
                        kGateEofTicks * kTickIntervalMs);
            coldStartEofTicks_ = 0;
            coldStartGateArmed_ = false;
            *released = true;
        }
    }
    if (coldStartGateArmed_) {
        const bool displayed = activePipeline_ && activePipeline_->coldStartMs() >= 0;
        const bool settled = activePipeline_ && !activePipeline_->isSeekPending();
        const int64_t armedAt = coldStartGateDeadlineMs_ - kGateCeilingMs;
        const char *reason = nullptr;
        if (displayed && settled)
            reason = "target frame displayed";
        else if (displayed && now - armedAt >= kGateSeekHoldCapMs)
            reason = "seek-gate hold-cap elapsed";
        if (reason) {
            coldStartGateArmed_ = false;
            *released = true;
            SPDLOG_INFO("EditorSession::onPlaybackTick: video cold-start gate ready ({}); held for {}ms; SDL unpause "
                        "deferred to end of tick",
                        reason, now - armedAt);
            return false;
        }
    }
    if (!*released && now >= coldStartGateDeadlineMs_) {
        SPDLOG_WARN("EditorSession::onPlaybackTick: video cold-start gate hang ceiling ({}ms) elapsed with NO "
                    "displayed frame; aborting playback (refusing to start audio ahead of a stalled picture). Source "
                    "may be corrupt or the decoder is stalled.",
                    kGateCeilingMs);
        coldStartGateArmed_ = false;
        coldStartDeferredUnpause_ = false;
        pause();
        return true;
    }
    return false;
}

bool PlaybackController::switchActivePipelineToReadyProxy(const QString &sourcePath, const QString &proxyPath) {
    if (sourcePath.isEmpty() || proxyPath.isEmpty())
        return false;
    const std::string source = sourcePath.toStdString();
    const std::string proxy = proxyPath.toStdString();
    bool staleCleared = false;
    if (prerollPipeline_ && prerollSourcePath_ == source) {
        tearDownPreroll();
        staleCleared = true;
    }
    if (!(activePipeline_ && pipelineActive_ && activeSourcePath_ == source)) {
        if (staleCleared)
            SPDLOG_INFO("[PROXY-PLAYBACK-SWITCH] cleared stale preroll original='{}' proxy='{}'", source, proxy);
        return false;
    }
    AudioMixer &m = mixer();
    const int64_t clock = m.positionUs();
    const VideoSlice *clip = session_->playing() && !trimAudition_ ? videoSliceAt(clock) : nullptr;
    if (!clip || !sliceOnMainTrack(*clip) || clip->isReverse || clip->mediaInfo.imagePath != source) {
        SPDLOG_INFO("[PROXY-PLAYBACK-SWITCH] skip original='{}' proxy='{}' mixerUs={} reason=active-slice-mismatch "
                    "stalePrerollCleared={}",
                    source, proxy, clock, staleCleared);
        return false;
    }
    const int64_t local = localUsAt(*clip, clock);
    const std::string resolved = resolveOpenPath(source);
    if (resolved == source) {
        SPDLOG_INFO("[PROXY-PLAYBACK-SWITCH] skip original='{}' proxy='{}' mixerUs={} localUs={} "
                    "reason=resolver-not-ready",
                    source, proxy, clock, local);
        return false;
    }
    if (resolved == activeOpenedPath_) {
        SPDLOG_INFO("[PROXY-PLAYBACK-SWITCH] skip original='{}' proxy='{}' resolved='{}' mixerUs={} localUs={} "
                    "reason=already-opened-proxy stalePrerollCleared={}",
                    source, proxy, resolved, clock, local, staleCleared);
        return false;
    }
    // The clip is copied: the remount must not depend on the page staying put.
    const VideoSlice slice = *clip;
    m.setPaused(true);
    tearDownActivePipeline();
    ensurePipelineOpenAt(slice, local);
    const bool switched = activePipeline_ && pipelineActive_ && activeSourcePath_ == source;
    if (switched && activePipeline_->hasVideo())
        armVideoColdStartGate("proxy-ready remount", clock, true);
    else
        m.setPaused(false);
    SPDLOG_INFO("[PROXY-PLAYBACK-SWITCH] original='{}' proxy='{}' resolved='{}' mixerUs={} localUs={} switched={} "
                "stalePrerollCleared={}",
                source, proxy, resolved, clock, local, switched, staleCleared);
    return switched;
}

} // namespace jx

// Transport and clock: the tick, play, pause, stop, seek, frame nudges, edit
// jumps, segment play, the preview override and the solo preview.

#include "session/PlaybackController.h"

#include "session/EntryGuard.h"

#include <algorithm>
#include <chrono>
#include <cmath>

#include <QPointer>

#include "core/MediaAssetPreviewPlayer.h"
#include "core/PlaybackPipeline.h"
#include "core/PreviewFrameProvider.h"
#include "core/audio/AudioMixer.h"
#include "project/CompositionLayer.h"
#include "project/PageState.h"
#include "project/Project.h"
#include "project/SpeedCurve.h"
#include "utils/Log.h"

namespace jx {

namespace {
constexpr int32_t kDeviceRate = 48000;
constexpr int32_t kDeviceChannels = 2;
constexpr int32_t kLogEveryTicks = 30;
constexpr int kMinNudgeFps = 24;
constexpr int kDefaultNudgeFps = 30;
constexpr int64_t kWakeupWindowUs = 200'000;

int64_t steadyNowUs() {
    return std::chrono::duration_cast<std::chrono::microseconds>(std::chrono::steady_clock::now().time_since_epoch())
        .count();
}
} // namespace

double sourceSecondsAt(const VideoSlice &clip, int64_t timelineUs) {
    const int64_t elapsed = std::max<int64_t>(0, timelineUs - clip.startTimeUs);
    if (clip.isReverse || clip.speedPoints.empty()) {
        const double speed = clip.mSpeed > 0.0 ? clip.mSpeed : 1.0;
        return double(elapsed) / 1e6 * speed + double(clip.beginUs) / 1e6;
    }
    const int64_t span = clip.beginUs < clip.endUs ? clip.endUs - clip.beginUs
                                                   : std::max<int64_t>(0, clip.mediaInfo.durationUs - clip.beginUs);
    const SpeedCurveTimeMap map = buildSpeedCurveTimeMap(clip.speedPoints, span);
    return double(clip.beginUs + map.sourceUsAt(elapsed)) / 1e6;
}

int64_t sliceSourceEndUs(const VideoSlice &clip) {
    if (clip.beginUs < clip.endUs)
        return clip.endUs;
    return clip.mediaInfo.durationUs > clip.beginUs ? clip.mediaInfo.durationUs : clip.beginUs;
}

PlaybackController::PlaybackController(EditorSession *session) : QObject(session), session_(session) {}

PlaybackController::~PlaybackController() {
    // A cover worker may still be composing; it holds only its own copies,
    // but its result must not outlive the controller it reports to.
    coverWorker_.waitForFinished();
    if (foreignPlayer_) { // no signals: the session is going too
        foreignPlayer_->disconnect(session_);
        foreignPlayer_.reset();
    }
    releaseRetainedPrevPipeline();
    tearDownPreroll();
    tearDownActivePipeline();
}

AudioMixer &PlaybackController::mixer() const { return session_->playbackMixer(); }

PreviewFrameProvider *PlaybackController::frameProvider() const { return session_->frameProvider(); }

const PageState *PlaybackController::page() const {
    return session_->hasProject() ? &session_->project().page() : nullptr;
}

// --- Timeline lookups ---------------------------------------------------------

namespace {
bool covers(const VideoSlice &s, int64_t us) { return s.startTimeUs <= us && us < s.startTimeUs + s.displayDurationUs; }
} // namespace

const VideoSlice *PlaybackController::playbackSliceAt(int64_t us) const {
    const PageState *p = page();
    if (!p)
        return nullptr;
    for (const VideoTrack &track : p->videoTracks)
        for (const VideoSlice &s : track.items)
            if (covers(s, us))
                return &s;
    return nullptr;
}

const VideoSlice *PlaybackController::videoSliceAt(int64_t us) const {
    const PageState *p = page();
    if (!p)
        return nullptr;
    for (const VideoTrack &track : p->videoTracks)
        for (const VideoSlice &s : track.items)
            if (s.mediaInfo.type == kMediaTypeVideo && covers(s, us))
                return &s;
    return nullptr;
}

const VideoSlice *PlaybackController::nextVideoSliceAfter(int64_t us) const {
    const PageState *p = page();
    if (!p)
        return nullptr;
    const VideoSlice *best = nullptr;
    for (const VideoTrack &track : p->videoTracks)
        for (const VideoSlice &s : track.items)
            if (s.mediaInfo.type == kMediaTypeVideo && s.startTimeUs > us && (!best || s.startTimeUs < best->startTimeUs))
                best = &s;
    return best;
}

const VideoSlice *PlaybackController::nextMainTrackSliceAfter(int64_t us) const {
    const PageState *p = page();
    if (!p || p->videoTracks.empty())
        return nullptr;
    const VideoSlice *best = nullptr;
    for (const VideoSlice &s : p->videoTracks.front().items)
        if (s.startTimeUs > us && (!best || s.startTimeUs < best->startTimeUs))
            best = &s;
    return best;
}

bool PlaybackController::sliceOnMainTrack(const VideoSlice &clip) const {
    const PageState *p = page();
    if (!p)
        return false;
    for (const VideoTrack &track : p->videoTracks)
        for (const VideoSlice &s : track.items)
            if (&s == &clip)
                return p->isMainTrackUuid(track.uuid);
    return false;
}

// --- Tick -----------------------------------------------------------------------

void PlaybackController::onPlaybackTick() {
    const int64_t now = steadyNowUs();
    const int64_t gapUs = lastTickUs_ < 0 ? 0 : now - lastTickUs_;
    lastTickUs_ = now;

    int64_t clock = mixer().positionUs();
    if (trimAudition_ && trimAuditionEndUs_ > 0 && clock >= trimAuditionEndUs_)
        clock = trimAuditionEndUs_ - 1;

    bool released = false;
    if (updateVideoColdStartGate(&released))
        return;
    const bool playing = session_->playing();
    if (playing)
        serviceActivePlaybackSlice(clock);
    releasePrevPipelineIfExpired(clock);
    if (playing)
        advancePlayheadAndCheckProjectEnd(clock);

    // setPlayheadUs announces every move itself; this keeps the bookkeeping.
    lastEmittedPlayheadMs_ = session_->playheadMs();

    if (released) {
        mixer().holdVideoAudioClock(false);
        if (coldStartDeferredUnpause_) {
            coldStartDeferredUnpause_ = false;
            mixer().setPaused(false);
        }
        SPDLOG_INFO("EditorSession::onPlaybackTick: video cold-start gate released (post-renderTick)");
    }
    if (!session_->playing())
        return;
    const int64_t durationUs = steadyNowUs() - now;
    if (tickObserver_)
        tickObserver_(gapUs, durationUs);
    if (gapUs > kJankGapUs || durationUs > kJankDurationUs)
        SPDLOG_TRACE("[{}] jank-tick gapUs={} durUs={}", "onPlaybackTick", gapUs, durationUs);
}

void PlaybackController::advancePlayheadAndCheckProjectEnd(int64_t clockUs) {
    session_->setPlayheadUs(clockUs);
    if (++tickCount_ % kLogEveryTicks == 0)
        SPDLOG_TRACE("[{}] mixerUs={} playheadMs={}", "onPlaybackTick", clockUs, session_->playheadMs());

    if (segmentEndMs_ >= 0 && session_->playheadMs() >= segmentEndMs_) {
        SPDLOG_TRACE("[MASKPLAYSTOP] segment-stop fired: playheadMs={} segmentEndMs={}", session_->playheadMs(),
                     segmentEndMs_);
        const int64_t parked = segmentEndMs_ * 1000 - 1000;
        session_->setPlayheadUs(parked);
        mixer().setPositionUs(parked);
        segmentEndMs_ = -1;
        segmentPlaying_ = false;
        pause();
        Q_EMIT session_->playingChanged();
        return;
    }
    const int64_t d = session_->durationMs();
    if (d > 0 && session_->playheadMs() >= d) {
        SPDLOG_TRACE("[MASKPLAYSTOP] project-end-stop fired: playheadMs={} projMs={} segmentEndMs(before)={} "
                     "segmentPlaying(before)={}",
                     session_->playheadMs(), d, segmentEndMs_, segmentPlaying_);
        const int64_t parked = d * 1000 - 1000;
        session_->setPlayheadUs(parked);
        mixer().setPositionUs(parked);
        pause();
    }
}

// --- Transport --------------------------------------------------------------------

void PlaybackController::play() try {
    SPDLOG_INFO("[play] enter globalUs={} pipelineActive={} pipelineSrc='{}'", session_->playheadUs(),
                pipelineActive_, activeSourcePath_);
    if (session_->playing())
        return;
    const int64_t durationMs = session_->durationMs();
    if (!trimAudition_ && durationMs > 0 && session_->playheadMs() >= durationMs - 1) {
        SPDLOG_INFO("[play] playhead at timeline end ({}ms); restarting from 0", session_->playheadMs());
        seek(0);
    }
    session_->setPlaying(true);
    coldStartEofTicks_ = 0;
    droppedFrames_ = 0;
    displayedFrames_ = 0;
    clearPreviewOverride();
    if (PreviewFrameProvider *provider = frameProvider())
        provider->setInteractive(false);

    AudioMixer &m = mixer();
    if (m.isOutputDeviceOpen()) {
        if (!m.isOutputDevicePlaying()) {
            SPDLOG_INFO("EditorSession::play: audio device removed, reopening");
            m.closeOutputDevice();
            if (m.openOutputDevice(kDeviceRate, kDeviceChannels) != 0)
                SPDLOG_WARN("EditorSession::play: no audio output device after hot-unplug");
            else
                SPDLOG_INFO("EditorSession::play: audio device reopened after hot-unplug");
        }
    } else if (m.openOutputDevice(kDeviceRate, kDeviceChannels) != 0) {
        SPDLOG_WARN("EditorSession::play: no audio output device available");
    } else {
        SPDLOG_INFO("EditorSession::play: audio device opened on play (was closed)");
    }

    const int64_t playheadUs = session_->playheadUs();
    m.setPositionUs(playheadUs);
    m.resetSourceCaches();

    const VideoSlice *slice = videoSliceAt(playheadUs);
    const bool streamable = slice && slice->mediaInfo.type == kMediaTypeVideo && !slice->mediaInfo.imagePath.empty() &&
                            sliceOnMainTrack(*slice) && !trimAudition_;
    if (slice && slice->isReverse && streamable) {
        SPDLOG_DEBUG("EditorSession::play: active slice '{}' is reverse; skipping pipeline mount (PFP path only)",
                     slice->uuid);
        m.setPaused(false);
    } else if (!streamable) {
        SPDLOG_DEBUG("EditorSession::play: no streamable video at globalUs={}; legacy path only", playheadUs);
        m.setPaused(false);
    } else {
        // No wait for audio here: the mixer's callback plays silence and
        // holds the clock until its first block for this position is mixed.
        ensurePipelineOpenAt(*slice, int64_t(sourceSecondsAt(*slice, playheadUs) * 1e6));
        if (activePipeline_ && pipelineActive_ && activePipeline_->hasVideo())
            armVideoColdStartGate("play", playheadUs, true);
        else
            m.setPaused(false);
    }
    armHeadInRamp(); // playingChanged went out with setPlaying above
} catch (...) {
    reportEntryFailure("PlaybackController::play");
}

void PlaybackController::seedSlotFromLastDisplayed(bool logIt, const char *who) {
    PreviewFrameProvider *provider = frameProvider();
    if (!provider || !activePipeline_)
        return;
    const std::optional<VideoFrameYuv420> last = activePipeline_->lastDisplayedFrame();
    if (last && last->usable() && !activeSourcePath_.empty()) {
        const bool ok = provider->pushPipelineFrame(0, activeSourcePath_, last->ptsUs, *last, true);
        if (logIt)
            SPDLOG_DEBUG("EditorSession::{}: seedRingCache slot=0 ptsUs={} path='{}' ok={}", who, last->ptsUs,
                         activeSourcePath_, ok);
    } else if (logIt) {
        SPDLOG_DEBUG("EditorSession::{}: no last-displayed frame to seed", who);
    }
}

void PlaybackController::pause() try {
    SPDLOG_TRACE("[{}] enter wants={}", "pause", session_->playing());
    if (!session_->playing())
        return;
    coldStartGateArmed_ = false;
    coldStartDeferredUnpause_ = false;
    mixer().holdVideoAudioClock(false);
    mixer().setPaused(true);
    if (activePipeline_ && pipelineActive_) {
        mixer().clearActivePipelineSource();
        activePipeline_->pause();
        seedSlotFromLastDisplayed(true, "pause");
        pipelineActive_ = false;
        coldStartMeasuring_ = false;
    }
    tearDownPreroll();
    headInRampArmed_ = false;
    tailOutRampArmed_ = false;
    session_->setPlaying(false); // emits playingChanged
} catch (...) {
    reportEntryFailure("PlaybackController::pause");
}

void PlaybackController::stop() try {
    pause();
    tearDownPreroll();
    tearDownActivePipeline();
} catch (...) {
    reportEntryFailure("PlaybackController::stop");
}

void PlaybackController::seek(qlonglong requestedMs) try {
    SPDLOG_DEBUG("[Session.seek] entry ms={} (was playheadMs={}) trimAudition={}", requestedMs, session_->playheadMs(),
                 trimAudition_);
    const int64_t durationMs = session_->durationMs();
    int64_t ms = std::max<int64_t>(0, requestedMs);
    if (durationMs > 0 && ms >= durationMs)
        ms = durationMs - 1;
    SPDLOG_TRACE("[{}] reqMs={} projMs={} finalMs={}", "seek", requestedMs, durationMs, ms);

    if (trimAudition_ && activePipeline_ && pipelineActive_) {
        mixer().clearActivePipelineSource();
        activePipeline_->pause();
        pipelineActive_ = false;
        coldStartMeasuring_ = false;
    }
    const int64_t us = ms * 1000;
    const bool moved = session_->playheadUs() != us;
    session_->setPlayheadUs(us);
    mixer().setPositionUs(us);
    mixer().resetSourceCaches();

    if (!trimAudition_ && activePipeline_) {
        const VideoSlice *slice = videoSliceAt(us);
        if (slice && slice->mediaInfo.imagePath == activeSourcePath_) {
            seedSlotFromLastDisplayed(false, "seek");
            activePipeline_->seek(std::max<int64_t>(0, int64_t(sourceSecondsAt(*slice, us) * 1e6)));
            rememberActiveSlice(*slice);
        }
    }
    tearDownPreroll();
    headInRampArmed_ = false;
    tailOutRampArmed_ = false;
    SPDLOG_TRACE("[{}] ms={}", "seek", ms);
    notifyRepaintOnNextDecode(ms);
    if (!moved) // setPlayheadUs announced a move already
        Q_EMIT session_->playheadMsChanged();
    Q_EMIT session_->seekCompleted(ms);
} catch (...) {
    reportEntryFailure("PlaybackController::seek");
}

void PlaybackController::setDisplayPositionMs(qlonglong requestedMs) try {
    int64_t ms = std::max<int64_t>(0, requestedMs);
    const int64_t durationMs = session_->durationMs();
    if (durationMs > 0 && ms >= durationMs)
        ms = durationMs - 1;
    session_->setPlayheadUs(ms * 1000);
} catch (...) {
    reportEntryFailure("PlaybackController::setDisplayPositionMs");
}

void PlaybackController::nudgePlayheadFrames(int frames) try {
    if (!session_->hasProject() || frames == 0)
        return;
    pause();
    const int64_t from = session_->playheadMs();
    int rate = 0;
    if (const PageState *p = page())
        for (const VideoTrack &track : p->videoTracks)
            for (const VideoSlice &s : track.items)
                if (s.mediaInfo.type == kMediaTypeVideo && s.mediaInfo.fps > 0.0)
                    rate = std::max(rate, std::max(kMinNudgeFps, int(std::lround(s.mediaInfo.fps))));
    if (rate == 0)
        rate = kDefaultNudgeFps;
    int64_t to = std::llround(double(std::llround(double(from) * rate / 1000.0) + frames) * 1000.0 / rate);
    if (to == from)
        to = frames > 0 ? from + 1 : from - 1;
    SPDLOG_TRACE("[{}] frames={} fps={:.3f} from={}ms -> {}ms", "nudgePlayheadFrames", frames, double(rate), from, to);
    seek(to);
} catch (...) {
    reportEntryFailure("PlaybackController::nudgePlayheadFrames");
}

namespace {
std::string editLayout(const std::vector<VideoSlice> &slices) {
    std::string layout;
    for (const VideoSlice &s : slices) {
        if (!layout.empty())
            layout += ' ';
        layout += fmt::format("{}+{}", s.startTimeUs / 1000, s.displayDurationUs / 1000);
        if (s.transition.intervalUs > 0)
            layout += fmt::format("[{}ms]", s.transition.intervalUs / 1000);
    }
    return layout;
}
} // namespace

void PlaybackController::jumpToNextEdit() try {
    const PageState *p = page();
    if (!p)
        return;
    static const std::vector<VideoSlice> none;
    const std::vector<VideoSlice> &slices = p->videoTracks.empty() ? none : p->videoTracks.front().items;
    const int64_t cur = session_->playheadMs();
    int64_t target = 0;
    bool found = false;
    for (const VideoSlice &s : slices)
        if (s.startTimeUs / 1000 > cur) {
            target = s.startTimeUs / 1000;
            found = true;
            break;
        }
    SPDLOG_DEBUG("[{}] curMs={} targetMs={}{} slices={} layout=[{}]", "jumpToNextEdit", cur, target,
                 !found && cur > 0 ? " (wrap-to-start)" : "", slices.size(), editLayout(slices));
    for (const VideoSlice &s : slices)
        if (s.startTimeUs / 1000 == target) {
            session_->setSelectedClipId(QString::fromStdString(s.uuid));
            break;
        }
    seek(target);
} catch (...) {
    reportEntryFailure("PlaybackController::jumpToNextEdit");
}

void PlaybackController::jumpToPrevEdit() try {
    const PageState *p = page();
    if (!p)
        return;
    static const std::vector<VideoSlice> none;
    const std::vector<VideoSlice> &slices = p->videoTracks.empty() ? none : p->videoTracks.front().items;
    const int64_t cur = session_->playheadMs();
    int index = -1;
    for (size_t i = 0; i < slices.size(); ++i) {
        if (slices[i].startTimeUs / 1000 > cur)
            break;
        index = int(i);
    }
    const int64_t target = index >= 1 ? slices[size_t(index - 1)].startTimeUs / 1000 : 0;
    SPDLOG_DEBUG("[{}] curMs={} targetMs={} slices={} layout=[{}]", "jumpToPrevEdit", cur, target, slices.size(),
                 editLayout(slices));
    for (const VideoSlice &s : slices)
        if (s.startTimeUs / 1000 == target) {
            session_->setSelectedClipId(QString::fromStdString(s.uuid));
            break;
        }
    seek(target);
} catch (...) {
    reportEntryFailure("PlaybackController::jumpToPrevEdit");
}

void PlaybackController::playSegmentMs(qlonglong startMs, qlonglong endMs) try {
    SPDLOG_DEBUG("[playSegmentMs] startMs={} endMs={}", startMs, endMs);
    segmentEndMs_ = endMs;
    segmentPlaying_ = true;
    seek(startMs);
    play();
} catch (...) {
    reportEntryFailure("PlaybackController::playSegmentMs");
}

void PlaybackController::stopSegmentPlay() try {
    segmentEndMs_ = -1;
    segmentPlaying_ = false;
    pause();
} catch (...) {
    reportEntryFailure("PlaybackController::stopSegmentPlay");
}

// --- Preview override, solo and repaint hints ----------------------------------------

void PlaybackController::setPreviewOverrideMs(qlonglong requestedMs) try {
    if (requestedMs < 0) {
        clearPreviewOverride();
        return;
    }
    int64_t ms = requestedMs;
    const int64_t durationMs = session_->durationMs();
    if (durationMs > 0 && ms >= durationMs)
        ms = durationMs - 1;
    if (ms * 1000 == session_->previewOverrideUs()) {
        SPDLOG_TRACE("[{}] skip-dup ms={}", "setPreviewOverrideMs", ms);
        return;
    }
    SPDLOG_TRACE("[{}] ms={}", "setPreviewOverrideMs", ms);
    notifyRepaintOnNextDecode(ms);
    session_->setPreviewOverrideUs(ms * 1000); // emits previewFrameSourceChanged
} catch (...) {
    reportEntryFailure("PlaybackController::setPreviewOverrideMs");
}

void PlaybackController::clearPreviewOverride() try {
    if (session_->previewOverrideUs() == -1)
        return;
    SPDLOG_TRACE("[{}]", "clearPreviewOverride");
    notifyRepaintOnNextDecode(session_->playheadMs());
    session_->setPreviewOverrideUs(-1);
} catch (...) {
    reportEntryFailure("PlaybackController::clearPreviewOverride");
}

void PlaybackController::setPreviewSoloUuid(const QString &uuid, qlonglong frozenMs) try {
    const int64_t frozenUs = frozenMs < 1 ? 0 : frozenMs * 1000;
    if (!session_->setPreviewSoloIfChanged(uuid.toStdString(), frozenUs))
        return;
    SPDLOG_TRACE("[{}] uuid={} frozenUs={}", "setPreviewSoloUuid", uuid.toStdString(), frozenUs);
    Q_EMIT session_->previewFrameSourceChanged();
} catch (...) {
    reportEntryFailure("PlaybackController::setPreviewSoloUuid");
}

void PlaybackController::clearPreviewSoloUuid() try {
    if (!session_->clearPreviewSoloUuidIfSet())
        return;
    SPDLOG_TRACE("[{}]", "clearPreviewSoloUuid");
    Q_EMIT session_->previewFrameSourceChanged();
} catch (...) {
    reportEntryFailure("PlaybackController::clearPreviewSoloUuid");
}

void PlaybackController::refreshPreview() try {
    SPDLOG_TRACE("[{}]", "refreshPreview");
    Q_EMIT session_->previewFrameSourceChanged();
} catch (...) {
    reportEntryFailure("PlaybackController::refreshPreview");
}

void PlaybackController::notifyRepaintOnNextDecode(qlonglong timelineMs) {
    PreviewFrameProvider *provider = frameProvider();
    if (!provider)
        return;
    const CompositionFrame frame = session_->compositionFrameAtUs(timelineMs * 1000);
    for (const CompositionLayer &layer : frame.layers) {
        if ((layer.kind != kLayerKindVideo && layer.kind != kLayerKindPhoto) || layer.sourcePath.empty())
            continue;
        QPointer<EditorSession> session(session_);
        provider->callOnFrameNear(layer.sourcePath, layer.sourceUsAt(timelineMs * 1000), kWakeupWindowUs, [session] {
            if (session)
                QMetaObject::invokeMethod(session, &EditorSession::previewFrameSourceChanged, Qt::QueuedConnection);
        });
        return; // later layers are not considered
    }
}

void PlaybackController::nudgePreviewOnNextFrame(const QString &path) try {
    PreviewFrameProvider *provider = frameProvider();
    if (!provider || path.isEmpty())
        return;
    QPointer<EditorSession> session(session_);
    provider->callOnNextFrameFor(path.toStdString(), [session] {
        if (session)
            QMetaObject::invokeMethod(session, &EditorSession::playheadMsChanged, Qt::QueuedConnection);
    });
} catch (...) {
    reportEntryFailure("PlaybackController::nudgePreviewOnNextFrame");
}

void PlaybackController::setTrimAuditioning(bool on, int64_t endUs) {
    trimAuditionEndUs_ = on ? endUs : -1;
    if (on == trimAudition_)
        return;
    trimAudition_ = on;
    if (on)
        tearDownPreroll();
}

} // namespace jx

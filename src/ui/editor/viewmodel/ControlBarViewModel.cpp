#include "ControlBarViewModel.h"

#include "session/EntryGuard.h"

#include <algorithm>
#include <cmath>

#include "project/MediaInfo.h"
#include "project/Project.h"
#include "core/MediaAssetPreviewPlayer.h"
#include "session/EditorSession.h"
#include "session/RecordVoiceController.h"
#include "session/PlaybackController.h"
#include "session/TimelineDragController.h"
#include "ui/editor/viewmodel/EditorPorts.h"
#include "utils/Log.h"

namespace jx {

namespace {
// 41 pixels per second at factor 1: the largest lower bound and the empty
// project's zoom. "Not set" is a saved zoom within 1e-9 of it.
constexpr double kFallbackPxPerMs = 0.041;
constexpr double kNotSetTolerance = 1e-9;
constexpr int kZoomAnimationMs = 300;

double factorToPxPerMs(double s) { return s * 41.0 / 1000.0; }
} // namespace

ControlBarViewModel::ControlBarViewModel(EditorSession *session, TimelineScale *timeline, QObject *parent)
    : QObject(parent), session_(session), timeline_(timeline) {
    SPDLOG_INFO("ControlBarViewModel: ctor (showSafeZones={}, showRulers={}, snapGuidesEnabled={})", showSafeZones_,
                showRulers_, snapGuidesEnabled_);
    zoomSettle_.setSingleShot(true);
    zoomSettle_.setInterval(kZoomSettleMs);
    connect(&zoomSettle_, &QTimer::timeout, this, &ControlBarViewModel::flushPendingZoom);
    if (session) {
        connect(session, &EditorSession::playingChanged, this, &ControlBarViewModel::playingChanged);
        connect(session, &EditorSession::playheadMsChanged, this, &ControlBarViewModel::playheadMsChanged);
        connect(session, &EditorSession::playheadMsChanged, this, &ControlBarViewModel::effectivePreviewMsChanged);
        connect(session, &EditorSession::previewFrameSourceChanged, this,
                &ControlBarViewModel::effectivePreviewMsChanged);
        // A foreign preview starting or ending swaps the clock's duration.
        connect(session, &EditorSession::previewFrameSourceChanged, this, &ControlBarViewModel::durationMsChanged);
        connect(session, &EditorSession::durationMsChanged, this, &ControlBarViewModel::durationMsChanged);
        connect(session, &EditorSession::projectDurationMsChanged, this, &ControlBarViewModel::durationMsChanged);
        connect(session, &EditorSession::projectDurationMsChanged, this, &ControlBarViewModel::recomputeScaleBounds);
        connect(session, &EditorSession::clipInserted, this, [this] { recomputeScaleBounds(); });
        connect(session, &EditorSession::clipRemoved, this, [this] { recomputeScaleBounds(); });
        connect(session, &EditorSession::projectChanged, this, [this] {
            // A zoom still settling belongs to the page that just went away.
            zoomSettle_.stop();
            applyDefaultScale();
        });
        connect(session, &EditorSession::linkLayersEnabledChanged, this, &ControlBarViewModel::linkEnabledChanged);
    }
    if (timeline) {
        zoomLevel_ = timelinePxPerMs() * 1000.0;
        connect(timeline, &TimelineScale::scaleChanged, this, &ControlBarViewModel::onScaleChanged);
        connect(timeline, &TimelineScale::viewportChanged, this, &ControlBarViewModel::recomputeScaleBounds);
        connect(timeline, &TimelineScale::mainTrackLeadingOffsetMsChanged, this,
                &ControlBarViewModel::mainTrackLeadingOffsetMsChanged);
    }
    recomputeScaleBounds();
}

// --- Clock ------------------------------------------------------------------------

bool ControlBarViewModel::foreignPreview() const { return session_ && session_->foreignPreviewActive(); }

// During a foreign preview the clock is the asset preview player's.
MediaAssetPreviewPlayer *ControlBarViewModel::foreignPlayer() const {
    if (!foreignPreview() || !session_->playback())
        return nullptr;
    return session_->playback()->foreignPlayer();
}

bool ControlBarViewModel::playing() const {
    if (!foreignPreview())
        return projectPlaying();
    MediaAssetPreviewPlayer *player = foreignPlayer();
    return player && player->playing();
}
qlonglong ControlBarViewModel::playheadMs() const {
    if (!foreignPreview())
        return projectPlayheadMs();
    MediaAssetPreviewPlayer *player = foreignPlayer();
    return player ? player->positionMs() : 0;
}
bool ControlBarViewModel::projectPlaying() const { return session_ && session_->playing(); }
qlonglong ControlBarViewModel::projectPlayheadMs() const { return session_ ? session_->playheadMs() : 0; }
qlonglong ControlBarViewModel::effectivePreviewMs() const { return session_ ? session_->effectivePlayheadMs() : 0; }
qlonglong ControlBarViewModel::durationMs() const {
    if (!session_)
        return 0;
    if (foreignPreview()) {
        MediaAssetPreviewPlayer *player = foreignPlayer();
        return player ? player->durationMs() : 0;
    }
    return session_->durationMs();
}

qlonglong ControlBarViewModel::mainTrackLeadingOffsetMs() const {
    if (foreignPreview() || !timeline_)
        return 0;
    return timeline_->mainTrackLeadingOffsetMs();
}

bool ControlBarViewModel::linkEnabled() const { return session_ ? session_->linkLayersEnabled() : true; }

QString ControlBarViewModel::formatTime(qlonglong ms) const try {
    qlonglong t = std::max<qlonglong>(ms, 0);
    t = ((t + 5) / 10) * 10;
    const qlonglong minutes = t / 60000;
    const qlonglong seconds = t / 1000 - minutes * 60;
    const qlonglong centis = (t % 1000) / 10;
    return QStringLiteral("%1:%2.%3")
        .arg(minutes)
        .arg(seconds, 2, 10, QLatin1Char('0'))
        .arg(centis, 2, 10, QLatin1Char('0'));
} catch (...) {
    reportEntryFailure("ControlBarViewModel::formatTime");
    return {};
}

QString ControlBarViewModel::formatClock(qlonglong ms) const try {
    const qlonglong s = std::max<qlonglong>(ms, 0) / 1000;
    return QStringLiteral("%1:%2").arg(s / 60).arg(s % 60, 2, 10, QLatin1Char('0'));
} catch (...) {
    reportEntryFailure("ControlBarViewModel::formatClock");
    return {};
}

// --- Transport ----------------------------------------------------------------------

void ControlBarViewModel::togglePlay() try {
    if (foreignPreview()) {
        if (MediaAssetPreviewPlayer *player = foreignPlayer())
            player->toggle();
        Q_EMIT playingChanged();
        return;
    }
    if (!session_)
        return;
    const bool wasPlaying = session_->playing();
    JX_OPLOG("ControlBarViewModel::togglePlay: wasPlaying={} playheadMs={}", wasPlaying, session_->playheadMs());
    if (!playback_) {
        SPDLOG_WARN("ControlBarViewModel::togglePlay: playback controller unavailable");
        return;
    }
    if (wasPlaying)
        playback_->pause();
    else
        playback_->play();
} catch (...) {
    reportEntryFailure("ControlBarViewModel::togglePlay");
}

void ControlBarViewModel::pauseIfPlaying() try {
    if (!session_ || foreignPreview())
        return;
    if (playing())
        togglePlay();
} catch (...) {
    reportEntryFailure("ControlBarViewModel::pauseIfPlaying");
}

void ControlBarViewModel::seekToDisplayedMs(qlonglong displayedMs) try {
    if (MediaAssetPreviewPlayer *player = foreignPlayer()) {
        player->seek(displayedMs);
        return;
    }
    if (foreignPreview() || !session_)
        return;
    const qlonglong offset = timeline_ ? timeline_->mainTrackLeadingOffsetMs() : 0;
    JX_OPLOG("ControlBarViewModel::seekToDisplayedMs: displayedMs={} absoluteMs={}", displayedMs,
             displayedMs + offset);
    if (!playback_) {
        SPDLOG_WARN("ControlBarViewModel::seekToDisplayedMs: playback controller unavailable");
        return;
    }
    playback_->seek(displayedMs + offset);
} catch (...) {
    reportEntryFailure("ControlBarViewModel::seekToDisplayedMs");
}

void ControlBarViewModel::toggleLink() try {
    if (!session_)
        return;
    JX_OPLOG("ControlBarViewModel::toggleLink: wasEnabled={}", session_->linkLayersEnabled());
    session_->toggleLinkLayersEnabled();
} catch (...) {
    reportEntryFailure("ControlBarViewModel::toggleLink");
}

void ControlBarViewModel::setLinkEnabled(bool v) try {
    if (session_)
        session_->setLinkLayersEnabled(v);
} catch (...) {
    reportEntryFailure("ControlBarViewModel::setLinkEnabled");
}

void ControlBarViewModel::recordVoiceover() try {
    if (session_ && session_->recordVoice())
        session_->recordVoice()->togglePanel();
} catch (...) {
    reportEntryFailure("ControlBarViewModel::recordVoiceover");
}

// --- Switches -----------------------------------------------------------------------

bool ControlBarViewModel::setFlag(bool &member, bool v) {
    if (member == v)
        return false;
    member = v;
    return true;
}

void ControlBarViewModel::setMusicTrackVisible(bool v) try {
    if (setFlag(musicTrackVisible_, v))
        Q_EMIT visibilityChanged();
} catch (...) {
    reportEntryFailure("ControlBarViewModel::setMusicTrackVisible");
}
void ControlBarViewModel::setTextTrackVisible(bool v) try {
    if (setFlag(textTrackVisible_, v))
        Q_EMIT visibilityChanged();
} catch (...) {
    reportEntryFailure("ControlBarViewModel::setTextTrackVisible");
}
void ControlBarViewModel::setPhotoTrackVisible(bool v) try {
    if (setFlag(photoTrackVisible_, v))
        Q_EMIT visibilityChanged();
} catch (...) {
    reportEntryFailure("ControlBarViewModel::setPhotoTrackVisible");
}
void ControlBarViewModel::setSummaryStripVisible(bool v) try {
    if (setFlag(summaryStripVisible_, v))
        Q_EMIT visibilityChanged();
} catch (...) {
    reportEntryFailure("ControlBarViewModel::setSummaryStripVisible");
}
void ControlBarViewModel::setShowSafeZones(bool v) try {
    if (!setFlag(showSafeZones_, v))
        return;
    SPDLOG_DEBUG("ControlBarViewModel: showSafeZones -> {}", v);
    Q_EMIT showSafeZonesChanged();
} catch (...) {
    reportEntryFailure("ControlBarViewModel::setShowSafeZones");
}
void ControlBarViewModel::setShowRulers(bool v) try {
    if (!setFlag(showRulers_, v))
        return;
    SPDLOG_DEBUG("ControlBarViewModel: showRulers -> {}", v);
    Q_EMIT showRulersChanged();
} catch (...) {
    reportEntryFailure("ControlBarViewModel::setShowRulers");
}
void ControlBarViewModel::setSnapGuidesEnabled(bool v) try {
    if (!setFlag(snapGuidesEnabled_, v))
        return;
    SPDLOG_DEBUG("ControlBarViewModel: snapGuidesEnabled -> {}", v);
    Q_EMIT snapGuidesEnabledChanged();
} catch (...) {
    reportEntryFailure("ControlBarViewModel::setSnapGuidesEnabled");
}
void ControlBarViewModel::setTracksAlwaysExpanded(bool v) try {
    if (!setFlag(tracksAlwaysExpanded_, v))
        return;
    SPDLOG_DEBUG("ControlBarViewModel: tracksAlwaysExpanded -> {}", v);
    Q_EMIT tracksAlwaysExpandedChanged();
} catch (...) {
    reportEntryFailure("ControlBarViewModel::setTracksAlwaysExpanded");
}

// --- Zoom -----------------------------------------------------------------------------

double ControlBarViewModel::timelinePxPerMs() const {
    return timeline_ ? timeline_->pxPerMs() : -1.0;
}

double ControlBarViewModel::viewportWidthPx() const {
    return timeline_ ? timeline_->viewportWidthPx() : 0.0;
}

void ControlBarViewModel::setZoom(double pxPerMs, bool asDefault) {
    if (!timeline_)
        return;
    applyingDefault_ = asDefault;
    timeline_->setPxPerMs(pxPerMs);
    applyingDefault_ = false;
}

void ControlBarViewModel::animateTo(double pxPerMs) {
    if (timeline_)
        timeline_->animateToPxPerMs(pxPerMs, kZoomAnimationMs);
}

double ControlBarViewModel::savedZoom() const {
    if (!session_)
        return -1.0;
    return zoomSettle_.isActive() ? pendingZoom_ : session_->timelineZoomPxPerMs();
}

// The fallback value is treated as "not set". It is cleared only in memory
// when nothing else is pending, so opening a project writes nothing into it.
void ControlBarViewModel::clearSavedZoom() {
    zoomSettle_.stop();
    pendingZoom_ = 0.0;
}

void ControlBarViewModel::flushPendingZoom() {
    zoomSettle_.stop();
    if (!session_ || pendingZoom_ <= 0.0)
        return;
    SPDLOG_TRACE("ControlBarViewModel::onScaleChanged: persisting savedZoom={:.6f}", pendingZoom_);
    session_->setTimelineZoomPxPerMs(pendingZoom_);
    pendingZoom_ = 0.0;
}

void ControlBarViewModel::onScaleChanged() {
    if (!timeline_)
        return;
    const double x = timelinePxPerMs();
    zoomLevel_ = x * 1000.0;
    Q_EMIT zoomLevelChanged();
    if (!session_ || applyingDefault_) {
        SPDLOG_DEBUG("ControlBarViewModel::onScaleChanged: pxPerMs={:.6f} (applyingDefault={}, suppressed)", x,
                     applyingDefault_);
        return;
    }
    pendingZoom_ = x;
    zoomSettle_.start();
}

void ControlBarViewModel::recomputeScaleBounds() try {
    double m = 1.0;
    const qlonglong durMs = session_ ? session_->durationMs() : -1;
    if (session_ && timeline_) {
        const double d = static_cast<double>(durMs) / 1000.0;
        const double w = viewportWidthPx();
        if (d > 0 && w > 0) {
            const double f = d > 300.0 ? d * 0.5 / 300.0 : 0.5;
            const double c = f * w / 41.0 / d;
            m = std::min(c, 1.0);
        }
    }
    double maxFactor = 20.0;
    if (session_ && session_->hasProject()) {
        const auto &tracks = session_->project().page().videoTracks;
        if (!tracks.empty())
            for (const auto &slice : tracks.front().items)
                if (slice.mediaInfo.type == kMediaTypeVideo && slice.mediaInfo.fps > 0)
                    maxFactor = std::min(maxFactor, slice.mediaInfo.fps);
    }
    const double newMin = factorToPxPerMs(m);
    const double newMax = factorToPxPerMs(std::max(m, maxFactor));
    if (newMin != minScale_ || newMax != maxScale_) {
        minScale_ = newMin;
        maxScale_ = newMax;
        Q_EMIT rangeChanged();
    }
    const bool empty = !session_ || durMs <= 0;
    const bool justPopulated = wasEmpty_ && !empty;
    wasEmpty_ = empty;
    if (empty)
        zoomRestored_ = false;
    SPDLOG_DEBUG("ControlBarViewModel::recomputeScaleBounds: durMs={} minScale={:.6f} maxScale={:.2f} "
                 "justPopulated={} empty={} zoomRestored={} savedZoom={:.6f} curPxPerMs={:.6f}",
                 durMs, minScale_, maxScale_, justPopulated, empty, zoomRestored_, savedZoom(), timelinePxPerMs());
    if (!timeline_)
        return;

    const auto tail = [this] {
        if (session_ && timeline_ && session_->durationMs() <= 0 &&
            std::abs(timelinePxPerMs() - minScale_) > 1e-6)
            setZoom(minScale_, true);
    };
    const auto clamp = [this] {
        if (timelinePxPerMs() > maxScale_)
            setZoom(maxScale_, false);
    };
    if (justPopulated) {
        SPDLOG_INFO("ControlBarViewModel::recomputeScaleBounds: justPopulated → setPxPerMs({:.6f})", minScale_);
        setZoom(minScale_, true);
        tail();
        return;
    }
    const bool dragging =
        session_ && session_->drag() && (session_->drag()->isMoving() || session_->drag()->isTrimming());
    if (!zoomRestored_ && session_) {
        double saved = savedZoom();
        if (std::abs(saved - kFallbackPxPerMs) < kNotSetTolerance) {
            SPDLOG_INFO("ControlBarViewModel::recomputeScaleBounds: savedZoom={:.6f} matches empty-project fallback; "
                        "treating as not-set",
                        saved);
            clearSavedZoom();
            saved = 0.0;
        }
        if (saved > 0 && minScale_ <= saved && saved <= maxScale_) {
            setZoom(saved, true);
            zoomRestored_ = true;
            SPDLOG_INFO("ControlBarViewModel: deferred-restored saved zoom pxPerMs={}", saved);
            return;
        }
        if (dragging) {
            tail();
            return;
        }
        if (!empty && saved <= 0) {
            const double cur = timelinePxPerMs();
            if (std::abs(cur - minScale_) > kNotSetTolerance) {
                SPDLOG_INFO("ControlBarViewModel: re-fit after duration change (placeholder→actual): pxPerMs {} → {}",
                            cur, minScale_);
                setZoom(minScale_, true);
            }
            return;
        }
        clamp();
        tail();
        return;
    }
    if (!dragging)
        clamp();
    tail();
} catch (...) {
    reportEntryFailure("ControlBarViewModel::recomputeScaleBounds");
}

void ControlBarViewModel::applyDefaultScale() {
    zoomRestored_ = false;
    wasEmpty_ = !session_ || session_->durationMs() <= 0;
    recomputeScaleBounds();
    if (!timeline_)
        return;
    if (session_ && session_->durationMs() > 0) {
        const double saved = savedZoom();
        if (std::abs(saved - kFallbackPxPerMs) < kNotSetTolerance) {
            SPDLOG_INFO("ControlBarViewModel::applyDefaultScale: savedZoom={:.6f} matches empty-project fallback; "
                        "treating as not-set",
                        saved);
            clearSavedZoom();
        } else if (saved > 0 && minScale_ <= saved && saved <= maxScale_) {
            setZoom(saved, true);
            zoomRestored_ = true;
            SPDLOG_INFO("ControlBarViewModel: restored saved zoom pxPerMs={}", saved);
            return;
        }
        const double s = minScale_ * 1000.0 / 41.0;
        const double p = factorToPxPerMs(s);
        setZoom(p, true);
        SPDLOG_INFO("ControlBarViewModel: applied default scale {} (pxPerMs={})", s, p);
        return;
    }
    SPDLOG_DEBUG("ControlBarViewModel::applyDefaultScale: project empty, deferring to recomputeScaleBounds");
}

void ControlBarViewModel::zoomIn() try {
    if (!timeline_)
        return;
    const double step = (maxScale_ - minScale_) / 6.0;
    double target = timelinePxPerMs() + step;
    if (target > maxScale_ - step * 0.001)
        target = maxScale_;
    animateTo(target);
} catch (...) {
    reportEntryFailure("ControlBarViewModel::zoomIn");
}

void ControlBarViewModel::zoomOut() try {
    if (!timeline_)
        return;
    const double step = (maxScale_ - minScale_) / 6.0;
    double target = timelinePxPerMs() - step;
    if (target < minScale_ + step * 0.001)
        target = minScale_;
    animateTo(target);
} catch (...) {
    reportEntryFailure("ControlBarViewModel::zoomOut");
}

void ControlBarViewModel::fitScreen() try {
    if (!timeline_)
        return;
    if (minScale_ >= maxScale_) {
        SPDLOG_DEBUG("ControlBarViewModel::fitScreen: zoom locked (minScale={} maxScale={}), ignoring", minScale_,
                     maxScale_);
        return;
    }
    const double cur = timelinePxPerMs();
    if (cur <= minScale_ + 4.1e-7) {
        SPDLOG_DEBUG("ControlBarViewModel::fitScreen: already fitted, no-op");
        return;
    }
    animateTo(minScale_);
    SPDLOG_INFO("ControlBarViewModel::fitScreen: {} cur={} -> target={} (minScale={} maxScale={})", "stage1-overview",
                cur, minScale_, minScale_, maxScale_);
} catch (...) {
    reportEntryFailure("ControlBarViewModel::fitScreen");
}

void ControlBarViewModel::setZoomLevel(double v) try {
    if (!timeline_)
        return;
    const double factor = zoomLevel_ > 0 ? v / zoomLevel_ : v;
    timeline_->zoom(viewportWidthPx() * 0.5, factor);
} catch (...) {
    reportEntryFailure("ControlBarViewModel::setZoomLevel");
}

} // namespace jx

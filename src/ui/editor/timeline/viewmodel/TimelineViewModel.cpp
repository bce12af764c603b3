#include "TimelineViewModel.h"

#include "session/EntryGuard.h"

#include <algorithm>
#include <cmath>

#include "TimelinePlaybackPort.h"
#include "TimelineRuler.h"
#include "ui/editor/timeline/model/SubtitleListModel.h"
#include "project/Project.h"
#include "session/ClipEditController.h"
#include "session/EditorSession.h"
#include "utils/Log.h"

namespace jx {
namespace {

double clampScale(double v) { return std::clamp(v, TimelineViewModel::kMinPxPerMs, TimelineViewModel::kMaxPxPerMs); }

// Relative comparison of doubles (equal when |a - b| * 1e12 <= min(|a|, |b|)).
bool fuzzyEqual(double a, double b) { return std::abs(a - b) * 1000000000000.0 <= std::min(std::abs(a), std::abs(b)); }

} // namespace

TimelineViewModel::TimelineViewModel(EditorSession *session, QObject *parent)
    : TimelineScale(parent), session_(session) {
    zoomAnimation_.setEasingCurve(QEasingCurve::Linear);
    connect(&zoomAnimation_, &QVariantAnimation::valueChanged, this,
            [this](const QVariant &v) { setPxPerMs(v.toDouble()); });
    connect(&zoomAnimation_, &QAbstractAnimation::stateChanged, this, [this](QAbstractAnimation::State now) {
        const bool running = now == QAbstractAnimation::Running;
        if (running != zooming_) {
            zooming_ = running;
            Q_EMIT zoomingChanged();
        }
    });
    zoomSettle_.setSingleShot(true);
    zoomSettle_.setInterval(0);
    connect(&zoomSettle_, &QTimer::timeout, this, [this] {
        if (zoomAnimation_.state() == QAbstractAnimation::Running || !zooming_)
            return;
        zooming_ = false;
        Q_EMIT zoomingChanged();
    });
    scrubSettle_.setSingleShot(true);
    connect(&scrubSettle_, &QTimer::timeout, this, &TimelineViewModel::settleScrub);
    autoScroll_.setInterval(kAutoScrollTickMs);
    connect(&autoScroll_, &QTimer::timeout, this, &TimelineViewModel::autoScrollTick);
    if (session_) {
        connectSession();
        runPlayheadOccupancyRefresh();
    }
}

TimelineViewModel::~TimelineViewModel() = default;

void TimelineViewModel::connectSession() {
    EditorSession *s = session_;
    connect(s, &EditorSession::projectDurationMsChanged, this, &TimelineViewModel::scaleChanged);
    connect(s, &EditorSession::videoTracksChanged, this, &TimelineViewModel::onSessionVideoTracksChanged);
    connect(s, &EditorSession::photoTracksChanged, this, &TimelineViewModel::onSessionPhotoTracksChanged);
    connect(s, &EditorSession::audioTracksChanged, this, &TimelineViewModel::onSessionAudioTracksChanged);
    connect(s, &EditorSession::subtitleTracksChanged, this, &TimelineViewModel::onSessionSubtitleTracksChanged);
    connect(s, &EditorSession::autoCaptionsCommitted, this, [this](const QString &trackUuid) {
        auto *model = qobject_cast<SubtitleListModel *>(modelFor<SubtitleListModel>(subtitleModels_, trackUuid));
        if (model && model->subLaneCount() > 1)
            setExpandedTrack(trackUuid);
    });
    connect(s, &EditorSession::previewClipSelected, this,
            [this](const QString &uuid) { setExpandedTrack(foldableTrackUuidForClip(uuid)); });
    connect(s, &EditorSession::clipInserted, this, &TimelineViewModel::bumpMainLaneOrder);
    connect(s, &EditorSession::clipRemoved, this, &TimelineViewModel::bumpMainLaneOrder);
    connect(s, &EditorSession::clipChanged, this, &TimelineViewModel::bumpMainLaneOrder);
    connect(s, &EditorSession::videoTracksChanged, this, &TimelineViewModel::bumpMainLaneOrder);
    connect(s, &EditorSession::projectChanged, this, [this] {
        Q_EMIT videoTracksChanged();
        bumpMainLaneOrder();
        Q_EMIT photoTracksChanged();
        Q_EMIT audioTracksChanged();
        Q_EMIT subtitleTracksChanged();
    });
    for (auto signal : {&EditorSession::videoTracksChanged, &EditorSession::projectChanged,
                        &EditorSession::playheadMsChanged})
        connect(s, signal, this, &TimelineViewModel::mainTrackLeadingOffsetMsChanged);
    connect(s, &EditorSession::clipChanged, this, &TimelineViewModel::mainTrackLeadingOffsetMsChanged);
    connect(s, &EditorSession::clipInserted, this, &TimelineViewModel::mainTrackLeadingOffsetMsChanged);
    connect(s, &EditorSession::clipRemoved, this, &TimelineViewModel::mainTrackLeadingOffsetMsChanged);
    connect(s, &EditorSession::clipChanged, this, &TimelineViewModel::invalidateLaneCache);
    connect(s, &EditorSession::clipInserted, this, &TimelineViewModel::invalidateLaneCache);
    connect(s, &EditorSession::clipRemoved, this, &TimelineViewModel::invalidateLaneCache);
    connect(s, &EditorSession::musicChanged, this, &TimelineViewModel::invalidateLaneCache);
    connect(s, &EditorSession::musicInserted, this, &TimelineViewModel::invalidateLaneCache);
    connect(s, &EditorSession::musicRemoved, this, &TimelineViewModel::invalidateLaneCache);
    connect(s, &EditorSession::subtitleChanged, this, &TimelineViewModel::invalidateLaneCache);
    connect(s, &EditorSession::subtitleInserted, this, &TimelineViewModel::invalidateLaneCache);
    connect(s, &EditorSession::subtitleRemoved, this, &TimelineViewModel::invalidateLaneCache);
    connect(s, &EditorSession::subtitleTrackBatchChanged, this, &TimelineViewModel::invalidateLaneCache);
    for (auto signal : {&EditorSession::projectChanged, &EditorSession::videoTracksChanged,
                        &EditorSession::photoTracksChanged, &EditorSession::audioTracksChanged,
                        &EditorSession::subtitleTracksChanged})
        connect(s, signal, this, &TimelineViewModel::invalidateLaneCache);

    connect(s, &EditorSession::seekCompleted, this, &TimelineViewModel::onSessionSeekCompleted);
    connect(s, &EditorSession::moveSliceStateChanged, this, &TimelineViewModel::dragStateChanged);
    connect(s, &EditorSession::absorbGuideChanged, this, &TimelineViewModel::absorbGuideChanged);
    connect(s, &EditorSession::playheadMsChanged, this, &TimelineViewModel::requestPlayheadOccupancyRefresh);
    connect(s, &EditorSession::clipInserted, this, &TimelineViewModel::requestPlayheadOccupancyRefreshForced);
    connect(s, &EditorSession::clipRemoved, this, &TimelineViewModel::requestPlayheadOccupancyRefreshForced);
    connect(s, &EditorSession::clipChanged, this, &TimelineViewModel::requestPlayheadOccupancyRefreshForced);
    connect(s, &EditorSession::musicInserted, this, &TimelineViewModel::requestPlayheadOccupancyRefreshForced);
    connect(s, &EditorSession::musicRemoved, this, &TimelineViewModel::requestPlayheadOccupancyRefreshForced);
    connect(s, &EditorSession::subtitleInserted, this, &TimelineViewModel::requestPlayheadOccupancyRefreshForced);
    connect(s, &EditorSession::subtitleRemoved, this, &TimelineViewModel::requestPlayheadOccupancyRefreshForced);
    connect(s, &EditorSession::subtitleTrackBatchChanged, this,
            &TimelineViewModel::requestPlayheadOccupancyRefreshForced);
    connect(s, &EditorSession::videoTracksChanged, this, &TimelineViewModel::requestPlayheadOccupancyRefreshForced);
    connect(s, &EditorSession::projectChanged, this, &TimelineViewModel::requestPlayheadOccupancyRefreshForced);
}

void TimelineViewModel::bumpMainLaneOrder() {
    ++mainLaneOrderRevision_;
    Q_EMIT mainLaneOrderChanged();
}

void TimelineViewModel::invalidateLaneCache() {
    laneCacheDirty_ = true;
    laneCache_.clear();
    ++clipRangeRevision_;
    Q_EMIT clipRangeRevisionChanged();
}

qlonglong TimelineViewModel::mainTrackLeadingOffsetMs() const {
    return session_ ? session_->mainTrackLeadingOffsetMs() : 0;
}

// --- Viewport -----------------------------------------------------------------------

void TimelineViewModel::setViewportStartMs(double v) {
    if (!std::isfinite(v)) {
        SPDLOG_WARN("TimelineViewModel: non-finite viewportStartMs refused");
        return;
    }
    if (fuzzyEqual(viewportStartMs_, v))
        return;
    viewportStartMs_ = v;
    Q_EMIT viewportChanged();
}

void TimelineViewModel::setViewportWidthPx(double v) {
    if (!std::isfinite(v)) {
        SPDLOG_WARN("TimelineViewModel: non-finite viewportWidthPx refused");
        return;
    }
    if (fuzzyEqual(viewportWidthPx_, v))
        return;
    viewportWidthPx_ = v;
    Q_EMIT viewportChanged();
}

void TimelineViewModel::setViewportContentX(double v) {
    if (!std::isfinite(v)) {
        SPDLOG_WARN("TimelineViewModel: non-finite viewportContentX refused");
        return;
    }
    // Sub-pixel scroll jitter would storm the ruler and the rows with repaints.
    if (std::abs(v - viewportContentX_) < 0.5)
        return;
    viewportContentX_ = v;
    Q_EMIT viewportChanged();
}

void TimelineViewModel::setScrollPolicy(ScrollPolicy p) {
    if (p == scrollPolicy_)
        return;
    scrollPolicy_ = p;
    SPDLOG_INFO("TimelineViewModel: scrollPolicy -> {}", p == PinPlayhead ? "PinPlayhead" : "PinTracks");
    Q_EMIT scrollPolicyChanged();
}

void TimelineViewModel::setTrimHandleDragging(bool active) try {
    if (active == trimHandleDragging_)
        return;
    trimHandleDragging_ = active;
    Q_EMIT trimHandleDraggingChanged();
} catch (...) {
    reportEntryFailure("TimelineViewModel::setTrimHandleDragging");
}

// --- Scale and mapping ------------------------------------------------------------------

void TimelineViewModel::emitScaleChanged() {
    const bool was = scaleSettling_;
    scaleSettling_ = true;
    Q_EMIT scaleChanged();
    scaleSettling_ = was;
    if (leftTrimFollow_)
        Q_EMIT activeLeftTrimVisualOffsetPxChanged();
}

void TimelineViewModel::setPxPerMs(double v) try {
    if (!std::isfinite(v)) {
        SPDLOG_WARN("TimelineViewModel::setPxPerMs: non-finite scale refused");
        return;
    }
    v = clampScale(v);
    if (v == pxPerMs_)
        return;
    pxPerMs_ = v;
    if (!zooming_) {
        zooming_ = true;
        Q_EMIT zoomingChanged();
        zoomSettle_.start();
    }
    emitScaleChanged();
} catch (...) {
    reportEntryFailure("TimelineViewModel::setPxPerMs");
}

void TimelineViewModel::animateToPxPerMs(double target, int durationMs) try {
    if (!std::isfinite(target)) {
        SPDLOG_WARN("TimelineViewModel::animateToPxPerMs: non-finite scale refused");
        return;
    }
    target = clampScale(target);
    zoomAnimation_.stop();
    if (durationMs < 1 || std::abs(target - pxPerMs_) < 0.000000001) {
        setPxPerMs(target);
        return;
    }
    zoomAnimation_.setStartValue(pxPerMs_);
    zoomAnimation_.setEndValue(target);
    zoomAnimation_.setDuration(durationMs);
    zoomAnimation_.start();
} catch (...) {
    reportEntryFailure("TimelineViewModel::animateToPxPerMs");
}

void TimelineViewModel::zoom(double anchorPx, double factor) try {
    if (!std::isfinite(anchorPx) || !std::isfinite(factor)) {
        SPDLOG_WARN("TimelineViewModel::zoom: non-finite anchor or factor refused");
        return;
    }
    const double origin = static_cast<double>(mainTrackLeadingOffsetMs());
    const double old = pxPerMs_;
    const double next = clampScale(old * factor);
    if (next == old)
        return;
    const double anchorMs = std::trunc(anchorPx / old + viewportStartMs_ + origin);
    pxPerMs_ = next;
    viewportStartMs_ = anchorMs - origin - anchorPx / next;
    emitScaleChanged();
    Q_EMIT viewportChanged();
} catch (...) {
    reportEntryFailure("TimelineViewModel::zoom");
}

double TimelineViewModel::msToPx(double ms) const try {
    if (!std::isfinite(ms))
        return 0;
    return (ms - viewportStartMs_ - static_cast<double>(mainTrackLeadingOffsetMs())) * pxPerMs_;
} catch (...) {
    reportEntryFailure("TimelineViewModel::msToPx");
    return {};
}

qlonglong TimelineViewModel::pxToMs(double px) const try {
    if (!std::isfinite(px))
        return 0;
    const double ms = px / pxPerMs_ + viewportStartMs_ + static_cast<double>(mainTrackLeadingOffsetMs());
    // Far outside any timeline; saturate rather than overflow the cast.
    constexpr double kLimit = 9.0e15;
    return static_cast<qlonglong>(std::clamp(ms, -kLimit, kLimit));
} catch (...) {
    reportEntryFailure("TimelineViewModel::pxToMs");
    return {};
}

double TimelineViewModel::desiredContentXForPlayhead(double playheadMs, double viewportW, double contentW,
                                                     double leftPadPx) const try {
    if (!std::isfinite(playheadMs) || !std::isfinite(viewportW) || !std::isfinite(contentW) ||
        !std::isfinite(leftPadPx) || viewportW <= 0 || pxPerMs_ <= 0)
        return 0;
    double origin = 0;
    // While a left handle is dragged the origin stays where the trim began,
    // so the tracks do not jump under the pointer.
    if (leftTrimFollow_)
        origin = static_cast<double>(leftTrimBaselineMs_);
    else if (session_)
        origin = static_cast<double>(
            std::min<qlonglong>(mainTrackLeadingOffsetMs(), std::max<qlonglong>(0, session_->playheadUs() / 1000)));
    const double x = std::max((playheadMs - origin) * pxPerMs_ + leftPadPx - viewportW * 0.5, 0.0);
    if (contentW > 0)
        return std::min(x, std::max(contentW - viewportW, 0.0));
    return x;
} catch (...) {
    reportEntryFailure("TimelineViewModel::desiredContentXForPlayhead");
    return {};
}

void TimelineViewModel::requestRevealClip(const QString &id) try {
    if (!session_ || id.isEmpty() || !session_->hasProject())
        return;
    if (const VideoSlice *s = session_->findVideoSlice(id.toStdString()))
        Q_EMIT revealTimelineRangeRequested(s->startTimeUs / 1000.0,
                                            (s->startTimeUs + s->displayDurationUs) / 1000.0);
} catch (...) {
    reportEntryFailure("TimelineViewModel::requestRevealClip");
}

void TimelineViewModel::requestRevealTime(double ms) try {
    if (std::isfinite(ms))
        Q_EMIT revealTimelineRangeRequested(ms, ms);
} catch (...) {
    reportEntryFailure("TimelineViewModel::requestRevealTime");
}

QVariantList TimelineViewModel::rulerTicks() const try {
    RulerInput in;
    in.pxPerMs = pxPerMs_;
    in.viewportWidthPx = viewportWidthPx_;
    in.viewportContentX = viewportContentX_;
    in.originMs = static_cast<double>(mainTrackLeadingOffsetMs());
    in.durationMs = session_ ? static_cast<double>(session_->durationMs()) : 0;
    return jx::rulerTicks(in);
} catch (...) {
    reportEntryFailure("TimelineViewModel::rulerTicks");
    return {};
}

bool TimelineViewModel::splitClip() try {
    if (!session_) {
        SPDLOG_ERROR("TimelineViewModel::splitClip: no session");
        return false;
    }
    if (!session_->clipEdit()->splitAtPlayhead()) {
        SPDLOG_INFO("TimelineViewModel::splitClip: split refused (nothing covers playhead)");
        return false;
    }
    return true;
} catch (...) {
    reportEntryFailure("TimelineViewModel::splitClip");
    return {};
}

} // namespace jx

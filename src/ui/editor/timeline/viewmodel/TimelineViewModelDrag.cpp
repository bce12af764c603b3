// The drag side of the timeline view model: move and trim gestures forwarded
// to the session's drag controller, the drag state it publishes, the drop
// questions of lane-aware rows and of the main track, the edge auto-scroll
// and the frozen origin of a left trim. Nothing here edits the project.

#include <algorithm>

#include "session/EntryGuard.h"
#include <cmath>

#include "TimelineDropGeometry.h"
#include "TimelineViewModel.h"
#include "project/Project.h"
#include "session/EditorSession.h"
#include "session/TimelineDragController.h"
#include "utils/Log.h"

namespace jx {
namespace {

TimelineDragController *dragOf(const QPointer<EditorSession> &session) {
    return session ? session->drag() : nullptr;
}

bool isCardMedia(const VideoSlice &s) {
    return s.mediaInfo.type == kMediaTypeVideo || s.mediaInfo.type == kMediaTypePhoto;
}

// Microseconds of a millisecond double, truncated toward zero; 0 for NaN.
int64_t usOf(double ms) { return std::isfinite(ms) ? static_cast<int64_t>(std::trunc(ms * 1000.0)) : 0; }

std::string head6(const QString &s) { return s.left(6).toStdString(); }

} // namespace

// --- Drag state -------------------------------------------------------------------------------

QString TimelineViewModel::draggingSliceId() const {
    auto *d = dragOf(session_);
    return d ? d->movingSliceId() : QString();
}
double TimelineViewModel::draggingDxPx() const {
    auto *d = dragOf(session_);
    return d ? d->movingSliceDxPx() : 0.0;
}
double TimelineViewModel::draggingDyPx() const {
    auto *d = dragOf(session_);
    return d ? d->movingSliceDyPx() : 0.0;
}
QString TimelineViewModel::draggingKind() const {
    auto *d = dragOf(session_);
    return d ? d->movingSliceKind() : QString();
}
int TimelineViewModel::draggingSourceRow() const {
    auto *d = dragOf(session_);
    return d ? d->movingSliceSourceRow() : -1;
}
QString TimelineViewModel::draggingTrackUuid() const {
    auto *d = dragOf(session_);
    return d ? d->movingSliceTrackUuid() : QString();
}
int TimelineViewModel::draggingOrigLane() const {
    auto *d = dragOf(session_);
    return d && d->isMoving() ? d->movingSliceLane() : 0;
}
double TimelineViewModel::draggingStartMs() const {
    auto *d = dragOf(session_);
    return d ? d->movingSliceStartUs() / 1000.0 : 0.0;
}
double TimelineViewModel::draggingDurationMs() const {
    auto *d = dragOf(session_);
    return d ? d->movingSliceDurationUs() / 1000.0 : 0.0;
}
double TimelineViewModel::absorbGuideMs() const {
    auto *d = dragOf(session_);
    if (!d || d->absorbGuideUs() < 0)
        return -1.0;
    return d->absorbGuideUs() / 1000.0;
}

// --- Move -------------------------------------------------------------------------------------

void TimelineViewModel::beginMoveSlice(const QString &id, int subLaneHint) try {
    SPDLOG_TRACE("VM.beginMoveSlice id={} subLaneHint={}", id.toStdString(), subLaneHint);
    if (auto *d = dragOf(session_))
        d->beginMoveSlice(id, subLaneHint);
} catch (...) {
    reportEntryFailure("TimelineViewModel::beginMoveSlice");
}

void TimelineViewModel::updateMoveSlice(double dxPx, double dyPx) try {
    if (auto *d = dragOf(session_))
        d->updateMoveSlice(dxPx, dyPx, pxPerMs_);
} catch (...) {
    reportEntryFailure("TimelineViewModel::updateMoveSlice");
}

void TimelineViewModel::endMoveSlice(bool commit, int targetRowHint, int targetLaneIndex, const QString &dropMode) try {
    SPDLOG_TRACE("VM.endMoveSlice commit={} hint={} lane={} mode={}", commit, targetRowHint, targetLaneIndex,
                 dropMode.toStdString());
    autoScroll_.stop();
    autoScrollArmed_ = false;
    if (auto *d = dragOf(session_))
        d->endMoveSlice(commit, targetRowHint, targetLaneIndex, dropMode);
} catch (...) {
    reportEntryFailure("TimelineViewModel::endMoveSlice");
}

void TimelineViewModel::setDragViewport(double cursorViewportX, double viewportWidthPx) try {
    dragCursorX_ = std::isfinite(cursorViewportX) ? cursorViewportX : 0.0;
    dragViewportWidth_ = std::isfinite(viewportWidthPx) ? viewportWidthPx : 0.0;
    autoScrollArmed_ = dragViewportWidth_ > 0;
    auto *d = dragOf(session_);
    if (autoScrollArmed_ && d && !d->movingSliceId().isEmpty()) {
        if (!autoScroll_.isActive())
            autoScroll_.start(kAutoScrollTickMs);
    } else {
        autoScroll_.stop();
    }
} catch (...) {
    reportEntryFailure("TimelineViewModel::setDragViewport");
}

void TimelineViewModel::autoScrollTick() {
    auto *d = dragOf(session_);
    if (!autoScrollArmed_ || !d || !d->isMoving()) {
        autoScroll_.stop();
        return;
    }
    const double x = dragCursorX_, w = dragViewportWidth_;
    double step = 0;
    if (x < kAutoScrollEdgePx)
        step = -(kAutoScrollEdgePx - std::max(x, 0.0));
    else if (x > w - kAutoScrollEdgePx)
        step = std::min(kAutoScrollEdgePx, x - (w - kAutoScrollEdgePx));
    else {
        autoScroll_.stop();
        return;
    }
    step *= 0.1;
    d->updateMoveSlice(d->movingSliceDxPx() + step, d->movingSliceDyPx(), pxPerMs_);
    Q_EMIT autoScrollPulsed(step);
}

// --- Trim -------------------------------------------------------------------------------------

void TimelineViewModel::beginTrim(const QString &id) try {
    SPDLOG_TRACE("[VM.beginTrim] id={}", id.toStdString());
    setActiveLeftTrimVisualFollow(false);
    if (auto *d = dragOf(session_))
        d->beginTrim(id);
} catch (...) {
    reportEntryFailure("TimelineViewModel::beginTrim");
}

void TimelineViewModel::trimSliceLeft(qlonglong dxMs) try {
    auto *d = dragOf(session_);
    if (!d)
        return;
    SPDLOG_TRACE("[VM.trimSliceLeft] dxMs={}", dxMs);
    setActiveLeftTrimVisualFollow(true);
    d->trimSliceLeft(dxMs, pxPerMs_);
    Q_EMIT mainTrackLeadingOffsetMsChanged();
    Q_EMIT activeLeftTrimVisualOffsetPxChanged();
} catch (...) {
    reportEntryFailure("TimelineViewModel::trimSliceLeft");
}

void TimelineViewModel::trimSliceRight(qlonglong dxMs) try {
    auto *d = dragOf(session_);
    if (!d)
        return;
    SPDLOG_TRACE("[VM.trimSliceRight] dxMs={}", dxMs);
    setActiveLeftTrimVisualFollow(false);
    d->trimSliceRight(dxMs, pxPerMs_);
} catch (...) {
    reportEntryFailure("TimelineViewModel::trimSliceRight");
}

void TimelineViewModel::endTrim(bool snapPlayheadIntoClip, bool wasLeftHandle) try {
    SPDLOG_TRACE("[VM.endTrim/2] snap={} wasLeftHandle={}", snapPlayheadIntoClip, wasLeftHandle);
    setActiveLeftTrimVisualFollow(false);
    if (auto *d = dragOf(session_))
        d->endTrim(snapPlayheadIntoClip, wasLeftHandle);
} catch (...) {
    reportEntryFailure("TimelineViewModel::endTrim");
}

void TimelineViewModel::setActiveLeftTrimVisualFollow(bool active) try {
    if (active == leftTrimFollow_)
        return;
    const qlonglong raw = mainTrackLeadingOffsetMs();
    leftTrimBaselineMs_ = active ? raw : 0;
    leftTrimFollow_ = active;
    SPDLOG_TRACE("[VM.setActiveLeftTrimVisualFollow] active={} baselineOriginMs={} rawMs={}", active,
                 leftTrimBaselineMs_, raw);
    Q_EMIT mainTrackLeadingOffsetMsChanged();
    Q_EMIT activeLeftTrimVisualOffsetPxChanged();
} catch (...) {
    reportEntryFailure("TimelineViewModel::setActiveLeftTrimVisualFollow");
}

double TimelineViewModel::activeLeftTrimVisualOffsetPx() const {
    if (!leftTrimFollow_)
        return 0.0;
    auto *d = dragOf(session_);
    const qlonglong overshootMs = d ? d->leftTrimExcessUs() / 1000 : 0;
    return static_cast<double>((mainTrackLeadingOffsetMs() - leftTrimBaselineMs_) - overshootMs) * pxPerMs_;
}

// --- Lane-aware drops ---------------------------------------------------------------------------

const TimelineViewModel::LaneEntry *TimelineViewModel::laneEntryForTrack(const QString &trackUuid) const {
    if (!session_ || trackUuid.isEmpty() || !session_->hasProject())
        return nullptr;
    if (laneCacheDirty_) {
        laneCache_.clear();
        laneCacheDirty_ = false;
    }
    const std::string key = trackUuid.toStdString();
    if (auto it = laneCache_.find(key); it != laneCache_.end())
        return &it->second;
    std::vector<LaneItem> items = trackLaneItems(session_->project().page(), key);
    if (items.empty())
        return nullptr;
    LaneEntry entry;
    entry.layout = computeLaneLayout(items);
    entry.items = std::move(items);
    return &laneCache_.emplace(key, std::move(entry)).first->second;
}

TimelineViewModel::LaneZoneAnswer TimelineViewModel::resolveDragTargetLaneAndZone(
    const QString &trackUuid, const QString &draggedSliceUuid, int currentSubLane, int itemCount, int laneCount,
    double pxPerLane) const {
    if (!(pxPerLane > 0) || !(pxPerMs_ > 0))
        return {};
    const LaneZone z = resolveLaneAndZone(currentSubLane, itemCount, laneCount, pxPerLane, draggingDyPx());
    SPDLOG_TRACE("resolveDragTargetLaneAndZone: track={} dragId={} curSubLane={} dy={:.1f} pxPerLane={:.2f} "
                 "maxLane={} itemCount={} cont={:.3f} edgeFrac={:.3f} gapLower={} gapDist={:.3f} inEdge={} zone={} "
                 "-> landing={} (caller's currentSubLane=={} -> return -1 if landing matches)",
                 head6(trackUuid), head6(draggedSliceUuid), currentSubLane, draggingDyPx(), pxPerLane, z.maxLane,
                 itemCount, z.cont, z.edge, static_cast<int>(std::floor(z.cont)),
                 std::abs(z.cont - std::floor(z.cont) - 0.5), z.gap,
                 z.gap ? "gap:" + std::to_string(z.gapLower) : std::string("middle"), z.landing, currentSubLane);
    return {z.landing == currentSubLane ? -1 : z.landing, z.gap};
}

int TimelineViewModel::resolveDragTargetLane(const QString &trackUuid, const QString &draggedSliceUuid,
                                             int currentSubLane, double /*durationMs*/, int itemCount, int laneCount,
                                             double pxPerLane) const try {
    return resolveDragTargetLaneAndZone(trackUuid, draggedSliceUuid, currentSubLane, itemCount, laneCount, pxPerLane)
        .result;
} catch (...) {
    reportEntryFailure("TimelineViewModel::resolveDragTargetLane");
    return {};
}

QString TimelineViewModel::resolveDragDropMode(const QString &trackUuid, const QString &draggedSliceUuid,
                                               int currentSubLane, double /*durationMs*/, int itemCount,
                                               int laneCount, double pxPerLane) const try {
    const bool gap =
        resolveDragTargetLaneAndZone(trackUuid, draggedSliceUuid, currentSubLane, itemCount, laneCount, pxPerLane)
            .gap;
    return gap ? QStringLiteral("insert") : QStringLiteral("gapFit");
} catch (...) {
    reportEntryFailure("TimelineViewModel::resolveDragDropMode");
    return {};
}

QVariantMap TimelineViewModel::previewDropFit(const QString &trackUuid, const QString &draggedSliceUuid,
                                              double naturalStartMs, double durationMs, int targetLane) const try {
    QVariantMap fit{{QStringLiteral("startMs"), naturalStartMs},
                    {QStringLiteral("durationMs"), durationMs},
                    {QStringLiteral("kind"), QStringLiteral("clear")}};
    if (!session_ || trackUuid.isEmpty() || !(durationMs > 0))
        return fit;
    const LaneEntry *entry = laneEntryForTrack(trackUuid);
    if (!entry)
        return fit;
    const std::string dragged = draggedSliceUuid.toStdString();
    std::vector<std::pair<int64_t, int64_t>> spans;
    for (size_t i = 0; i < entry->items.size(); ++i)
        if (entry->items[i].uuid != dragged && entry->layout.lanes[i] == targetLane)
            spans.emplace_back(entry->items[i].startUs, entry->items[i].endUs);
    constexpr int64_t kShortestFitUs = 50000;
    const LaneFit r = fitIntoLaneGap(usOf(naturalStartMs), usOf(durationMs), std::move(spans), kShortestFitUs);
    fit[QStringLiteral("startMs")] = r.startUs / 1000.0;
    fit[QStringLiteral("durationMs")] = r.lengthUs / 1000.0;
    fit[QStringLiteral("kind")] = QString::fromLatin1(r.kind);
    return fit;
} catch (...) {
    reportEntryFailure("TimelineViewModel::previewDropFit");
    return {};
}

bool TimelineViewModel::wouldOverlapAt(const QString &trackUuid, const QString &draggedSliceUuid, double startMs,
                                       double durationMs, int laneIndex) const try {
    const LaneEntry *entry = laneEntryForTrack(trackUuid);
    if (!entry)
        return false;
    const int64_t s = usOf(startMs), e = s + usOf(durationMs);
    const std::string dragged = draggedSliceUuid.toStdString();
    for (size_t i = 0; i < entry->items.size(); ++i) {
        const LaneItem &item = entry->items[i];
        if (item.uuid != dragged && entry->layout.lanes[i] == laneIndex && item.startUs < e && s < item.endUs)
            return true;
    }
    return false;
} catch (...) {
    reportEntryFailure("TimelineViewModel::wouldOverlapAt");
    return {};
}

bool TimelineViewModel::sliceCenterOnSibling(const QString &trackUuid, const QString &draggedSliceUuid,
                                             double startMs, double durationMs, int laneIndex) const try {
    const LaneEntry *entry = laneEntryForTrack(trackUuid);
    if (!entry)
        return false;
    const int64_t c = usOf(startMs) + usOf(durationMs) / 2;
    const std::string dragged = draggedSliceUuid.toStdString();
    for (size_t i = 0; i < entry->items.size(); ++i) {
        const LaneItem &item = entry->items[i];
        if (item.uuid != dragged && entry->layout.lanes[i] == laneIndex && item.startUs <= c && c < item.endUs)
            return true;
    }
    return false;
} catch (...) {
    reportEntryFailure("TimelineViewModel::sliceCenterOnSibling");
    return {};
}

int TimelineViewModel::concurrentCountAt(const QString &trackUuid, const QString &draggedSliceUuid, double startMs,
                                         double durationMs, int cursorLane) const try {
    const int64_t s = usOf(startMs), e = s + usOf(durationMs);
    if (e <= s)
        return 1;
    const LaneEntry *entry = laneEntryForTrack(trackUuid);
    if (!entry)
        return std::max(cursorLane + 1, 1);
    int m = std::max(cursorLane, 0);
    const std::string dragged = draggedSliceUuid.toStdString();
    for (size_t i = 0; i < entry->items.size(); ++i) {
        const LaneItem &item = entry->items[i];
        if (item.uuid != dragged && item.startUs < e && s < item.endUs)
            m = std::max(m, entry->layout.lanes[i]);
    }
    return m + 1;
} catch (...) {
    reportEntryFailure("TimelineViewModel::concurrentCountAt");
    return {};
}

// --- Main track -----------------------------------------------------------------------------------

int TimelineViewModel::mainLaneCardIndex(const QString &sliceId) const try {
    if (!session_ || sliceId.isEmpty() || !session_->hasProject())
        return -1;
    const PageState &page = session_->project().page();
    if (page.videoTracks.empty())
        return -1;
    std::vector<std::pair<int64_t, int>> cards; // (start, row)
    const auto &items = page.videoTracks.front().items;
    int wanted = -1;
    for (size_t row = 0; row < items.size(); ++row) {
        if (!isCardMedia(items[row]))
            continue;
        cards.emplace_back(items[row].startTimeUs, static_cast<int>(row));
        if (items[row].uuid == sliceId.toStdString())
            wanted = static_cast<int>(row);
    }
    if (wanted < 0)
        return -1;
    std::sort(cards.begin(), cards.end());
    for (size_t i = 0; i < cards.size(); ++i)
        if (cards[i].second == wanted)
            return static_cast<int>(i);
    return -1;
} catch (...) {
    reportEntryFailure("TimelineViewModel::mainLaneCardIndex");
    return {};
}

qlonglong TimelineViewModel::trackInsertionMsForX(const QString &trackUuid, double rowX) const try {
    if (!session_ || !(pxPerMs_ > 0) || !session_->hasProject())
        return 0;
    const PageState &page = session_->project().page();
    const VideoTrack *track = nullptr;
    for (const VideoTrack &t : page.videoTracks)
        if (trackUuid.isEmpty() || t.uuid == trackUuid.toStdString()) {
            track = &t;
            break;
        }
    if (!track)
        return 0;
    const double origin = static_cast<double>(mainTrackLeadingOffsetMs());
    const double x = std::isfinite(rowX) ? std::max(rowX, 0.0) : 0.0;
    const VideoSlice *last = nullptr;
    for (const VideoSlice &s : track->items) {
        if (!isCardMedia(s))
            continue;
        last = &s;
        const double mid = ((static_cast<double>(s.startTimeUs) - origin * 1000.0) +
                            static_cast<double>(std::max<int64_t>(s.displayDurationUs, 0)) * 0.5) /
                           1000.0 * pxPerMs_;
        if (mid > x)
            return std::max<qlonglong>(s.startTimeUs / 1000, 0);
    }
    if (!last)
        return 0;
    const qlonglong end = (last->startTimeUs + std::max<int64_t>(last->displayDurationUs, 0)) / 1000;
    return end > 0 ? end : 0;
} catch (...) {
    reportEntryFailure("TimelineViewModel::trackInsertionMsForX");
    return {};
}

bool TimelineViewModel::isInsertionAtMainTrimEdge(qlonglong insertionMs) const try {
    if (!session_ || session_->trimClipId().isEmpty() || !session_->hasProject())
        return false;
    const PageState &page = session_->project().page();
    if (page.videoTracks.empty())
        return false;
    const std::string trim = session_->trimClipId().toStdString();
    for (const VideoSlice &s : page.videoTracks.front().items)
        if (s.uuid == trim)
            return insertionMs == s.startTimeUs / 1000 || insertionMs == (s.startTimeUs + s.displayDurationUs) / 1000;
    return false;
} catch (...) {
    reportEntryFailure("TimelineViewModel::isInsertionAtMainTrimEdge");
    return {};
}

bool TimelineViewModel::videoTrackRowMatchesActiveDrag(const QString &rowTrackUuid) const try {
    if (!session_ || draggingKind() != QLatin1String("video") || draggingSliceId().isEmpty())
        return false;
    const QString dragTrack = draggingTrackUuid();
    if (dragTrack.isEmpty())
        return false;
    return rowTrackUuid.isEmpty() ? dragTrack == videoTrackUuidAt(0) : dragTrack == rowTrackUuid;
} catch (...) {
    reportEntryFailure("TimelineViewModel::videoTrackRowMatchesActiveDrag");
    return {};
}

} // namespace jx

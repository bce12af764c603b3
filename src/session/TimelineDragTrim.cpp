// The trim half of the drag controller: begin, the per-kind steps with their
// clamps and snapping, and the commit that turns a finished trim into one
// undo entry.

#include <algorithm>
#include <cmath>

#include "editor/CommandStack.h"
#include "editor/StructuralCommands.h"
#include "project/Project.h"
#include "project/SpeedCurve.h"
#include "session/ClipEditController.h"
#include "session/EditorSession.h"
#include "session/EffectsController.h"
#include "session/TimelineDragController.h"
#include "session/PinManager.h"
#include "session/TimelineSnap.h"
#include "session/detail/TrackSearch.h"
#include "utils/Log.h"

namespace jx {
namespace {

using detail::shortUuid;

constexpr int64_t kMaxDragMs = 86'400'001;
constexpr int64_t kMinLengthUs = 50'000;
constexpr int64_t kMaxPhotoUs = 86'400'000'000;
constexpr double kTrimSnapPx = 6.0;
constexpr double kMainRightSnapPx = 10.0;
constexpr int64_t kInt64Max = std::numeric_limits<int64_t>::max();
constexpr int64_t kInt64Min = std::numeric_limits<int64_t>::min();


bool isPhotoLike(int type) { return type == kMediaTypePhoto || type == kMediaTypeMagnifier || type == kMediaTypeMosaic; }

template <typename Tracks>
std::string owningTrackUuid(const Tracks &tracks, const std::string &uuid) {
    for (const auto &t : tracks)
        for (const auto &item : t.items)
            if (item.uuid == uuid)
                return t.uuid;
    return {};
}

template <typename Tracks>
const auto *trackByUuid(const Tracks &tracks, const std::string &uuid) {
    for (const auto &t : tracks)
        if (t.uuid == uuid)
            return &t;
    return static_cast<const typename Tracks::value_type *>(nullptr);
}

int64_t curveOutput(const std::vector<SpeedPoint> &points, int64_t span) {
    return buildSpeedCurveTimeMap(points, span).outputDurationUs;
}

} // namespace

void TimelineDragController::cancelTrim() {
    trim_.reset();
    setGuide(kNoGuide);
}

bool TimelineDragController::trimIsOnMain() const {
    const PageState &page = session_->project().page();
    return !page.videoTracks.empty() && (trim_->trackUuid.empty() || trim_->trackUuid == page.videoTracks[0].uuid);
}

void TimelineDragController::beginTrim(const QString &uuidQ) {
    if (!session_->hasProject()) {
        cancelTrim();
        return;
    }
    if (session_->clipEdit()->isClipLocked(uuidQ)) {
        SPDLOG_WARN("beginTrim: clip '{}' is locked", uuidQ);
        cancelTrim();
        return;
    }
    const std::string uuid = uuidQ.toStdString();
    const PageState &page = session_->project().page();
    TrimSession t;
    t.sliceId = uuid;
    if (const MusicItem *m = session_->findMusicItem(uuid)) {
        t.kind = TrimKind::Music;
        t.laneIndex = m->laneIndex;
        t.trackUuid = owningTrackUuid(page.audioTracks, uuid);
        t.musicStartTimeUs = m->startTimeUs;
        t.musicBeginUs = m->beginUs;
        t.musicSliceDurationUs = m->sliceDurationUs;
        t.musicDurationUs = m->durationUs;
        t.snapPoints = collectMoveSnapPoints(page, uuid);
    } else if (const SubtitleItem *s = session_->findSubtitleItem(uuid)) {
        t.kind = TrimKind::Subtitle;
        t.subtitleStartTimeUs = s->startTimeUs;
        t.subtitleEndTimeUs = s->endTimeUs;
        t.subtitleLaneIndex = s->laneIndex;
        t.subtitleLanePinned = s->lanePinned;
        t.trackUuid = owningTrackUuid(page.subtitleTracks, uuid);
        t.laneIndex = s->laneIndex;
        if (auto items = detail::laneItemsOfTrack(page, detail::NonMainKind::Subtitle, t.trackUuid)) {
            const LaneLayout layout = computeLaneLayout(*items);
            for (size_t i = 0; i < items->size(); ++i)
                t.laneSnapshot[(*items)[i].uuid] = layout.lanes[i];
            t.laneIndex = t.laneSnapshot[uuid];
        }
        t.snapPoints = collectMoveSnapPoints(page, uuid);
    } else if (const VideoSlice *v = session_->findVideoSlice(uuid)) {
        t.kind = isPhotoLike(v->mediaInfo.type) ? TrimKind::Photo : TrimKind::Video;
        t.laneIndex = v->laneIndex;
        t.startTimeUs = v->startTimeUs;
        t.beginUs = v->beginUs;
        t.endUs = v->endUs;
        t.displayDurationUs = v->displayDurationUs;
        t.isReverse = v->isReverse;
        t.speed = v->mSpeed > 0 ? v->mSpeed : 1.0;
        t.speedPoints = v->speedPoints;
        t.sourceDurationUs = v->mediaInfo.durationUs;
        t.trackUuid = owningTrackUuid(page.videoTracks, uuid);
        if (t.trackUuid.empty()) {
            // Without its track the lane clamps and the ripple would act on
            // the wrong items (the whole timeline): refuse the trim.
            SPDLOG_WARN("beginTrim: clip {} -- owning videoTrack uuid not resolved; trim refused", uuid);
            cancelTrim();
            return;
        }
        const auto *track = trackByUuid(page.videoTracks, t.trackUuid);
        for (const VideoSlice &o : track->items)
            if (o.uuid != uuid && o.startTimeUs < t.startTimeUs)
                t.upstreamMinStartUs = std::min(t.upstreamMinStartUs, o.startTimeUs);
        t.onMainTrack = t.trackUuid == page.videoTracks.front().uuid;
        trim_ = t; // collectTrimFollowers reads the session being built
        t.followers = collectTrimFollowers(t.startTimeUs);
        t.snapPoints = collectMoveSnapPoints(page, uuid);
        if (t.onMainTrack) {
            const bool excludeSubtitleEnds = v->mediaInfo.type == 1001 || v->transition.type != 1000;
            t.snapPoints = collectTrimSnapPoints(page, excludeSubtitleEnds);
            for (const VideoSlice &o : page.videoTracks.front().items)
                t.mainStartsAtBegin.emplace_back(o.uuid, o.startTimeUs);
            if (session_->linkLayersEnabled())
                PinManager::rebuildAllPins(session_->project().page());
        }
    } else {
        SPDLOG_WARN("beginTrim: clip {} not found", uuidQ);
        cancelTrim();
        return;
    }
    t.lastDeltaUs = 0;
    setGuide(kNoGuide);
    trim_ = std::move(t);
}

void TimelineDragController::trimSliceLeft(qlonglong dxMs, double pxPerMs) { trimStep(true, dxMs, pxPerMs); }

void TimelineDragController::trimSliceRight(qlonglong dxMs, double pxPerMs) { trimStep(false, dxMs, pxPerMs); }

int64_t TimelineDragController::applySnapResult(int64_t deltaUs, const SnapTarget &snap) {
    if (!snap.found) {
        setGuide(kNoGuide);
        return deltaUs;
    }
    setGuide(snap.targetUs);
    return deltaUs + snap.deltaUs;
}

void TimelineDragController::trimStep(bool left, qlonglong dxMs, double pxPerMs) {
    if (!trim_ || !session_->hasProject())
        return;
    TrimSession &t = *trim_;
    if (t.kind == TrimKind::Photo)
        SPDLOG_INFO("[PHOTO-OP] {} uuid={}... track={}... lane={} dxMs={}", left ? "trimSliceLeft" : "trimSliceRight",
                    shortUuid(t.sliceId), shortUuid(t.trackUuid), t.laneIndex, dxMs);
    int64_t deltaUs = std::clamp<int64_t>(dxMs, -kMaxDragMs, kMaxDragMs) * 1000;
    if (pxPerMs > 0.0) {
        const bool videoLike = t.kind == TrimKind::Video || t.kind == TrimKind::Photo;
        int64_t startEdge = t.startTimeUs, endEdge = t.startTimeUs + t.displayDurationUs;
        if (t.kind == TrimKind::Music) {
            startEdge = t.musicStartTimeUs;
            endEdge = t.musicStartTimeUs + t.musicSliceDurationUs;
        } else if (t.kind == TrimKind::Subtitle) {
            startEdge = t.subtitleStartTimeUs;
            endEdge = t.subtitleEndTimeUs;
        }
        if (left) {
            const int64_t tolerance = snapToleranceUs(kTrimSnapPx, pxPerMs);
            if (!(videoLike && trimIsOnMain()) && tolerance > 0) {
                t.lastDeltaUs = deltaUs;
                const SnapTarget r =
                    nearestSnapTarget(startEdge + deltaUs, session_->playheadMs() * 1000, t.snapPoints, tolerance);
                deltaUs = applySnapResult(deltaUs, r);
            }
        } else {
            const bool growing = deltaUs > t.lastDeltaUs;
            t.lastDeltaUs = deltaUs;
            const SnapTarget r =
                t.onMainTrack ? nearestDirectionalSnapTarget(endEdge + deltaUs, growing, t.snapPoints,
                                                             snapToleranceUs(kMainRightSnapPx, pxPerMs))
                              : nearestSnapTarget(endEdge + deltaUs, std::nullopt, t.snapPoints,
                                                  snapToleranceUs(kTrimSnapPx, pxPerMs));
            deltaUs = applySnapResult(deltaUs, r);
        }
    }
    switch (t.kind) {
    case TrimKind::Video:
    case TrimKind::Photo:
        left ? trimVideoOrPhotoLeftStep(deltaUs) : trimVideoOrPhotoRightStep(deltaUs);
        break;
    case TrimKind::Music:
        left ? trimMusicLeftStep(deltaUs) : trimMusicRightStep(deltaUs);
        break;
    case TrimKind::Subtitle:
        trimSubtitleStep(left, deltaUs);
        break;
    }
}

void TimelineDragController::trimVideoOrPhotoLeftStep(int64_t deltaUs) {
    const TrimSession &t = *trim_;
    Project &project = session_->project();
    const PageState &page = project.page();
    const int64_t S = t.startTimeUs, B = t.beginUs, E = t.endUs, D = t.displayDurationUs, M = t.sourceDurationUs;
    const double v = t.speed;
    const bool curve = !t.speedPoints.empty();
    const bool main = trimIsOnMain();
    const int64_t H = t.upstreamMinStartUs == kInt64Max ? S : t.upstreamMinStartUs;
    leftTrimExcessUs_ = 0;
    const int64_t wanted = D - deltaUs;
    int64_t room = kInt64Max;
    if (!main) {
        int64_t prevEnd = 0;
        if (const auto *track = trackByUuid(page.videoTracks, t.trackUuid))
            for (const VideoSlice &o : track->items)
                if (o.uuid != t.sliceId && o.laneIndex == t.laneIndex && o.startTimeUs + o.displayDurationUs <= S)
                    prevEnd = std::max(prevEnd, o.startTimeUs + o.displayDurationUs);
        room = S + D - prevEnd;
    }
    int64_t newDur = 0, newBegin = B, newEnd = E;
    if (t.kind == TrimKind::Photo) {
        newDur = std::min(std::clamp(wanted, kMinLengthUs, kMaxPhotoUs), room);
    } else {
        const int64_t m = B < E ? E : (!curve ? B + static_cast<int64_t>(std::trunc(D * v)) : (M > B ? M : B));
        const int64_t maxSpan = !t.isReverse ? m : (M <= 0 ? m - B : M - B);
        int64_t span = std::max(static_cast<int64_t>(std::trunc(v * kMinLengthUs)),
                                std::min(maxSpan, (m - B) - static_cast<int64_t>(std::trunc(deltaUs * v))));
        newDur = curve ? curveOutput(t.speedPoints, span) : static_cast<int64_t>(std::trunc(span / v));
        if (room < newDur) {
            newDur = room;
            if (curve)
                span = sourceDurationForCurveOutput(t.speedPoints, room);
        }
        if (!curve)
            span = static_cast<int64_t>(std::trunc(newDur * v));
        if (t.isReverse) {
            newBegin = B;
            newEnd = B + span;
        } else {
            newBegin = m - span;
            newEnd = E;
        }
    }
    int64_t shift = 0;
    if (main && newDur > D) {
        const int64_t g = newDur - D;
        shift = -std::min(H, g);
        leftTrimExcessUs_ = g + shift;
    } else {
        shift = D - newDur;
    }
    const int64_t newStart = S + shift;
    project.trimVideoSlice(t.sliceId, newBegin, newEnd, newDur, newStart, main);
    if (main && session_->linkLayersEnabled()) {
        shiftTrimFollowers(t.followers, shift);
        if (shift == 0)
            PinManager::onMainRipple(project.page());
        project.recalculateDuration();
    }
    session_->rebuildCompositionSnapshot();
    const QString pageId = session_->currentPageId();
    Q_EMIT session_->clipChanged(pageId, -1, -2, main ? QString() : QString::fromStdString(t.trackUuid));
    if (main)
        notifyTrimFollowers(t.followers, pageId);
    Q_EMIT session_->projectDurationMsChanged();
}

void TimelineDragController::trimVideoOrPhotoRightStep(int64_t deltaUs) {
    const TrimSession &t = *trim_;
    Project &project = session_->project();
    const PageState &page = project.page();
    const int64_t S = t.startTimeUs, B = t.beginUs, E = t.endUs, D = t.displayDurationUs, M = t.sourceDurationUs;
    const double v = t.speed;
    const bool curve = !t.speedPoints.empty();
    const bool main = trimIsOnMain();
    SPDLOG_TRACE("[{}] enter kind={} deltaUs={} origBeginUs={} origEndUs={} origDur={} srcDur={}",
                 "trimVideoOrPhotoRightStep", t.kind == TrimKind::Photo ? "photo" : "video", deltaUs, B, E, D, M);
    int64_t room = kInt64Max;
    if (!main)
        if (const auto *track = trackByUuid(page.videoTracks, t.trackUuid))
            for (const VideoSlice &o : track->items)
                if (o.uuid != t.sliceId && o.laneIndex == t.laneIndex && o.startTimeUs >= S &&
                    o.startTimeUs + o.displayDurationUs > S)
                    room = std::min(room, o.startTimeUs - S);
    int64_t newDur = 0, newBegin = B, newEnd = E;
    if (t.kind == TrimKind::Photo) {
        newDur = std::min(std::clamp(D + deltaUs, kMinLengthUs, kMaxPhotoUs), room);
    } else {
        const int64_t e =
            B < E ? E : (!curve ? B + static_cast<int64_t>(std::trunc(D * v)) : (M - B >= 1 ? M : B));
        const int64_t maxSpan = t.isReverse ? e : (M > 0 ? M - B : kInt64Max);
        int64_t span = std::max(static_cast<int64_t>(std::trunc(v * kMinLengthUs)),
                                std::min(maxSpan, static_cast<int64_t>(std::trunc(deltaUs * v)) + e - B));
        newDur = curve ? curveOutput(t.speedPoints, span) : static_cast<int64_t>(std::trunc(span / v));
        if (room < newDur) {
            newDur = room;
            span = curve ? sourceDurationForCurveOutput(t.speedPoints, room)
                         : static_cast<int64_t>(std::trunc(room * v));
        }
        if (t.isReverse) {
            newBegin = e - span;
            newEnd = e;
        } else {
            newBegin = B;
            newEnd = B + span;
        }
    }
    SPDLOG_TRACE("[{}] post-clamp newBegin={} newEnd={} newDur={} origDur={} (shrink={}) projDurMs={}",
                 "trimVideoOrPhotoRightStep", newBegin, newEnd, newDur, D, newDur < D, session_->durationMs());
    project.trimVideoSlice(t.sliceId, newBegin, newEnd, newDur, std::nullopt, false);
    if (main && session_->linkLayersEnabled()) {
        PinManager::onMainRipple(project.page());
        project.recalculateDuration();
    }
    session_->rebuildCompositionSnapshot();
    const QString pageId = session_->currentPageId();
    Q_EMIT session_->clipChanged(pageId, -1, -2, main ? QString() : QString::fromStdString(t.trackUuid));
    if (main && session_->linkLayersEnabled())
        notifyTrimFollowers(t.followers, pageId);
    Q_EMIT session_->projectDurationMsChanged();
}

void TimelineDragController::trimMusicLeftStep(int64_t deltaUs) {
    const TrimSession &t = *trim_;
    Project &project = session_->project();
    int64_t shift = std::max({deltaUs, -t.musicBeginUs, -t.musicStartTimeUs});
    shift = std::min(shift, t.musicSliceDurationUs - kMinLengthUs);
    int64_t prevEnd = kInt64Min;
    if (const auto *track = trackByUuid(project.page().audioTracks, t.trackUuid))
        for (const MusicItem &o : track->items)
            if (o.uuid != t.sliceId && o.laneIndex == t.laneIndex &&
                o.startTimeUs + o.sliceDurationUs <= t.musicStartTimeUs)
                prevEnd = std::max(prevEnd, o.startTimeUs + o.sliceDurationUs);
    if (prevEnd != kInt64Min && t.musicStartTimeUs + shift < prevEnd)
        shift = prevEnd - t.musicStartTimeUs;
    project.setMusicItemTiming(t.sliceId, t.musicStartTimeUs + shift, t.musicBeginUs + shift,
                               t.musicSliceDurationUs - shift);
    session_->rebuildCompositionSnapshot();
    Q_EMIT session_->musicChanged(session_->currentPageId(), -1, QString::fromStdString(t.trackUuid));
    Q_EMIT session_->projectDurationMsChanged();
}

void TimelineDragController::trimMusicRightStep(int64_t deltaUs) {
    const TrimSession &t = *trim_;
    Project &project = session_->project();
    int64_t want = std::max(kMinLengthUs, t.musicSliceDurationUs + deltaUs);
    if (t.musicDurationUs > 0 && t.musicDurationUs - t.musicBeginUs < want)
        want = t.musicDurationUs - t.musicBeginUs;
    int64_t nextStart = kInt64Max;
    if (const auto *track = trackByUuid(project.page().audioTracks, t.trackUuid))
        for (const MusicItem &o : track->items)
            if (o.uuid != t.sliceId && o.laneIndex == t.laneIndex && o.startTimeUs >= t.musicStartTimeUs &&
                o.startTimeUs + o.sliceDurationUs > t.musicStartTimeUs)
                nextStart = std::min(nextStart, o.startTimeUs);
    const int64_t newDur = nextStart == kInt64Max ? want : std::min(want, nextStart - t.musicStartTimeUs);
    project.setMusicItemTiming(t.sliceId, t.musicStartTimeUs, t.musicBeginUs, newDur);
    session_->rebuildCompositionSnapshot();
    Q_EMIT session_->musicChanged(session_->currentPageId(), -1, QString::fromStdString(t.trackUuid));
    Q_EMIT session_->projectDurationMsChanged();
}

void TimelineDragController::trimSubtitleStep(bool left, int64_t deltaUs) {
    const TrimSession &t = *trim_;
    Project &project = session_->project();
    const int64_t s0 = t.subtitleStartTimeUs;
    int64_t lo = kInt64Min, hi = kInt64Max;
    if (const auto *track = trackByUuid(project.page().subtitleTracks, t.trackUuid))
        for (const SubtitleItem &o : track->items) {
            const auto lane = t.laneSnapshot.find(o.uuid);
            if (o.uuid == t.sliceId || lane == t.laneSnapshot.end() || lane->second != t.laneIndex)
                continue;
            if (o.endTimeUs <= s0)
                lo = std::max(lo, o.endTimeUs);
            else if (o.startTimeUs >= s0)
                hi = std::min(hi, o.startTimeUs);
        }
    if (left) {
        const int64_t newStart =
            std::max(lo, std::min(t.subtitleEndTimeUs - kMinLengthUs, std::max<int64_t>(0, s0 + deltaUs)));
        project.setSubtitleTimeRange(t.sliceId, newStart, t.subtitleEndTimeUs);
    } else {
        const int64_t newEnd = std::min(hi, std::max(s0 + kMinLengthUs, t.subtitleEndTimeUs + deltaUs));
        project.setSubtitleTimeRange(t.sliceId, s0, newEnd);
    }
    session_->rebuildCompositionSnapshot();
    Q_EMIT session_->subtitleChanged(session_->currentPageId(), -1, QString::fromStdString(t.trackUuid));
    Q_EMIT session_->subtitlesChanged();
    Q_EMIT session_->projectDurationMsChanged();
}

bool TimelineDragController::previewSliceTrim(const QString &uuid, qlonglong beginUs, qlonglong endUs,
                                              qlonglong displayDurationUs) {
    if (!session_->hasProject())
        return false;
    const VideoSlice *slice = session_->findVideoSlice(uuid.toStdString());
    if (!slice) {
        SPDLOG_WARN("previewSliceTrim: slice {} not found", uuid);
        return false;
    }
    if (slice->beginUs == beginUs && slice->endUs == endUs && slice->displayDurationUs == displayDurationUs)
        return false;
    const TrimPlacement placement = session_->computeTrimPlacement(*slice, beginUs, displayDurationUs);
    return session_->applySliceTrim(uuid.toStdString(), placement.beginUs, endUs, placement.displayDurationUs,
                                    placement.hasStart ? std::optional<int64_t>(placement.startUs) : std::nullopt,
                                    placement.onMainTrack);
}

// --- Followers -------------------------------------------------------------------------------

std::vector<TrimFollower> TimelineDragController::collectTrimFollowers(int64_t sliceStartUs) const {
    std::vector<TrimFollower> out;
    if (!trim_ || !trim_->onMainTrack)
        return out;
    const PageState &page = session_->project().page();
    const bool linked = session_->linkLayersEnabled();
    for (size_t i = 1; i < page.videoTracks.size(); ++i)
        for (const VideoSlice &s : page.videoTracks[i].items)
            if (linked || s.startTimeUs <= sliceStartUs) {
                TrimFollower f;
                f.uuid = s.uuid;
                f.kind = TrimFollower::Kind::Video;
                f.startTimeUs = s.startTimeUs;
                f.beginUs = s.beginUs;
                f.endUs = s.endUs;
                f.displayDurationUs = s.displayDurationUs;
                out.push_back(f);
            }
    for (const AudioTrack &track : page.audioTracks)
        for (const MusicItem &m : track.items)
            if (linked || m.startTimeUs <= sliceStartUs) {
                TrimFollower f;
                f.uuid = m.uuid;
                f.kind = TrimFollower::Kind::Music;
                f.startTimeUs = m.startTimeUs;
                f.beginUs = m.beginUs;
                f.sliceDurationUs = m.sliceDurationUs;
                out.push_back(f);
            }
    if (linked)
        for (const SubtitleTrack &track : page.subtitleTracks)
            for (const SubtitleItem &s : track.items) {
                TrimFollower f;
                f.uuid = s.uuid;
                f.kind = TrimFollower::Kind::Subtitle;
                f.startTimeUs = s.startTimeUs;
                f.endTimeUs = s.endTimeUs;
                out.push_back(f);
            }
    return out;
}

void TimelineDragController::shiftTrimFollowers(const std::vector<TrimFollower> &followers, int64_t shiftUs) {
    if (!session_->hasProject())
        return;
    Project &project = session_->project();
    for (const TrimFollower &f : followers) {
        const int64_t start = std::max<int64_t>(0, f.startTimeUs + shiftUs);
        switch (f.kind) {
        case TrimFollower::Kind::Video:
            project.trimVideoSlice(f.uuid, f.beginUs, f.endUs, f.displayDurationUs, start, false);
            break;
        case TrimFollower::Kind::Music:
            project.setMusicItemTiming(f.uuid, start, f.beginUs, f.sliceDurationUs);
            break;
        case TrimFollower::Kind::Subtitle:
            project.setSubtitleTimeRange(f.uuid, start, start + f.endTimeUs - f.startTimeUs);
            break;
        }
    }
}

void TimelineDragController::notifyTrimFollowers(const std::vector<TrimFollower> &followers,
                                                 const QString &pageId) {
    if (followers.empty() || !session_->hasProject())
        return;
    const PageState &page = session_->project().page();
    const bool music = std::any_of(followers.begin(), followers.end(),
                                   [](const TrimFollower &f) { return f.kind == TrimFollower::Kind::Music; });
    const bool text = std::any_of(followers.begin(), followers.end(),
                                  [](const TrimFollower &f) { return f.kind == TrimFollower::Kind::Subtitle; });
    if (music)
        for (const AudioTrack &t : page.audioTracks)
            Q_EMIT session_->musicChanged(pageId, -1, QString::fromStdString(t.uuid));
    if (text) {
        for (const SubtitleTrack &t : page.subtitleTracks)
            Q_EMIT session_->subtitleChanged(pageId, -1, QString::fromStdString(t.uuid));
        Q_EMIT session_->subtitlesChanged();
    }
}

// --- Commit ------------------------------------------------------------------------------------

void TimelineDragController::endTrim(bool snapPlayheadIntoClip, bool wasLeftHandle) {
    SPDLOG_TRACE("[Session.endTrim/2] snap={} wasLeftHandle={} playheadMs={}", snapPlayheadIntoClip, wasLeftHandle,
                 session_->playheadMs());
    if (!trim_)
        return;
    if (!session_->hasProject()) {
        cancelTrim();
        return;
    }
    const QString pageId = session_->currentPageId();
    const TrimKind kind = trim_->kind;
    const std::string sliceId = trim_->sliceId;
    if (kind == TrimKind::Video || kind == TrimKind::Photo) {
        commitVideoTrim(sliceId, pageId, snapPlayheadIntoClip, wasLeftHandle);
    } else {
        kind == TrimKind::Music ? commitMusicTrim(sliceId, pageId) : commitSubtitleTrim(sliceId, pageId);
        const int64_t end = maxItemEndExcluding(std::string());
        if (end > 0 && end < session_->playheadUs())
            session_->setPlayheadUs(end / 1000 * 1000);
    }
    SPDLOG_DEBUG("analytics clip_trim mode={}",
                 kind == TrimKind::Music ? "music" : kind == TrimKind::Subtitle ? "subtitle" : "drag");
    trim_.reset();
    leftTrimExcessUs_ = 0;
    setGuide(kNoGuide);
}

void TimelineDragController::restoreTrimBeginState() {
    // The trimmed item is gone, so nothing can be recorded; the live ripple
    // and follower shifts would otherwise stay without an undo entry.
    const TrimSession &t = *trim_;
    Project &project = session_->project();
    if (!t.mainStartsAtBegin.empty() && !project.page().videoTracks.empty())
        for (VideoSlice &s : project.page().videoTracks.front().items)
            for (const auto &[uuid, start] : t.mainStartsAtBegin)
                if (uuid == s.uuid)
                    s.startTimeUs = start;
    shiftTrimFollowers(t.followers, 0);
    project.recalculateDuration();
    project.markModified();
    session_->rebuildCompositionSnapshot();
    const QString pageId = session_->currentPageId();
    Q_EMIT session_->clipChanged(pageId, -1, -1, QString());
    broadcastItemChanged(pageId);
    Q_EMIT session_->projectDurationMsChanged();
}

bool TimelineDragController::commitVideoTrim(const std::string &sliceId, const QString &pageId,
                                             bool snapPlayheadIntoClip, bool wasLeftHandle) {
    const VideoSlice *slice = session_->findVideoSlice(sliceId);
    if (!slice) {
        SPDLOG_WARN("endTrim: clip {} not found", sliceId);
        restoreTrimBeginState();
        return false;
    }
    TrimSession &t = *trim_;
    const PageState &page = session_->project().page();
    const std::string holder = owningTrackUuid(page.videoTracks, sliceId);
    if (t.kind == TrimKind::Photo)
        SPDLOG_INFO("[PHOTO-OP] endTrim uuid={}... track={}... lane={}", shortUuid(sliceId),
                    holder.empty() ? std::string("?") : shortUuid(holder), slice->laneIndex);
    const int64_t beginAfter = slice->beginUs, endAfter = slice->endUs, durAfter = slice->displayDurationUs,
                  startAfter = slice->startTimeUs;
    const bool changed = beginAfter != t.beginUs || endAfter != t.endUs || durAfter != t.displayDurationUs ||
                         startAfter != t.startTimeUs;
    const bool main = trimIsOnMain();
    int64_t target = session_->playheadMs();
    bool doSeek = false;
    if (main && snapPlayheadIntoClip && changed) {
        target = (wasLeftHandle ? startAfter : startAfter + durAfter - 1) / 1000;
        doSeek = true;
    } else {
        doSeek = main && session_->playheadMs() * 1000 >= startAfter;
    }
    SPDLOG_INFO("[Session.endTrim/2] snap-target uuid={}... wasLeft={} snap={} changed={} previousPlayheadMs={} "
                "sliceStart={} postBegin={} postEnd={} postDur={} srcDurationUs={} targetPlayheadMs={} "
                "trimmedActive={}",
                shortUuid(sliceId), wasLeftHandle, snapPlayheadIntoClip, changed, session_->playheadMs(), startAfter,
                beginAfter, endAfter, durAfter, slice->mediaInfo.durationUs, target, doSeek);
    if (changed) {
        EditorSession *session = session_;
        const int64_t startBefore = t.startTimeUs;
        const int64_t startShift = startAfter - startBefore;
        const bool onMain = t.onMainTrack;
        const QString trackQ = QString::fromStdString(holder);
        auto applier = [this, session, sliceId, pageId, trackQ, startBefore, startAfter, onMain,
                        followers = std::move(t.followers),
                        startShift](int64_t begin, int64_t end, int64_t duration, bool forward) {
            if (!session->hasProject())
                return false;
            std::optional<int64_t> start;
            if (startAfter != startBefore)
                start = forward ? startAfter : startBefore;
            session->project().trimVideoSlice(sliceId, begin, end, duration, start, onMain && start.has_value());
            if (session->linkLayersEnabled()) {
                shiftTrimFollowers(followers, forward ? startShift : 0);
                notifyTrimFollowers(followers, pageId);
            }
            if (onMain && session->linkLayersEnabled()) {
                if (!forward || startShift == 0)
                    PinManager::onMainRipple(session->project().page());
                broadcastItemChanged(pageId);
            }
            session->project().recalculateDuration();
            session->rebuildCompositionSnapshot();
            Q_EMIT session->sliceTopologyChanged();
            Q_EMIT session->clipChanged(pageId, -1, -1, trackQ);
            Q_EMIT session->projectDurationMsChanged();
            return true;
        };
        // With linked layers a ripple can leave overlay items too short to
        // keep; their deletes join the trim's own entry, as does the fitting
        // of the clip's effect window to the trimmed clip.
        const bool pinCascade = main && session_->linkLayersEnabled() && startShift == 0;
        const bool hasFx = !slice->fxParametersArray.empty();
        // The window lives in display time: the in-point's move counts at the clip's speed.
        const int64_t headTrimUs =
            sourceDeltaToDisplayUs(beginAfter - t.beginUs, t.endUs - t.beginUs, t.displayDurationUs);
        const bool ownMacro = (pinCascade || hasFx) && !session_->isMacroOpen();
        if (ownMacro)
            session_->beginMacro("Trim Slice");
        session_->commandStack().push(std::make_unique<TrimSliceCommand>(
            sliceId, t.beginUs, t.endUs, t.displayDurationUs, beginAfter, endAfter, durAfter, applier));
        if (pinCascade) {
            const PinRippleResult report = PinManager::onMainRipple(session_->project().page());
            for (const std::string &uuid : report.deletedSliceUuids)
                pushCascadeDeleteVideoSlice(uuid, pageId);
            for (const std::string &uuid : report.deletedSubtitleUuids)
                pushCascadeDeleteSubtitleItem(uuid, pageId);
        }
        if (hasFx && session_->effects())
            session_->effects()->clampSliceFxForTrim(QString::fromStdString(sliceId), headTrimUs, durAfter);
        if (ownMacro)
            session_->endMacro();
        session_->notifyUndoStateChanged();
    }
    if (main || !changed) {
        if (doSeek) {
            SPDLOG_TRACE("[Session.endTrim/2] seeking to targetPlayheadMs={}", target);
            session_->setPlayheadUs(target * 1000);
        }
    } else {
        const int64_t end = maxItemEndExcluding(std::string());
        if (end > 0 && end < session_->playheadUs())
            session_->setPlayheadUs(end / 1000 * 1000);
    }
    return true;
}

namespace {

// The two cascade deletes differ only in the item kind they remove and restore.
struct CascadeVideo {
    static constexpr const char *name = "pushCascadeDeleteVideoSlice";
    static constexpr const char *restoreName = "restoreVideoSliceAt";
    static auto &tracks(PageState &p) { return p.videoTracks; }
    static void remove(Project &p, const std::string &u) { p.removeVideoSlice(u); }
    static bool restore(Project &p, const std::string &t, const VideoSlice &s, int row) {
        return p.restoreVideoSliceAt(t, s, row);
    }
    static void removed(EditorSession &s, const QString &pg, int row, const QString &t) {
        Q_EMIT s.clipRemoved(pg, row, t);
    }
    static void inserted(EditorSession &s, const QString &pg, int row, const QString &t) {
        Q_EMIT s.clipInserted(pg, row, t);
    }
};

struct CascadeSubtitle {
    static constexpr const char *name = "pushCascadeDeleteSubtitleItem";
    static constexpr const char *restoreName = "restoreSubtitleItemAt";
    static auto &tracks(PageState &p) { return p.subtitleTracks; }
    static void remove(Project &p, const std::string &u) { p.removeSubtitleItem(u); }
    static bool restore(Project &p, const std::string &t, const SubtitleItem &s, int row) {
        return p.restoreSubtitleItemAt(t, s, row);
    }
    static void removed(EditorSession &s, const QString &pg, int row, const QString &t) {
        Q_EMIT s.subtitleRemoved(pg, row, t);
        Q_EMIT s.subtitlesChanged();
    }
    static void inserted(EditorSession &s, const QString &pg, int row, const QString &t) {
        Q_EMIT s.subtitleInserted(pg, row, t);
        Q_EMIT s.subtitlesChanged();
    }
};

template <typename K>
void pushCascadeDelete(EditorSession *session, const std::string &uuid, const QString &pageId) {
    if (!session->hasProject())
        return;
    int row = -1;
    const auto *track = detail::trackHolding(K::tracks(session->project().page()), uuid, &row);
    if (!track)
        return;
    const auto copy = track->items[static_cast<size_t>(row)];
    const std::string trackUuid = track->uuid;
    const QString trackQ = QString::fromStdString(trackUuid);
    auto exec = [session, uuid, trackUuid, trackQ, pageId] {
        if (!session->hasProject())
            return false;
        const int now = detail::rowOnTrack(K::tracks(session->project().page()), trackUuid, uuid);
        K::remove(session->project(), uuid);
        session->rebuildCompositionSnapshot();
        session->rebuildUuidIndex();
        if (now >= 0)
            K::removed(*session, pageId, now, trackQ);
        Q_EMIT session->projectDurationMsChanged();
        return true;
    };
    auto undo = [session, uuid, trackUuid, trackQ, pageId, copy, row] {
        if (!session->hasProject())
            return false;
        if (!K::restore(session->project(), trackUuid, copy, row)) {
            SPDLOG_ERROR("{} undo: {} failed uuid={} track={} row={}", K::name, K::restoreName, uuid, trackUuid, row);
            return false;
        }
        session->rebuildCompositionSnapshot();
        session->rebuildUuidIndex();
        K::inserted(*session, pageId, row, trackQ);
        Q_EMIT session->projectDurationMsChanged();
        return true;
    };
    session->commandStack().push(std::make_unique<DeleteClipCommand>(uuid, exec, undo));
}

} // namespace

void TimelineDragController::pushCascadeDeleteVideoSlice(const std::string &uuid, const QString &pageId) {
    pushCascadeDelete<CascadeVideo>(session_, uuid, pageId);
}

void TimelineDragController::pushCascadeDeleteSubtitleItem(const std::string &uuid, const QString &pageId) {
    pushCascadeDelete<CascadeSubtitle>(session_, uuid, pageId);
}

bool TimelineDragController::commitMusicTrim(const std::string &sliceId, const QString &pageId) {
    const MusicItem *m = session_->findMusicItem(sliceId);
    if (!m) {
        SPDLOG_WARN("endTrim: music item {} not found", sliceId);
        return false;
    }
    const TrimSession &t = *trim_;
    if (m->startTimeUs != t.musicStartTimeUs || m->beginUs != t.musicBeginUs ||
        m->sliceDurationUs != t.musicSliceDurationUs) {
        EditorSession *session = session_;
        const QString trackQ = QString::fromStdString(t.trackUuid);
        auto applier = [session, sliceId, pageId, trackQ](int64_t start, int64_t begin, int64_t duration, bool) {
            if (!session->hasProject())
                return false;
            session->project().setMusicItemTiming(sliceId, start, begin, duration);
            session->rebuildCompositionSnapshot();
            Q_EMIT session->musicChanged(pageId, -1, trackQ);
            Q_EMIT session->projectDurationMsChanged();
            return true;
        };
        session_->commandStack().push(std::make_unique<TrimSliceCommand>(
            sliceId, t.musicStartTimeUs, t.musicBeginUs, t.musicSliceDurationUs, m->startTimeUs, m->beginUs,
            m->sliceDurationUs, applier));
        session_->notifyUndoStateChanged();
    }
    return true;
}

bool TimelineDragController::commitSubtitleTrim(const std::string &sliceId, const QString &pageId) {
    const SubtitleItem *s = session_->findSubtitleItem(sliceId);
    if (!s) {
        SPDLOG_WARN("endTrim: subtitle item {} not found", sliceId);
        return false;
    }
    const TrimSession &t = *trim_;
    const int64_t start = s->startTimeUs, end = s->endTimeUs;
    if (start == t.subtitleStartTimeUs && end == t.subtitleEndTimeUs)
        return true;
    bool overlaps = false;
    if (const auto *track = trackByUuid(session_->project().page().subtitleTracks, t.trackUuid))
        for (const SubtitleItem &o : track->items)
            overlaps = overlaps || (o.uuid != sliceId && start < o.endTimeUs && o.startTimeUs < end);
    const int newLane = overlaps ? t.laneIndex : t.subtitleLaneIndex;
    const bool pinnedAfter = overlaps ? true : t.subtitleLanePinned;
    const bool pinnedBefore = t.subtitleLanePinned;
    EditorSession *session = session_;
    const QString trackQ = QString::fromStdString(t.trackUuid);
    auto applier = [session, sliceId, pageId, trackQ, pinnedAfter, pinnedBefore](int64_t a, int64_t b, int64_t lane,
                                                                                bool forward) {
        if (!session->hasProject())
            return false;
        Project &project = session->project();
        project.setSubtitleTimeRange(sliceId, a, b);
        project.setSubtitleLane(sliceId, static_cast<int>(lane));
        project.setSubtitleLanePinned(sliceId, forward ? pinnedAfter : pinnedBefore);
        session->rebuildCompositionSnapshot();
        Q_EMIT session->subtitleChanged(pageId, -1, trackQ);
        Q_EMIT session->subtitlesChanged();
        Q_EMIT session->projectDurationMsChanged();
        return true;
    };
    session_->commandStack().push(std::make_unique<TrimSliceCommand>(
        sliceId, t.subtitleStartTimeUs, t.subtitleEndTimeUs, t.subtitleLaneIndex, start, end, newLane, applier));
    session_->notifyUndoStateChanged();
    return true;
}

} // namespace jx

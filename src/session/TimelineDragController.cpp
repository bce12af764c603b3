#include "session/TimelineDragController.h"

#include <algorithm>
#include <cmath>
#include <functional>
#include <numeric>

#include "editor/CommandStack.h"
#include "editor/LambdaCommand.h"
#include "editor/MacroCommand.h"
#include "editor/StructuralCommands.h"
#include "project/Project.h"
#include "session/ClipEditController.h"
#include "session/EditorSession.h"
#include "session/PinManager.h"
#include "session/TimelineSnap.h"
#include "session/detail/CascadeBump.h"
#include "session/detail/TrackSearch.h"
#include "utils/Log.h"

namespace jx {
namespace {

using detail::shortUuid;

constexpr double kMoveSnapPx = 6.0;
constexpr double kSubtitleLaneChangeMinDyPx = 11.0;
constexpr int kMaxLaneHint = 100;


const char *kindName(MoveKind kind) {
    switch (kind) {
    case MoveKind::Video:
        return "video";
    case MoveKind::Photo:
        return "photo";
    case MoveKind::Music:
        return "music";
    case MoveKind::Subtitle:
        return "subtitle";
    }
    return "";
}

detail::NonMainKind nonMainKindOf(MoveKind kind) {
    switch (kind) {
    case MoveKind::Music:
        return detail::NonMainKind::Music;
    case MoveKind::Subtitle:
        return detail::NonMainKind::Subtitle;
    default:
        return detail::NonMainKind::Video;
    }
}

template <typename Tracks>
bool findRow(const Tracks &tracks, const std::string &uuid, std::string &trackUuid, int &row, size_t *trackIndex) {
    for (size_t t = 0; t < tracks.size(); ++t)
        for (size_t i = 0; i < tracks[t].items.size(); ++i)
            if (tracks[t].items[i].uuid == uuid) {
                trackUuid = tracks[t].uuid;
                row = static_cast<int>(i);
                if (trackIndex)
                    *trackIndex = t;
                return true;
            }
    return false;
}

int64_t truncUs(double dxPx, double pxPerMs) { return static_cast<int64_t>(std::trunc(dxPx / pxPerMs * 1000.0)); }

} // namespace

TimelineDragController::TimelineDragController(EditorSession *session) : QObject(session), session_(session) {}

TimelineDragController::~TimelineDragController() = default;

// --- Accessors ---------------------------------------------------------------------

QString TimelineDragController::movingSliceId() const {
    return move_ ? QString::fromStdString(move_->sliceId) : QString();
}

QString TimelineDragController::movingSliceKind() const {
    return move_ ? QString::fromLatin1(kindName(move_->kind)) : QString();
}

QString TimelineDragController::movingSliceTrackUuid() const {
    return move_ ? QString::fromStdString(move_->trackUuid) : QString();
}

QString TimelineDragController::trimSliceId() const {
    return trim_ ? QString::fromStdString(trim_->sliceId) : QString();
}

const std::unordered_map<std::string, int> &TimelineDragController::trimLaneSnapshot() const {
    static const std::unordered_map<std::string, int> empty;
    return trim_ && trim_->kind == TrimKind::Subtitle ? trim_->laneSnapshot : empty;
}

void TimelineDragController::setGuide(int64_t us) {
    if (absorbGuideUs_ == us)
        return;
    absorbGuideUs_ = us;
    Q_EMIT session_->absorbGuideChanged();
}

void TimelineDragController::clearMove() { move_.reset(); }

void TimelineDragController::cancelMove() {
    if (move_) {
        move_.reset();
        Q_EMIT session_->moveSliceStateChanged();
    }
    setGuide(kNoGuide);
}

void TimelineDragController::broadcastItemChanged(const QString &pageId) {
    if (!session_->hasProject())
        return;
    const PageState &page = session_->project().page();
    for (size_t t = 1; t < page.videoTracks.size(); ++t)
        Q_EMIT session_->clipChanged(pageId, -1, -1, QString::fromStdString(page.videoTracks[t].uuid));
    for (const AudioTrack &t : page.audioTracks)
        Q_EMIT session_->musicChanged(pageId, -1, QString::fromStdString(t.uuid));
    for (const SubtitleTrack &t : page.subtitleTracks)
        Q_EMIT session_->subtitleChanged(pageId, -1, QString::fromStdString(t.uuid));
    if (!page.subtitleTracks.empty())
        Q_EMIT session_->subtitlesChanged();
}

// --- Begin, update, end ----------------------------------------------------------------

void TimelineDragController::beginMoveSlice(const QString &id, int subLaneHint) {
    if (!session_->hasProject()) {
        cancelMove();
        return;
    }
    ClipEditController *clipEdit = session_->clipEdit();
    if (clipEdit->isClipLocked(id)) {
        SPDLOG_WARN("beginMoveSlice: clip '{}' is locked", id);
        cancelMove();
        return;
    }
    if (clipEdit->isBlankSlice(id)) {
        cancelMove();
        return;
    }
    const std::string uuid = id.toStdString();
    const PageState &page = session_->project().page();
    MoveSession m;
    m.sliceId = uuid;
    bool photoLog = false;
    if (const MusicItem *music = session_->findMusicItem(uuid)) {
        m.kind = MoveKind::Music;
        m.startUs = music->startTimeUs;
        m.durationUs = music->sliceDurationUs;
        m.sourceBeginUs = music->beginUs;
        m.laneIndex = music->laneIndex;
        m.lanePinned = music->lanePinned;
        findRow(page.audioTracks, uuid, m.trackUuid, m.sourceRow, nullptr);
    } else if (const SubtitleItem *text = session_->findSubtitleItem(uuid)) {
        m.kind = MoveKind::Subtitle;
        m.startUs = text->startTimeUs;
        m.durationUs = text->endTimeUs - text->startTimeUs;
        m.laneIndex = text->laneIndex;
        m.lanePinned = text->lanePinned;
        findRow(page.subtitleTracks, uuid, m.trackUuid, m.sourceRow, nullptr);
    } else if (const VideoSlice *slice = session_->findVideoSlice(uuid)) {
        m.startUs = slice->startTimeUs;
        m.durationUs = slice->displayDurationUs;
        m.laneIndex = slice->laneIndex;
        m.lanePinned = slice->lanePinned;
        size_t trackIndex = 0;
        if (findRow(page.videoTracks, uuid, m.trackUuid, m.sourceRow, &trackIndex))
            m.kind = trackIndex == 0 ? MoveKind::Video : MoveKind::Photo;
        photoLog = slice->mediaInfo.type == kMediaTypePhoto;
    } else {
        SPDLOG_WARN("beginMoveSlice: clip {} not found", id);
        cancelMove();
        return;
    }
    if (photoLog)
        SPDLOG_INFO("[PHOTO-OP] beginMoveSlice uuid={}... track={}... mainLane={} moveKind={}", shortUuid(uuid),
                    shortUuid(m.trackUuid), m.kind == MoveKind::Video,
                    m.kind == MoveKind::Photo ? "Photo" : "Video");
    if (m.sourceRow < 0) {
        SPDLOG_WARN("beginMoveSlice: row for {} not found", id);
        move_.reset();
        Q_EMIT session_->moveSliceStateChanged();
        setGuide(kNoGuide);
        return;
    }
    if (subLaneHint > kMaxLaneHint)
        SPDLOG_WARN("beginMoveSlice: implausible subLaneHint {} ignored for {}", subLaneHint, id);
    else if (subLaneHint >= 0)
        m.laneIndex = subLaneHint;
    if (m.kind != MoveKind::Video)
        m.snapPoints = collectMoveSnapPoints(page, uuid);
    const QString trimClip = session_->trimClipId();
    m.trimClipWasMoving = !trimClip.isEmpty() && trimClip == id;
    const MoveKind kind = m.kind;
    const int row = m.sourceRow;
    const std::string track = m.trackUuid;
    const bool keepTrimClip = kind == MoveKind::Video && m.trimClipWasMoving;
    move_ = std::move(m);
    if (!trimClip.isEmpty() && !keepTrimClip)
        session_->setTrimClipId(QString());
    SPDLOG_TRACE("beginMoveSlice id={} kind={} sourceRow={} track={}", shortUuid(uuid), static_cast<int>(kind), row,
                 shortUuid(track));
    Q_EMIT session_->moveSliceStateChanged();
}

void TimelineDragController::updateMoveSlice(double dxPx, double dyPx, double pxPerMs) {
    if (!move_)
        return;
    MoveSession &m = *move_;
    double snapped = dxPx;
    int64_t guide = kNoGuide;
    if (m.kind != MoveKind::Video && pxPerMs > 0.0 && !m.snapPoints.empty()) {
        const int64_t tolerance = snapToleranceUs(kMoveSnapPx, pxPerMs);
        const int64_t deltaUs = truncUs(dxPx, pxPerMs);
        const bool movingRight = dxPx > m.rawDxPx;
        const SnappedMove hit =
            snapMovedRange(m.startUs, m.durationUs, deltaUs, movingRight, std::nullopt, m.snapPoints, tolerance);
        if (hit.snapped) {
            snapped = static_cast<double>(hit.dxUs) / 1000.0 * pxPerMs;
            guide = hit.targetUs;
        }
    }
    m.dxPx = snapped;
    m.rawDxPx = dxPx;
    m.dyPx = dyPx;
    m.pxPerMs = pxPerMs;
    setGuide(guide);
    Q_EMIT session_->moveSliceStateChanged();
}

void TimelineDragController::endMoveSlice(bool commit, int targetRowHint, int targetLaneIndex,
                                          const QString &dropMode) {
    const bool gapFit = dropMode == QLatin1String("gapFit");
    SPDLOG_TRACE("endMoveSlice entry: commit={} hint={} targetLane={} mode={} origLane={} kind={} hasSession={}",
                 commit, targetRowHint, targetLaneIndex, dropMode, move_ ? move_->laneIndex : -1,
                 move_ ? static_cast<int>(move_->kind) : -1, move_.has_value());
    if (!move_) {
        Q_EMIT session_->moveSliceStateChanged();
        return;
    }
    const bool hasProject = session_->hasProject();
    if (!commit || !hasProject || !(move_->pxPerMs > 0.0)) {
        SPDLOG_TRACE("endMoveSlice early return: commit={} hasProject={} pxPerMs={}", commit, hasProject,
                     move_->pxPerMs);
        const bool reopen = move_->trimClipWasMoving && move_->kind != MoveKind::Video;
        const QString slice = QString::fromStdString(move_->sliceId);
        clearMove();
        setGuide(kNoGuide);
        if (reopen)
            session_->setTrimClipId(slice);
        Q_EMIT session_->moveSliceStateChanged();
        return;
    }
    const MoveSession m = *move_;
    if (m.kind == MoveKind::Subtitle && targetLaneIndex >= 0 && std::abs(m.dyPx) < kSubtitleLaneChangeMinDyPx) {
        SPDLOG_TRACE("endMoveSlice: subtitle lane-change suppressed — dy too small (targetLane={} origLane={} "
                     "dxPx={:.1f} dyPx={:.1f})",
                     targetLaneIndex, m.laneIndex, m.dxPx, m.dyPx);
        targetLaneIndex = -1;
    }
    if (m.kind == MoveKind::Video || m.kind == MoveKind::Photo)
        if (const VideoSlice *slice = session_->findVideoSlice(m.sliceId);
            slice && slice->mediaInfo.type == kMediaTypePhoto)
            SPDLOG_INFO("[PHOTO-OP] endMoveSlice uuid={}... track={}... moveKindEnum={}", shortUuid(m.sliceId),
                        shortUuid(m.trackUuid), static_cast<int>(m.kind));
    const QString pageId = session_->currentPageId();
    const int64_t deltaUs = truncUs(m.dxPx, m.pxPerMs);
    if (m.kind == MoveKind::Video) {
        commitVideoSliceMove(m.sliceId, m.trackUuid, m.sourceRow, m.startUs, m.durationUs, deltaUs, targetRowHint,
                             pageId, QString::fromStdString(m.trackUuid));
        SPDLOG_DEBUG("analytics clip_move");
        return;
    }
    const PageState &page = session_->project().page();
    auto items = detail::laneItemsOfTrack(page, nonMainKindOf(m.kind), m.trackUuid);
    if (!items) {
        SPDLOG_WARN("endMoveSlice: track {} disappeared mid-drag", m.trackUuid);
        clearMove();
        Q_EMIT session_->moveSliceStateChanged();
        return;
    }
    const detail::MovePlacement placement = detail::resolveMovePlacement(
        m.startUs, m.durationUs, deltaUs, m.laneIndex, targetLaneIndex, gapFit, std::move(*items), m.sliceId);
    if (!placement.ok) {
        clearMove();
        Q_EMIT session_->moveSliceStateChanged();
        return;
    }
    // Keep the playhead inside the content once the item has moved.
    const int64_t endUs = std::max(maxItemEndExcluding(m.sliceId), placement.newStartUs + placement.newDurationUs);
    if (endUs < session_->playheadUs())
        session_->setPlayheadUs(endUs / 1000 * 1000);
    commitNonMainSliceMove(m.kind, m.sliceId, pageId, m.trackUuid, m.startUs, m.durationUs, m.sourceBeginUs,
                           m.laneIndex, m.lanePinned, gapFit, placement);
    SPDLOG_DEBUG("analytics clip_move");
}

int64_t TimelineDragController::maxItemEndExcluding(const std::string &uuid) const {
    if (!session_->hasProject())
        return 0;
    const PageState &page = session_->project().page();
    int64_t end = 0;
    for (const VideoTrack &t : page.videoTracks)
        for (const VideoSlice &s : t.items)
            if (s.uuid != uuid)
                end = std::max(end, s.startTimeUs + s.displayDurationUs);
    for (const AudioTrack &t : page.audioTracks)
        for (const MusicItem &m : t.items)
            if (m.uuid != uuid)
                end = std::max(end, m.startTimeUs + m.sliceDurationUs);
    for (const SubtitleTrack &t : page.subtitleTracks)
        for (const SubtitleItem &s : t.items)
            if (s.uuid != uuid)
                end = std::max(end, s.endTimeUs);
    return end;
}

// --- Main-track commit ------------------------------------------------------------------

void TimelineDragController::finishMainReorder(const QString &pageId, const QString &trackUuid) {
    session_->rebuildCompositionSnapshot();
    Q_EMIT session_->clipChanged(pageId, -1, -1, trackUuid);
    Q_EMIT session_->projectDurationMsChanged();
    session_->syncCanvasToFirstMainClip();
}

bool TimelineDragController::reorderByRows(const std::string &trackUuid, const QString &pageId,
                                           const std::vector<int> &order,
                                           const std::function<void()> &afterReorder) {
    if (!session_->hasProject())
        return false;
    const bool linked = session_->linkLayersEnabled();
    if (linked)
        PinManager::rebuildAllPins(session_->project().page());
    if (!session_->project().reorderVideoTrackByRows(trackUuid, order))
        return false;
    afterReorder();
    if (linked) {
        PinManager::onMainReorder(session_->project().page(), order);
        session_->project().recalculateDuration(); // the items that followed may end elsewhere
        broadcastItemChanged(pageId);
    }
    finishMainReorder(pageId, QString::fromStdString(trackUuid));
    return true;
}

bool TimelineDragController::moveByRow(const std::string &trackUuid, const QString &pageId, int fromRow,
                                       int toRow) {
    if (!session_->hasProject())
        return false;
    const bool linked = session_->linkLayersEnabled();
    if (linked)
        PinManager::rebuildAllPins(session_->project().page());
    if (!session_->project().moveVideoSlice(trackUuid, fromRow, toRow))
        return false;
    if (linked) {
        PinManager::rebuildAllPins(session_->project().page());
        broadcastItemChanged(pageId);
    }
    finishMainReorder(pageId, QString::fromStdString(trackUuid));
    return true;
}

namespace {

struct TransitionSnapshot {
    std::string uuid;
    TransitionModel transition;
};

} // namespace

void TimelineDragController::commitVideoSliceMove(const std::string &sliceId, const std::string &trackUuid,
                                                  int sourceRow, int64_t startUs, int64_t durationUs,
                                                  int64_t deltaUs, int targetRowHint, const QString &pageId,
                                                  const QString &trackUuidQ) {
    const auto finish = [this] {
        clearMove();
        Q_EMIT session_->moveSliceStateChanged();
    };
    PageState &page = session_->project().page();
    const auto trackIt = std::find_if(page.videoTracks.begin(), page.videoTracks.end(),
                                      [&](const VideoTrack &t) { return t.uuid == trackUuid; });
    if (trackIt == page.videoTracks.end()) {
        SPDLOG_WARN("endMoveSlice: track {} disappeared mid-drag", trackUuid);
        finish();
        return;
    }
    const std::vector<VideoSlice> &slices = trackIt->items;
    const int n = static_cast<int>(slices.size());
    int m = 0;
    if (targetRowHint < 0) {
        const int64_t newCentre = startUs + durationUs / 2 + deltaUs;
        for (int j = 0; j < n; ++j)
            if (j != sourceRow && slices[j].displayDurationUs / 2 + slices[j].startTimeUs < newCentre)
                ++m;
        m = std::clamp(m, 0, std::max(n - 1, 0));
    } else {
        m = std::min(targetRowHint, std::max(n - 1, 0));
    }
    CommandStack &stack = session_->commandStack();
    if (targetRowHint >= 0 && trackIt == page.videoTracks.begin()) {
        std::vector<int> visual(static_cast<size_t>(n));
        std::iota(visual.begin(), visual.end(), 0);
        std::stable_sort(visual.begin(), visual.end(),
                         [&](int a, int b) { return slices[a].startTimeUs < slices[b].startTimeUs; });
        const auto pos = std::find(visual.begin(), visual.end(), sourceRow);
        if (pos == visual.end()) {
            SPDLOG_WARN("endMoveSlice: source row {} not in current visual rows", sourceRow);
            finish();
            return;
        }
        const int p = static_cast<int>(pos - visual.begin());
        std::vector<int> order = visual;
        order.erase(order.begin() + p);
        order.insert(order.begin() + m, sourceRow);
        bool identity = true;
        for (int k = 0; k < n; ++k)
            identity = identity && order[k] == k;
        if (m == p && identity) {
            finish();
            return;
        }
        std::vector<int> inverse(static_cast<size_t>(n));
        for (int k = 0; k < n; ++k)
            inverse[k] = static_cast<int>(std::find(order.begin(), order.end(), visual[k]) - order.begin());
        std::vector<TransitionSnapshot> snapshots;
        for (const VideoSlice &s : slices)
            snapshots.push_back({s.uuid, s.transition});
        auto exec = [this, trackUuid, pageId, order] {
            return reorderByRows(trackUuid, pageId, order,
                                 [this] { session_->project().page().resetLeadingTransition(); });
        };
        auto undo = [this, trackUuid, pageId, inverse, snapshots] {
            return reorderByRows(trackUuid, pageId, inverse, [this, &snapshots] {
                PageState &pg = session_->project().page();
                if (pg.videoTracks.empty())
                    return;
                for (VideoSlice &s : pg.videoTracks.front().items)
                    for (const TransitionSnapshot &snap : snapshots)
                        if (snap.uuid == s.uuid)
                            s.transition = snap.transition;
            });
        };
        stack.push(std::make_unique<MoveSliceCommand>(trackUuid, sliceId, p, m, exec, undo));
        session_->notifyUndoStateChanged();
        if (const VideoSlice *moved = session_->findVideoSlice(sliceId))
            session_->setPlayheadUs(moved->startTimeUs / 1000 * 1000);
        finish();
        return;
    }
    if (m == sourceRow) {
        finish();
        return;
    }
    auto exec = [this, trackUuid, pageId, sourceRow, m] { return moveByRow(trackUuid, pageId, sourceRow, m); };
    auto undo = [this, trackUuid, pageId, sourceRow, m] { return moveByRow(trackUuid, pageId, m, sourceRow); };
    stack.push(std::make_unique<MoveSliceCommand>(trackUuid, sliceId, sourceRow, m, exec, undo));
    session_->notifyUndoStateChanged();
    finish();
    (void)trackUuidQ;
}

// --- Non-main commit ----------------------------------------------------------------------

namespace {

// Lane and pin setters of one track kind.
bool setLane(Project &project, detail::NonMainKind kind, const std::string &uuid, int lane) {
    switch (kind) {
    case detail::NonMainKind::Music:
        return project.setMusicLane(uuid, lane);
    case detail::NonMainKind::Subtitle:
        return project.setSubtitleLane(uuid, lane);
    case detail::NonMainKind::Video:
        return project.setVideoSliceLane(uuid, lane);
    }
    return false;
}

bool setPinned(Project &project, detail::NonMainKind kind, const std::string &uuid, bool pinned) {
    switch (kind) {
    case detail::NonMainKind::Music:
        return project.setMusicLanePinned(uuid, pinned);
    case detail::NonMainKind::Subtitle:
        return project.setSubtitleLanePinned(uuid, pinned);
    case detail::NonMainKind::Video:
        return project.setVideoSliceLanePinned(uuid, pinned);
    }
    return false;
}

void emitTrackChanged(EditorSession &session, detail::NonMainKind kind, const QString &pageId,
                      const QString &trackUuid) {
    switch (kind) {
    case detail::NonMainKind::Music:
        Q_EMIT session.musicChanged(pageId, -1, trackUuid);
        break;
    case detail::NonMainKind::Subtitle:
        Q_EMIT session.subtitleChanged(pageId, -1, trackUuid);
        Q_EMIT session.subtitlesChanged();
        break;
    case detail::NonMainKind::Video:
        Q_EMIT session.clipChanged(pageId, -1, -1, trackUuid);
        break;
    }
}

} // namespace

void TimelineDragController::commitNonMainSliceMove(MoveKind kind, const std::string &sliceId,
                                                    const QString &pageId, const std::string &trackUuid,
                                                    int64_t startUs, int64_t durationUs, int64_t sourceBeginUs,
                                                    int origLane, bool lanePinned, bool gapFit,
                                                    const detail::MovePlacement &placement) {
    const detail::NonMainKind trackKind = nonMainKindOf(kind);
    const QString trackQ = QString::fromStdString(trackUuid);
    const int64_t newStart = placement.newStartUs;
    const int64_t newDuration = placement.newDurationUs;
    const int finalLane = placement.finalLane;
    const std::vector<detail::CascadeBump> bumps =
        detail::computeCascadeBumps(placement.items, placement.lanes, sliceId, finalLane, newStart,
                                    newStart + newDuration, !gapFit);
    EditorSession *session = session_;
    // A session macro already groups the gesture; nesting would split it.
    const bool openMacro = !bumps.empty() && !session->isMacroOpen() &&
                           session->commandStack().beginMacro("Insert slice with cascade");
    for (const detail::CascadeBump &bump : bumps) {
        auto applier = [session, trackKind, uuid = bump.uuid, pageId, trackQ,
                        oldPinned = bump.lanePinned](int64_t, int64_t lane, int64_t, bool forcePin) {
            if (!session->hasProject())
                return false;
            Project &project = session->project();
            setLane(project, trackKind, uuid, static_cast<int>(lane));
            setPinned(project, trackKind, uuid, forcePin ? true : oldPinned);
            session->rebuildCompositionSnapshot();
            emitTrackChanged(*session, trackKind, pageId, trackQ);
            return true;
        };
        session->commandStack().push(
            std::make_unique<TrimSliceCommand>(bump.uuid, 0, bump.oldLane, 0, 0, bump.newLane, 0, applier));
    }
    std::unique_ptr<TrimSliceCommand> moved;
    switch (kind) {
    case MoveKind::Music: {
        auto applier = [session, sliceId, sourceBeginUs, lanePinned, pageId, trackQ](int64_t start, int64_t lane,
                                                                                    int64_t duration, bool force) {
            if (!session->hasProject())
                return false;
            Project &project = session->project();
            project.setMusicItemTiming(sliceId, start, sourceBeginUs, duration);
            project.setMusicLane(sliceId, static_cast<int>(lane));
            project.setMusicLanePinned(sliceId, force ? true : lanePinned);
            session->rebuildCompositionSnapshot();
            Q_EMIT session->musicChanged(pageId, -1, trackQ);
            Q_EMIT session->projectDurationMsChanged();
            return true;
        };
        moved = std::make_unique<TrimSliceCommand>(sliceId, startUs, origLane, durationUs, newStart, finalLane,
                                                   newDuration, applier);
        break;
    }
    case MoveKind::Subtitle: {
        auto applier = [session, sliceId, lanePinned, pageId, trackQ](int64_t start, int64_t end, int64_t lane,
                                                                     bool force) {
            if (!session->hasProject())
                return false;
            Project &project = session->project();
            project.setSubtitleTimeRange(sliceId, start, end);
            project.setSubtitleLane(sliceId, static_cast<int>(lane));
            project.setSubtitleLanePinned(sliceId, force ? true : lanePinned);
            session->rebuildCompositionSnapshot();
            Q_EMIT session->subtitleChanged(pageId, -1, trackQ);
            Q_EMIT session->subtitlesChanged();
            Q_EMIT session->projectDurationMsChanged();
            return true;
        };
        moved = std::make_unique<TrimSliceCommand>(sliceId, startUs, startUs + durationUs, origLane, newStart,
                                                   newStart + newDuration, finalLane, applier);
        break;
    }
    default: {
        auto applier = [session, sliceId, lanePinned, pageId, trackQ](int64_t start, int64_t lane, int64_t duration,
                                                                     bool force) {
            if (!session->hasProject())
                return false;
            Project &project = session->project();
            if (!project.setSliceStartTime(sliceId, start))
                return false;
            project.setSliceDisplayDuration(sliceId, duration);
            project.setVideoSliceLane(sliceId, static_cast<int>(lane));
            project.setVideoSliceLanePinned(sliceId, force ? true : lanePinned);
            session->rebuildCompositionSnapshot();
            Q_EMIT session->clipChanged(pageId, -1, -1, trackQ);
            Q_EMIT session->projectDurationMsChanged();
            return true;
        };
        moved = std::make_unique<TrimSliceCommand>(sliceId, startUs, origLane, durationUs, newStart, finalLane,
                                                   newDuration, applier);
        break;
    }
    }
    session->commandStack().push(std::move(moved));
    if (openMacro)
        session->commandStack().endMacro();
    session->notifyUndoStateChanged();

    const bool reopen = move_ && move_->trimClipWasMoving;
    clearMove();
    setGuide(kNoGuide);
    if (reopen && kind != MoveKind::Video)
        session->setTrimClipId(QString::fromStdString(sliceId));
    Q_EMIT session->moveSliceStateChanged();
}

// --- Lane compaction -----------------------------------------------------------------------

void TimelineDragController::compactNonMainTrack(const QString &trackUuidQ) {
    if (!session_->hasProject() || trackUuidQ.isEmpty())
        return;
    const std::string trackUuid = trackUuidQ.toStdString();
    const PageState &page = session_->project().page();
    std::optional<detail::NonMainKind> kind;
    if (std::any_of(page.audioTracks.begin(), page.audioTracks.end(),
                    [&](const AudioTrack &t) { return t.uuid == trackUuid; }))
        kind = detail::NonMainKind::Music;
    else if (std::any_of(page.subtitleTracks.begin(), page.subtitleTracks.end(),
                         [&](const SubtitleTrack &t) { return t.uuid == trackUuid; }))
        kind = detail::NonMainKind::Subtitle;
    else if (std::any_of(page.videoTracks.begin() + (page.videoTracks.empty() ? 0 : 1), page.videoTracks.end(),
                         [&](const VideoTrack &t) { return t.uuid == trackUuid; }))
        kind = detail::NonMainKind::Video;
    if (!kind) {
        SPDLOG_WARN("compactNonMainTrack: track '{}' not found (or main lane)", trackUuid);
        return;
    }
    const std::vector<LaneItem> items = *detail::laneItemsOfTrack(page, *kind, trackUuid);
    if (items.empty())
        return;
    const std::vector<int> lanes = detail::packLanesLongestPath(items);
    int laneCount = 1;
    bool changed = false;
    for (size_t i = 0; i < items.size(); ++i) {
        laneCount = std::max(laneCount, lanes[i] + 1);
        changed = changed || lanes[i] != items[i].laneIndex;
    }
    SPDLOG_INFO("compactNonMainTrack: algo=longest-path track={} kind={} items={} laneCount={} changed={}", trackUuid,
                static_cast<int>(*kind), items.size(), laneCount, changed);
    if (!changed)
        return;

    EditorSession *session = session_;
    const QString pageId = session_->currentPageId();
    const detail::NonMainKind k = *kind;
    auto macro = std::make_unique<MacroCommand>("Compact track lanes");
    macro->appendChild(std::make_unique<LambdaCommand>(
        "Compact track lanes (rebuild-on-undo)", [] { return true; },
        [session, k, pageId, trackUuidQ] {
            if (!session->hasProject())
                return;
            session->rebuildCompositionSnapshot();
            emitTrackChanged(*session, k, pageId, trackUuidQ);
        }));
    for (size_t i = 0; i < items.size(); ++i) {
        if (lanes[i] == items[i].laneIndex && items[i].lanePinned)
            continue;
        auto applier = [session, k, uuid = items[i].uuid, newLane = lanes[i], oldLane = items[i].laneIndex,
                        oldPinned = items[i].lanePinned](int64_t, int64_t, int64_t, bool forward) {
            if (!session->hasProject())
                return false;
            Project &project = session->project();
            setLane(project, k, uuid, forward ? newLane : oldLane);
            setPinned(project, k, uuid, forward ? true : oldPinned);
            return true;
        };
        macro->appendChild(std::make_unique<TrimSliceCommand>(items[i].uuid, 0, 0, 0, 0, 0, 0, applier));
    }
    macro->appendChild(std::make_unique<LambdaCommand>(
        "Compact track lanes (rebuild-on-apply)",
        [session, k, pageId, trackUuidQ] {
            if (session->hasProject()) {
                session->rebuildCompositionSnapshot();
                emitTrackChanged(*session, k, pageId, trackUuidQ);
            }
            return true;
        },
        [] {}));

    CommandStack &stack = session_->commandStack();
    // Folding into the top entry is only sound while that entry is the last
    // thing that happened: with a redo stack, a later redo would replay lanes
    // recorded against another state, so the compaction becomes its own entry.
    std::unique_ptr<UndoCommand> declined =
        stack.canRedo() ? std::unique_ptr<UndoCommand>(std::move(macro)) : stack.absorbIntoTop(std::move(macro));
    if (declined)
        stack.pushNoMerge(std::move(declined));
    session_->notifyUndoStateChanged();
}

} // namespace jx

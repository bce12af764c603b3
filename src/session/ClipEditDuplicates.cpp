// Duplicates, splits, audio extraction and caption merges of the clip edit
// controller.

#include <algorithm>

#include "session/EntryGuard.h"
#include <cmath>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>

#include "editor/CommandStack.h"
#include "editor/LambdaCommand.h"
#include "editor/MacroCommand.h"
#include "editor/PropertyCommands.h"
#include "editor/StructuralCommands.h"
#include "project/Project.h"
#include "project/ProjectFileManager.h"
#include "session/ClipEditController.h"
#include "session/EditorSession.h"
#include "session/PlaybackController.h"
#include "session/PinManager.h"
#include "session/TimelineDragController.h"
#include "session/detail/KeyframeSplit.h"
#include "session/detail/MainTrackInsert.h"
#include "session/detail/ImportHelpers.h"
#include "session/detail/SplitHalves.h"
#include "session/detail/TrackSearch.h"
#include "utils/Log.h"

namespace jx {
namespace {

using Kind = EditorSession::ItemLocation::Kind;

using detail::freeLaneAbove;
const auto &freshUuid = detail::freshItemUuid;
template <typename Tracks>
auto *mutableTrackOf(Tracks &tracks, const std::string &uuid, int *row) {
    return detail::trackHolding(tracks, uuid, row);
}
template <typename Tracks>
int rowIn(const Tracks &tracks, const std::string &trackUuid, const std::string &uuid) {
    return detail::rowOnTrack(tracks, trackUuid, uuid);
}

void emitDurations(EditorSession &session) {
    Q_EMIT session.projectDurationMsChanged();
    Q_EMIT session.durationMsChanged();
}

void splitKeyframes(const KeyframeContext &source, int64_t cutUs, KeyframeContext &left, KeyframeContext &right) {
    detail::splitKeyframesAt(source.keyframeArray, cutUs, left.keyframeArray, right.keyframeArray);
}

} // namespace

namespace detail {

MainTrackInsert mainTrackInsert(EditorSession *session, const QString &pageId, const std::string &trackUuid,
                                const VideoSlice &slice, int64_t atUs, bool selectAndSeek) {
    const QString trackQ = QString::fromStdString(trackUuid);
    const int64_t duration = slice.displayDurationUs;
    VideoSlice placed = slice;
    placed.startTimeUs = atUs;
    MainTrackInsert out;
    out.place = [session, pageId, trackUuid, trackQ, placed, atUs, duration, selectAndSeek] {
        if (!session->hasProject())
            return false;
        session->shiftSlicesFrom(trackUuid, atUs, duration);
        if (session->linkLayersEnabled())
            session->shiftOverlayLayersFrom(atUs, duration);
        const PageState &page = session->project().page();
        int row = 0;
        for (const VideoTrack &t : page.videoTracks)
            if (t.uuid == trackUuid)
                row = static_cast<int>(std::count_if(t.items.begin(), t.items.end(),
                                                     [&](const VideoSlice &s) { return s.startTimeUs < atUs; }));
        if (!session->project().restoreVideoSliceAt(trackUuid, placed, row)) {
            session->shiftSlicesFrom(trackUuid, atUs + duration, -duration);
            if (session->linkLayersEnabled())
                session->shiftOverlayLayersFrom(atUs, -duration);
            return false;
        }
        session->rebuildUuidIndex();
        session->rebuildCompositionSnapshot();
        Q_EMIT session->clipInserted(pageId, row, trackQ);
        emitDurations(*session);
        session->setSelectedClipIdFromUserClick(QString::fromStdString(placed.uuid));
        if (selectAndSeek)
            session->setPlayheadUs(atUs);
        SPDLOG_DEBUG("duplicateClip (video): dup={} track={} photo={}", placed.uuid, trackUuid,
                     placed.mediaInfo.type == kMediaTypePhoto);
        return true;
    };
    out.remove = [session, pageId, trackUuid, trackQ, uuid = placed.uuid, atUs, duration] {
        if (!session->hasProject())
            return false;
        const int r = rowIn(session->project().page().videoTracks, trackUuid, uuid);
        if (r < 0)
            return false;
        session->project().removeVideoSlice(uuid);
        session->shiftSlicesFrom(trackUuid, atUs + duration, -duration);
        if (session->linkLayersEnabled())
            session->shiftOverlayLayersFrom(atUs, -duration);
        session->project().recalculateDuration();
        session->rebuildCompositionSnapshot();
        session->rebuildUuidIndex();
        const int64_t ph = session->playheadUs();
        if (ph >= atUs)
            session->setPlayheadUs(std::max<int64_t>(0, ph < atUs + duration ? atUs : ph - duration));
        session->remapSelectionUuid(QString::fromStdString(uuid), QString());
        Q_EMIT session->clipRemoved(pageId, r, trackQ);
        emitDurations(*session);
        Q_EMIT session->playheadMsChanged();
        return true;
    };
    return out;
}

} // namespace detail

// --- Duplicates ----------------------------------------------------------------------

bool ClipEditController::duplicateClip(const QString &clipId) try {
    if (!session_->hasProject()) {
        SPDLOG_ERROR("duplicateClip: no project");
        return false;
    }
    if (clipId.isEmpty()) {
        SPDLOG_DEBUG("duplicateClip: empty clip id");
        return false;
    }
    if (isClipLocked(clipId)) {
        SPDLOG_WARN("duplicateClip: clip '{}' is locked", clipId.toStdString());
        return false;
    }
    if (isBlankSlice(clipId)) {
        SPDLOG_WARN("duplicateClip: refusing to duplicate '{}' -- Blank placeholder", clipId.toStdString());
        return false;
    }
    SPDLOG_DEBUG("duplicateClip: requested for source uuid={}", clipId.toStdString());
    const std::string uuid = clipId.toStdString();
    if (session_->findMusicItem(uuid))
        return !duplicateMusicClip(clipId).isEmpty();
    if (session_->findSubtitleItem(uuid))
        return !duplicateSubtitleClip(clipId).isEmpty();
    return !duplicateVideoSlice(clipId).isEmpty();
} catch (...) {
    reportEntryFailure("ClipEditController::duplicateClip");
    return {};
}

QString ClipEditController::duplicateVideoSlice(const QString &uuidQ) try {
    if (!session_->hasProject())
        return {};
    const std::string uuid = uuidQ.toStdString();
    PageState &page = session_->project().page();
    int row = -1;
    VideoTrack *track = mutableTrackOf(page.videoTracks, uuid, &row);
    if (!track)
        return {};
    const VideoSlice &source = track->items[static_cast<size_t>(row)];
    VideoSlice copy = source;
    copy.uuid = freshUuid();
    const std::string trackUuid = track->uuid;
    const QString trackQ = QString::fromStdString(trackUuid);
    const QString pageId = session_->currentPageId();
    const bool onMain = track == &page.videoTracks.front();
    const bool isPhoto = copy.mediaInfo.type == kMediaTypePhoto;
    // A photo copy gets a preview file of its own, so deleting either clip's
    // preview never blanks the other.
    if (isPhoto && !source.mediaInfo.imagePreviewPath.empty()) {
        const QString thumb = session_detail::saveSliceThumbnail(
            QString::fromStdString(copy.uuid), QString::fromStdString(copy.mediaInfo.imagePath),
            QString::fromStdString(ProjectFileManager::thumbDir(session_->project().projectDir()).string()), true);
        if (!thumb.isEmpty())
            copy.mediaInfo.imagePreviewPath = thumb.toStdString();
    }
    EditorSession *session = session_;
    const std::string copyUuid = copy.uuid;
    std::unique_ptr<DuplicateClipCommand> command;
    if (onMain) {
        const int64_t at = source.startTimeUs + source.displayDurationUs;
        copy.startTimeUs = at;
        const detail::MainTrackInsert insert = detail::mainTrackInsert(session, pageId, trackUuid, copy, at, true);
        command = std::make_unique<DuplicateClipCommand>(copyUuid, insert.place, insert.remove);
    } else {
        copy.laneIndex = freeLaneAbove(track->items, source.laneIndex, copy.startTimeUs,
                                       copy.startTimeUs + copy.displayDurationUs,
                                       [](const VideoSlice &s) { return s.startTimeUs + s.displayDurationUs; });
        copy.lanePinned = true;
        auto exec = [session, pageId, trackUuid, trackQ, copy, isPhoto] {
            if (!session->hasProject() || !session->project().addVideoSliceToTrack(trackUuid, copy))
                return false;
            session->rebuildUuidIndex();
            session->rebuildCompositionSnapshot();
            Q_EMIT session->clipInserted(pageId, rowIn(session->project().page().videoTracks, trackUuid, copy.uuid),
                                         trackQ);
            emitDurations(*session);
            session->setSelectedClipIdFromUserClick(QString::fromStdString(copy.uuid));
            session->setTrimClipId(QString::fromStdString(copy.uuid));
            SPDLOG_DEBUG("duplicateClip (video, non-main): dup={} track={} lane={} photo={}", copy.uuid, trackUuid,
                         copy.laneIndex, isPhoto);
            return true;
        };
        auto undo = [session, pageId, trackUuid, trackQ, copyUuid] {
            if (!session->hasProject())
                return false;
            const int r = rowIn(session->project().page().videoTracks, trackUuid, copyUuid);
            if (r < 0)
                return false;
            session->project().removeVideoSlice(copyUuid);
            session->project().recalculateDuration();
            session->rebuildCompositionSnapshot();
            session->rebuildUuidIndex();
            session->remapSelectionUuid(QString::fromStdString(copyUuid), QString());
            Q_EMIT session->clipRemoved(pageId, r, trackQ);
            emitDurations(*session);
            return true;
        };
        command = std::make_unique<DuplicateClipCommand>(copyUuid, exec, undo);
    }
    if (!session_->commandStack().push(std::move(command)))
        return {};
    session_->notifyUndoStateChanged();
    return QString::fromStdString(copyUuid);
} catch (...) {
    reportEntryFailure("ClipEditController::duplicateVideoSlice");
    return {};
}

namespace {

// The music and subtitle duplicates: the copy keeps its times and sits on
// the first free lane above the source, pinned there.
template <typename Item>
struct DuplicateTraits;

template <>
struct DuplicateTraits<MusicItem> {
    static constexpr Kind kind = Kind::MusicItem;
    static auto &tracks(PageState &p) { return p.audioTracks; }
    static int64_t end(const MusicItem &m) { return m.startTimeUs + m.sliceDurationUs; }
    static bool add(Project &p, const std::string &t, const MusicItem &i) { return p.addMusicItemToTrack(t, i); }
    static void remove(Project &p, const std::string &u) { p.removeMusicItem(u); }
    static void emitInserted(EditorSession &s, const QString &pg, int row, const QString &t) {
        Q_EMIT s.musicInserted(pg, row, t);
    }
    static void emitRemoved(EditorSession &s, const QString &pg, int row, const QString &t) {
        Q_EMIT s.musicRemoved(pg, row, t);
    }
};

template <>
struct DuplicateTraits<SubtitleItem> {
    static constexpr Kind kind = Kind::SubtitleItem;
    static auto &tracks(PageState &p) { return p.subtitleTracks; }
    static int64_t end(const SubtitleItem &s) { return s.endTimeUs; }
    static bool add(Project &p, const std::string &t, const SubtitleItem &i) {
        return p.addSubtitleItemToTrack(t, i);
    }
    static void remove(Project &p, const std::string &u) { p.removeSubtitleItem(u); }
    static void emitInserted(EditorSession &s, const QString &pg, int row, const QString &t) {
        Q_EMIT s.subtitleInserted(pg, row, t);
        Q_EMIT s.subtitlesChanged();
    }
    static void emitRemoved(EditorSession &s, const QString &pg, int row, const QString &t) {
        Q_EMIT s.subtitleRemoved(pg, row, t);
        Q_EMIT s.subtitlesChanged();
    }
};

template <typename Item>
QString duplicateItem(EditorSession *session, const std::string &uuid) {
    using T = DuplicateTraits<Item>;
    if (!session->hasProject())
        return {};
    PageState &page = session->project().page();
    int row = -1;
    auto *track = mutableTrackOf(T::tracks(page), uuid, &row);
    if (!track)
        return {};
    const Item &source = track->items[static_cast<size_t>(row)];
    Item copy = source;
    copy.uuid = freshUuid();
    copy.laneIndex = freeLaneAbove(track->items, source.laneIndex, source.startTimeUs, T::end(source),
                                   [](const Item &i) { return T::end(i); });
    copy.lanePinned = true;
    const std::string trackUuid = track->uuid;
    const QString trackQ = QString::fromStdString(trackUuid);
    const QString pageId = session->currentPageId();
    const std::string copyUuid = copy.uuid;
    auto exec = [session, pageId, trackUuid, trackQ, copy] {
        if (!session->hasProject())
            return false;
        if (!T::add(session->project(), trackUuid, copy)) {
            SPDLOG_ERROR("duplicateClip: add failed for '{}'", trackUuid);
            return false;
        }
        const int r = rowIn(T::tracks(session->project().page()), trackUuid, copy.uuid);
        if (r >= 0)
            session->upsertUuidLocation(copy.uuid, T::kind, trackUuid, static_cast<size_t>(r));
        session->rebuildCompositionSnapshot();
        T::emitInserted(*session, pageId, r, trackQ);
        emitDurations(*session);
        session->setSelectedClipIdFromUserClick(QString::fromStdString(copy.uuid));
        session->setTrimClipId(QString::fromStdString(copy.uuid));
        SPDLOG_DEBUG("duplicateClip: dup={} row={}", copy.uuid, r);
        return true;
    };
    auto undo = [session, pageId, trackUuid, trackQ, copyUuid] {
        if (!session->hasProject())
            return false;
        const int r = rowIn(T::tracks(session->project().page()), trackUuid, copyUuid);
        if (r < 0)
            return false;
        T::remove(session->project(), copyUuid);
        session->rebuildCompositionSnapshot();
        session->rebuildUuidIndex();
        session->remapSelectionUuid(QString::fromStdString(copyUuid), QString());
        T::emitRemoved(*session, pageId, r, trackQ);
        emitDurations(*session);
        return true;
    };
    if (!session->commandStack().push(std::make_unique<DuplicateClipCommand>(copyUuid, exec, undo)))
        return {};
    session->notifyUndoStateChanged();
    return QString::fromStdString(copyUuid);
}

} // namespace

QString ClipEditController::duplicateMusicClip(const QString &uuid) try {
    return duplicateItem<MusicItem>(session_, uuid.toStdString());
} catch (...) {
    reportEntryFailure("ClipEditController::duplicateMusicClip");
    return {};
}

QString ClipEditController::duplicateSubtitleClip(const QString &uuid) try {
    return duplicateItem<SubtitleItem>(session_, uuid.toStdString());
} catch (...) {
    reportEntryFailure("ClipEditController::duplicateSubtitleClip");
    return {};
}

// --- Splits ------------------------------------------------------------------------------

SplitHalves ClipEditController::makeSplitHalves(const VideoSlice &slice, int64_t splitUs) const {
    SplitHalves h{slice, slice};
    h.left.uuid = freshUuid();
    h.right.uuid = freshUuid();
    const int64_t offset = splitUs - slice.startTimeUs;
    h.left.displayDurationUs = h.left.durationUsWithSpeed = offset;
    h.right.startTimeUs = splitUs;
    h.right.displayDurationUs = h.right.durationUsWithSpeed = slice.displayDurationUs - offset;
    // The new junction carries the transition that leads into the original;
    // the first slice of a page with a head transition passes that one on.
    if (session_->hasProject()) {
        const PageState &page = session_->project().page();
        const bool firstOnMain = !page.videoTracks.empty() && !page.videoTracks.front().items.empty() &&
                                 page.videoTracks.front().items.front().uuid == slice.uuid;
        if (firstOnMain && page.headTransition.type != kTransitionTypeNone && page.headTransition.intervalUs > 0)
            h.right.transition = page.headTransition;
    }
    const bool still = slice.mediaInfo.type == kMediaTypePhoto || slice.mediaInfo.type == kMediaTypeMagnifier ||
                       slice.mediaInfo.type == kMediaTypeMosaic;
    const bool openEnd = slice.beginUs >= slice.endUs;
    const auto sourceLength = [&](int64_t b, int64_t e) {
        return b < e ? e - b : std::max<int64_t>(0, slice.mediaInfo.durationUs - b);
    };
    const int64_t window = sourceLength(slice.beginUs, slice.endUs);
    const double speed = slice.mSpeed > 0 ? slice.mSpeed : 1.0;
    int64_t sourceOffset = static_cast<int64_t>(static_cast<double>(offset) * speed);
    if (!slice.speedPoints.empty())
        sourceOffset = buildSpeedCurveTimeMap(slice.speedPoints, window).sourceUsAt(offset);
    if (!still) {
        if (!slice.isReverse) {
            h.left.endUs = slice.beginUs + sourceOffset;
            h.right.beginUs = slice.beginUs + sourceOffset;
            h.right.endUs = openEnd ? 0 : slice.endUs;
        } else {
            const int64_t cut = std::max(slice.beginUs + window - sourceOffset, slice.beginUs);
            h.left.beginUs = cut;
            h.left.endUs = openEnd ? 0 : slice.endUs;
            h.right.beginUs = slice.beginUs;
            h.right.endUs = cut;
        }
    }
    if (!slice.speedPoints.empty()) {
        const double xs = window > 0 ? static_cast<double>(sourceOffset) / static_cast<double>(window) : 0.5;
        detail::splitSpeedPoints(slice.speedPoints, xs, h.left.speedPoints, h.right.speedPoints);
        h.left.curveSpeedPresetType = h.right.curveSpeedPresetType = 1;
    }
    if (slice.reverseInfo) {
        for (VideoSlice *half : {&h.left, &h.right}) {
            const int64_t lh = sourceLength(half->beginUs, half->endUs);
            const int64_t r = slice.reverseInfo->mediaInfo.durationUs > 0 ? slice.reverseInfo->mediaInfo.durationUs
                                                                          : slice.mediaInfo.durationUs;
            half->reverseInfo->startUs = std::max<int64_t>(0, r - lh - half->beginUs);
            half->reverseInfo->durationUs = lh;
        }
    }
    h.left.fxParametersArray = detail::windowSliceFx(slice.fxParametersArray, 0, offset);
    h.right.fxParametersArray = detail::windowSliceFx(slice.fxParametersArray, offset, slice.displayDurationUs - offset);
    h.left.fadeOutIntervalUs = 0;
    h.right.fadeInIntervalUs = 0;
    splitKeyframes(slice.keyframeContext, offset, h.left.keyframeContext, h.right.keyframeContext);
    return h;
}

void ClipEditController::reselectAfterSplit(const QString &originalUuid, const QString &leftUuid) {
    session_->remapSelectionUuid(originalUuid, leftUuid);
    session_->setSelectedClipId(leftUuid);
}

bool ClipEditController::splitSingleSlice(const QString &uuidQ) try {
    if (!session_->hasProject())
        return false;
    const std::string uuid = uuidQ.toStdString();
    PageState &page = session_->project().page();
    int row = -1;
    VideoTrack *track = mutableTrackOf(page.videoTracks, uuid, &row);
    if (!track) {
        SPDLOG_WARN("splitSingleSlice: uuid '{}' not found", uuid);
        return false;
    }
    const VideoSlice original = track->items[static_cast<size_t>(row)];
    const int64_t at = session_->playheadUs();
    const int64_t end = original.startTimeUs + original.displayDurationUs;
    if (!(original.startTimeUs < at && at < end)) {
        SPDLOG_INFO("splitSingleSlice: playhead {}us outside slice [{}us, {}us)", at, original.startTimeUs, end);
        return false;
    }
    const SplitHalves halves = makeSplitHalves(original, at);
    const std::string trackUuid = track->uuid;
    const QString trackQ = QString::fromStdString(trackUuid);
    const QString pageId = session_->currentPageId();
    EditorSession *session = session_;
    const std::string leftUuid = halves.left.uuid, rightUuid = halves.right.uuid;
    const bool onMain = track == &page.videoTracks.front();
    auto splitFn = [this, session, pageId, trackUuid, trackQ, uuid, halves, onMain] {
        if (!session->hasProject())
            return false;
        const bool linked = onMain && session->linkLayersEnabled();
        PageState &pg = session->project().page();
        if (linked)
            PinManager::rebuildAllPins(pg);
        const int r = rowIn(pg.videoTracks, trackUuid, uuid);
        if (!session->project().splitSlice(uuid, halves.left, halves.right)) {
            SPDLOG_ERROR("splitSingleSlice: project->splitSlice failed for '{}'", uuid);
            return false;
        }
        if (linked) {
            PinManager::onMainSplit(pg, rowIn(pg.videoTracks, trackUuid, halves.left.uuid),
                                    halves.left.displayDurationUs);
            session->project().recalculateDuration();
            session->drag()->broadcastItemChanged(pageId);
        }
        session->rebuildUuidIndex();
        session->rebuildCompositionSnapshot();
        reselectAfterSplit(QString::fromStdString(uuid), QString::fromStdString(halves.left.uuid));
        const int l = r >= 0 ? r : rowIn(session->project().page().videoTracks, trackUuid, halves.left.uuid);
        Q_EMIT session->clipRemoved(pageId, l, trackQ);
        Q_EMIT session->clipInserted(pageId, l, trackQ);
        Q_EMIT session->clipInserted(pageId, l + 1, trackQ);
        emitDurations(*session);
        return true;
    };
    auto unsplitFn = [session, pageId, trackUuid, trackQ, original, leftUuid, rightUuid, onMain] {
        if (!session->hasProject())
            return false;
        if (!session->project().unsplitSlice(leftUuid, rightUuid, original)) {
            SPDLOG_ERROR("splitSingleSlice: project->unsplitSlice failed for ('{}', '{}')", leftUuid, rightUuid);
            return false;
        }
        if (onMain && session->linkLayersEnabled()) {
            PinManager::rebuildAllPins(session->project().page());
            session->drag()->broadcastItemChanged(pageId);
        }
        session->rebuildCompositionSnapshot();
        session->rebuildUuidIndex();
        const int r = rowIn(session->project().page().videoTracks, trackUuid, original.uuid);
        Q_EMIT session->clipRemoved(pageId, r + 1, trackQ);
        Q_EMIT session->clipChanged(pageId, r, -1, trackQ);
        emitDurations(*session);
        const QString o = QString::fromStdString(original.uuid);
        session->remapSelectionUuid(QString::fromStdString(leftUuid), o);
        session->remapSelectionUuid(QString::fromStdString(rightUuid), o);
        return true;
    };
    if (!session_->commandStack().push(
            std::make_unique<SplitClipCommand>(uuid, leftUuid, rightUuid, splitFn, unsplitFn)))
        return false;
    session_->notifyUndoStateChanged();
    SPDLOG_INFO("splitSingleSlice: split uuid='{}' at {}us into left='{}' + right='{}'", uuid, at, leftUuid,
                rightUuid);
    return true;
} catch (...) {
    reportEntryFailure("ClipEditController::splitSingleSlice");
    return {};
}

namespace {

struct MusicSplit {
    static constexpr const char *name = "splitSingleMusicItem";
    static auto &tracks(PageState &p) { return p.audioTracks; }
    static int64_t end(const MusicItem &m) { return m.startTimeUs + m.sliceDurationUs; }
    static void halves(const MusicItem &item, int64_t at, MusicItem &left, MusicItem &right) {
        const int64_t offset = at - item.startTimeUs;
        left.sliceDurationUs = offset;
        right.startTimeUs = at;
        right.beginUs = item.beginUs + static_cast<int64_t>(offset * (item.speed > 0 ? item.speed : 1.0));
        right.sliceDurationUs = item.sliceDurationUs - offset;
        // The halves keep the original's lane rather than being repacked.
        left.lanePinned = right.lanePinned = true;
        splitKeyframes(item.keyframeContext, offset, left.keyframeContext, right.keyframeContext);
    }
    static bool split(Project &p, const std::string &u, const MusicItem &l, const MusicItem &r) {
        return p.splitMusicItem(u, l, r);
    }
    static bool unsplit(Project &p, const std::string &l, const std::string &r, const MusicItem &m) {
        return p.unsplitMusicItem(l, r, m);
    }
    static void emitSplit(EditorSession &s, const QString &pg, int r, const QString &t) {
        Q_EMIT s.musicRemoved(pg, r, t);
        Q_EMIT s.musicInserted(pg, r, t);
        Q_EMIT s.musicInserted(pg, r + 1, t);
    }
    static void emitUnsplit(EditorSession &s, const QString &pg, int r, const QString &t) {
        Q_EMIT s.musicRemoved(pg, r + 1, t);
        Q_EMIT s.musicChanged(pg, r, t);
    }
    static void announceSplit(EditorSession &s, const std::string &o, const std::string &l, const std::string &r) {
        Q_EMIT s.musicItemSplit(QString::fromStdString(o), QString::fromStdString(l), QString::fromStdString(r));
    }
    static void announceUnsplit(EditorSession &s, const std::string &l, const std::string &r, const std::string &o) {
        Q_EMIT s.musicItemUnsplit(QString::fromStdString(l), QString::fromStdString(r), QString::fromStdString(o));
    }
};

struct SubtitleSplit {
    static constexpr const char *name = "splitSubtitleItemAt";
    static auto &tracks(PageState &p) { return p.subtitleTracks; }
    static int64_t end(const SubtitleItem &s) { return s.endTimeUs; }
    static void halves(const SubtitleItem &item, int64_t at, SubtitleItem &left, SubtitleItem &right) {
        left.endTimeUs = at;
        right.startTimeUs = at;
        left.lanePinned = right.lanePinned = true;
        splitKeyframes(item.keyframeContext, at - item.startTimeUs, left.keyframeContext, right.keyframeContext);
    }
    static bool split(Project &p, const std::string &u, const SubtitleItem &l, const SubtitleItem &r) {
        return p.splitSubtitleItem(u, l, r);
    }
    static bool unsplit(Project &p, const std::string &l, const std::string &r, const SubtitleItem &m) {
        return p.unsplitSubtitleItem(l, r, m);
    }
    static void emitSplit(EditorSession &s, const QString &pg, int r, const QString &t) {
        Q_EMIT s.subtitleRemoved(pg, r, t);
        Q_EMIT s.subtitleInserted(pg, r, t);
        Q_EMIT s.subtitleInserted(pg, r + 1, t);
        Q_EMIT s.subtitlesChanged();
    }
    static void emitUnsplit(EditorSession &s, const QString &pg, int r, const QString &t) {
        Q_EMIT s.subtitleRemoved(pg, r + 1, t);
        Q_EMIT s.subtitleChanged(pg, r, t);
        Q_EMIT s.subtitlesChanged();
    }
    static void announceSplit(EditorSession &, const std::string &, const std::string &, const std::string &) {}
    static void announceUnsplit(EditorSession &, const std::string &, const std::string &, const std::string &) {}
};

template <typename S, typename Item>
bool splitItem(EditorSession *session, const std::string &uuid, int64_t at,
               const std::function<void(const QString &, const QString &)> &reselect,
               const std::function<void(Item &, Item &)> &adjustHalves = {}) {
    if (!session->hasProject())
        return false;
    int row = -1;
    auto *track = mutableTrackOf(S::tracks(session->project().page()), uuid, &row);
    if (!track) {
        SPDLOG_WARN("{}: uuid '{}' not found", S::name, uuid);
        return false;
    }
    const Item original = track->items[static_cast<size_t>(row)];
    if (!(original.startTimeUs < at && at < S::end(original))) {
        SPDLOG_INFO("{}: split point {}us outside item [{}us, {}us)", S::name, at, original.startTimeUs,
                    S::end(original));
        return false;
    }
    Item left = original, right = original;
    left.uuid = freshUuid();
    right.uuid = freshUuid();
    S::halves(original, at, left, right);
    if (adjustHalves)
        adjustHalves(left, right);
    const std::string trackUuid = track->uuid;
    const QString trackQ = QString::fromStdString(trackUuid);
    const QString pageId = session->currentPageId();
    auto exec = [session, pageId, trackUuid, trackQ, uuid, left, right, reselect] {
        if (!session->hasProject())
            return false;
        if (!S::split(session->project(), uuid, left, right)) {
            SPDLOG_ERROR("{}: project split failed for '{}'", S::name, uuid);
            return false;
        }
        session->rebuildUuidIndex();
        session->rebuildCompositionSnapshot();
        reselect(QString::fromStdString(uuid), QString::fromStdString(left.uuid));
        S::emitSplit(*session, pageId, rowIn(S::tracks(session->project().page()), trackUuid, left.uuid), trackQ);
        S::announceSplit(*session, uuid, left.uuid, right.uuid);
        emitDurations(*session);
        return true;
    };
    auto undo = [session, pageId, trackUuid, trackQ, original, leftUuid = left.uuid, rightUuid = right.uuid] {
        if (!session->hasProject())
            return false;
        if (!S::unsplit(session->project(), leftUuid, rightUuid, original)) {
            SPDLOG_ERROR("{}: project unsplit failed for ('{}', '{}')", S::name, leftUuid, rightUuid);
            return false;
        }
        session->rebuildUuidIndex();
        session->rebuildCompositionSnapshot();
        S::emitUnsplit(*session, pageId, rowIn(S::tracks(session->project().page()), trackUuid, original.uuid),
                       trackQ);
        S::announceUnsplit(*session, leftUuid, rightUuid, original.uuid);
        emitDurations(*session);
        const QString o = QString::fromStdString(original.uuid);
        session->remapSelectionUuid(QString::fromStdString(leftUuid), o);
        session->remapSelectionUuid(QString::fromStdString(rightUuid), o);
        return true;
    };
    if (!session->commandStack().push(std::make_unique<SplitClipCommand>(uuid, left.uuid, right.uuid, exec, undo)))
        return false;
    session->notifyUndoStateChanged();
    SPDLOG_INFO("{}: split uuid='{}' at {}us into left='{}' + right='{}'", S::name, uuid, at, left.uuid, right.uuid);
    return true;
}

} // namespace

bool ClipEditController::splitSingleMusicItem(const QString &uuid) try {
    return splitItem<MusicSplit, MusicItem>(session_, uuid.toStdString(), session_->playheadUs(),
                                            [this](const QString &o, const QString &l) { reselectAfterSplit(o, l); });
} catch (...) {
    reportEntryFailure("ClipEditController::splitSingleMusicItem");
    return {};
}

bool ClipEditController::splitSubtitleItemAt(const QString &uuid, qlonglong splitUs) try {
    return splitItem<SubtitleSplit, SubtitleItem>(
        session_, uuid.toStdString(), splitUs, [this](const QString &o, const QString &l) { reselectAfterSplit(o, l); });
} catch (...) {
    reportEntryFailure("ClipEditController::splitSubtitleItemAt");
    return {};
}

const SubtitleItem *ClipEditController::sentenceSplitTarget(const char *name, const QString &uuidQ) const {
    if (!session_->hasProject()) {
        SPDLOG_WARN("{}: no project", name);
        return nullptr;
    }
    const std::string uuid = uuidQ.toStdString();
    if (isClipLocked(uuidQ) || isSubtitleTextLocked(uuidQ)) {
        SPDLOG_WARN("{}: '{}' is locked", name, uuid);
        return nullptr;
    }
    const SubtitleItem *item = session_->findSubtitleItem(uuid);
    if (!item)
        SPDLOG_WARN("{}: uuid '{}' not found", name, uuid);
    return item;
}

bool ClipEditController::splitCaptionTextAt(const std::string &uuid, int64_t atUs, const QString &text, int cut) {
    // The text is cut in UTF-16 code units, as the text field counts.
    const std::string leftText = text.left(cut).toStdString();
    const std::string rightText = text.mid(cut).toStdString();
    return splitItem<SubtitleSplit, SubtitleItem>(
        session_, uuid, atUs, [this](const QString &o, const QString &l) { reselectAfterSplit(o, l); },
        [&](SubtitleItem &left, SubtitleItem &right) {
            left.content = leftText;
            right.content = rightText;
        });
}

bool ClipEditController::splitSubtitleSentence(const QString &uuidQ, int cursorPos, int textLength) try {
    if (textLength < 1 || cursorPos < 1 || cursorPos >= textLength)
        return false;
    const SubtitleItem *item = sentenceSplitTarget("splitSubtitleSentence", uuidQ);
    if (!item)
        return false;
    const int64_t s = item->startTimeUs, e = item->endTimeUs;
    int64_t t = s + static_cast<int64_t>(static_cast<double>(cursorPos) / textLength * static_cast<double>(e - s));
    if (t > e - 1)
        t = e - 1;
    else if (t < s + 1)
        t = s + 1;
    return splitCaptionTextAt(std::string(item->uuid), t, QString::fromStdString(item->content), cursorPos);
} catch (...) {
    reportEntryFailure("ClipEditController::splitSubtitleSentence");
    return {};
}

bool ClipEditController::splitSubtitleSentenceAtPlayhead(const QString &uuidQ) try {
    if (uuidQ.isEmpty())
        return false;
    const SubtitleItem *item = sentenceSplitTarget("splitSubtitleSentenceAtPlayhead", uuidQ);
    if (!item)
        return false;
    const int64_t t = session_->playheadUs(), s = item->startTimeUs, e = item->endTimeUs;
    const QString text = QString::fromStdString(item->content);
    const int cut = sentenceCutNear(text, static_cast<double>(t - s) / static_cast<double>(std::max<int64_t>(1, e - s)));
    if (!(s < t && t < e) || cut < 1) {
        SPDLOG_INFO("splitSubtitleSentenceAtPlayhead: nothing to split in '{}' at {}us", item->uuid, t);
        return false;
    }
    return splitCaptionTextAt(std::string(item->uuid), t, text, cut);
} catch (...) {
    reportEntryFailure("ClipEditController::splitSubtitleSentenceAtPlayhead");
    return {};
}

bool ClipEditController::splitAtPlayhead() try {
    if (!session_->hasProject()) {
        SPDLOG_WARN("splitAtPlayhead: no project");
        return false;
    }
    const QString selected = session_->selectedClipId();
    if (!selected.isEmpty() && isClipLocked(selected)) {
        SPDLOG_WARN("splitAtPlayhead: clip '{}' is locked", selected.toStdString());
        return false;
    }
    const int64_t t = session_->playheadUs();
    SPDLOG_INFO("EditorSession::splitAtPlayhead: selectedUuid={} playheadMs={}", selected.toStdString(), t / 1000);
    const PageState &page = session_->project().page();
    if (selected.isEmpty()) {
        for (size_t i = 0; i < page.videoTracks.size(); ++i)
            for (const VideoSlice &s : page.videoTracks[i].items) {
                if (i > 0 && s.mediaInfo.type == kMediaTypePhoto)
                    continue;
                if (!(s.startTimeUs < t && t < s.startTimeUs + s.displayDurationUs))
                    continue;
                if (s.lockedInEditor) {
                    SPDLOG_WARN("splitAtPlayhead: target '{}' is locked", s.uuid);
                    return false;
                }
                // Only a split of the clip found under the playhead counts as
                // a "clip_split" use; a split of the selection does not.
                const bool split = splitSingleSlice(QString::fromStdString(s.uuid));
                if (split)
                    recordUsage("clip_split");
                return split;
            }
        SPDLOG_INFO("splitAtPlayhead: no video slice covers playhead {}us", t);
        return false;
    }
    const std::string uuid = selected.toStdString();
    const auto outside = [&](const char *what, int64_t start, int64_t end) {
        SPDLOG_INFO("splitAtPlayhead: playhead {}us outside {} '{}' [{}us, {}us)", t, what, uuid, start, end);
        return false;
    };
    if (const MusicItem *m = session_->findMusicItem(uuid)) {
        const int64_t end = m->startTimeUs + m->sliceDurationUs;
        return m->startTimeUs < t && t < end ? splitSingleMusicItem(selected)
                                              : outside("music item", m->startTimeUs, end);
    }
    if (const SubtitleItem *st = session_->findSubtitleItem(uuid))
        return st->startTimeUs < t && t < st->endTimeUs ? splitSubtitleItemAt(selected, t)
                                                        : outside("subtitle", st->startTimeUs, st->endTimeUs);
    if (const VideoSlice *v = session_->findVideoSlice(uuid)) {
        const int64_t end = v->startTimeUs + v->displayDurationUs;
        return v->startTimeUs < t && t < end ? splitSingleSlice(selected)
                                              : outside("selected slice", v->startTimeUs, end);
    }
    SPDLOG_WARN("splitAtPlayhead: selected uuid '{}' not found", uuid);
    return false;
} catch (...) {
    reportEntryFailure("ClipEditController::splitAtPlayhead");
    return {};
}

// --- Audio extraction ------------------------------------------------------------------

namespace {

// Writes a slice's mute flag and volume for the audio commands.
std::function<bool(const std::string &, const bool &, const double &)> sliceAudioApplier(EditorSession *session) {
    return [session](const std::string &uuid, const bool &muted, const double &vol) {
        if (!session->hasProject() || !session->findVideoSlice(uuid))
            return false;
        session->project().setSliceAudio(uuid, muted, vol);
        session->rebuildCompositionSnapshot();
        const PageState &page = session->project().page();
        if (const VideoTrack *t = detail::trackHolding(page.videoTracks, uuid))
            Q_EMIT session->clipChanged(session->currentPageId(), detail::rowOnTrack(page.videoTracks, t->uuid, uuid),
                                        -1,
                                        QString::fromStdString(t->uuid));
        return true;
    };
}

} // namespace

bool ClipEditController::restoreAudio(const QString &videoUuidQ) try {
    if (!session_->hasProject()) {
        SPDLOG_WARN("restoreAudio: no project");
        return false;
    }
    const std::string videoUuid = videoUuidQ.toStdString();
    const VideoSlice *video = session_->findVideoSlice(videoUuid);
    if (video && video->lockedInEditor) {
        SPDLOG_WARN("restoreAudio: clip '{}' is locked", videoUuid);
        return false;
    }
    if (!video) {
        SPDLOG_WARN("restoreAudio: video uuid '{}' not found", videoUuid);
        return false;
    }
    if (!video->audioMuted) {
        SPDLOG_DEBUG("restoreAudio: video '{}' already unmuted, no-op", videoUuid);
        return false;
    }
    const bool pushed = session_->commandStack().push(std::make_unique<SetSliceAudioCommand>(
        videoUuid, true, video->volume, false, video->volume, sliceAudioApplier(session_)));
    session_->notifyUndoStateChanged();
    return pushed;
} catch (...) {
    reportEntryFailure("ClipEditController::restoreAudio");
    return {};
}

QString ClipEditController::extractAudio(const QString &videoUuidQ) try {
    if (!session_->hasProject())
        return {};
    const std::string videoUuid = videoUuidQ.toStdString();
    const VideoSlice *video = session_->findVideoSlice(videoUuid);
    if (!video) {
        SPDLOG_WARN("extractAudio: video uuid '{}' not found", videoUuid);
        return {};
    }
    // The item plays the source forward at speed 1; anything else would not
    // sound like the clip did.
    if (!(video->mSpeed == 1.0) || !video->speedPoints.empty()) {
        SPDLOG_WARN("extractAudio: source video '{}' has non-default speed (mSpeed={}, curve={}); reset required",
                    videoUuid, video->mSpeed, !video->speedPoints.empty());
        Q_EMIT extractAudioBlockedBySpeed();
        return {};
    }
    const char *refusal = nullptr;
    if (video->mediaInfo.type != kMediaTypeVideo || !video->mediaInfo.hasAudio)
        refusal = "has no audio stream";
    else if (video->isReverse)
        refusal = "is reversed; no forward-time audio";
    else if (video->lockedInEditor)
        refusal = "is locked";
    else if (video->audioMuted)
        refusal = "is already muted";
    if (refusal) {
        SPDLOG_WARN("extractAudio: source video '{}' {}", videoUuid, refusal);
        return {};
    }
    PageState &page = session_->project().page();
    if (page.audioTracks.empty()) {
        SPDLOG_WARN("extractAudio: project has no audio track");
        return {};
    }
    if (session_->playing())
        session_->playback()->pause();
    const std::string trackUuid = page.audioTracks.front().uuid;
    MusicItem music;
    music.uuid = freshUuid();
    music.mType = static_cast<int>(AudioType::SoundEffect);
    music.name = video->mediaInfo.originalFileName;
    music.voiceEffect = video->voiceEffect;
    music.path = video->mediaInfo.imagePath;
    music.startTimeUs = video->startTimeUs;
    music.beginUs = video->beginUs;
    music.sliceDurationUs = video->displayDurationUs;
    music.durationUs = video->mediaInfo.durationUs;
    music.fadeInDurationUs = video->fadeInIntervalUs;
    music.fadeOutDurationUs = video->fadeOutIntervalUs;
    music.hasFadeIn = video->fadeInIntervalUs > 50'000;
    music.hasFadeOut = video->fadeOutIntervalUs > 50'000;
    music.denoiseEnabled = video->denoiseEnabled;
    music.denoiseLevel = video->denoiseLevel;
    const bool oldMuted = video->audioMuted;
    const double volume = video->volume;
    const QString pageId = session_->currentPageId();
    const QString trackQ = QString::fromStdString(trackUuid);
    EditorSession *session = session_;
    const std::string musicUuid = music.uuid;
    const std::string oldExtracted = video->extractedAudioUuid;
    // Writes the mark on the source video; with `onlyIf` set, only over that value.
    auto setExtracted = [session, videoUuid](const std::optional<std::string> &onlyIf, const std::string &to) {
        for (VideoTrack &t : session->project().page().videoTracks)
            for (VideoSlice &s : t.items)
                if (s.uuid == videoUuid && (!onlyIf || s.extractedAudioUuid == *onlyIf))
                    s.extractedAudioUuid = to;
    };
    auto add = [session, pageId, trackUuid, trackQ, music, setExtracted] {
        if (!session->hasProject())
            return false;
        if (!session->project().addMusicItemToTrack(trackUuid, music)) {
            SPDLOG_ERROR("extractAudio: addMusicItemToTrack failed for track '{}'", trackUuid);
            return false;
        }
        const int r = rowIn(session->project().page().audioTracks, trackUuid, music.uuid);
        if (r >= 0)
            session->upsertUuidLocation(music.uuid, Kind::MusicItem, trackUuid, static_cast<size_t>(r));
        Q_EMIT session->musicInserted(pageId, r, trackQ);
        emitDurations(*session);
        session->setSelectedClipIdFromUserClick(QString::fromStdString(music.uuid));
        session->setTrimClipId(QString::fromStdString(music.uuid));
        setExtracted(std::nullopt, music.uuid);
        return true;
    };
    auto remove = [session, pageId, trackUuid, trackQ, musicUuid, oldExtracted, setExtracted] {
        if (!session->hasProject())
            return false;
        const int r = rowIn(session->project().page().audioTracks, trackUuid, musicUuid);
        if (r < 0) {
            SPDLOG_WARN("extractAudio.removeFn: music item '{}' not found on track '{}' (already removed?)",
                        musicUuid, trackUuid);
            return false;
        }
        session->project().removeMusicItem(musicUuid);
        setExtracted(musicUuid, oldExtracted);
        session->rebuildCompositionSnapshot();
        session->rebuildUuidIndex();
        session->remapSelectionUuid(QString::fromStdString(musicUuid), QString());
        Q_EMIT session->musicRemoved(pageId, r, trackQ);
        emitDurations(*session);
        return true;
    };
    auto macro = std::make_unique<MacroCommand>("Extract Audio");
    auto addCommand = std::make_unique<AddMusicItemCommand>(musicUuid, add, remove);
    auto audioCommand = std::make_unique<SetSliceAudioCommand>(videoUuid, oldMuted, volume, true, volume,
                                                               sliceAudioApplier(session_));
    macro->appendChild(std::move(addCommand));
    macro->appendChild(std::move(audioCommand));
    // The macro's execute runs the add and then the mute; a failing add
    // undoes nothing and the push drops the whole edit.
    if (!session_->commandStack().push(std::move(macro)))
        return {};
    session_->notifyUndoStateChanged();
    // The music item plays the video's file: a denoised video needs the
    // same file denoised for it, which a cached result may already cover.
    if (music.denoiseEnabled && !music.path.empty()) {
        std::filesystem::path path = std::filesystem::u8path(music.path);
        if (path.is_relative())
            path = session_->project().projectDir() / path;
        session_->maybeScheduleDenoiseJob(QString::fromStdString(path.string()), music.denoiseLevel);
    }
    SPDLOG_INFO("extractAudio: video uuid '{}' → music uuid '{}' on track '{}'", videoUuid, musicUuid, trackUuid);
    return QString::fromStdString(musicUuid);
} catch (...) {
    reportEntryFailure("ClipEditController::extractAudio");
    return {};
}

// --- Caption merge ---------------------------------------------------------------------

int sentenceCutNear(const QString &text, double share) {
    const int length = static_cast<int>(text.size());
    if (length < 2 || !std::isfinite(share))
        return 0;
    const int wanted = std::clamp(static_cast<int>(std::lround(share * length)), 1, length - 1);
    // The nearest cut just after white space keeps the words whole.
    int best = -1;
    for (int i = 1; i < length; ++i)
        if (text[i - 1].isSpace() && !text[i].isSpace() && (best < 0 || std::abs(i - wanted) < std::abs(best - wanted)))
            best = i;
    return best > 0 ? best : wanted;
}

std::string joinCaptionTexts(const std::string &a, const std::string &b) {
    if (a.empty())
        return b;
    if (b.empty())
        return a;
    const auto space = [](char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r'; };
    return space(a.back()) || space(b.front()) ? a + b : a + " " + b;
}

namespace {

// Captions of one auto-caption run or of one subtitle-file import belong
// together; anything else is never merged.
bool sameCaptionGroup(const SubtitleItem &a, const SubtitleItem &b) {
    if (a.autoCaptionGenerated && b.autoCaptionGenerated)
        return a.sourceUUID == b.sourceUUID;
    return a.srtImported && b.srtImported && a.srtImportId == b.srtImportId;
}

} // namespace

MergeNeighbour ClipEditController::findMergeNeighbour(const std::string &uuid, bool next) const {
    MergeNeighbour n;
    if (!session_->hasProject())
        return n;
    const auto &tracks = session_->project().page().subtitleTracks;
    for (size_t t = 0; t < tracks.size() && n.trackIndex < 0; ++t)
        for (size_t r = 0; r < tracks[t].items.size(); ++r)
            if (tracks[t].items[r].uuid == uuid) {
                n.trackIndex = static_cast<int>(t);
                n.trackUuid = tracks[t].uuid;
                n.row = static_cast<int>(r);
                break;
            }
    if (n.trackIndex < 0)
        return n;
    const auto &items = tracks[static_cast<size_t>(n.trackIndex)].items;
    const SubtitleItem &self = items[static_cast<size_t>(n.row)];
    for (size_t r = 0; r < items.size(); ++r) {
        const SubtitleItem &c = items[r];
        if (static_cast<int>(r) == n.row || !sameCaptionGroup(self, c))
            continue;
        if (next ? c.startTimeUs < self.endTimeUs : c.startTimeUs > self.startTimeUs)
            continue;
        if (n.neighbourRow < 0 ||
            (next ? c.startTimeUs < items[static_cast<size_t>(n.neighbourRow)].startTimeUs
                  : c.startTimeUs > items[static_cast<size_t>(n.neighbourRow)].startTimeUs))
            n.neighbourRow = static_cast<int>(r);
    }
    return n;
}

bool ClipEditController::canMergeSubtitleUp(const QString &uuid) const try {
    return findMergeNeighbour(uuid.toStdString(), false).neighbourRow >= 0;
} catch (...) {
    reportEntryFailure("ClipEditController::canMergeSubtitleUp");
    return {};
}
bool ClipEditController::canMergeSubtitleDown(const QString &uuid) const try {
    return findMergeNeighbour(uuid.toStdString(), true).neighbourRow >= 0;
} catch (...) {
    reportEntryFailure("ClipEditController::canMergeSubtitleDown");
    return {};
}
bool ClipEditController::mergeSubtitleUp(const QString &uuid) try { return mergeAdjacentSubtitleItems(uuid, false); } catch (...) {
    reportEntryFailure("ClipEditController::mergeSubtitleUp");
    return {};
}
bool ClipEditController::mergeSubtitleDown(const QString &uuid) try { return mergeAdjacentSubtitleItems(uuid, true); } catch (...) {
    reportEntryFailure("ClipEditController::mergeSubtitleDown");
    return {};
}

bool ClipEditController::mergeAdjacentSubtitleItems(const QString &uuidQ, bool withNext) try {
    if (!session_->hasProject()) {
        SPDLOG_WARN("mergeAdjacentSubtitleItems: no project");
        return false;
    }
    const std::string uuid = uuidQ.toStdString();
    if (isClipLocked(uuidQ) || isSubtitleTextLocked(uuidQ)) {
        SPDLOG_WARN("mergeAdjacentSubtitleItems: '{}' is locked", uuid);
        return false;
    }
    const MergeNeighbour found = findMergeNeighbour(uuid, withNext);
    if (found.trackIndex < 0) {
        SPDLOG_WARN("mergeAdjacentSubtitleItems: uuid '{}' not found", uuid);
        return false;
    }
    if (found.neighbourRow < 0) {
        SPDLOG_INFO("mergeAdjacentSubtitleItems: no {} neighbor for '{}'", withNext ? "next" : "previous", uuid);
        Q_EMIT subtitleMergeRefused();
        return false;
    }
    PageState &page = session_->project().page();
    SubtitleTrack *track = &page.subtitleTracks[static_cast<size_t>(found.trackIndex)];
    const int row = found.row;
    const int neighbourRow = found.neighbourRow;
    if (track->items[static_cast<size_t>(neighbourRow)].locked ||
        isSubtitleTextLocked(QString::fromStdString(track->items[static_cast<size_t>(neighbourRow)].uuid))) {
        SPDLOG_WARN("mergeAdjacentSubtitleItems: neighbor '{}' is locked",
                    track->items[static_cast<size_t>(neighbourRow)].uuid);
        Q_EMIT subtitleMergeRefused();
        return false;
    }
    const SubtitleItem item = track->items[static_cast<size_t>(row)];
    const SubtitleItem neighbour = track->items[static_cast<size_t>(neighbourRow)];
    const int64_t mergedStart = withNext ? item.startTimeUs : neighbour.startTimeUs;
    const int64_t mergedEnd = withNext ? neighbour.endTimeUs : item.endTimeUs;
    const std::string mergedText =
        withNext ? joinCaptionTexts(item.content, neighbour.content) : joinCaptionTexts(neighbour.content, item.content);
    const std::string trackUuid = track->uuid;
    const QString trackQ = QString::fromStdString(trackUuid);
    const QString pageId = session_->currentPageId();
    EditorSession *session = session_;
    auto applyNeighbour = [session, pageId, trackUuid, trackQ, n = neighbour.uuid](int64_t a, int64_t b,
                                                                                  const std::string &text) {
        if (!session->hasProject())
            return false;
        session->project().setSubtitleTimeRange(n, a, b);
        session->project().setSubtitleContent(n, text);
        session->rebuildCompositionSnapshot();
        Q_EMIT session->subtitleChanged(pageId, rowIn(session->project().page().subtitleTracks, trackUuid, n), trackQ);
        return true;
    };
    CommandStack &stack = session_->commandStack();
    const bool ownMacro = !session_->isMacroOpen() && stack.beginMacro("Merge Captions");
    stack.push(std::make_unique<LambdaCommand>(
        "Merge Captions: extend", [=] { return applyNeighbour(mergedStart, mergedEnd, mergedText); },
        [=] { applyNeighbour(neighbour.startTimeUs, neighbour.endTimeUs, neighbour.content); }));
    auto exec = [session, pageId, trackQ, uuid, row, n = neighbour.uuid] {
        if (!session->hasProject() || !session->project().locateSubtitleItem(uuid))
            return false;
        session->project().removeSubtitleItem(uuid);
        session->rebuildCompositionSnapshot();
        session->rebuildUuidIndex();
        Q_EMIT session->subtitleRemoved(pageId, row, trackQ);
        Q_EMIT session->subtitlesChanged();
        session->remapSelectionUuid(QString::fromStdString(uuid), QString::fromStdString(n));
        return true;
    };
    auto undo = [session, pageId, trackUuid, trackQ, item, row, n = neighbour.uuid] {
        if (!session->hasProject() || !session->project().restoreSubtitleItemAt(trackUuid, item, row))
            return false;
        session->rebuildUuidIndex();
        session->rebuildCompositionSnapshot();
        Q_EMIT session->subtitleInserted(pageId, row, trackQ);
        Q_EMIT session->subtitlesChanged();
        session->remapSelectionUuid(QString::fromStdString(n), QString::fromStdString(item.uuid));
        return true;
    };
    stack.push(std::make_unique<DeleteClipCommand>(uuid, exec, undo));
    if (ownMacro)
        stack.endMacro();
    session_->notifyUndoStateChanged();
    SPDLOG_INFO("mergeAdjacentSubtitleItems: merged '{}' into '{}' direction={}", uuid, neighbour.uuid,
                withNext ? "next" : "previous");
    return true;
} catch (...) {
    reportEntryFailure("ClipEditController::mergeAdjacentSubtitleItems");
    return {};
}

} // namespace jx

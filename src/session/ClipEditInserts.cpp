// Inserts of new media files relative to a target clip: before it, after it,
// or at the playhead inside it. The import controller creates the slice (a
// placeholder for a video, patched when its background import ends); the
// controller decides where it goes and records the undo.
//
// An insert at the cursor is one macro that is closed before the call
// returns: the split, the placeholder's insert and, on an overlay lane, the
// move of the lane's later clips. The import's later patch of the placeholder
// is not an undo step of its own; the insert step takes the slice as it is
// when it is undone, so redo brings back the patched slice.

#include <algorithm>

#include "session/EntryGuard.h"
#include <memory>

#include "editor/CommandStack.h"
#include "editor/LambdaCommand.h"
#include "editor/StructuralCommands.h"
#include "project/Project.h"
#include "session/ClipEditController.h"
#include "session/EditorSession.h"
#include "session/ImportController.h"
#include "session/detail/ImportHelpers.h"
#include "session/detail/TrackSearch.h"
#include "utils/Log.h"

namespace jx {

namespace {

constexpr int64_t kDefaultPhotoUs = 3'000'000;

struct PlacedSlice {
    std::string uuid;
    std::string trackUuid;
    VideoSlice slice; // as it was when last removed
    int row = -1;
    bool absent = false; // gone before the first undo: nothing to do either way
};

void emitDurations(EditorSession &session) {
    Q_EMIT session.projectDurationMsChanged();
    Q_EMIT session.durationMsChanged();
}

// Where the target sits and what lies next to it on its lane.
struct InsertTarget {
    const VideoSlice *slice = nullptr;
    std::string trackUuid;
    bool onMain = true;
    int64_t start = 0;
    int64_t end = 0;
    int lane = 0;
    std::optional<int64_t> previousEnd; // overlay lane only
    std::optional<int64_t> nextStart;
};

InsertTarget findInsertTarget(EditorSession &session, const QString &clipUuid) {
    InsertTarget t;
    const std::string uuid = clipUuid.toStdString();
    t.slice = session.findVideoSlice(uuid);
    if (!t.slice)
        return t;
    const PageState &page = session.project().page();
    const VideoTrack *track = detail::trackHolding(page.videoTracks, uuid);
    t.trackUuid = track ? track->uuid : std::string();
    t.onMain = t.trackUuid.empty() || page.videoTracks.empty() || t.trackUuid == page.videoTracks.front().uuid;
    t.start = t.slice->startTimeUs;
    t.end = t.start + t.slice->displayDurationUs;
    t.lane = t.slice->laneIndex;
    if (!t.onMain && track) {
        for (const VideoSlice &o : track->items) {
            if (o.uuid == uuid || o.laneIndex != t.lane)
                continue;
            const int64_t oEnd = o.startTimeUs + o.displayDurationUs;
            if (oEnd <= t.start)
                t.previousEnd = std::max(t.previousEnd.value_or(oEnd), oEnd);
            if (o.startTimeUs >= t.start && oEnd > t.start)
                t.nextStart = std::min(t.nextStart.value_or(o.startTimeUs), o.startTimeUs);
        }
    }
    return t;
}

bool isMainTrack(const PageState &page, const std::string &trackUuid) {
    return trackUuid.empty() || page.videoTracks.empty() || trackUuid == page.videoTracks.front().uuid;
}

// Clamps a placed photo to the cap and, with an anchor, makes it end there.
void capPlacedSlice(EditorSession &session, const QString &uuid, int64_t capUs, int64_t anchorUs) {
    VideoSlice *slice = session.findVideoSlice(uuid.toStdString());
    if (!slice || capUs <= 0)
        return;
    if (slice->displayDurationUs > capUs)
        slice->displayDurationUs = capUs;
    if (anchorUs > 0)
        slice->startTimeUs = std::max<int64_t>(0, anchorUs - slice->displayDurationUs);
    session.project().recalculateDuration();
    session.rebuildCompositionSnapshot();
    const PageState &page = session.project().page();
    if (const VideoTrack *t = detail::trackHolding(page.videoTracks, slice->uuid))
        Q_EMIT session.clipChanged(session.currentPageId(),
                                   detail::rowOnTrack(page.videoTracks, t->uuid, slice->uuid), -1,
                                   QString::fromStdString(t->uuid));
}

// Moves the slices of one overlay lane that start at or after fromUs.
void shiftLane(EditorSession &session, const std::string &trackUuid, int lane, const std::string &except,
               int64_t fromUs, int64_t deltaUs) {
    PageState &page = session.project().page();
    for (VideoTrack &t : page.videoTracks) {
        if (t.uuid != trackUuid)
            continue;
        for (size_t row = 0; row < t.items.size(); ++row) {
            VideoSlice &s = t.items[row];
            if (s.uuid == except || s.laneIndex != lane || s.startTimeUs < fromUs)
                continue;
            s.startTimeUs += deltaUs;
            Q_EMIT session.clipChanged(session.currentPageId(), static_cast<int>(row), -2,
                                       QString::fromStdString(trackUuid));
        }
    }
    session.project().recalculateDuration();
    session.rebuildCompositionSnapshot();
    emitDurations(session);
}

} // namespace

void ClipEditController::pushPlacedSliceStep(const std::string &uuid) {
    auto record = std::make_shared<PlacedSlice>();
    record->uuid = uuid;
    EditorSession *session = session_;
    const QString pageId = session_->currentPageId();
    auto remove = [session, record, pageId] {
        if (!session->hasProject())
            return false;
        Project &project = session->project();
        PageState &page = project.page();
        const auto where = project.locateVideoSlice(record->uuid);
        if (!where) {
            SPDLOG_INFO("insert undo: '{}' is already gone (its import failed)", record->uuid);
            record->absent = true;
            return true;
        }
        record->slice = where->item();
        record->row = where->row;
        record->trackUuid = page.videoTracks[static_cast<size_t>(where->trackIndex)].uuid;
        const int64_t start = record->slice.startTimeUs, duration = record->slice.displayDurationUs;
        project.removeVideoSlice(record->uuid);
        if (isMainTrack(page, record->trackUuid)) {
            session->shiftSlicesFrom(record->trackUuid, start + duration, -duration);
            if (session->linkLayersEnabled())
                session->shiftOverlayLayersFrom(start, -duration);
        }
        project.recalculateDuration();
        session->rebuildCompositionSnapshot();
        session->rebuildUuidIndex();
        session->remapSelectionUuid(QString::fromStdString(record->uuid), QString());
        Q_EMIT session->clipRemoved(pageId, record->row, QString::fromStdString(record->trackUuid));
        emitDurations(*session);
        return true;
    };
    auto reAdd = [session, record, pageId] {
        if (!session->hasProject())
            return false;
        if (record->absent)
            return true;
        Project &project = session->project();
        PageState &page = project.page();
        const int64_t start = record->slice.startTimeUs, duration = record->slice.displayDurationUs;
        const bool main = isMainTrack(page, record->trackUuid);
        if (main) {
            session->shiftSlicesFrom(record->trackUuid, start, duration);
            if (session->linkLayersEnabled())
                session->shiftOverlayLayersFrom(start, duration);
        }
        if (!project.restoreVideoSliceAt(record->trackUuid, record->slice, record->row)) {
            if (main) {
                session->shiftSlicesFrom(record->trackUuid, start, -duration);
                if (session->linkLayersEnabled())
                    session->shiftOverlayLayersFrom(start, -duration);
            }
            return false;
        }
        session->rebuildUuidIndex();
        project.recalculateDuration();
        session->rebuildCompositionSnapshot();
        Q_EMIT session->clipInserted(pageId, record->row, QString::fromStdString(record->trackUuid));
        emitDurations(*session);
        return true;
    };
    session_->commandStack().push(std::make_unique<AddClipCommand>(uuid, reAdd, remove));
}

int ClipEditController::insertPathsIntoMacro(const std::string &trackUuid, int lane, const QStringList &paths,
                                             int64_t atUs) {
    ImportController *importer = session_->importer();
    const QString trackQ = QString::fromStdString(trackUuid);
    int placed = 0;
    for (const QString &path : paths) {
        QString uuid;
        if (isImageFilePath(path) && !isVideoFilePath(path)) {
            uuid = importer->addPhotoSliceToTrack(path, trackQ, atUs / 1000, lane, true, false, false);
        } else {
            uuid = importer->addVideoSliceToTrack(path, trackQ, atUs / 1000, lane);
            // Its undo step is recorded here; the import's patch adds none.
            importer->markCursorInsertPlaceholder(uuid);
        }
        if (uuid.isEmpty()) {
            SPDLOG_WARN("insert: '{}' was not added", path.toStdString());
            continue;
        }
        pushPlacedSliceStep(uuid.toStdString());
        ++placed;
    }
    return placed;
}

namespace {

// Puts one file on a track with its placement and records the insert as one
// undo step at once (a video's later import patch records none).
struct Placement {
    int64_t insertionUs = 0;
    int lane = -1;
    int64_t gapCapUs = 0;
    int64_t anchorUs = 0;
    int64_t startOverrideUs = 0;
};

} // namespace

static QString insertAssetWithPlacement(EditorSession &session, ClipEditController &edit, const QString &path,
                                        const std::string &trackUuid, const Placement &p) {
    ImportController *importer = session.importer();
    const QString trackQ = QString::fromStdString(trackUuid);
    const bool image = isImageFilePath(path) && !isVideoFilePath(path);
    const QString uuid = image ? importer->addPhotoSliceToTrack(path, trackQ, p.insertionUs / 1000, p.lane, true)
                               : importer->addVideoSliceToTrack(path, trackQ, p.insertionUs / 1000, p.lane);
    if (uuid.isEmpty())
        return uuid;
    if (!image)
        importer->markCursorInsertPlaceholder(uuid);
    if (p.startOverrideUs > 0)
        importer->setPlaceholderStartUs(uuid, p.startOverrideUs);
    if (p.gapCapUs > 0) {
        if (!image) {
            importer->setPlaceholderRightAlignAnchor(uuid, p.anchorUs);
            importer->setPlaceholderGapCap(uuid, p.gapCapUs);
        }
        // The placeholder itself must not cover the neighbour meanwhile.
        capPlacedSlice(session, uuid, p.gapCapUs, p.anchorUs);
    }
    edit.pushPlacedSliceStep(uuid.toStdString());
    session.notifyUndoStateChanged();
    return uuid;
}

bool ClipEditController::insertBeforeClip(const QString &clipUuid, const QString &assetPath) try {
    if (!session_->hasProject())
        return false;
    const InsertTarget t = findInsertTarget(*session_, clipUuid);
    if (!t.slice) {
        SPDLOG_WARN("insertBeforeClip: uuid '{}' not found", clipUuid.toStdString());
        return false;
    }
    if (t.onMain) {
        const int64_t at = session_->playheadUs() < t.end ? t.start : t.end;
        return !insertAssetWithPlacement(*session_, *this, assetPath, t.trackUuid, {at, t.lane, 0, 0, 0}).isEmpty();
    }
    const int64_t gap = t.previousEnd ? t.start - *t.previousEnd : t.start;
    SPDLOG_INFO("insertBeforeClip: pip gap={}us targetStart={}us", gap, t.start);
    return !insertAssetWithPlacement(*session_, *this, assetPath, t.trackUuid, {t.start, t.lane, gap, t.start, t.start})
                .isEmpty();
} catch (...) {
    reportEntryFailure("ClipEditController::insertBeforeClip");
    return {};
}

bool ClipEditController::insertAfterClip(const QString &clipUuid, const QString &assetPath) try {
    if (!session_->hasProject())
        return false;
    const InsertTarget t = findInsertTarget(*session_, clipUuid);
    if (!t.slice) {
        SPDLOG_WARN("insertAfterClip: uuid '{}' not found", clipUuid.toStdString());
        return false;
    }
    if (t.onMain)
        return !insertAssetWithPlacement(*session_, *this, assetPath, t.trackUuid, {t.end, t.lane, 0, 0, t.end})
                    .isEmpty();
    int64_t gap = 0;
    if (t.nextStart) {
        gap = *t.nextStart - t.end;
        SPDLOG_INFO("insertAfterClip: pip gap={}us targetEnd={}us", gap, t.end);
    }
    return !insertAssetWithPlacement(*session_, *this, assetPath, t.trackUuid, {t.end, t.lane, gap, 0, t.end})
                .isEmpty();
} catch (...) {
    reportEntryFailure("ClipEditController::insertAfterClip");
    return {};
}

bool ClipEditController::insertAtCursorSplit(const QString &clipUuid, const QString &assetPath) try {
    if (!session_->hasProject())
        return false;
    const InsertTarget t = findInsertTarget(*session_, clipUuid);
    if (!t.slice) {
        SPDLOG_WARN("insertAtCursorSplit: uuid '{}' not found", clipUuid.toStdString());
        return false;
    }
    const int64_t playhead = session_->playheadUs();
    ImportController *importer = session_->importer();
    const QString trackQ = QString::fromStdString(t.trackUuid);
    const bool isImage = isImageFilePath(assetPath) && !isVideoFilePath(assetPath);
    if (!(t.start < playhead && playhead < t.end)) {
        const int64_t at = t.onMain ? (playhead < t.end ? t.start : t.end) : t.start;
        const int lane = t.onMain ? t.lane : -1;
        return !insertAssetWithPlacement(*session_, *this, assetPath, t.trackUuid, {at, lane, 0, 0, 0}).isEmpty();
    }
    int64_t gapCap = 0;
    if (!t.onMain) {
        gapCap = t.nextStart && *t.nextStart - t.end >= 1 ? *t.nextStart - t.end : 0;
        SPDLOG_INFO("insertAtCursorSplit: pip split gap cap={}us (nextStart={}us targetEnd={}us playhead={}us)",
                    gapCap, t.nextStart.value_or(-1), t.end, playhead);
    }
    const std::string targetUuid = t.slice->uuid;
    const std::string trackUuid = t.trackUuid;
    const int lane = t.lane;
    const bool onMain = t.onMain;
    session_->beginMacro(QStringLiteral("Insert at Cursor"));
    if (!splitSingleSlice(clipUuid)) {
        session_->cancelMacro();
        SPDLOG_WARN("insertAtCursorSplit: split failed for '{}'", targetUuid);
        return false;
    }
    const QString uuid = isImage ? importer->addPhotoSliceToTrack(assetPath, trackQ, playhead / 1000, lane, true)
                                 : importer->addVideoSliceToTrack(assetPath, trackQ, playhead / 1000, lane);
    if (uuid.isEmpty()) {
        // Without the new clip the split alone is not what was asked for.
        session_->cancelMacro();
        return false;
    }
    if (!isImage)
        importer->markCursorInsertPlaceholder(uuid);
    if (!onMain) {
        VideoSlice *placed = session_->findVideoSlice(uuid.toStdString());
        if (placed) {
            placed->startTimeUs = playhead;
            if (gapCap > 0 && placed->displayDurationUs > gapCap)
                placed->displayDurationUs = gapCap;
        }
        const int64_t effective = placed ? placed->displayDurationUs : kDefaultPhotoUs;
        // A video keeps the length its placeholder makes room for.
        if (!isImage)
            importer->setPlaceholderGapCap(uuid, effective);
        pushPlacedSliceStep(uuid.toStdString());
        const std::string newUuid = uuid.toStdString();
        EditorSession *session = session_;
        auto settle = [session, trackUuid, lane, newUuid, playhead, effective] {
            if (!session->hasProject())
                return false;
            shiftLane(*session, trackUuid, lane, newUuid, playhead, effective);
            return true;
        };
        auto unsettle = [session, trackUuid, lane, newUuid, playhead, effective] {
            if (session->hasProject())
                shiftLane(*session, trackUuid, lane, newUuid, playhead + effective, -effective);
        };
        session_->commandStack().push(
            std::make_unique<LambdaCommand>("Insert at Cursor: make room on the lane", settle, unsettle));
    } else {
        pushPlacedSliceStep(uuid.toStdString());
    }
    session_->endMacro();
    SPDLOG_INFO("insertAtCursorSplit: '{}' inserted at {}us into '{}'", uuid.toStdString(), playhead, targetUuid);
    return true;
} catch (...) {
    reportEntryFailure("ClipEditController::insertAtCursorSplit");
    return {};
}

bool ClipEditController::insertAtCursorSplit(const QString &clipUuid, const QStringList &assetPaths) try {
    if (assetPaths.isEmpty())
        return false;
    if (assetPaths.size() == 1)
        return insertAtCursorSplit(clipUuid, assetPaths.front());
    if (!session_->hasProject())
        return false;
    for (const QString &p : assetPaths)
        if (!isVideoFilePath(p) && !isImageFilePath(p)) {
            SPDLOG_WARN("insertAtCursorSplit: unsupported asset type '{}'", p.toStdString());
            return false;
        }
    const InsertTarget t = findInsertTarget(*session_, clipUuid);
    if (!t.slice) {
        SPDLOG_WARN("insertAtCursorSplit: uuid '{}' not found", clipUuid.toStdString());
        return false;
    }
    if (!t.onMain || session_->project().page().videoTracks.empty())
        return insertAtCursorSplit(clipUuid, assetPaths.front());
    const int64_t playhead = session_->playheadUs();
    const bool split = t.start < playhead && playhead < t.end;
    const int64_t at = split ? playhead : (playhead < t.end ? t.start : t.end);
    const std::string trackUuid = t.trackUuid;
    const int lane = t.lane;
    // One entry holds the split and every insert, so one undo brings back
    // every track the inserts moved and the unsplit target.
    session_->beginMacro(QStringLiteral("Insert at Cursor"));
    if (split && !splitSingleSlice(clipUuid)) {
        session_->cancelMacro();
        SPDLOG_WARN("insertAtCursorSplit: split failed for '{}'", clipUuid.toStdString());
        return false;
    }
    QStringList lastFirst = assetPaths;
    std::reverse(lastFirst.begin(), lastFirst.end());
    const int placed = insertPathsIntoMacro(trackUuid, lane, lastFirst, at);
    if (placed == 0)
        session_->cancelMacro();
    else
        session_->endMacro();
    return placed == assetPaths.size();
} catch (...) {
    reportEntryFailure("ClipEditController::insertAtCursorSplit");
    return {};
}

bool ClipEditController::insertBeforeAfterBatch(const QString &clipUuid, const QStringList &assetPaths,
                                                bool isBefore) try {
    if (assetPaths.isEmpty())
        return false;
    if (assetPaths.size() == 1)
        return isBefore ? insertBeforeClip(clipUuid, assetPaths.front())
                        : insertAfterClip(clipUuid, assetPaths.front());
    if (!session_->hasProject())
        return false;
    const InsertTarget t = findInsertTarget(*session_, clipUuid);
    if (!t.slice) {
        SPDLOG_WARN("insertBeforeAfterBatch: uuid '{}' not found", clipUuid.toStdString());
        return false;
    }
    if (!t.onMain) {
        bool any = false;
        for (const QString &p : assetPaths)
            any = (isBefore ? insertBeforeClip(clipUuid, p) : insertAfterClip(clipUuid, p)) || any;
        return any;
    }
    const int64_t at = isBefore && session_->playheadUs() < t.end ? t.start : t.end;
    session_->beginMacro(isBefore ? QStringLiteral("Insert Before") : QStringLiteral("Insert After"));
    const int placed = insertPathsIntoMacro(t.trackUuid, t.lane, assetPaths, at);
    if (placed == 0)
        session_->cancelMacro();
    else
        session_->endMacro();
    return placed > 0;
} catch (...) {
    reportEntryFailure("ClipEditController::insertBeforeAfterBatch");
    return {};
}

} // namespace jx

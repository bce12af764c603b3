// Media replacement of the clip edit controller: the probe of a candidate
// file, the replacement of a whole slice and of the part after the playhead.

#include <algorithm>

#include "session/EntryGuard.h"
#include <cmath>
#include <filesystem>
#include <memory>

#include "core/MediaSourceReader.h"
#include "render/PhotoProbe.h"
#include "editor/CommandStack.h"
#include "editor/StructuralCommands.h"
#include "project/AssetImport.h"
#include "project/Project.h"
#include "project/ProjectFileManager.h"
#include "session/ClipEditController.h"
#include "session/EditorSession.h"
#include "session/ReverseBakeService.h"
#include "session/detail/ImportHelpers.h"
#include "session/detail/TrackSearch.h"
#include "utils/Log.h"

namespace jx {

namespace {

constexpr int64_t kReplacePhotoUs = 3'000'000;
constexpr int64_t kReplaceUnknownVideoUs = 5'000'000;

struct ReplaceAssetProbe {
    bool ok = false;
    MediaInfo info;
    int64_t usableUs = 0;
    int quarterTurns = 0;
};

ReplaceAssetProbe probeReplaceAsset(const QString &path) {
    ReplaceAssetProbe probe;
    const std::string file = path.toStdString();
    probe.info.imagePath = file;
    probe.info.originalFileName = session_detail::fileNamePart(path).toStdString();
    if (isImageFilePath(path) && !isVideoFilePath(path)) {
        const PhotoProbe photo = probePhoto(file);
        if (!photo.ok()) {
            SPDLOG_WARN("probeReplaceAsset: image load failed for '{}': {}", file, photo.detail);
            return probe;
        }
        const int32_t w = photo.width, h = photo.height;
        probe.info.type = kMediaTypePhoto;
        probe.info.imageWidth = w;
        probe.info.imageHeight = h;
        probe.info.durationUs = 0;
        probe.usableUs = kReplacePhotoUs;
        probe.ok = true;
        return probe;
    }
    MediaSourceReader reader;
    if (reader.open(file) != 0) {
        SPDLOG_WARN("probeReplaceAsset: probe.open failed for '{}'", file);
        return probe;
    }
    const MediaSourceReader::Info info = reader.info();
    reader.close();
    if (!info.hasVideo) {
        SPDLOG_WARN("probeReplaceAsset: '{}' has no video stream", file);
        return probe;
    }
    probe.info.type = kMediaTypeVideo;
    probe.info.durationUs = info.durationUs;
    probe.info.fps = info.fps;
    probe.info.hasAudio = info.hasAudio;
    probe.usableUs = info.durationUs >= 1 ? info.durationUs : kReplaceUnknownVideoUs;
    probe.quarterTurns = info.rotationDeg / 90;
    const int q = ((probe.quarterTurns % 4) + 4) % 4;
    const bool swap = q == 1 || q == 3;
    probe.info.imageWidth = swap ? info.height : info.width;
    probe.info.imageHeight = swap ? info.width : info.height;
    probe.ok = true;
    return probe;
}

bool hasMask(const VideoSlice &slice) {
    const int t = slice.mask.type;
    return (t >= 1 && t <= 24) || t == 5001;
}

// The centred crop of the new media that shows the same aspect as the frame
// the masked slice showed of its old media.
CropRectF coverCrop(const VideoSlice &slice, const MediaInfo &next, int nextQuarterTurns) {
    const CropRectF &c = slice.mCropRectF;
    int64_t frameW = std::max<int64_t>(1, std::llround(std::max(c.right - c.left, 1e-6) * slice.mediaInfo.imageWidth));
    int64_t frameH =
        std::max<int64_t>(1, std::llround(std::max(c.bottom - c.top, 1e-6) * slice.mediaInfo.imageHeight));
    if (slice.rotation % 2 != 0)
        std::swap(frameW, frameH);
    const double r = static_cast<double>(frameW) / static_cast<double>(frameH);
    if (next.imageWidth <= 0 || next.imageHeight <= 0 || !std::isfinite(r) || r <= 0)
        return CropRectF{};
    const bool odd = nextQuarterTurns % 2 != 0;
    const double v = odd ? static_cast<double>(next.imageHeight) / next.imageWidth
                         : static_cast<double>(next.imageWidth) / next.imageHeight;
    double cropW = 1.0, cropH = 1.0;
    if (r < v)
        cropW = r / v;
    else
        cropH = v / r;
    if (odd)
        std::swap(cropW, cropH);
    CropRectF crop;
    crop.left = (1.0 - cropW) / 2.0;
    crop.top = (1.0 - cropH) / 2.0;
    crop.right = crop.left + cropW;
    crop.bottom = crop.top + cropH;
    crop.angle = 0.0;
    return crop;
}

// One direction of a replace: the media to apply and, on the main track with
// ripple-on-shrink, the gap to close (redo) or reopen (undo).
struct ReplaceStep {
    SliceMediaReplacement media;
    MediaInfo leaving; // the media this step takes off the slice
    std::optional<ReverseInfo> reverseInfo;
    std::optional<CropRectF> crop;
    int64_t rippleDeltaUs = 0; // new duration minus old duration
    bool closesGap = false;    // redo closes it, undo reopens it first
};

// What a slice's media change sets going beside the project: the filmstrip
// of the media it now shows, a reversed bake of that media when the slice
// plays backwards without one, and the filmstrip of the media it left when
// nothing else shows that any more.
void followUpMedia(EditorSession &session, ClipEditController &edit, const std::string &uuid,
                   const ReplaceStep &step) {
    const MediaInfo &now = step.media.mediaInfo;
    if (now.type == kMediaTypeVideo && !now.imagePath.empty()) {
        const QString path = QString::fromStdString(now.imagePath);
        session.ensureAtlasBuilt(QString::fromStdString(std::filesystem::u8path(now.imagePath).stem().string()), path,
                                 step.media.rotation);
        const VideoSlice *slice = session.findVideoSlice(uuid);
        ReverseBakeService *baker = session.reverseBakeService();
        if (slice && slice->isReverse && !step.reverseInfo && baker && baker->isRunning()) {
            SPDLOG_INFO("replaceClipImpl: queueing a reversed bake of '{}' for uuid={:.8}", now.imagePath, uuid);
            baker->enqueue(now.imagePath);
        }
    }
    edit.releaseAtlasIfUnreferenced(step.leaving);
}

} // namespace

ClipEditController::ReplacementProbe ClipEditController::probeReplacementAsset(const QString &assetPath) const {
    ReplacementProbe result;
    if (!isVideoFilePath(assetPath) && !isImageFilePath(assetPath)) {
        SPDLOG_WARN("probeReplacementAsset: unsupported asset type '{}'", assetPath.toStdString());
        return result;
    }
    const ReplaceAssetProbe probe = probeReplaceAsset(assetPath);
    if (!probe.ok) {
        SPDLOG_WARN("probeReplacementAsset: probe failed for '{}'", assetPath.toStdString());
        return result;
    }
    result.ok = true;
    result.isPhoto = probe.info.type == kMediaTypePhoto;
    result.durationUs = probe.usableUs;
    return result;
}

bool ClipEditController::replaceClip(const QString &clipUuid, const QString &assetPath, qlonglong sourceInUs,
                                     qlonglong sourceLenUs) try {
    return replaceClipImpl(clipUuid, assetPath, true, true, sourceInUs, sourceLenUs);
} catch (...) {
    reportEntryFailure("ClipEditController::replaceClip");
    return {};
}

bool ClipEditController::replaceClipImpl(const QString &clipUuid, const QString &assetPath, bool rippleOnShrink,
                                         bool selectAfter, int64_t sourceInUs, int64_t sourceLenUs) {
    if (!session_->hasProject())
        return false;
    const std::string uuid = clipUuid.toStdString();
    const VideoSlice *slice = session_->findVideoSlice(uuid);
    if (!slice) {
        SPDLOG_WARN("replaceClip: uuid '{}' not found", uuid);
        return false;
    }
    // A locked clip keeps its media like it keeps its place.
    if (slice->lockedInEditor) {
        SPDLOG_WARN("replaceClip: '{}' is locked", uuid);
        return false;
    }
    if (!isVideoFilePath(assetPath) && !isImageFilePath(assetPath)) {
        SPDLOG_WARN("replaceClip: unsupported asset type '{}'", assetPath.toStdString());
        return false;
    }
    const ReplaceAssetProbe probe = probeReplaceAsset(assetPath);
    if (!probe.ok)
        return false;
    const std::string stored = importAssetTo(std::filesystem::u8path(assetPath.toStdString()),
                                             projectAssetDir(session_->project().projectDir()));
    if (stored.empty()) {
        SPDLOG_WARN("replaceClip: importAsset failed for '{}'", assetPath.toStdString());
        return false;
    }
    slice = session_->findVideoSlice(uuid);
    if (!slice)
        return false;
    SliceMediaReplacement next;
    next.mediaInfo = probe.info;
    next.mediaInfo.imagePath = stored;
    next.mediaInfo.creationDateMs = session_detail::fileCreationDateMs(assetPath);
    next.rotation = probe.quarterTurns;
    // Stored names are content hashes: the preview and the filmstrip of the
    // new media are named after it, so the old media's stay as they were.
    const QString storedQ = QString::fromStdString(stored);
    const QString contentKey = QString::fromStdString(std::filesystem::u8path(stored).stem().string());
    if (next.mediaInfo.type == kMediaTypePhoto) {
        const QString thumb = session_detail::saveSliceThumbnail(
            contentKey, storedQ,
            QString::fromStdString(ProjectFileManager::thumbDir(session_->project().projectDir()).string()), false);
        if (!thumb.isEmpty())
            next.mediaInfo.imagePreviewPath = thumb.toStdString();
    }

    // Timing. The slice plays its media at its speed, so a timeline length L
    // needs L x speed of source; a shorter file shortens the slice.
    const int64_t clipLen = slice->displayDurationUs;
    const int64_t assetDur = probe.usableUs;
    const double speed = slice->mSpeed > 0 ? slice->mSpeed : 1.0;
    next.durationUs = clipLen;
    if (probe.info.type == kMediaTypeVideo) {
        if (sourceLenUs >= 1 && assetDur >= sourceLenUs) {
            const int64_t start = std::clamp<int64_t>(sourceInUs, 0, assetDur - sourceLenUs);
            next.beginUs = start;
            next.endUs = start + sourceLenUs;
        } else if (assetDur >= 1 && clipLen >= 1) {
            const int64_t needed = static_cast<int64_t>(static_cast<double>(clipLen) * speed);
            const int64_t sourceLen = std::min(needed, assetDur);
            const int64_t len = sourceLen >= needed ? clipLen
                                                    : static_cast<int64_t>(static_cast<double>(sourceLen) / speed);
            if (len >= 1 && sourceLen >= 1) {
                const int64_t start = std::clamp<int64_t>(sourceInUs, 0, assetDur - sourceLen);
                next.durationUs = len;
                if (sourceInUs >= 1) {
                    next.beginUs = start;
                    next.endUs = start + sourceLen;
                }
            } else {
                SPDLOG_WARN("replaceClipImpl: empty source window for '{}' (assetDurUs={} targetDurUs={}), keeping "
                            "the clip length",
                            uuid, assetDur, clipLen);
            }
        }
    }
    return replaceSliceMedia(clipUuid, next, rippleOnShrink, selectAfter);
}

bool ClipEditController::replaceSliceMedia(const QString &uuidQ, const SliceMediaReplacement &replacement,
                                           bool rippleOnShrink, bool selectAfter) {
    if (!session_->hasProject() || isClipLocked(uuidQ))
        return false;
    const std::string uuid = uuidQ.toStdString();
    PageState &page = session_->project().page();
    int row = -1;
    const VideoTrack *track = detail::trackHolding(page.videoTracks, uuid, &row);
    if (!track || replacement.durationUs <= 0)
        return false;
    const VideoSlice &slice = track->items[static_cast<size_t>(row)];
    const bool onMain = track == &page.videoTracks.front();
    const std::string trackUuid = track->uuid;
    const QString trackQ = QString::fromStdString(trackUuid);
    const QString pageId = session_->currentPageId();
    const int64_t start = slice.startTimeUs;
    const int64_t delta = replacement.durationUs - slice.displayDurationUs;
    const bool ripple = rippleOnShrink && onMain && delta < 0;
    const bool typeChanges = replacement.mediaInfo.type != slice.mediaInfo.type;
    ReplaceStep forward{replacement, slice.mediaInfo, std::nullopt, std::nullopt, delta, ripple};
    ReplaceStep backward{{slice.mediaInfo, slice.beginUs, slice.endUs, slice.displayDurationUs, slice.rotation},
                         replacement.mediaInfo,
                         slice.reverseInfo,
                         std::nullopt,
                         delta,
                         ripple};
    if (hasMask(slice) && slice.mediaInfo.imageWidth > 0 && slice.mediaInfo.imageHeight > 0) {
        forward.crop = coverCrop(slice, replacement.mediaInfo, replacement.rotation);
        backward.crop = slice.mCropRectF;
        SPDLOG_INFO("replaceClipImpl: masked clip uuid={:.8} -- cover-cropping {}x{} to the frame's aspect, "
                    "crop=({:.4f},{:.4f},{:.4f},{:.4f})",
                    uuid, replacement.mediaInfo.imageWidth, replacement.mediaInfo.imageHeight, forward.crop->left,
                    forward.crop->top, forward.crop->right, forward.crop->bottom);
    }
    EditorSession *session = session_;
    ClipEditController *self = this;
    const auto apply = [session, self, uuid, trackUuid, trackQ, pageId, start, typeChanges](const ReplaceStep &step,
                                                                                         bool isRedo) {
        if (!session->hasProject())
            return false;
        Project &project = session->project();
        const int64_t newEnd = start + (isRedo ? step.media.durationUs : step.media.durationUs + step.rippleDeltaUs);
        if (!isRedo && step.closesGap) {
            session->shiftSlicesFrom(trackUuid, newEnd, -step.rippleDeltaUs);
            project.recalculateDuration();
        }
        SPDLOG_DEBUG("replaceClipImpl {}: uuid={:.8} {}={} sliceStartUs={} rippleOnShrink={} rippleDelta={}",
                     isRedo ? "redoFn" : "undoFn", uuid, isRedo ? "newDurUs" : "oldDurUs", step.media.durationUs,
                     start, step.closesGap, step.rippleDeltaUs);
        if (!project.replaceSliceMedia(uuid, step.media))
            return false;
        if (step.crop)
            project.setSliceCropRect(uuid, *step.crop);
        project.setSliceReverseInfo(uuid, step.reverseInfo);
        followUpMedia(*session, *self, uuid, step);
        if (isRedo && step.closesGap) {
            session->shiftSlicesFrom(trackUuid, start + step.media.durationUs, step.rippleDeltaUs);
            project.recalculateDuration();
        }
        session->rebuildCompositionSnapshot();
        Q_EMIT session->clipChanged(pageId, detail::rowOnTrack(project.page().videoTracks, trackUuid, uuid), -1,
                                    trackQ);
        if (typeChanges)
            Q_EMIT session->videoTracksChanged();
        Q_EMIT session->projectDurationMsChanged();
        Q_EMIT session->durationMsChanged();
        return true;
    };
    if (!session_->commandStack().push(std::make_unique<ReplaceSliceCommand>(
            uuid, [apply, forward] { return apply(forward, true); },
            [apply, backward] { return apply(backward, false); })))
        return false;
    if (selectAfter)
        session_->setSelectedClipId(uuidQ);
    session_->notifyUndoStateChanged();
    SPDLOG_INFO("replaceClip: replaced media for uuid='{}' newDurationUs={}", uuid, replacement.durationUs);
    return true;
}

bool ClipEditController::replaceFromCursorSplit(const QString &clipUuid, const QString &assetPath) try {
    if (!session_->hasProject())
        return false;
    const std::string uuid = clipUuid.toStdString();
    const VideoSlice *slice = session_->findVideoSlice(uuid);
    if (!slice) {
        SPDLOG_WARN("replaceFromCursorSplit: uuid '{}' not found", uuid);
        return false;
    }
    const int64_t playhead = session_->playheadUs();
    const int64_t start = slice->startTimeUs, end = start + slice->displayDurationUs;
    if (playhead >= end) {
        SPDLOG_INFO("replaceFromCursorSplit: playhead {}us past slice end {}us", playhead, end);
        return false;
    }
    if (playhead <= start) {
        SPDLOG_INFO("replaceFromCursorSplit: playhead at/before start {}us, delegating to replaceClip", start);
        return replaceClipImpl(clipUuid, assetPath, true, true, 0, 0);
    }
    if (slice->lockedInEditor || (!isVideoFilePath(assetPath) && !isImageFilePath(assetPath))) {
        SPDLOG_WARN("replaceFromCursorSplit: '{}' is locked or '{}' is not a media file", uuid,
                    assetPath.toStdString());
        return false;
    }
    const int lane = slice->laneIndex;
    std::string trackUuid;
    if (const VideoTrack *t = detail::trackHolding(session_->project().page().videoTracks, uuid))
        trackUuid = t->uuid;
    // Every step runs inside one macro; a failure after the split rolls the
    // macro back, so a refused replacement leaves no half-done entry.
    session_->beginMacro(QStringLiteral("Replace from Cursor"));
    const auto fail = [&](const char *why) {
        SPDLOG_WARN("replaceFromCursorSplit: {} for '{}'", why, uuid);
        session_->cancelMacro();
        return false;
    };
    if (!splitSingleSlice(clipUuid))
        return fail("split failed");
    const VideoSlice *right = nullptr;
    for (const VideoTrack &t : session_->project().page().videoTracks)
        if (t.uuid == trackUuid)
            for (const VideoSlice &s : t.items)
                if (s.startTimeUs == playhead && s.laneIndex == lane)
                    right = &s;
    if (!right)
        return fail("right half not found after split");
    const VideoSlice rightCopy = *right;
    const int64_t rightLen = rightCopy.displayDurationUs;
    if (!replaceClipImpl(QString::fromStdString(rightCopy.uuid), assetPath, false, false, 0, 0))
        return fail("replace failed");
    const VideoSlice *replaced = session_->findVideoSlice(rightCopy.uuid);
    const int64_t newLen = replaced ? replaced->displayDurationUs : rightLen;
    const int64_t tail = rightLen - newLen;
    SPDLOG_INFO("rfcs: origRightDurUs={} newRightDurUs={} tailDurUs={}", rightLen, newLen, tail);
    if (tail > 0) {
        VideoSlice tailSlice = rightCopy;
        tailSlice.uuid = detail::freshItemUuid();
        tailSlice.startTimeUs = rightCopy.startTimeUs + newLen;
        tailSlice.displayDurationUs = tailSlice.durationUsWithSpeed = tail;
        if (tailSlice.mediaInfo.type == kMediaTypeVideo) {
            const double speed = rightCopy.mSpeed > 0 ? rightCopy.mSpeed : 1.0;
            tailSlice.beginUs += static_cast<int64_t>(static_cast<double>(newLen) * speed);
        }
        const QString pageId = session_->currentPageId();
        const QString trackQ = QString::fromStdString(trackUuid);
        EditorSession *session = session_;
        auto reinsert = [session, pageId, trackUuid, trackQ, tailSlice] {
            if (!session->hasProject() || session->project().locateVideoSlice(tailSlice.uuid))
                return session->hasProject();
            if (!session->project().addVideoSliceToTrack(trackUuid, tailSlice))
                return false;
            session->rebuildUuidIndex();
            session->project().recalculateDuration();
            session->rebuildCompositionSnapshot();
            Q_EMIT session->clipInserted(
                pageId, detail::rowOnTrack(session->project().page().videoTracks, trackUuid, tailSlice.uuid), trackQ);
            Q_EMIT session->projectDurationMsChanged();
            Q_EMIT session->durationMsChanged();
            return true;
        };
        auto remove = [session, pageId, trackUuid, trackQ, tailUuid = tailSlice.uuid] {
            if (!session->hasProject())
                return false;
            const int row = detail::rowOnTrack(session->project().page().videoTracks, trackUuid, tailUuid);
            if (row < 0)
                return false;
            session->project().removeVideoSlice(tailUuid);
            session->project().recalculateDuration();
            session->rebuildUuidIndex();
            session->rebuildCompositionSnapshot();
            session->remapSelectionUuid(QString::fromStdString(tailUuid), QString());
            Q_EMIT session->clipRemoved(pageId, row, trackQ);
            Q_EMIT session->projectDurationMsChanged();
            Q_EMIT session->durationMsChanged();
            return true;
        };
        // The tail goes in now; the entry only records it.
        if (reinsert() &&
            session_->commandStack().push(std::make_unique<AddClipCommand>(tailSlice.uuid, reinsert, remove)))
            SPDLOG_INFO("replaceFromCursorSplit: inserted tail uuid='{}' durUs={} startUs={}", tailSlice.uuid, tail,
                        tailSlice.startTimeUs);
        else
            SPDLOG_WARN("replaceFromCursorSplit: tail insert failed");
    }
    session_->setSelectedClipId(QString::fromStdString(rightCopy.uuid));
    session_->endMacro();
    session_->setPlayheadUs(playhead);
    return true;
} catch (...) {
    reportEntryFailure("ClipEditController::replaceFromCursorSplit");
    return {};
}

} // namespace jx

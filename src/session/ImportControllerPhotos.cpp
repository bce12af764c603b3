// Photo imports: one photo onto any video track, overlay batches of photos
// and videos, and the photo shown at a time.

#include <cmath>

#include "session/EntryGuard.h"
#include <filesystem>
#include <optional>

#include <QCoreApplication>
#include <QUuid>

#include <spdlog/spdlog.h>

#include "session/SessionPreferences.h"
#include "core/thumbs/PictogramCache.h"
#include "project/AssetImport.h"
#include "project/LayerBuilder.h"
#include "project/Project.h"
#include "project/ProjectFileManager.h"
#include "session/EditorSession.h"
#include "render/PhotoProbe.h"
#include "session/ImportController.h"
#include "render/PhotoPreviewCache.h"
#include "session/ImportProgressTracker.h"
#include "session/ThumbnailServices.h"
#include "session/detail/ImportHelpers.h"
#include "session/detail/ImportTasks.h"

namespace jx {

namespace {

constexpr int64_t kFallbackPhotoDurationUs = 3'000'000;

QString trackLabel(const QString &trackUuid) {
    return trackUuid.isEmpty() ? QStringLiteral("(main)") : trackUuid.left(8) + QStringLiteral("...");
}

struct PhotoTaskInputs {
    QString sliceUuid;
    QString sourcePath;
    QString trackUuid;
    std::string assetDir;
    QString thumbDir;
    bool copyIntoProject = true;
    bool useFitThumbnail = false;
    bool suppressUndo = false;
    std::shared_ptr<std::atomic<bool>> cancelFlag;
};

// The photo import task body: copy, measure, thumbnail. Pool thread; QImage
// only. Never throws.
PhotoImportResult runPhotoImportTask(const PhotoTaskInputs &in) {
    PhotoImportResult result;
    result.sliceUuid = in.sliceUuid;
    result.trackUuid = in.trackUuid;
    result.suppressUndo = in.suppressUndo;
    const std::string file = session_detail::fileNamePart(in.sourcePath).toStdString();
    try {
        if (in.cancelFlag && in.cancelFlag->load(std::memory_order_acquire)) {
            SPDLOG_INFO("addPhotoSliceToTrack (worker): cancelled for '{}'", in.sourcePath.toStdString());
            return result;
        }
        QString working = in.sourcePath;
        if (in.copyIntoProject) {
            const std::string stored = importAssetTo(std::filesystem::u8path(in.sourcePath.toStdString()),
                                                     std::filesystem::u8path(in.assetDir));
            if (stored.empty()) {
                SPDLOG_WARN("[PIP-IMPORT] addPhotoSliceToTrack importAsset failed file='{}'", file);
                result.failureKey = "message.import_failed_copy";
                return result;
            }
            working = QString::fromStdString(stored);
        }
        const PhotoProbe probe = probePhoto(working.toStdString());
        if (!probe.ok()) {
            const bool damaged = probe.status == PhotoProbe::Status::Damaged;
            SPDLOG_WARN("[PIP-IMPORT] addPhotoSliceToTrack image metadata failed path='{}' file='{}' err='{}'",
                        working.toStdString(), file,
                        damaged ? "damaged picture: " + probe.detail
                                : (probe.detail.empty() ? std::string("unreadable image") : probe.detail));
            result.failureKey = damaged ? "message.import_failed_damaged" : "message.import_failed_not_a_picture";
            return result;
        }
        const QSize size(probe.width, probe.height);
        result.thumbnailPath =
            session_detail::saveSliceThumbnail(in.sliceUuid, working, in.thumbDir, in.useFitThumbnail);
        result.importedPath = working;
        result.width = size.width();
        result.height = size.height();
        result.ok = true;
    } catch (const std::exception &e) {
        SPDLOG_ERROR("addPhotoSliceToTrack (worker): import of '{}' failed: {}", file, e.what());
        result.ok = false;
        result.failureKey = "message.import_failed_unknown";
    } catch (...) {
        SPDLOG_ERROR("addPhotoSliceToTrack (worker): import of '{}' failed with an unknown error", file);
        result.ok = false;
        result.failureKey = "message.import_failed_unknown";
    }
    return result;
}

} // namespace

QString ImportController::addPhotoSlice(const QString &assetPath) try { return addPhotoSliceToTrack(assetPath, QString()); } catch (...) {
    reportEntryFailure("ImportController::addPhotoSlice");
    return {};
}

QString ImportController::addPhotoSliceToTrack(const QString &assetPath, const QString &trackUuidText,
                                               qlonglong insertionMs, int pinnedLane, bool suppressUndo,
                                               bool isAnimated, bool useFitThumbnail) try {
    const std::string file = session_detail::fileNamePart(assetPath).toStdString();
    SPDLOG_INFO("[PIP-IMPORT] addPhotoSliceToTrack entry file='{}' track={} insertMs={}", file,
                trackLabel(trackUuidText).toStdString(), insertionMs);
    if (!session_->hasProject()) {
        SPDLOG_WARN("[PIP-IMPORT] addPhotoSliceToTrack abort: no project file='{}'", file);
        return {};
    }
    renewCancelFlagIfIdle();
    Project &project = session_->project();
    PageState &page = project.page();
    page.ensureDefaultTracks();
    if (page.videoTracks.empty()) {
        SPDLOG_ERROR("[PIP-IMPORT] addPhotoSliceToTrack: videoTracks empty after ensureDefaultTracks file='{}'",
                     file);
        return {};
    }
    std::string trackUuid = trackUuidText.toStdString();
    if (!trackUuid.empty()) {
        bool known = false;
        for (const VideoTrack &track : page.videoTracks)
            known = known || track.uuid == trackUuid;
        if (!known) {
            SPDLOG_WARN("[PIP-IMPORT] addPhotoSliceToTrack stale track uuid; creating PiP lane want={}... file='{}'",
                        trackUuid.substr(0, 8), file);
            trackUuid = project.addVideoTrack();
            if (trackUuid.empty()) {
                SPDLOG_WARN("[PIP-IMPORT] addPhotoSliceToTrack addVideoTrack failed after stale uuid file='{}'", file);
                return {};
            }
            Q_EMIT session_->videoTracksChanged();
        }
    }
    const bool mainTarget = trackUuid.empty() || trackUuid == page.videoTracks.front().uuid;
    const VideoTrack *track = &page.videoTracks.front();
    for (const VideoTrack &t : page.videoTracks)
        if (!trackUuid.empty() && t.uuid == trackUuid)
            track = &t;

    VideoSlice slice;
    slice.uuid = QUuid::createUuid().toString(QUuid::WithoutBraces).toStdString();
    slice.displayDurationUs =
        session_->preferences() ? session_->preferences()->defaultPhotoDurationUs() : kFallbackPhotoDurationUs;
    slice.durationUsWithSpeed = slice.displayDurationUs;
    slice.mediaInfo.type = kMediaTypePhoto;
    slice.mediaInfo.imagePath = assetPath.toStdString();
    slice.mediaInfo.originalFileName = file;
    slice.mediaInfo.creationDateMs = session_detail::fileCreationDateMs(assetPath);
    slice.mediaInfo.imageWidth = 0;
    slice.mediaInfo.imageHeight = 0;
    slice.mediaInfo.durationUs = 0;
    slice.mediaInfo.isAnimated = isAnimated;
    int64_t end = 0;
    for (const VideoSlice &s : track->items)
        end = std::max(end, s.startTimeUs + s.displayDurationUs);
    slice.startTimeUs = end;

    if (!mainTarget && page.mDurationMs <= 0) {
        SPDLOG_WARN("[PIP-IMPORT] addPhotoSliceToTrack reject: project is empty file='{}'", file);
        return {};
    }
    if (insertionMs >= 0) {
        const int64_t t = session_detail::snapInsertionToClipEdge(*track, mainTarget, insertionMs * 1000);
        if (mainTarget) {
            placeSliceAt(slice, t, trackUuid);
        } else {
            slice.startTimeUs = t;
            if (pinnedLane < 0) {
                slice.laneIndex = firstFreeLaneOnTrack(*track, t, t + slice.displayDurationUs, std::string());
                slice.lanePinned = true;
                SPDLOG_INFO("[PIP-IMPORT] addPhotoSliceToTrack auto-stack lane={} startUs={} endUs={} file='{}'",
                            slice.laneIndex, t, t + slice.displayDurationUs, file);
            }
        }
    }
    if (pinnedLane >= 0) {
        slice.laneIndex = pinnedLane;
        slice.lanePinned = true;
    }
    if (!insertVideoSliceAndNotify(slice, trackUuid, true)) {
        reverseRipples(slice.uuid, slice.startTimeUs);
        forgetPlaceholder(slice.uuid);
        return {};
    }
    const QString uuid = QString::fromStdString(slice.uuid);
    selectPlaceholder(slice.uuid, slice.startTimeUs, slice.displayDurationUs);

    PhotoTaskInputs inputs;
    inputs.sliceUuid = uuid;
    inputs.sourcePath = assetPath;
    inputs.trackUuid = QString::fromStdString(trackUuid);
    inputs.assetDir = projectAssetDir(project.projectDir()).string();
    inputs.thumbDir = QString::fromStdString(ProjectFileManager::thumbDir(project.projectDir()).string());
    inputs.copyIntoProject = !session_->preferences() || session_->preferences()->backupUsedMaterials();
    inputs.useFitThumbnail = useFitThumbnail;
    inputs.suppressUndo = suppressUndo;
    inputs.cancelFlag = batchCancelFlag_;
    enqueueAnsweringTask<PhotoImportResult>([inputs] { return runPhotoImportTask(inputs); }, &ImportController::applyPhotoImportResult,
                                  &PhotoImportResult::sliceUuid, uuid, "applyPhotoImportResult");
    return uuid;
} catch (...) {
    reportEntryFailure("ImportController::addPhotoSliceToTrack");
    return {};
}

void ImportController::applyPhotoImportResult(const PhotoImportResult &result) {
    const std::string uuid = result.sliceUuid.toStdString();
    if (!session_->hasProject()) {
        SPDLOG_WARN("applyPhotoImportResult: project closed mid-import for placeholder {}", uuid);
        endUnappliedPlaceholder(result.sliceUuid);
        return;
    }
    const Located where = locate(uuid, result.trackUuid.toStdString());
    if (!where.slice) {
        SPDLOG_WARN("applyPhotoImportResult: placeholder {} no longer exists (user-deleted before copy/decode "
                    "finished)",
                    uuid);
        endUnappliedPlaceholder(result.sliceUuid);
        return;
    }
    if (!result.ok) {
        SPDLOG_WARN("applyPhotoImportResult: import failed for placeholder {}, removing placeholder", uuid);
        // A cancelled task names no reason: nothing to tell the user.
        removeFailedPlaceholder(where, result.failureKey);
        endUnappliedPlaceholder(result.sliceUuid);
        return;
    }
    Project &project = session_->project();
    VideoSlice &slice = *where.slice;
    if (ThumbnailServices *services = session_->thumbnailServices())
        if (PictogramCache *pictograms = services->pictogramCache())
            pictograms->rekey(slice.mediaInfo.imagePath, result.importedPath.toStdString());
    slice.mediaInfo.imagePath = result.importedPath.toStdString();
    slice.mediaInfo.imageWidth = result.width;
    slice.mediaInfo.imageHeight = result.height;
    slice.mediaInfo.imagePreviewPath = result.thumbnailPath.toStdString();
    slice.mediaInfo.imagePreviewFrameCount = 1;
    const VideoSlice finalSlice = slice;
    scheduleMediaIdentifier(result.sliceUuid, result.importedPath);
    project.recalculateDuration();
    Q_EMIT session_->clipChanged(session_->currentPageId(), where.row, -1, QString::fromStdString(where.trackUuid));
    project.markModified();
    session_->rebuildCompositionSnapshot();
    if (PhotoPreviewCache *photos = session_->photoPreviewCache()) {
        // The preview draws the photo once its decode is ready; the call
        // comes from a pool thread and only posts to the GUI thread.
        QPointer<EditorSession> session(session_);
        photos->setReadyCallback(result.importedPath.toStdString(), [session] {
            if (session)
                QMetaObject::invokeMethod(session, &EditorSession::playheadMsChanged, Qt::QueuedConnection);
        });
    }

    if (!countDownBatchMember(uuid, true) && !result.suppressUndo)
        session_->registerInsertedClipUndo(finalSlice, where.trackUuid, where.row, true, 0, 0, 0);
    SPDLOG_INFO("applyPhotoImportResult: patched placeholder {} ({}x{})", uuid, result.width, result.height);
    if (ImportProgressTracker *tracker = session_->importProgress())
        tracker->markDone(result.sliceUuid);
    forgetPlaceholder(uuid);
}

void ImportController::importPipImageFilesToTrack(const QStringList &paths, const QString &trackUuid,
                                                  qlonglong insertionMs) try {
    importPipFiles(paths, trackUuid, insertionMs, true, std::nullopt);
} catch (...) {
    reportEntryFailure("ImportController::importPipImageFilesToTrack");
}

void ImportController::importPipImageFilesOnNewLane(const QStringList &paths, const QString &trackUuid,
                                                    qlonglong insertionMs, bool aboveTop) try {
    if (!trackUuid.isEmpty())
        importPipFiles(paths, trackUuid, insertionMs, true, aboveTop);
} catch (...) {
    reportEntryFailure("ImportController::importPipImageFilesOnNewLane");
}

void ImportController::importPipVideoFilesToTrack(const QStringList &paths, const QString &trackUuid,
                                                  qlonglong insertionMs) try {
    importPipFiles(paths, trackUuid, insertionMs, false, std::nullopt);
} catch (...) {
    reportEntryFailure("ImportController::importPipVideoFilesToTrack");
}

void ImportController::importPipVideoFilesOnNewLane(const QStringList &paths, const QString &trackUuid,
                                                    qlonglong insertionMs, bool aboveTop) try {
    if (!trackUuid.isEmpty())
        importPipFiles(paths, trackUuid, insertionMs, false, aboveTop);
} catch (...) {
    reportEntryFailure("ImportController::importPipVideoFilesOnNewLane");
}

void ImportController::importPipFiles(const QStringList &paths, const QString &trackUuid, qlonglong insertionMs,
                                      bool photos, std::optional<bool> newLaneAboveTop) {
    if (!session_->hasProject() || paths.isEmpty())
        return;
    renewCancelFlagIfIdle();
    ImportProgressTracker *tracker = session_->importProgress();
    if (tracker)
        tracker->beginBatch(static_cast<int>(paths.size()));
    // Several photos are one undo entry; videos keep their own steps.
    const bool batched = photos && paths.size() > 1;
    const uint64_t batch = batched ? openBatch("Import photos") : 0;
    qlonglong next = insertionMs;
    for (const QString &path : paths) {
        int lane = -1;
        if (newLaneAboveTop)
            lane = session_->reservePipNewLane(trackUuid, *newLaneAboveTop);
        const QString uuid =
            newLaneAboveTop && lane < 0 ? QString()
            : photos                    ? addPhotoSliceToTrack(path, trackUuid, next, lane, batched)
                                        : addVideoSliceToTrack(path, trackUuid, next, lane);
        if (uuid.isEmpty()) {
            // A refused file is done for the progress card at once, or the
            // card would wait for it for ever.
            if (tracker)
                tracker->markFailed(QStringLiteral("refused:") + path);
            continue;
        }
        if (batched)
            addToBatch(batch, uuid.toStdString());
        if (insertionMs >= 0) {
            const Located placed = locate(uuid.toStdString(), std::string());
            if (placed.slice && placed.slice->displayDurationUs > 0)
                next = (next < 0 ? insertionMs : next) + std::max<int64_t>(1, placed.slice->displayDurationUs / 1000);
        }
    }
    if (batched)
        closeBatchIfDone(batch);
    if (photos)
        session_->notifyUndoStateChanged();
}

QString ImportController::activePhotoAssetPathAt(qlonglong timeMs) const try {
    if (!session_->hasProject())
        return {};
    const int64_t t = timeMs * 1000;
    for (const VideoTrack &track : session_->project().page().videoTracks)
        for (const VideoSlice &slice : track.items)
            if (slice.mediaInfo.type == kMediaTypePhoto && t >= slice.startTimeUs &&
                t < slice.startTimeUs + slice.displayDurationUs)
                return QString::fromStdString(slice.mediaInfo.imagePath);
    return {};
} catch (...) {
    reportEntryFailure("ImportController::activePhotoAssetPathAt");
    return {};
}

} // namespace jx

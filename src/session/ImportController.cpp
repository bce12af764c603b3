#include "session/ImportController.h"

#include "session/EntryGuard.h"

#include <algorithm>

#include <QCoreApplication>
#include <QUuid>
#include <QtConcurrent/QtConcurrentRun>

#include <spdlog/spdlog.h>

#include "session/SessionPreferences.h"
#include "editor/CommandStack.h"
#include "editor/MacroCommand.h"
#include "project/LayerBuilder.h"
#include "project/Project.h"
#include "session/EditorSession.h"
#include "session/ImportProgressTracker.h"
#include "session/detail/ImportHelpers.h"
#include "session/detail/ImportTasks.h"

namespace jx {

namespace {

std::string newUuid() { return QUuid::createUuid().toString(QUuid::WithoutBraces).toStdString(); }

const VideoTrack *findTrack(const PageState &page, const std::string &uuid) {
    if (uuid.empty())
        return page.videoTracks.empty() ? nullptr : &page.videoTracks.front();
    for (const VideoTrack &track : page.videoTracks)
        if (track.uuid == uuid)
            return &track;
    return nullptr;
}

bool isMainTarget(const PageState &page, const std::string &uuid) {
    return !page.videoTracks.empty() && (uuid.empty() || uuid == page.videoTracks.front().uuid);
}

int64_t trackEndUs(const VideoTrack *track) {
    int64_t end = 0;
    if (track)
        for (const VideoSlice &slice : track->items)
            end = std::max(end, slice.startTimeUs + slice.displayDurationUs);
    return end;
}

// The overlay default transform: centred, fit, scaled to `scale`.
void resetOverlayTransform(VideoSlice &slice, double scale) {
    TransformModel &t = slice.transform;
    t.posXNorm = 0.5;
    t.posYNorm = 0.5;
    t.scale = scale;
    t.scaleX = 1.0;
    t.scaleY = 1.0;
    t.anchorPointX01 = 0.5;
    t.anchorPointY01 = 0.5;
    t.offsetXBase375 = 0.0;
    t.offsetYBase375 = 0.0;
    t.gridPosition = -1;
    t.panningScaleCommitted = 1.0;
    t.pipBaseRectVersion = 2;
}

} // namespace

ImportController::ImportController(EditorSession *session)
    : QObject(session), session_(session), batchCancelFlag_(std::make_shared<std::atomic<bool>>(false)) {
    // Filmstrip bookkeeping belongs to one project: a close or a switch
    // ends the waiting of its slices.
    connect(session, &EditorSession::projectChanged, this, [this] {
        if (projectKey() != atlasProjectKey_) {
            forgetAtlasBuilds();
            atlasProjectKey_ = projectKey();
            // A project just opened: slices saved before their identifier
            // was known get one now.
            scheduleMissingMediaIdentifiers();
        }
    });
}

ImportController::~ImportController() = default;

std::string ImportController::projectKey() const {
    if (!session_->hasProject())
        return {};
    return session_->project().projectDir().string() + "#" + session_->project().pageId();
}

ImportController::Located ImportController::locate(const std::string &uuid, const std::string &hintTrack) const {
    Located out;
    if (uuid.empty() || !session_->hasProject())
        return out;
    PageState &page = session_->project().page();
    const auto scan = [&](VideoTrack &track, size_t index) {
        for (size_t row = 0; row < track.items.size(); ++row) {
            if (track.items[row].uuid == uuid) {
                out.slice = &track.items[row];
                out.trackUuid = track.uuid;
                out.row = static_cast<int>(row);
                out.mainTrack = index == 0;
                return true;
            }
        }
        return false;
    };
    if (!hintTrack.empty())
        for (size_t t = 0; t < page.videoTracks.size(); ++t)
            if (page.videoTracks[t].uuid == hintTrack && scan(page.videoTracks[t], t))
                return out;
    for (size_t t = 0; t < page.videoTracks.size(); ++t)
        if (scan(page.videoTracks[t], t))
            return out;
    return out;
}

bool ImportController::renewCancelFlagIfIdle() {
    ImportProgressTracker *tracker = session_->importProgress();
    if (tracker && tracker->active())
        return false;
    // A cancel of an earlier batch must not reach imports begun after it;
    // tasks already queued keep the flag they captured.
    batchCancelFlag_ = std::make_shared<std::atomic<bool>>(false);
    return true;
}

// --- Entry points ---------------------------------------------------------------------

QString ImportController::addVideoSlice(const QString &assetPath, qlonglong insertionMs) try {
    return addVideoSliceToTrack(assetPath, QString(), insertionMs, -1);
} catch (...) {
    reportEntryFailure("ImportController::addVideoSlice");
    return {};
}

QString ImportController::addVideoSliceToTrack(const QString &assetPath, const QString &trackUuidText,
                                               qlonglong insertionMs, int pinnedLane) try {
    if (!session_->hasProject()) {
        SPDLOG_ERROR("addVideoSlice: no open project");
        return {};
    }
    renewCancelFlagIfIdle();
    Project &project = session_->project();
    PageState &page = project.page();
    const std::string trackUuid = trackUuidText.toStdString();

    VideoSlice slice;
    slice.uuid = newUuid();
    slice.mediaInfo.type = kMediaTypeVideo;
    slice.mediaInfo.imagePath = assetPath.toStdString();
    slice.mediaInfo.originalFileName = session_detail::fileNamePart(assetPath).toStdString();
    slice.mediaInfo.imagePreviewPath.clear();
    slice.mediaInfo.imagePreviewFrameCount = 1;
    slice.mediaInfo.imageWidth = 0;
    slice.mediaInfo.imageHeight = 0;
    slice.mediaInfo.durationUs = 0;
    slice.mediaInfo.fps = 0.0;
    slice.displayDurationUs = slice.durationUsWithSpeed = kPlaceholderDurationUs;

    const bool mainTarget = isMainTarget(page, trackUuid);
    if (!mainTarget && page.mDurationMs <= 0) {
        SPDLOG_WARN("addVideoSlice reject: project is empty, cannot add to non-main track (track={})", trackUuid);
        return {};
    }
    const VideoTrack *track = findTrack(page, trackUuid);
    if (insertionMs < 0) {
        slice.startTimeUs = trackEndUs(track);
    } else {
        const int64_t t = track ? session_detail::snapInsertionToClipEdge(*track, mainTarget, insertionMs * 1000)
                                : insertionMs * 1000;
        if (pinnedLane >= 0 && !mainTarget && !trackUuid.empty() && !page.videoTracks.empty()) {
            slice.startTimeUs = t;
        } else if (mainTarget) {
            placeSliceAt(slice, t, trackUuid);
        } else {
            slice.startTimeUs = t;
            if (track) {
                slice.laneIndex = firstFreeLaneOnTrack(*track, t, t + slice.displayDurationUs, std::string());
                slice.lanePinned = true;
                if (pinnedLane < 0)
                    autoStackedPlaceholders_.insert(slice.uuid);
                SPDLOG_INFO("addVideoSlice auto-stack lane={} startUs={} endUs={} track={}", slice.laneIndex, t,
                            t + slice.displayDurationUs, trackUuid);
            }
        }
    }
    if (pinnedLane >= 0) {
        slice.laneIndex = pinnedLane;
        slice.lanePinned = true;
    }

    if (!insertVideoSliceAndNotify(slice, trackUuid, true)) {
        // Nothing entered the model: give back the room made for it, select
        // nothing and queue nothing.
        reverseRipples(slice.uuid, slice.startTimeUs);
        forgetPlaceholder(slice.uuid);
        return {};
    }
    const QString uuid = QString::fromStdString(slice.uuid);
    const Located placed = locate(slice.uuid, trackUuid);
    const int64_t startUs = placed.slice ? placed.slice->startTimeUs : slice.startTimeUs;
    selectPlaceholder(slice.uuid, startUs, slice.displayDurationUs);

    session_detail::VideoImportInputs inputs;
    inputs.placeholderUuid = uuid;
    inputs.displayName = session_detail::fileNamePart(assetPath);
    inputs.sourcePath = assetPath;
    inputs.trackUuid = trackUuidText;
    inputs.projectAssetDir = projectAssetDir(project.projectDir()).string();
    inputs.timelineStartUs = startUs;
    inputs.copyIntoProject = !session_->preferences() || session_->preferences()->backupUsedMaterials();
    inputs.cancelFlag = batchCancelFlag_;
    const std::string taskProject = projectKey();
    QPointer<ImportController> guard(this);
    enqueueAnsweringTask<ImportResult>(
        [inputs, taskProject, guard] {
            return session_detail::runVideoImportTask(
                inputs,
                [&](const ImportResult &probed) {
                    postToController(guard, [probed, taskProject](ImportController *self) {
                        if (self->projectKey() == taskProject)
                            self->applyImportProbe(probed.placeholderUuid, probed.trackUuid, probed.width,
                                                   probed.height, probed.durationUs, probed.fps, probed.hasAudio);
                    });
                },
                [&](const ImportResult &probed) {
                    const int64_t startUs = inputs.timelineStartUs;
                    postToController(guard, [probed, startUs, taskProject](ImportController *self) {
                        if (self->projectKey() == taskProject)
                            self->applyImportThumbnailKickoff(probed.placeholderUuid, probed.sourcePath,
                                                              probed.durationUs, startUs, probed.rotationDeg / 90);
                    });
                });
        },
        &ImportController::applyImportResult, &ImportResult::placeholderUuid, uuid, "applyImportResult");
    return uuid;
} catch (...) {
    reportEntryFailure("ImportController::addVideoSliceToTrack");
    return {};
}

void ImportController::importBatchToMainTrack(const QStringList &paths, qlonglong insertionMs) try {
    if (!session_->hasProject() || paths.isEmpty())
        return;
    QStringList accepted;
    for (const QString &path : paths)
        if (isVideoFilePath(path) || isImageFilePath(path))
            accepted.push_back(path);
    renewCancelFlagIfIdle();
    // Only files that will get a placeholder count: an unsupported path would
    // never be reported and the progress card would never close.
    if (accepted.isEmpty())
        return;
    if (ImportProgressTracker *tracker = session_->importProgress())
        tracker->beginBatch(static_cast<int>(accepted.size()));

    if (accepted.size() == 1) {
        const QString &path = accepted.front();
        QString uuid = isVideoFilePath(path) ? addVideoSliceToTrack(path, QString(), insertionMs, -1)
                                             : addPhotoSliceToTrack(path, QString(), insertionMs, -1);
        if (uuid.isEmpty() && session_->importProgress())
            session_->importProgress()->markFailed(QStringLiteral("refused:") + path);
        return;
    }

    const uint64_t batch = openBatch("Import clips");
    int64_t nextMs = insertionMs;
    for (const QString &path : accepted) {
        const bool video = isVideoFilePath(path);
        const QString uuid = video ? addVideoSliceToTrack(path, QString(), nextMs, -1)
                                   : addPhotoSliceToTrack(path, QString(), nextMs, -1, true);
        if (uuid.isEmpty()) {
            if (session_->importProgress())
                session_->importProgress()->markFailed(QStringLiteral("refused:") + path);
            continue;
        }
        addToBatch(batch, uuid.toStdString());
        if (nextMs >= 0) {
            // The next file follows the one just placed, wherever its snap
            // put it, so the files keep their order.
            const Located placed = locate(uuid.toStdString(), std::string());
            if (placed.slice)
                nextMs = (placed.slice->startTimeUs + placed.slice->displayDurationUs) / 1000;
        }
    }
    closeBatchIfDone(batch);
} catch (...) {
    reportEntryFailure("ImportController::importBatchToMainTrack");
}

// --- Placement and insertion -------------------------------------------------------------------

void ImportController::placeSliceAt(VideoSlice &slice, int64_t atUs, const std::string &trackUuid) {
    const int64_t d = slice.displayDurationUs;
    session_->shiftSlicesFrom(trackUuid, atUs, d);
    slice.startTimeUs = atUs;
    bool linked = false;
    if (session_->hasProject() && session_->linkLayersEnabled() &&
        isMainTarget(session_->project().page(), trackUuid)) {
        session_->shiftOverlayLayersFrom(atUs, d);
        linked = true;
    }
    placeholderRipples_[slice.uuid].push_back(Ripple{trackUuid, atUs, d, linked});
    SPDLOG_INFO("addVideoSlice: placed at {}us on track '{}', shifted later slices by {}us", atUs, trackUuid, d);
}

bool ImportController::insertVideoSliceAndNotify(const VideoSlice &input, const std::string &trackUuid,
                                                 bool applyFillStyle) {
    if (!session_->hasProject()) {
        SPDLOG_WARN("insertVideoSliceAndNotify: no open project");
        return false;
    }
    Project &project = session_->project();
    PageState &page = project.page();
    page.ensureDefaultTracks();
    if (page.videoTracks.empty()) {
        SPDLOG_ERROR("insertVideoSliceAndNotify: videoTracks empty after ensureDefaultTracks");
        return false;
    }
    const bool photo = input.mediaInfo.type == kMediaTypePhoto;
    std::string target = trackUuid.empty() ? page.videoTracks.front().uuid : trackUuid;
    if (!findTrack(page, target)) {
        SPDLOG_WARN("insertVideoSliceAndNotify: track uuid missing in project (creating PiP lane) want={}... kind={}",
                    trackUuid.substr(0, 8), photo ? "photo" : "video");
        target = project.addVideoTrack();
        if (target.empty()) {
            SPDLOG_ERROR("insertVideoSliceAndNotify: addVideoTrack failed for missing uuid");
            return false;
        }
        Q_EMIT session_->videoTracksChanged();
    }
    VideoSlice slice = input;
    SessionPreferences *prefs = session_->preferences();
    if (applyFillStyle && prefs) {
        const bool media = target == page.videoTracks.front().uuid;
        const int mode = media ? prefs->effectiveMediaScaleMode() : prefs->effectivePipScaleMode();
        SPDLOG_INFO("[FILL-STYLE] insertVideoSliceAndNotify variant={} effective={} applied={} slice={}... track={}...",
                    media ? "Media" : "PiP", mode, !(mode == 1002 && media), slice.uuid.substr(0, 8),
                    target.substr(0, 8));
        if (!media && mode == 1002) {
            slice.scaleMode = 1000;
            resetOverlayTransform(slice, 0.8);
        } else if (mode == 1000 || mode == 1001) {
            slice.scaleMode = mode;
            if (!media)
                resetOverlayTransform(slice, 1.0);
        }
    }
    bool inserted = photo ? project.addPhotoSliceToTrack(target, slice) : project.addVideoSliceToTrack(target, slice);
    if (!inserted) {
        SPDLOG_WARN("insertVideoSliceAndNotify: track '{}' missing, falling back", target);
        if (photo) {
            inserted = project.addPhotoSliceToTrack(std::string(), slice);
        } else {
            project.addVideoSlice(slice);
            inserted = true;
        }
        if (!inserted) {
            SPDLOG_WARN("[PIP-IMPORT] insertVideoSliceAndNotify photo fallback insert failed slice={}...",
                        slice.uuid.substr(0, 8));
            return false;
        }
    }
    const Located where = locate(slice.uuid, std::string());
    if (!where.slice) {
        SPDLOG_ERROR("insertVideoSliceAndNotify: slice {} not found after insert (hint track '{}') — skipping "
                     "clipInserted",
                     slice.uuid, target);
        return false;
    }
    session_->upsertUuidLocation(slice.uuid, EditorSession::ItemLocation::Kind::VideoSlice, where.trackUuid,
                                 static_cast<size_t>(where.row));
    const QString pageId = session_->currentPageId();
    const QString trackText = QString::fromStdString(where.trackUuid);
    Q_EMIT session_->clipInserted(pageId, where.row, trackText);
    Q_EMIT session_->clipChanged(pageId, where.row, -1, trackText);
    Q_EMIT session_->projectDurationMsChanged();
    Q_EMIT session_->durationMsChanged();
    SPDLOG_INFO("addSlice: added uuid={} path={} track={} kind={}", slice.uuid, slice.mediaInfo.imagePath,
                where.trackUuid, photo ? "photo" : "video");
    return true;
}

// --- Task gate -------------------------------------------------------------------------------------

void ImportController::postToController(const QPointer<ImportController> &guard,
                                        std::function<void(ImportController *)> fn) {
    if (guard.isNull())
        return;
    // Posted to the application object, not to the controller: the guard is
    // read again on the GUI thread, where the controller is destroyed.
    QMetaObject::invokeMethod(
        QCoreApplication::instance(),
        [guard, fn = std::move(fn)] {
            if (ImportController *self = guard.data())
                fn(self);
        },
        Qt::QueuedConnection);
}

void ImportController::runTask(std::function<void()> task) {
    ++runningWorkers_;
    (void)QtConcurrent::run(QThreadPool::globalInstance(), std::move(task));
}

void ImportController::enqueueWorker(std::function<void()> task) {
    if (runningWorkers_ < kMaxRunningWorkers)
        runTask(std::move(task));
    else
        queuedWorkers_.push_back(std::move(task));
}

void ImportController::workerFinished() {
    runningWorkers_ = std::max(0, runningWorkers_ - 1);
    if (!queuedWorkers_.empty() && runningWorkers_ < kMaxRunningWorkers) {
        std::function<void()> next = std::move(queuedWorkers_.front());
        queuedWorkers_.pop_front();
        runTask(std::move(next));
    }
}

// --- Batches --------------------------------------------------------------------------------------

uint64_t ImportController::openBatch(const std::string &undoText, Batch::Kind kind) {
    const uint64_t id = nextBatchId_++;
    batches_[id].undoText = undoText;
    batches_[id].kind = kind;
    return id;
}

void ImportController::addToBatch(uint64_t batchId, const std::string &uuid) {
    auto it = batches_.find(batchId);
    if (it == batches_.end() || uuid.empty())
        return;
    it->second.waiting.insert(uuid);
    batchOfPlaceholder_[uuid] = batchId;
}

void ImportController::closeBatchIfDone(uint64_t batchId) {
    auto it = batches_.find(batchId);
    if (it != batches_.end() && it->second.waiting.empty())
        finaliseBatch(batchId);
}

bool ImportController::countDownBatchMember(const std::string &uuid, bool arrived) {
    auto owner = batchOfPlaceholder_.find(uuid);
    if (owner == batchOfPlaceholder_.end())
        return false;
    const uint64_t batchId = owner->second;
    batchOfPlaceholder_.erase(owner);
    auto it = batches_.find(batchId);
    if (it == batches_.end())
        return false;
    Batch &batch = it->second;
    if (batch.waiting.erase(uuid) == 0)
        return true;
    if (arrived)
        batch.arrived.push_back(uuid);
    SPDLOG_INFO("applyImportResult: batch item {} done, {} remaining", uuid, batch.waiting.size());
    if (batch.waiting.empty())
        finaliseBatch(batchId);
    return true;
}

void ImportController::finaliseBatch(uint64_t batchId) {
    auto it = batches_.find(batchId);
    if (it == batches_.end())
        return;
    Batch batch = std::move(it->second);
    batches_.erase(it);
    if (!session_->hasProject())
        return;
    if (batch.kind == Batch::Kind::Music) {
        finaliseMusicBatch(batch);
        return;
    }

    // One insert step per slice that arrived, ordered by track and row so
    // that redo re-inserts each at the row it holds now and undo (last
    // first) removes them in the opposite order.
    struct Step {
        size_t trackIndex;
        int row;
        VideoSlice slice;
        std::string trackUuid;
    };
    std::vector<Step> steps;
    const PageState &page = session_->project().page();
    for (const std::string &uuid : batch.arrived) {
        const Located where = locate(uuid, std::string());
        if (!where.slice)
            continue;
        size_t trackIndex = 0;
        while (trackIndex < page.videoTracks.size() && page.videoTracks[trackIndex].uuid != where.trackUuid)
            ++trackIndex;
        steps.push_back(Step{trackIndex, where.row, *where.slice, where.trackUuid});
    }
    if (steps.empty()) {
        SPDLOG_INFO("importBatchToMainTrack: no clip count change, skipping undo push");
        session_->notifyUndoStateChanged();
        return;
    }
    std::sort(steps.begin(), steps.end(), [](const Step &a, const Step &b) {
        return a.trackIndex != b.trackIndex ? a.trackIndex < b.trackIndex : a.row < b.row;
    });
    auto macro = std::make_unique<MacroCommand>(batch.undoText);
    for (const Step &step : steps)
        macro->appendChild(session_->makeInsertedClipCommand(step.slice, step.trackUuid, step.row, 0, 0, 0));
    session_->commandStack().pushNoMerge(std::move(macro));
    session_->notifyUndoStateChanged();
    SPDLOG_INFO("importBatchToMainTrack: finalised batch undo entry pushed ({} clips, '{}')", steps.size(),
                batch.undoText);
}

void ImportController::finaliseMusicBatch(const Batch &batch) {
    auto macro = std::make_unique<MacroCommand>(batch.undoText);
    for (const std::string &uuid : batch.arrived) {
        const std::optional<jx::ItemLocation<MusicItem>> where = session_->project().locateMusicItem(uuid);
        if (where)
            macro->appendChild(makeMusicInsertCommand(
                where->item(), session_->project().page().audioTracks[where->trackIndex].uuid));
    }
    if (macro->isEmpty()) {
        SPDLOG_INFO("importMusicFilesAtTime: no item count change, skipping undo push");
    } else {
        session_->commandStack().pushNoMerge(std::move(macro));
        SPDLOG_INFO("importMusicFilesAtTime: finalised batch undo entry pushed");
    }
    session_->notifyUndoStateChanged();
}

// --- Per-placeholder adjustments -------------------------------------------------------------------

void ImportController::setPlaceholderGapCap(const QString &uuid, int64_t capUs) {
    if (!uuid.isEmpty() && capUs > 0)
        placeholderGapCapsUs_[uuid.toStdString()] = capUs;
}

void ImportController::setPlaceholderRightAlignAnchor(const QString &uuid, int64_t anchorUs) {
    if (!uuid.isEmpty() && anchorUs > 0)
        placeholderRightAlignAnchorsUs_[uuid.toStdString()] = anchorUs;
}

void ImportController::setPlaceholderStartUs(const QString &uuid, int64_t startUs) {
    const Located where = locate(uuid.toStdString(), std::string());
    if (where.slice)
        where.slice->startTimeUs = startUs;
}

void ImportController::markCursorInsertPlaceholder(const QString &uuid) {
    if (!uuid.isEmpty())
        cursorInsertPlaceholders_.insert(uuid.toStdString());
}

void ImportController::forgetPlaceholder(const std::string &uuid) {
    autoStackedPlaceholders_.erase(uuid);
    placeholderRipples_.erase(uuid);
    placeholderGapCapsUs_.erase(uuid);
    placeholderRightAlignAnchorsUs_.erase(uuid);
    placeholderViews_.erase(uuid);
}

void ImportController::selectPlaceholder(const std::string &uuid, int64_t startUs, int64_t durationUs) {
    ViewBefore before{session_->selectedClipId(), session_->trimClipId(), session_->previewSelectionFrameVisible(),
                      session_->playheadUs()};
    // A placeholder selected over another one of the same import takes over
    // the view from before that import: neither of them is worth returning to.
    if (auto earlier = placeholderViews_.find(before.selectedId.toStdString()); earlier != placeholderViews_.end())
        before = earlier->second;
    placeholderViews_[uuid] = before;
    session_->selectClipForTrim(QString::fromStdString(uuid), startUs, durationUs);
}

} // namespace jx

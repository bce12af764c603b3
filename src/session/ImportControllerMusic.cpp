// Music imports: audio files onto the first audio track, each on a free lane
// at its anchor, finished by a background copy and probe.

#include <filesystem>

#include "session/EntryGuard.h"

#include <QCoreApplication>
#include <QUuid>

#include <spdlog/spdlog.h>

#include "session/SessionPreferences.h"
#include "core/MediaSourceReader.h"
#include "editor/CommandStack.h"
#include "editor/StructuralCommands.h"
#include "project/AssetImport.h"
#include "project/LaneLayout.h"
#include "project/Project.h"
#include "project/ProjectFileManager.h"
#include "session/EditorSession.h"
#include "session/ImportController.h"
#include "session/ImportProgressTracker.h"
#include "session/detail/ImportHelpers.h"
#include "session/detail/ImportTasks.h"
#include "utils/Log.h"

namespace jx {

namespace {

constexpr int64_t kMusicFallbackDurationUs = 5'000'000;
// A duration change up to this much keeps a pinned item on its lane.
constexpr int64_t kLaneKeepToleranceUs = 1000;

struct MusicTaskInputs {
    QString uuid;
    QString sourcePath;
    QString trackUuid;
    std::string musicDir;
    bool copyIntoProject = true;
    bool batch = false;
    const char *entry = "addMusicItemAtUs";
    std::shared_ptr<std::atomic<bool>> cancelFlag;
};

MusicImportResult runMusicImportTask(const MusicTaskInputs &in) {
    MusicImportResult result;
    result.uuid = in.uuid;
    result.trackUuid = in.trackUuid;
    result.batch = in.batch;
    const std::string source = in.sourcePath.toStdString();
    try {
        if (in.cancelFlag && in.cancelFlag->load(std::memory_order_acquire)) {
            SPDLOG_INFO("{} (worker): cancelled for '{}'", in.entry, source);
            return result;
        }
        std::string finalPath = source;
        if (in.copyIntoProject) {
            finalPath = importAssetTo(std::filesystem::u8path(source), std::filesystem::u8path(in.musicDir));
            if (finalPath.empty()) {
                SPDLOG_ERROR("{} (worker): importAssetTo failed for {}", in.entry, source);
                return result;
            }
        }
        int64_t duration = 0;
        MediaSourceReader reader;
        if (reader.open(finalPath) == 0)
            duration = reader.info().durationUs;
        if (duration <= 0) {
            SPDLOG_WARN("{} (worker): probe yielded no duration for '{}', keeping fallback {}us", in.entry,
                        finalPath, kMusicFallbackDurationUs);
            duration = kMusicFallbackDurationUs;
        }
        result.path = QString::fromStdString(finalPath);
        result.durationUs = duration;
        result.ok = true;
    } catch (const std::exception &e) {
        SPDLOG_ERROR("{} (worker): import of '{}' failed: {}", in.entry, source, e.what());
        result = MusicImportResult{in.uuid, in.trackUuid, {}, 0, in.batch, false};
    }
    return result;
}

} // namespace

QString ImportController::addMusicItem(const QString &assetPath, const QString &displayName) try {
    return insertMusicPlaceholder(assetPath, displayName, 0, false, false, "addMusicItem");
} catch (...) {
    reportEntryFailure("ImportController::addMusicItem");
    return {};
}

QString ImportController::addMusicItemAtPlayhead(const QString &assetPath, const QString &displayName) try {
    return addMusicItemAtUs(assetPath, -1, displayName, false);
} catch (...) {
    reportEntryFailure("ImportController::addMusicItemAtPlayhead");
    return {};
}

QString ImportController::addMusicItemAtUs(const QString &assetPath, qlonglong anchorUs, const QString &displayName,
                                           bool suppressUndo) try {
    if (anchorUs < 0)
        anchorUs = std::max<int64_t>(0, session_->playheadUs());
    return insertMusicPlaceholder(assetPath, displayName, anchorUs, true, suppressUndo, "addMusicItemAtUs");
} catch (...) {
    reportEntryFailure("ImportController::addMusicItemAtUs");
    return {};
}

QString ImportController::insertMusicPlaceholder(const QString &assetPath, const QString &displayName,
                                                 int64_t anchorUs, bool onFreeLane, bool suppressUndo,
                                                 const char *entry) {
    if (!session_->hasProject()) {
        SPDLOG_ERROR("{}: no open project", entry);
        return {};
    }
    JX_OPLOG("EditorSession::{}: path={} anchorUs={}", entry, assetPath.toStdString(), anchorUs);
    renewCancelFlagIfIdle();
    Project &project = session_->project();
    PageState &page = project.page();
    page.ensureDefaultTracks();
    if (page.audioTracks.empty()) {
        SPDLOG_ERROR("{}: audioTracks empty after ensureDefaultTracks", entry);
        return {};
    }
    AudioTrack &track = page.audioTracks.front();
    MusicItem item;
    item.uuid = QUuid::createUuid().toString(QUuid::WithoutBraces).toStdString();
    item.path = assetPath.toStdString();
    item.name = displayName.isEmpty() ? session_detail::fileNamePart(assetPath).toStdString()
                                      : displayName.toStdString();
    item.startTimeUs = anchorUs;
    item.sliceDurationUs = kMusicFallbackDurationUs;
    item.durationUs = kMusicFallbackDurationUs;
    if (onFreeLane) {
        item.laneIndex = session_detail::freeAudioLane(track, anchorUs, anchorUs + kMusicFallbackDurationUs, std::string());
        item.lanePinned = true;
    }
    const std::string trackUuid = track.uuid;
    if (!project.addMusicItemToTrack(trackUuid, item)) {
        SPDLOG_ERROR("{}: addMusicItemToTrack failed for '{}'", entry, trackUuid);
        return {};
    }
    const std::optional<jx::ItemLocation<MusicItem>> placed = project.locateMusicItem(item.uuid);
    const int row = placed ? placed->row : 0;
    session_->upsertUuidLocation(item.uuid, EditorSession::ItemLocation::Kind::MusicItem, trackUuid,
                                 static_cast<size_t>(row));
    const QString trackText = QString::fromStdString(trackUuid);
    Q_EMIT session_->musicInserted(session_->currentPageId(), row, trackText);
    Q_EMIT session_->projectDurationMsChanged();
    SPDLOG_INFO("{}: placeholder uuid={} startUs={} lane={} (track={})", entry, item.uuid, anchorUs, item.laneIndex,
                trackUuid);
    const QString uuid = QString::fromStdString(item.uuid);
    if (onFreeLane)
        session_->selectClipForTrim(uuid, anchorUs, kMusicFallbackDurationUs);

    MusicTaskInputs inputs;
    inputs.uuid = uuid;
    inputs.sourcePath = assetPath;
    inputs.trackUuid = trackText;
    inputs.musicDir = ProjectFileManager::customMusicDir(project.projectDir()).string();
    inputs.copyIntoProject = !session_->preferences() || session_->preferences()->backupUsedMaterials();
    // Items added at time 0 without a lane never get an undo entry.
    inputs.batch = suppressUndo || !onFreeLane;
    inputs.entry = entry;
    inputs.cancelFlag = batchCancelFlag_;
    enqueueAnsweringTask<MusicImportResult>([inputs] { return runMusicImportTask(inputs); }, &ImportController::applyMusicImportResult,
                                  &MusicImportResult::uuid, uuid, "applyMusicImportResult");
    return uuid;
}

void ImportController::importMusicFilesAtTime(const QStringList &paths, qlonglong anchorUs) try {
    if (!session_->hasProject() || paths.isEmpty())
        return;
    renewCancelFlagIfIdle();
    if (paths.size() == 1) {
        addMusicItemAtUs(paths.front(), anchorUs, QString(), false);
        return;
    }
    PageState &page = session_->project().page();
    page.ensureDefaultTracks();
    if (page.audioTracks.empty()) {
        SPDLOG_ERROR("importMusicFilesAtTime: audioTracks empty after ensureDefaultTracks");
        return;
    }
    const uint64_t batch = openBatch("Import audio clips", Batch::Kind::Music);
    for (const QString &path : paths) {
        const QString uuid = addMusicItemAtUs(path, anchorUs, QString(), true);
        if (!uuid.isEmpty())
            addToBatch(batch, uuid.toStdString());
    }
    closeBatchIfDone(batch);
} catch (...) {
    reportEntryFailure("ImportController::importMusicFilesAtTime");
}

bool ImportController::removeMusicItemAndNotify(const std::string &uuid) {
    if (!session_->hasProject())
        return false;
    Project &project = session_->project();
    const std::optional<jx::ItemLocation<MusicItem>> where = project.locateMusicItem(uuid);
    if (!where)
        return false;
    const int row = where->row;
    const QString trackText = QString::fromStdString(project.page().audioTracks[where->trackIndex].uuid);
    project.removeMusicItem(uuid);
    session_->rebuildUuidIndex();
    session_->rebuildCompositionSnapshot();
    session_->remapSelectionUuid(QString::fromStdString(uuid), QString());
    Q_EMIT session_->musicRemoved(session_->currentPageId(), row, trackText);
    Q_EMIT session_->projectDurationMsChanged();
    return true;
}

std::unique_ptr<UndoCommand> ImportController::makeMusicInsertCommand(const MusicItem &item,
                                                                      const std::string &trackUuid) {
    QPointer<ImportController> guard(this);
    auto reAdd = [guard, item, trackUuid] {
        ImportController *self = guard.data();
        if (!self || !self->session_->hasProject())
            return false;
        Project &project = self->session_->project();
        if (!project.addMusicItemToTrack(trackUuid, item)) {
            SPDLOG_ERROR("applyMusicImportResult (redo): addMusicItemToTrack failed for '{}'", trackUuid);
            return false;
        }
        const std::optional<jx::ItemLocation<MusicItem>> where = project.locateMusicItem(item.uuid);
        const int row = where ? where->row : 0;
        self->session_->upsertUuidLocation(item.uuid, EditorSession::ItemLocation::Kind::MusicItem, trackUuid,
                                           static_cast<size_t>(row));
        Q_EMIT self->session_->musicInserted(self->session_->currentPageId(), row, QString::fromStdString(trackUuid));
        Q_EMIT self->session_->projectDurationMsChanged();
        return true;
    };
    auto remove = [guard, uuid = item.uuid] {
        ImportController *self = guard.data();
        return self && self->removeMusicItemAndNotify(uuid);
    };
    return std::make_unique<AddClipCommand>(item.uuid, std::move(reAdd), std::move(remove));
}

void ImportController::applyMusicImportResult(const MusicImportResult &result) {
    const std::string uuid = result.uuid.toStdString();
    if (!session_->hasProject()) {
        SPDLOG_WARN("applyMusicImportResult: project closed mid-import for item {}", uuid);
        endUnappliedPlaceholder(result.uuid);
        return;
    }
    Project &project = session_->project();
    const std::optional<jx::ItemLocation<MusicItem>> where = project.locateMusicItem(uuid);
    if (!where) {
        SPDLOG_WARN("applyMusicImportResult: item {} no longer exists (user-deleted before copy/probe finished)",
                    uuid);
        endUnappliedPlaceholder(result.uuid);
        return;
    }
    if (!result.ok) {
        SPDLOG_WARN("applyMusicImportResult: import failed for item {}, removing", uuid);
        removeMusicItemAndNotify(uuid);
        endUnappliedPlaceholder(result.uuid);
        return;
    }
    // The item is patched where it is now, on whatever audio track holds it.
    AudioTrack &track = project.page().audioTracks[where->trackIndex];
    MusicItem &item = where->item();
    const int64_t oldDuration = item.sliceDurationUs;
    item.path = result.path.toStdString();
    item.sliceDurationUs = result.durationUs;
    item.durationUs = result.durationUs;
    if (item.lanePinned && std::abs(result.durationUs - oldDuration) > kLaneKeepToleranceUs)
        item.laneIndex = session_detail::freeAudioLane(track, item.startTimeUs, item.startTimeUs + item.sliceDurationUs, item.uuid);
    const MusicItem patched = item;
    project.recalculateDuration();
    Q_EMIT session_->musicChanged(session_->currentPageId(), where->row, QString::fromStdString(track.uuid));
    Q_EMIT session_->projectDurationMsChanged();
    project.markModified();
    session_->rebuildCompositionSnapshot();
    SPDLOG_INFO("applyMusicImportResult: patched item {} durationUs={} lane={}", uuid, patched.sliceDurationUs,
                patched.laneIndex);
    if (!countDownBatchMember(uuid, true) && !result.batch) {
        session_->commandStack().pushNoMerge(makeMusicInsertCommand(patched, track.uuid));
        session_->notifyUndoStateChanged();
    }
    if (ImportProgressTracker *tracker = session_->importProgress())
        tracker->markDone(result.uuid);
}

} // namespace jx

// Project life cycle of the session: open, new, save, close, rename, the
// return to a clean playback and history state, the project-state broadcast,
// and the autosave snapshots with their recovery.

#include <chrono>
#include <cmath>
#include <filesystem>

#include <QDateTime>
#include <QPointer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTimer>

#include "editor/CommandStack.h"
#include "editor/UnfinishedSessionScan.h"
#include "project/JsonFieldAccess.h"
#include "project/PageRepairs.h"
#include "project/Project.h"
#include "render/TitleTemplateRegistry.h"
#include "session/EditorSession.h"
#include "session/RecordVoiceController.h"
#include "core/MediaSourceCache.h"
#include "core/PreviewFrameProvider.h"
#include "session/PlaybackController.h"
#include "session/ThumbnailServices.h"
#include "session/detail/SessionPaths.h"
#include "utils/JsonFile.h"
#include "utils/Log.h"

namespace fs = std::filesystem;

namespace jx {

namespace {

constexpr int kNewProjectCanvasSide = 1080;

std::string folderText(const fs::path &folder) {
    std::string text = folder.generic_string();
    std::replace(text.begin(), text.end(), '\\', '/');
    return text;
}

// The project folder's last component, which names the project.
QString folderUuid(const fs::path &folder) {
    fs::path p = folder;
    while (!p.empty() && p.filename().empty() && p != p.root_path())
        p = p.parent_path();
    return QString::fromStdString(p.filename().string());
}

// The title the editor shows: the brief's name, else the folder's name.
QString displayTitle(const Project &project) {
    const std::string &name = project.folder().brief().name;
    if (!name.empty())
        return QString::fromStdString(name);
    return folderUuid(project.projectDir());
}

int64_t nowMs() {
    return std::chrono::duration_cast<std::chrono::milliseconds>(
               std::chrono::system_clock::now().time_since_epoch())
        .count();
}

} // namespace

// --- Shared steps ----------------------------------------------------------------

void EditorSession::resetTransientPlaybackState() {
    commandStack_->clear();
    notifyUndoStateChanged();
    // The pipelines of the previous project go before its state does.
    if (playback_)
        playback_->stop();
    playheadUs_.store(0);
    playing_.store(false);
    clearPreviewSolo();
    if (primaryCache_)
        primaryCache_->clear();
    if (secondaryCache_)
        secondaryCache_->clear();
    if (frameProvider_) {
        // The preview is drawn again when the first picture of the main
        // track arrives, and decodes at the main track's frame rate.
        QPointer<EditorSession> self(this);
        frameProvider_->setFrameReadyCallback([self] {
            if (self)
                QMetaObject::invokeMethod(self, &EditorSession::previewFrameSourceChanged, Qt::QueuedConnection);
        });
        if (project_->isOpen() && !project_->page().videoTracks.empty())
            for (const VideoSlice &slice : project_->page().videoTracks.front().items)
                if (slice.mediaInfo.type == kMediaTypeVideo && slice.mediaInfo.fps > 0.0) {
                    frameProvider_->setFrameRate(int32_t(std::lround(slice.mediaInfo.fps)));
                    break;
                }
        frameProvider_->markSlotsStale();
    }
}

bool EditorSession::projectFolderPresent(bool announce) {
    if (!project_->isOpen() || project_->folder().rootExists())
        return true;
    const bool isNew = !projectFolderMissing_;
    projectFolderMissing_ = true;
    const QString folder = QString::fromStdString(project_->projectDir().generic_string());
    if (isNew) {
        SPDLOG_ERROR("EditorSession: the project folder '{}' no longer exists; edits cannot be saved there", folder);
        Q_EMIT projectFolderMissingChanged();
    }
    if (isNew || announce)
        Q_EMIT projectFolderLost(folder);
    return false;
}

bool EditorSession::saveProjectAs(const QString &parentFolder) try {
    if (!project_->isOpen() || parentFolder.isEmpty())
        return false;
    const fs::path target = fs::path(parentFolder.toStdString()) / project_->projectDir().filename();
    if (!project_->saveTo(target)) {
        SPDLOG_ERROR("EditorSession::saveProjectAs: the project could not be saved into '{}'", parentFolder);
        return false;
    }
    SPDLOG_INFO("EditorSession::saveProjectAs: project saved to '{}'", target.generic_string());
    writeProjectCover();
    discardSnapshotAfterCleanSave();
    emitProjectStateSignals();
    return true;
} catch (...) {
    reportEntryFailure("saveProjectAs");
    return false;
}

void EditorSession::emitProjectStateSignals() {
    const bool missing = project_->isOpen() && !project_->folder().rootExists();
    if (missing != projectFolderMissing_) {
        projectFolderMissing_ = missing;
        Q_EMIT projectFolderMissingChanged();
    }
    Q_EMIT projectChanged();
    Q_EMIT projectCanvasSizeChanged();
    Q_EMIT originalProjectCanvasSizeChanged();
    Q_EMIT coverChanged();
    Q_EMIT currentPageChanged();
    Q_EMIT playheadMsChanged();
    Q_EMIT durationMsChanged();
    Q_EMIT playingChanged();
}

void EditorSession::applyInitialSelection(bool logSelection) {
    const VideoSlice *first = nullptr;
    if (project_->isOpen() && !project_->page().videoTracks.empty()) {
        for (const VideoSlice &slice : project_->page().videoTracks.front().items)
            if (!first || slice.startTimeUs < first->startTimeUs)
                first = &slice;
    }
    setSelectedClipIdInternal(first ? QString::fromStdString(first->uuid) : QString());
    setPreviewSelectionFrameVisibleInternal(first != nullptr);
    setTrimClipIdInternal(QString());
    if (!first)
        return;
    setPlayheadUs(first->startTimeUs);
    if (logSelection)
        SPDLOG_INFO("EditorSession::openProject: auto-selected first main-track slice uuid={}", first->uuid);
}

// --- Open, new, save, close --------------------------------------------------------

void EditorSession::openProject(const QString &path) try {
    const bool hadProject = project_->isOpen();
    const fs::path folder = fs::path(path.toStdString());
    if (!project_->open(folder)) {
        SPDLOG_ERROR("EditorSession::openProject failed for path: {}", path);
        // The model closed the previous project before it failed to load the
        // new one; the session must not keep serving the old one's state.
        if (hadProject && !project_->isOpen()) {
            resetTransientPlaybackState();
            projectTitle_.clear();
            setSelectedClipIdInternal(QString());
            setTrimClipIdInternal(QString());
            setPreviewSelectionFrameVisibleInternal(false);
            emitProjectStateSignals();
        }
        return;
    }

    const fs::path titleTemplates = project_->projectDir() / "TitleTemplate";
    std::error_code error;
    tpl::setProjectTitleTemplateDir(fs::is_directory(titleTemplates, error) ? titleTemplates : fs::path());
    runFilterPathHeal();
    if (project_->normalizeMainTrackLeadingGap()) {
        SPDLOG_INFO("EditorSession::openProject: normalized main-track leading gap to t=0");
        if (!project_->save(true))
            SPDLOG_WARN("EditorSession::openProject: leading-gap save failed; normalisation will repeat next open");
    }
    checkMainTrackContiguity(project_->page(), "openProject");
    resetTransientPlaybackState();
    projectTitle_ = displayTitle(*project_);
    runOpenTimeRepairs();

    applyInitialSelection(true);
    emitProjectStateSignals();

    QTimer::singleShot(0, this, [this] {
        if (project_->isOpen())
            Q_EMIT playheadMsChanged();
    });
} catch (...) {
    reportEntryFailure("openProject");
}

void EditorSession::newProject(const QString &path) try {
    tpl::setProjectTitleTemplateDir(fs::path());
    QString normalized = path;
    normalized.replace(QLatin1Char('\\'), QLatin1Char('/'));
    const fs::path target(normalized.toStdString());
    const std::string name = target.filename().string();
    if (!project_->create(target.parent_path(), name, kNewProjectCanvasSide, kNewProjectCanvasSide)) {
        SPDLOG_ERROR("EditorSession::newProject failed for path: {}", path);
        return;
    }
    resetTransientPlaybackState();
    projectTitle_ = displayTitle(*project_);
    applyInitialSelection(false);
    emitProjectStateSignals();
} catch (...) {
    reportEntryFailure("newProject");
}

void EditorSession::saveProject() try {
    if (!project_->isOpen())
        return;
    if (!projectFolderPresent(true)) {
        // Kept in the autosave snapshot until the user saves elsewhere.
        if (project_->isModified())
            writeSnapshotFile(currentSnapshotPath());
        return;
    }
    if (!project_->save(false)) {
        SPDLOG_ERROR("EditorSession::saveProject failed");
        return;
    }
    writeProjectCover();
    discardSnapshotAfterCleanSave();
} catch (...) {
    reportEntryFailure("saveProject");
}

void EditorSession::closeProject() try {
    if (!project_->isOpen())
        return;

    // Unsaved edits are never dropped: they go to the project folder, else
    // to a fresh autosave snapshot; when neither works the project stays open.
    bool changesKeptInSnapshot = false;
    if (project_->isModified() && !project_->save(false)) {
        const QString snapshotPath = currentSnapshotPath();
        if (writeSnapshotFile(snapshotPath)) {
            SPDLOG_ERROR("EditorSession::closeProject: save-on-close failed; unsaved edits kept in snapshot '{}'",
                         snapshotPath);
            changesKeptInSnapshot = true;
        } else {
            SPDLOG_ERROR("EditorSession::closeProject: save-on-close failed and no snapshot could be written; the "
                         "project stays open");
            Q_EMIT closeFailed(QStringLiteral("The project could not be saved; it stays open."));
            return;
        }
    }

    // Per-project services (proxies, reversed clips, render cache,
    // pipelines, media caches) are torn down here once they belong to the
    // session.
    thumbnails_->onProjectClosed();
    abandonSrtImportsOnClose();
    if (changesKeptInSnapshot) {
        project_->closeDiscardingChanges();
    } else if (!project_->close()) {
        // Saved a moment ago, so this only happens when the folder vanished
        // in between; keep the edits the same way.
        if (!writeSnapshotFile(currentSnapshotPath())) {
            SPDLOG_ERROR("EditorSession::closeProject: save-on-close failed and no snapshot could be written; the "
                         "project stays open");
            Q_EMIT closeFailed(QStringLiteral("The project could not be saved; it stays open."));
            return;
        }
        project_->closeDiscardingChanges();
    }
    resetTransientPlaybackState();
    if (playback_)
        playback_->removeCoverPreviewFile();
    projectTitle_.clear();
    setSelectedClipIdInternal(QString());
    setTrimClipIdInternal(QString());
    setPreviewSelectionFrameVisibleInternal(false);
    if (recordVoice_ && recordProperties_.panelOpen)
        recordVoice_->resetForProjectClose();
    emitProjectStateSignals();
} catch (...) {
    reportEntryFailure("closeProject");
}

void EditorSession::setProjectTitle(const QString &name) try {
    const QString trimmed = name.trimmed();
    if (trimmed.isEmpty() || trimmed == projectTitle_)
        return;
    projectTitle_ = trimmed;
    if (project_->isOpen()) {
        project_->folder().brief().name = trimmed.toStdString();
        // The brief is written by the project's save: without this the new
        // name would reach the disk only by chance with some later edit.
        project_->markModified();
    }
    emitProjectStateSignals();
} catch (...) {
    reportEntryFailure("setProjectTitle");
}

// --- Autosave and recovery -----------------------------------------------------------

QString EditorSession::currentSnapshotPath() const {
    if (!project_->isOpen())
        return {};
    return detail::snapshotPathIn(detail::sessionsFolder(), folderUuid(project_->projectDir()));
}

bool EditorSession::writeSnapshotFile(const QString &path) {
    if (path.isEmpty())
        return false;
    const QString folder = QFileInfo(path).absolutePath();
    if (!QDir().mkpath(folder))
        return false;
    return project_->saveSnapshot(fs::path(path.toStdString()), folderText(project_->projectDir()),
                                  projectTitle_.toStdString(), nowMs());
}

void EditorSession::discardSnapshotAfterCleanSave() {
    const QString path = currentSnapshotPath();
    if (path.isEmpty() || !QFileInfo::exists(path))
        return;
    if (QFile::remove(path))
        SPDLOG_INFO("snapshot discarded after clean save: '{}'", path);
    else
        SPDLOG_WARN("snapshot discard failed after clean save: '{}'", path);
}

void EditorSession::onAutoSaveTick() {
    if (!project_->isOpen() || !project_->isModified())
        return;
    // The snapshot is written before the save, so the case it exists for (a
    // save that fails on a read-only folder or a full disk) still finds the
    // edits kept in the cache.
    bool snapshotWritten = false;
    const QString path = detail::sessionsFolder().isEmpty() ? QString() : currentSnapshotPath();
    if (!path.isEmpty()) {
        snapshotWritten = writeSnapshotFile(path);
        if (snapshotWritten)
            SPDLOG_INFO("autosave snapshot written: '{}'", path);
        else
            SPDLOG_WARN("autosave snapshot write failed: '{}'", path);
    }
    if (!projectFolderPresent(false))
        return;
    if (!project_->save(false)) {
        SPDLOG_ERROR("auto-save: failed to save project");
        return;
    }
    SPDLOG_INFO("auto-save: saved project");
    // A snapshot older than what was just saved must not be offered later.
    if (!snapshotWritten)
        discardSnapshotAfterCleanSave();
}

QVariantList EditorSession::unfinishedSessions() try {
    const QString excluded = project_->isOpen() ? folderUuid(project_->projectDir()) : QString();
    const QVariantList list = scanUnfinishedSessionSnapshots(detail::sessionsFolder(), excluded, 0);
    SPDLOG_INFO("found {} unfinished sessions", list.size());
    return list;
} catch (...) {
    reportEntryFailure("unfinishedSessions");
    return {};
}

bool EditorSession::recoverSnapshot(const QString &uuid) try {
    const QString folder = detail::sessionsFolder();
    const QString path = detail::snapshotPathIn(folder, uuid);
    if (path.isEmpty() || !detail::isDirectlyInsideFolder(path, folder)) {
        SPDLOG_WARN("recoverSnapshot: empty path for uuid '{}'", uuid);
        return false;
    }
    const std::optional<nlohmann::json> document = readJsonFromFile(fs::path(path.toStdString()));
    if (!document || !document->is_object()) {
        SPDLOG_WARN("recoverSnapshot: failed to read '{}'", path);
        return false;
    }
    const auto original = document->find("originalPath");
    if (original == document->end() || !original->is_string()) {
        SPDLOG_WARN("recoverSnapshot: missing 'originalPath' in '{}'", path);
        return false;
    }
    const std::string originalPath = original->get<std::string>();
    if (originalPath.empty() || !QFileInfo::exists(QString::fromStdString(originalPath))) {
        SPDLOG_WARN("recoverSnapshot: original path '{}' missing", originalPath);
        return false;
    }

    openProject(QString::fromStdString(originalPath));
    if (!project_->isOpen()) {
        SPDLOG_WARN("recoverSnapshot: openProject('{}') failed", originalPath);
        return false;
    }

    // The state is checked like a project file: anything but an object is
    // refused (it would read as an empty page that the next save writes over
    // the project), and the file stays where it is for inspection.
    PageState state;
    try {
        const auto stateMember = document->find("state");
        if (stateMember == document->end())
            throw std::runtime_error("no 'state' member");
        if (!stateMember->is_object())
            throw std::runtime_error(std::string("'state' holds a JSON ") + stateMember->type_name() +
                                     ", not an object");
        ScopedProjectDirectory scope(folderText(project_->projectDir()));
        from_json(*stateMember, state);
    } catch (const std::exception &e) {
        SPDLOG_WARN("recoverSnapshot: state parse failed: {}", e.what());
        SPDLOG_WARN("recoverSnapshot: snapshot '{}' is not applied and kept for inspection", path);
        return false;
    }
    // A stored state gets the repairs a load from the folder makes.
    repairTimesAndRates(state);
    state.ensureDefaultTracks();
    state.ensureTrackUuids();
    clampMainVideoLanes(state);
    Project::repairTransitionsOnLoad(state);
    project_->page() = std::move(state);
    project_->recalculateDuration();
    project_->markModified();
    rebuildCompositionSnapshot();
    rebuildUuidIndex();
    emitProjectStateSignals();
    SPDLOG_INFO("snapshot recovered: uuid={} originalPath='{}'", uuid, originalPath);
    return true;
} catch (...) {
    reportEntryFailure("recoverSnapshot");
    return false;
}

bool EditorSession::discardSnapshot(const QString &uuid) try {
    const QString folder = detail::sessionsFolder();
    const QString path = detail::snapshotPathIn(folder, uuid);
    if (path.isEmpty() || !detail::isDirectlyInsideFolder(path, folder) || !QFileInfo::exists(path))
        return false;
    if (QFile::remove(path)) {
        SPDLOG_INFO("snapshot discarded: '{}'", path);
        return true;
    }
    SPDLOG_WARN("snapshot discard failed: '{}'", path);
    return false;
} catch (...) {
    reportEntryFailure("discardSnapshot");
    return false;
}

} // namespace jx

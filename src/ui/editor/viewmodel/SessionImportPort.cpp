#include "ui/editor/viewmodel/SessionImportPort.h"

#include "session/EditorSession.h"
#include "session/ImportController.h"
#include "session/ImportProgressTracker.h"
#include "utils/Log.h"

namespace jx {

SessionImportPort::SessionImportPort(EditorSession *session) : session_(session) {}

ImportController *SessionImportPort::importer() const {
    ImportController *controller = session_ ? session_->importer() : nullptr;
    if (!controller)
        SPDLOG_WARN("SessionImportPort: no import controller; the import is dropped");
    return controller;
}

QString SessionImportPort::addVideoSliceToTrack(const QString &path, const QString &trackUuid, qlonglong insertionMs,
                                                int pinnedLane) {
    auto *c = importer();
    return c ? c->addVideoSliceToTrack(path, trackUuid, insertionMs, pinnedLane) : QString();
}

QString SessionImportPort::addPhotoSliceToTrack(const QString &path, const QString &trackUuid, qlonglong insertionMs,
                                                int pinnedLane, bool suppressUndo, bool isAnimated,
                                                bool useFitThumbnail) {
    auto *c = importer();
    return c ? c->addPhotoSliceToTrack(path, trackUuid, insertionMs, pinnedLane, suppressUndo, isAnimated,
                                       useFitThumbnail)
             : QString();
}

QString SessionImportPort::addMusicItem(const QString &path, const QString &displayName) {
    auto *c = importer();
    return c ? c->addMusicItem(path, displayName) : QString();
}

QString SessionImportPort::addMusicItemAtPlayhead(const QString &path, const QString &displayName) {
    auto *c = importer();
    return c ? c->addMusicItemAtPlayhead(path, displayName) : QString();
}

QString SessionImportPort::addMusicItemAtUs(const QString &path, qlonglong anchorUs, const QString &displayName,
                                            bool suppressUndo) {
    auto *c = importer();
    return c ? c->addMusicItemAtUs(path, anchorUs, displayName, suppressUndo) : QString();
}

void SessionImportPort::importBatchToMainTrack(const QStringList &paths, qlonglong insertionMs) {
    if (auto *c = importer())
        c->importBatchToMainTrack(paths, insertionMs);
}

void SessionImportPort::importMusicFilesAtTime(const QStringList &paths, qlonglong anchorUs) {
    if (auto *c = importer())
        c->importMusicFilesAtTime(paths, anchorUs);
}

void SessionImportPort::importPipImageFilesToTrack(const QStringList &paths, const QString &trackUuid,
                                                   qlonglong insertionMs) {
    if (auto *c = importer())
        c->importPipImageFilesToTrack(paths, trackUuid, insertionMs);
}

void SessionImportPort::importPipImageFilesOnNewLane(const QStringList &paths, const QString &trackUuid,
                                                     qlonglong insertionMs, bool aboveTop) {
    if (auto *c = importer())
        c->importPipImageFilesOnNewLane(paths, trackUuid, insertionMs, aboveTop);
}

void SessionImportPort::importPipVideoFilesToTrack(const QStringList &paths, const QString &trackUuid,
                                                   qlonglong insertionMs) {
    if (auto *c = importer())
        c->importPipVideoFilesToTrack(paths, trackUuid, insertionMs);
}

void SessionImportPort::importPipVideoFilesOnNewLane(const QStringList &paths, const QString &trackUuid,
                                                     qlonglong insertionMs, bool aboveTop) {
    if (auto *c = importer())
        c->importPipVideoFilesOnNewLane(paths, trackUuid, insertionMs, aboveTop);
}

void SessionImportPort::beginBatch(int n) {
    if (session_ && session_->importProgress())
        session_->importProgress()->beginBatch(n);
}

void SessionImportPort::markItemFinished(const QString &key, bool ok) {
    ImportProgressTracker *tracker = session_ ? session_->importProgress() : nullptr;
    if (!tracker)
        return;
    if (ok)
        tracker->markDone(key);
    else
        tracker->markFailed(key);
}

} // namespace jx

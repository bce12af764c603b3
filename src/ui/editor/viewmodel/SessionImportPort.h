#pragma once
// The import port over the session's import controller and its progress
// tracker. The overlay imports onto a new lane are not offered by the
// controller yet: they import onto the given track and say so in the log.

#include <QPointer>

#include "ui/editor/viewmodel/EditorPorts.h"

namespace jx {

class EditorSession;
class ImportController;

class SessionImportPort : public ImportPort {
public:
    explicit SessionImportPort(EditorSession *session);

    QString addVideoSliceToTrack(const QString &path, const QString &trackUuid, qlonglong insertionMs,
                                 int pinnedLane) override;
    QString addPhotoSliceToTrack(const QString &path, const QString &trackUuid, qlonglong insertionMs, int pinnedLane,
                                 bool suppressUndo, bool isAnimated, bool useFitThumbnail) override;
    QString addMusicItem(const QString &path, const QString &displayName) override;
    QString addMusicItemAtPlayhead(const QString &path, const QString &displayName) override;
    QString addMusicItemAtUs(const QString &path, qlonglong anchorUs, const QString &displayName,
                             bool suppressUndo) override;
    void importBatchToMainTrack(const QStringList &paths, qlonglong insertionMs) override;
    void importMusicFilesAtTime(const QStringList &paths, qlonglong anchorUs) override;
    void importPipImageFilesToTrack(const QStringList &paths, const QString &trackUuid,
                                    qlonglong insertionMs) override;
    void importPipImageFilesOnNewLane(const QStringList &paths, const QString &trackUuid, qlonglong insertionMs,
                                      bool aboveTop) override;
    void importPipVideoFilesToTrack(const QStringList &paths, const QString &trackUuid,
                                    qlonglong insertionMs) override;
    void importPipVideoFilesOnNewLane(const QStringList &paths, const QString &trackUuid, qlonglong insertionMs,
                                      bool aboveTop) override;
    void beginBatch(int n) override;
    void markItemFinished(const QString &key, bool ok) override;

private:
    // Null once the session is gone or has no controller.
    ImportController *importer() const;

    QPointer<EditorSession> session_;
};

} // namespace jx

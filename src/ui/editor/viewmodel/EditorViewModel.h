#pragma once
// The editor page's entry point for bringing material into the open project:
// file imports of every kind, text items, title-template drops, SRT imports
// and the six drop destinations of the preview canvas. It checks file types
// by suffix, reports a refused type through importTypeMismatch, hands the
// work to the import controller, the clip edit controller or the session, and
// asks the timeline view model (by method name) to unfold or reveal the
// result. Without a session every operation does nothing.

#include <QHash>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QtQml/qqmlregistration.h>

#include "session/detail/ImportHelpers.h" // isVideoFilePath, isImageFilePath

namespace jx {

class ClipEditPort;
class EditorSession;
class ImportPort;
class TimelineViewModel;

bool isMusicSourcePath(const QString &path);
bool isSubtitleFilePath(const QString &path);
// The lower-cased suffix of the file name, never of a folder on the path.
QString fileExtensionForReport(const QString &path);

class EditorViewModel : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Injected by CompositionRoot")

public:
    explicit EditorViewModel(EditorSession *session = nullptr, TimelineViewModel *timeline = nullptr,
                             QObject *parent = nullptr);

    void setImportPort(ImportPort *port) { import_ = port; }
    void setClipEditPort(ClipEditPort *port) { clipEdit_ = port; }
    int pendingSrtImportCount() const { return static_cast<int>(pendingSrt_.size()); }

    Q_INVOKABLE void importVideoFile(const QString &path, qlonglong insertionMs = -1);
    Q_INVOKABLE void importVideoFileToTrack(const QString &path, const QString &trackUuid,
                                            qlonglong insertionMs = -1, bool fromDrag = false);
    Q_INVOKABLE void importPhotoFile(const QString &path);
    Q_INVOKABLE void importPhotoFileToTrack(const QString &path, const QString &trackUuid,
                                            qlonglong insertionMs = -1, bool fromDrag = false);
    Q_INVOKABLE void importVideoOrPhotoFileToTrack(const QString &path, const QString &trackUuid,
                                                   qlonglong insertionMs = -1, bool fromDrag = false);
    Q_INVOKABLE void importVideoOrPhotoFileToTrackOnNewLane(const QString &path, const QString &trackUuid,
                                                            qlonglong insertionMs, bool aboveTop);

    Q_INVOKABLE void importBatchToMainTrack(const QStringList &paths, qlonglong insertionMs = -1);
    Q_INVOKABLE void importPipImageFilesToTrack(const QStringList &paths, const QString &trackUuid,
                                                qlonglong insertionMs = -1);
    Q_INVOKABLE void importPipImageFilesOnNewLane(const QStringList &paths, const QString &trackUuid,
                                                  qlonglong insertionMs, bool aboveTop);
    Q_INVOKABLE void importPipVideoFilesToTrack(const QStringList &paths, const QString &trackUuid,
                                                qlonglong insertionMs = -1);
    Q_INVOKABLE void importPipVideoFilesOnNewLane(const QStringList &paths, const QString &trackUuid,
                                                  qlonglong insertionMs, bool aboveTop);

    Q_INVOKABLE void importMusicFile(const QString &path);
    Q_INVOKABLE void importMusicFileAtPlayhead(const QString &path);
    Q_INVOKABLE void importMusicFileAtTime(const QString &path, qlonglong insertionMs = -1,
                                           const QString &displayName = QString());
    Q_INVOKABLE void importMusicFilesAtTime(const QStringList &paths, qlonglong insertionMs = -1);

    Q_INVOKABLE void addDefaultText();
    Q_INVOKABLE void addDefaultTextToTrack(const QString &trackUuid);
    Q_INVOKABLE void importSubtitleFile(const QString &path);
    Q_INVOKABLE void importSubtitleFileToTrack(const QString &path, const QString &trackUuid, int anchorMs = -1,
                                               bool fromDrag = false);
    Q_INVOKABLE void insertTitleTemplateToTrackAtTime(const QString &templateKey, const QString &trackUuid,
                                                      int insertionMs);

    Q_INVOKABLE bool dispatchCanvasDrop(const QString &clipUuid, const QString &assetPath, int destination);
    Q_INVOKABLE bool dispatchCanvasDropBatch(const QString &clipUuid, const QStringList &assetPaths,
                                             int destination);
    Q_INVOKABLE bool insertBeforeClip(const QString &clipUuid, const QString &assetPath);
    Q_INVOKABLE bool insertAfterClip(const QString &clipUuid, const QString &assetPath);
    Q_INVOKABLE bool insertAtCursorSplit(const QString &clipUuid, const QString &assetPath);
    Q_INVOKABLE bool dropOverAsPip(const QString &clipUuid, const QString &assetPath);
    Q_INVOKABLE bool replaceClip(const QString &clipUuid, const QString &assetPath, qlonglong sourceInUs = 0);
    Q_INVOKABLE bool replaceFromCursorSplit(const QString &clipUuid, const QString &assetPath);
    Q_INVOKABLE QList<bool> dropDestinationAvailability(const QString &clipUuid, const QStringList &mediaPaths);
    Q_INVOKABLE QString resolveDropTargetClipUuid();

    Q_INVOKABLE QString videoFileFilter() const;
    Q_INVOKABLE QString imageFileFilter() const;
    Q_INVOKABLE QString videoAndImageFileFilter() const;
    Q_INVOKABLE QString musicFileFilter() const;
    Q_INVOKABLE QString subtitleFileFilter() const;
    Q_INVOKABLE QString allFilesFilter() const;

    Q_INVOKABLE void goBack();

Q_SIGNALS:
    void backRequested();
    void importTypeMismatch(const QString &title, const QString &message);

private Q_SLOTS:
    void onSrtImportJobFinished(const QString &jobKey, bool ok);

private:
    struct PendingSrtImport {
        bool fromDrag = false;
        QString path;
        QString trackUuid;
    };
    enum class Kind { Video, Photo };

    void importSingle(Kind kind, const QString &path, const QString &trackUuid, qlonglong insertionMs,
                      bool fromDrag);
    void importSingleMusic(int form, const QString &path, qlonglong insertionMs, const QString &displayName);
    bool haveImporter(const char *op) const;
    bool haveClipEdit(const char *op) const;
    void expandTrackForInsertedClip(const QString &uuid);
    void requestRevealTime(qlonglong ms);

    QPointer<EditorSession> session_;
    QPointer<TimelineViewModel> timeline_;
    ImportPort *import_ = nullptr;
    ClipEditPort *clipEdit_ = nullptr;
    QHash<QString, PendingSrtImport> pendingSrt_;
};

} // namespace jx

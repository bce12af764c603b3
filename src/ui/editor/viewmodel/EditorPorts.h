#pragma once
// What the editor's view models need of the import controller and the clip
// edit controller, as two small interfaces. The composition root hands in the
// session's controllers through adapters once they exist; until then the view
// models run without them and say so in the log. Tests hand in recorders.

#include <QList>
#include <QString>
#include <QStringList>

namespace jx {

class ImportPort {
public:
    virtual ~ImportPort() = default;
    // Each returns the new item's uuid, empty when the controller declined.
    virtual QString addVideoSliceToTrack(const QString &path, const QString &trackUuid, qlonglong insertionMs,
                                         int pinnedLane) = 0;
    virtual QString addPhotoSliceToTrack(const QString &path, const QString &trackUuid, qlonglong insertionMs,
                                         int pinnedLane, bool suppressUndo, bool isAnimated,
                                         bool useFitThumbnail) = 0;
    virtual QString addMusicItem(const QString &path, const QString &displayName) = 0;
    virtual QString addMusicItemAtPlayhead(const QString &path, const QString &displayName) = 0;
    virtual QString addMusicItemAtUs(const QString &path, qlonglong anchorUs, const QString &displayName,
                                     bool suppressUndo) = 0;
    virtual void importBatchToMainTrack(const QStringList &paths, qlonglong insertionMs) = 0;
    virtual void importMusicFilesAtTime(const QStringList &paths, qlonglong anchorUs) = 0;
    virtual void importPipImageFilesToTrack(const QStringList &paths, const QString &trackUuid,
                                            qlonglong insertionMs) = 0;
    virtual void importPipImageFilesOnNewLane(const QStringList &paths, const QString &trackUuid,
                                              qlonglong insertionMs, bool aboveTop) = 0;
    virtual void importPipVideoFilesToTrack(const QStringList &paths, const QString &trackUuid,
                                            qlonglong insertionMs) = 0;
    virtual void importPipVideoFilesOnNewLane(const QStringList &paths, const QString &trackUuid,
                                              qlonglong insertionMs, bool aboveTop) = 0;
    // Opens (or widens) the import progress batch by n files.
    virtual void beginBatch(int n) = 0;
    // Reports one file of the progress batch as finished (ok) or failed
    // when it never reaches the importer, which reports the others itself.
    virtual void markItemFinished(const QString &, bool) {}
};

class ClipEditPort {
public:
    virtual ~ClipEditPort() = default;
    virtual bool insertBeforeClip(const QString &clipUuid, const QString &path) = 0;
    virtual bool insertAfterClip(const QString &clipUuid, const QString &path) = 0;
    virtual bool insertAtCursorSplit(const QString &clipUuid, const QString &path) = 0;
    virtual bool insertAtCursorSplit(const QString &clipUuid, const QStringList &paths) = 0;
    virtual bool insertBeforeAfterBatch(const QString &clipUuid, const QStringList &paths, bool isBefore) = 0;
    virtual QString dropOverAsPip(const QString &clipUuid, const QString &path) = 0;
    virtual bool replaceClip(const QString &clipUuid, const QString &path, qlonglong sourceInUs,
                             qlonglong sourceLengthUs) = 0;
    virtual bool replaceFromCursorSplit(const QString &clipUuid, const QString &path) = 0;
    // Before, after, at cursor, over, replace, replace from cursor.
    virtual QList<bool> dropDestinationAvailability(const QString &clipUuid, const QStringList &paths) = 0;
    virtual QString resolveDropTargetClipUuid() = 0;
    virtual bool pinVideoSliceLane(const QString &sliceUuid, int lane) = 0;
    virtual bool duplicateClip(const QString &uuid) = 0;
    virtual bool removeClip(const QString &uuid) = 0;
    virtual bool freezeFrameAtPlayhead(const QString &uuid) = 0;
    virtual bool convertSliceToPip(const QString &uuid) = 0;
    virtual bool convertSliceToMain(const QString &uuid) = 0;
    // The new music item's uuid; empty when the clip has no sound to give.
    virtual QString extractAudio(const QString &) { return {}; }
};

} // namespace jx

namespace jx {

// The transport of the playback controller.
class PlaybackPort {
public:
    virtual ~PlaybackPort() = default;
    virtual void play() = 0;
    virtual void pause() = 0;
    // Timeline milliseconds; the controller clamps to the project.
    virtual void seek(qlonglong ms) = 0;
};

} // namespace jx

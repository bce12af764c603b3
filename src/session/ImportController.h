#pragma once
// The import service of the editing session. A media file becomes a timeline
// slice at once: a placeholder (2 s for a video, the photo duration for a
// photo) is inserted, selected and announced on the GUI thread, and a
// background task probes the file, copies it into the project when the user
// keeps copies, and makes its thumbnail; the task's answers patch or remove
// the placeholder later.
//
// Threads: every member is touched on the GUI thread only. Task bodies run
// on the global thread pool, at most three at once (video, photo and audio
// together), and see only their captured inputs and the batch's cancel flag
// (an atomic bool they only read). Their answers come back as functors
// posted to the application object that run only while this controller
// lives; an answer for a project other than the open one is dropped.
//
// Undo: a single file records its own insert step when it answers. A batch of
// several files records one entry, a macro of the per-slice insert steps of
// the files that arrived, so undo also reverses the shifts each insert made
// to later and linked items. Every terminal case of a batch member (done,
// failed, cancelled, vanished, project closed) counts the batch down once.

#include <atomic>
#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>

#include "project/VideoSlice.h"

namespace jx {

class EditorSession;
class ThumbnailAtlasRegistry;
struct VideoTrack;
namespace proxy {
class ProxyQueue;
}
class UndoCommand;
struct MusicItem;

// The final answer of a video import task.
struct ImportResult {
    QString placeholderUuid;
    QString trackUuid; // search hint only
    QString assetPath;
    QString contentHash;
    QString sourcePath;
    QString displayName;
    int32_t width = 0; // coded size
    int32_t height = 0;
    int64_t durationUs = 0;
    double fps = 0.0;
    bool hasAudio = false;
    int64_t gopUs = 0;
    std::string videoCodecName;
    int32_t rotationDeg = 0;
    bool ok = false;
    int32_t failure = 0;
};

// The final answer of a photo import task.
struct PhotoImportResult {
    QString sliceUuid;
    QString trackUuid;
    QString importedPath;
    int width = 0;
    int height = 0;
    QString thumbnailPath;
    // The text key of the reason told to the user when !ok; null for a cancel.
    const char *failureKey = nullptr;
    bool suppressUndo = false;
    bool ok = false;
};

// The final answer of a music import task.
struct MusicImportResult {
    QString uuid;
    QString trackUuid;
    QString path;
    int64_t durationUs = 0;
    bool batch = false; // undo is covered by a batch, or not wanted
    bool ok = false;
};

// Reason codes of a failed video import.
enum ImportFailure : int32_t {
    kImportProbeOpenFailed = 1,
    kImportNoVideoStream = 2,
    kImportCopyFailed = 3,
    kImportCancelled = 5,
};
const char *importFailureText(int32_t failure);
// The text key of the reason shown to the user; null for a cancel.
const char *importFailureKey(int32_t failure);

class ImportController : public QObject {
    Q_OBJECT

public:
    static constexpr int kMaxRunningWorkers = 3;
    static constexpr int64_t kPlaceholderDurationUs = 2'000'000;
    static constexpr int64_t kUnknownDurationUs = 5'000'000;

    explicit ImportController(EditorSession *session);
    ~ImportController() override;

    // The proxy manager that finished imports may queue a proxy with; none
    // while unset. Not owned; must outlive the controller or be unset.
    void setProxyQueue(proxy::ProxyQueue *queue) { proxyQueue_ = queue; }

    // --- Entry points (GUI thread) ----------------------------------------------
    Q_INVOKABLE QString addVideoSlice(const QString &assetPath, qlonglong insertionMs = -1);
    // Uuid of the new placeholder, or empty when nothing was added. An empty
    // track uuid is the main track; pinnedLane >= 0 asks for that lane of an
    // overlay track.
    Q_INVOKABLE QString addVideoSliceToTrack(const QString &assetPath, const QString &trackUuid,
                                             qlonglong insertionMs = -1, int pinnedLane = -1);
    Q_INVOKABLE void importBatchToMainTrack(const QStringList &paths, qlonglong insertionMs = -1);
    Q_INVOKABLE QString addPhotoSlice(const QString &assetPath);
    Q_INVOKABLE QString addPhotoSliceToTrack(const QString &assetPath, const QString &trackUuid,
                                             qlonglong insertionMs = -1, int pinnedLane = -1,
                                             bool suppressUndo = false, bool isAnimated = false,
                                             bool useFitThumbnail = false);
    Q_INVOKABLE void importPipImageFilesToTrack(const QStringList &paths, const QString &trackUuid,
                                                qlonglong insertionMs = -1);
    Q_INVOKABLE void importPipVideoFilesToTrack(const QStringList &paths, const QString &trackUuid,
                                                qlonglong insertionMs = -1);
    // The same, each file on a lane reserved for it (above every lane of the
    // track, or below them all).
    Q_INVOKABLE void importPipImageFilesOnNewLane(const QStringList &paths, const QString &trackUuid,
                                                  qlonglong insertionMs, bool aboveTop);
    Q_INVOKABLE void importPipVideoFilesOnNewLane(const QStringList &paths, const QString &trackUuid,
                                                  qlonglong insertionMs, bool aboveTop);
    Q_INVOKABLE QString activePhotoAssetPathAt(qlonglong timeMs) const;
    // Music: items on the first audio track. addMusicItem puts the item at 0
    // on no particular lane and never records undo; the others put it at the
    // anchor (negative: the playhead) on the lowest free lane, pinned.
    Q_INVOKABLE QString addMusicItem(const QString &assetPath, const QString &displayName = QString());
    Q_INVOKABLE QString addMusicItemAtPlayhead(const QString &assetPath, const QString &displayName = QString());
    Q_INVOKABLE QString addMusicItemAtUs(const QString &assetPath, qlonglong anchorUs,
                                         const QString &displayName = QString(), bool suppressUndo = false);
    Q_INVOKABLE void importMusicFilesAtTime(const QStringList &paths, qlonglong anchorUs = -1);

    // --- Insertion shared with other subsystems ---------------------------------
    // Puts a video or photo slice into the model and announces it; false when
    // it could not be put there. Records no undo step.
    bool insertVideoSliceAndNotify(const VideoSlice &slice, const std::string &trackUuid, bool applyFillStyle);
    // Ripples the target track (and linked layers) to make room at atUs and
    // moves the slice there; the caller inserts it next.
    void placeSliceAt(VideoSlice &slice, int64_t atUs, const std::string &trackUuid);

    // --- Batches ------------------------------------------------------------------
    // Opens a batch whose members become one undo entry with `undoText`.
    uint64_t openBatch(const std::string &undoText) { return openBatch(undoText, Batch::Kind::Slices); }
    // Makes a placeholder a member of an open batch.
    void addToBatch(uint64_t batchId, const std::string &uuid);
    // Closes a batch once none of its members is still waiting; a batch with
    // no member (or none that arrived) records nothing.
    void closeBatchIfDone(uint64_t batchId);
    bool hasOpenBatches() const { return !batches_.empty(); }

    // --- Per-placeholder adjustments of the clip-edit controller --------------------
    void setPlaceholderGapCap(const QString &uuid, int64_t capUs);
    void setPlaceholderRightAlignAnchor(const QString &uuid, int64_t anchorUs);
    void setPlaceholderStartUs(const QString &uuid, int64_t startUs);
    // The caller recorded the placeholder's insert itself: its import's
    // answer records no undo step.
    void markCursorInsertPlaceholder(const QString &uuid);

    // --- Task answers (GUI thread) ----------------------------------------------------
    void applyImportProbe(const QString &placeholderUuid, const QString &trackUuid, int32_t width, int32_t height,
                          int64_t durationUs, double fps, bool hasAudio);
    void applyImportThumbnailKickoff(const QString &placeholderUuid, const QString &sourcePath, int64_t durationUs,
                                     int64_t timelineStartUs, int rotation90Step);
    void applyImportResult(const ImportResult &result);
    // The key under which a clip's filmstrip is looked up: the stem of its
    // media file (the content hash of a copied asset).
    static QString atlasKeyOfAsset(const QString &assetPath);
    // Moves a ready provisional atlas to the asset's key and tells the
    // slices that waited on it (pending key cleared, thumbnail ready).
    void rekeyProvisionalAtlas(const QString &provisionalKey, const QString &contentHash);
    void applyPhotoImportResult(const PhotoImportResult &result);
    void applyMusicImportResult(const MusicImportResult &result);
    // The SHA-256 of the media file, computed in the background, becomes the
    // slice's content identifier.
    void scheduleMediaIdentifier(const QString &sliceUuid, const QString &path);
    // Schedules the identifier of every slice of the current page that has
    // a media file and no identifier yet (after a project opens).
    void scheduleMissingMediaIdentifiers();
    // Looks again for a sound stream in a video slice that was imported
    // without one (the probe may have missed it); synchronous.
    Q_INVOKABLE void ensureSliceAudioProbed(const QString &sliceUuid);
    // A still of the placeholder's media shown before its filmstrip exists;
    // no import publishes one yet, so this is empty.
    Q_INVOKABLE QString placeholderHeroContentHash(const QString &placeholderUuid) const;
    // Writes the slice's still thumbnail again, fitted (a recoloured sticker
    // through its colour map); false when the slice or picture is missing.
    Q_INVOKABLE bool regeneratePhotoThumbnailFit(const QString &sliceUuid);
    // The thumbnail file of an asset about to become slice sliceUuid;
    // empty on failure.
    QString saveAssetThumbnail(const QString &sliceUuid, const QString &assetPath);
    // Tasks that reach their cancel check from now on fail as cancelled.
    void cancelCurrentBatch();

    // --- Task gate ------------------------------------------------------------------------
    void enqueueWorker(std::function<void()> task);
    void workerFinished();
    int runningWorkers() const { return runningWorkers_; }
    int queuedWorkers() const { return static_cast<int>(queuedWorkers_.size()); }

Q_SIGNALS:
    // A file could not be imported and its placeholder is gone again: the
    // file's name and the text key of the reason the user is shown. A
    // cancelled import is no failure and is not announced.
    void importFailed(const QString &fileName, const QString &reasonKey);

public:
    struct Batch {
        enum class Kind { Slices, Music };
        Kind kind = Kind::Slices;
        std::string undoText;
        std::unordered_set<std::string> waiting;
        std::vector<std::string> arrived; // members whose import finished, in order
    };
    uint64_t openBatch(const std::string &undoText, Batch::Kind kind);

private:
    // A shift of later items made for a placeholder, reversed exactly when
    // the placeholder is removed after a failure.
    struct Ripple {
        std::string trackUuid;
        int64_t fromUs = 0;
        int64_t deltaUs = 0;
        bool linkedLayers = false;
    };
    // A located slice of the current page.
    struct Located {
        VideoSlice *slice = nullptr;
        std::string trackUuid;
        int row = -1;
        bool mainTrack = false;
    };

    // The filmstrip a finished import wants under its asset's key.
    struct AtlasTarget {
        QString key;
        QString assetPath;
        int64_t durationUs = 0;
        int64_t timelineStartUs = 0;
        int rotation90Step = 0;
    };

    // What the user looked at before a placeholder took the selection.
    struct ViewBefore {
        QString selectedId;
        QString trimId;
        bool frameVisible = false;
        int64_t playheadUs = 0;
    };

    Located locate(const std::string &uuid, const std::string &hintTrack) const;
    // Moves an auto-stacked overlay placeholder to the lowest lane where its
    // real span fits among its siblings.
    void resolvePipSliceLane(const std::string &trackUuid, VideoSlice &slice);
    // The overlay batch imports; newLaneAboveTop set reserves a lane per file.
    void importPipFiles(const QStringList &paths, const QString &trackUuid, qlonglong insertionMs, bool photos,
                        std::optional<bool> newLaneAboveTop);
    // Queues a proxy of a finished import when the source needs one.
    void decideProxy(const ImportResult &result);
    ThumbnailAtlasRegistry *atlasRegistry() const;
    void watchAtlasRegistry(ThumbnailAtlasRegistry *registry);
    // The provisional key whose build the placeholder joined; empty if none.
    QString provisionalKeyOf(const QString &uuid) const;
    // Hands the provisional build over, or builds the asset's filmstrip
    // when the import started none.
    void buildFilmstrip(const QString &placeholderUuid, const AtlasTarget &target);
    void buildAssetFilmstrip(const AtlasTarget &target);
    void linkAtlasKickoff(const QString &provisionalKey, const AtlasTarget &target);
    void onAtlasReady(const QString &key);
    void onAtlasBroken(const QString &key);
    // Ends the waiting of every slice that joined the provisional build.
    void releaseJoiners(const QString &provisionalKey);
    void forgetAtlasBuilds();
    std::string projectKey() const;
    bool renewCancelFlagIfIdle();
    void rippleForPlaceholder(const std::string &uuid, const std::string &trackUuid, bool mainTrack, int64_t fromUs,
                              int64_t deltaUs);
    // Selects a new placeholder for trimming, keeping what was selected and
    // where the playhead stood so that a failed import can give them back.
    void selectPlaceholder(const std::string &uuid, int64_t startUs, int64_t durationUs);
    // Removes a placeholder whose import failed; the view goes back to what
    // it showed before the placeholder when the placeholder still held the
    // selection, and a non-empty reasonKey is announced with importFailed.
    void removeFailedPlaceholder(const Located &where, const char *reasonKey);
    // Moves back what was shifted to make room for the placeholder that
    // starts (or was to start) at placeholderStartUs.
    void reverseRipples(const std::string &uuid, int64_t placeholderStartUs);
    // Counts a batch member down once; false when it belonged to no batch.
    bool countDownBatchMember(const std::string &uuid, bool arrived);
    // Ends a placeholder whose answer cannot be applied: counted down, told
    // failed, its bookkeeping dropped.
    void endUnappliedPlaceholder(const QString &uuid);
    void forgetPlaceholder(const std::string &uuid);
    void finaliseBatch(uint64_t batchId);
    void finaliseMusicBatch(const Batch &batch);
    void runTask(std::function<void()> task);
    // Runs `fn` on the GUI thread later, only while the controller lives.
    // Any thread.
    static void postToController(const QPointer<ImportController> &guard, std::function<void(ImportController *)> fn);
    // Queues a task whose body returns its final answer; the answer is
    // applied unless it belongs to another project, then the slot is freed.
    // A body that throws answers as a failed import of keyValue (its
    // placeholder goes, as for any failed import).
    template <typename Result>
    void enqueueAnsweringTask(std::function<Result()> body, void (ImportController::*apply)(const Result &),
                              QString Result::*key, QString keyValue, const char *what);
    QString insertMusicPlaceholder(const QString &assetPath, const QString &displayName, int64_t anchorUs,
                                   bool onFreeLane, bool suppressUndo, const char *entry);
    bool removeMusicItemAndNotify(const std::string &uuid);
    std::unique_ptr<UndoCommand> makeMusicInsertCommand(const MusicItem &item, const std::string &trackUuid);
    bool dropForeignAnswer(const QString &uuid, const std::string &taskProjectKey, const char *what);

    EditorSession *session_ = nullptr; // not owned; the parent

    // Per placeholder.
    std::unordered_set<std::string> cursorInsertPlaceholders_;
    // Overlay placeholders whose lane the import chose for the 2 s
    // placeholder span; a lane given by the caller is kept.
    std::unordered_set<std::string> autoStackedPlaceholders_;
    std::unordered_map<std::string, int64_t> placeholderGapCapsUs_;
    std::unordered_map<std::string, int64_t> placeholderRightAlignAnchorsUs_;
    std::unordered_map<std::string, std::vector<Ripple>> placeholderRipples_;
    std::unordered_map<std::string, ViewBefore> placeholderViews_;

    // Batches by id; a placeholder knows its batch.
    uint64_t nextBatchId_ = 1;
    std::map<uint64_t, Batch> batches_;
    std::unordered_map<std::string, uint64_t> batchOfPlaceholder_;

    // Filmstrip builds of the project atlasProjectKey_: dedup key of a
    // source -> provisional key (the uuid of the placeholder that started
    // the build), provisional key -> the slices waiting on it, and the
    // hand-overs waiting for a provisional build to end.
    std::string atlasProjectKey_;
    std::unordered_map<std::string, QString> atlasBuildBySource_;
    std::unordered_map<std::string, std::vector<QString>> atlasBuildJoiners_;
    std::unordered_map<std::string, AtlasTarget> pendingAtlasLinks_;
    QPointer<ThumbnailAtlasRegistry> watchedRegistry_;

    proxy::ProxyQueue *proxyQueue_ = nullptr;
    std::shared_ptr<std::atomic<bool>> batchCancelFlag_;
    int runningWorkers_ = 0;
    std::deque<std::function<void()>> queuedWorkers_;
};

} // namespace jx

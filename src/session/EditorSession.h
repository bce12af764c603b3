#pragma once
// The one editing façade of the program. The application frame creates a
// single EditorSession for the whole run; every screen, view model and
// controller reaches the open project through it. The session owns the
// project object (created once and reused for every project), the command
// stack, the autosave timer and snapshots, the immutable composition snapshot
// that the preview, the mixer and the cover workers read, the uuid index of
// the page's items, and the small state that QML binds to.
//
// GUI thread only, except the members documented as readable from other
// threads: compositionFrameAtUs, compositionSnapshot, effectivePreviewUs,
// playheadUs and the preview override/solo/foreign-preview state.
//
// Editing controllers of later subsystems (playback, clip edit, drag, effects,
// import, export, proxies, cutout, voice-over) join the session as they are
// built; until then the session runs without them and their members are absent.

#include <atomic>
#include <filesystem>
#include <functional>
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

#include <QObject>
#include <QSize>
#include <QString>
#include <QTimer>
#include <QUrl>
#include <QHash>
#include <QPair>
#include <QSet>
#include <QImage>
#include <QMap>
#include <QStringList>
#include <QVariantList>
#include <QVariantMap>
#include <QVector>

#include "project/SrtImport.h"
#include "project/TrimPlacement.h"
#include "session/SessionPreferences.h"
#include "session/StyledTextSpec.h"

#include "session/detail/CompositionQuery.h"
#include "session/detail/HardwareRouting.h"

namespace jx {

class AudioMixer;
class ClipEditController;
class IMediaSourceCache;
class PhotoPreviewCache;
class PreviewFrameProvider;
class CommandStack;
class ImportController;
class ImportProgressTracker;
class MediaSourceCache;
class PlaybackController;
class UndoCommand;
class EffectsController;
class ExportController;
class IRenderCacheManager;
class CoverFxGpu;
class RenderCacheManager;
class RenderCacheDriver;
class Project;
class RecordVoiceController;
class KeyframeController;
class CutoutController;
class MacroCommand;
class SrtImportJob;
class ThumbnailServices;
class VoiceEffectCatalog;
class ReverseBakeService;
class CutoutMatteService;
class CutoutMatteJob;
struct VoiceFxClipSpan;
namespace core::audio::denoise {
class AudioDenoiseCache;
class AudioDenoiseJob;
} // namespace core::audio::denoise
class TimelineDragController;
struct CompositionLayer;
struct CompositionFrame;
struct TransitionWindow;
struct MusicItem;
struct SubtitleItem;
struct VideoSlice;

class EditorSession : public QObject {
    Q_OBJECT

    Q_PROPERTY(bool hasProject READ hasProject NOTIFY projectChanged)
    Q_PROPERTY(QString projectTitle READ projectTitle NOTIFY projectChanged)
    Q_PROPERTY(QString projectDirPath READ projectDirPath NOTIFY projectChanged)
    // The open project's folder was found gone by a save: nothing can be
    // saved where the project was until it is saved elsewhere.
    Q_PROPERTY(bool projectFolderMissing READ projectFolderMissing NOTIFY projectFolderMissingChanged)
    Q_PROPERTY(QString currentPageId READ currentPageId NOTIFY currentPageChanged)
    Q_PROPERTY(bool playing READ playing NOTIFY playingChanged)
    Q_PROPERTY(qlonglong playheadMs READ playheadMs NOTIFY playheadMsChanged)
    Q_PROPERTY(qlonglong durationMs READ durationMs NOTIFY durationMsChanged)
    Q_PROPERTY(qlonglong projectDurationMs READ durationMs NOTIFY projectDurationMsChanged)
    Q_PROPERTY(QString selectedClipId READ selectedClipId WRITE setSelectedClipId NOTIFY selectedClipIdChanged)
    Q_PROPERTY(bool previewSelectionFrameVisible READ previewSelectionFrameVisible NOTIFY
                   previewSelectionFrameVisibleChanged)
    Q_PROPERTY(bool mediaHoverPreviewActive READ mediaHoverPreviewActive NOTIFY mediaHoverPreviewChanged)
    Q_PROPERTY(QString trimClipId READ trimClipId WRITE setTrimClipId NOTIFY trimClipIdChanged)
    Q_PROPERTY(bool maskPanelActive READ maskPanelActive NOTIFY maskPanelActiveChanged)
    Q_PROPERTY(QString maskPanelTargetUuid READ maskPanelTargetUuid NOTIFY maskPanelActiveChanged)
    Q_PROPERTY(bool hasModalDialogOpen READ hasModalDialogOpen WRITE setHasModalDialogOpen NOTIFY
                   hasModalDialogOpenChanged)
    Q_PROPERTY(bool anyMouseButtonHeld READ anyMouseButtonHeld NOTIFY anyMouseButtonHeldChanged)
    Q_PROPERTY(qulonglong clipLockRevision READ clipLockRevision NOTIFY clipLockChanged)
    Q_PROPERTY(qulonglong sliceTopologyRevision READ sliceTopologyRevision NOTIFY sliceTopologyChanged)
    Q_PROPERTY(qulonglong transitionRevision READ transitionRevision NOTIFY transitionRevisionChanged)
    Q_PROPERTY(bool canUndo READ canUndo NOTIFY undoStateChanged)
    Q_PROPERTY(bool canRedo READ canRedo NOTIFY undoStateChanged)
    Q_PROPERTY(QSize projectCanvasSize READ projectCanvasSize NOTIFY projectCanvasSizeChanged)
    Q_PROPERTY(bool projectHasAudio READ projectHasAudio NOTIFY projectDurationMsChanged)
    Q_PROPERTY(int projectFrameType READ projectFrameType NOTIFY projectCanvasSizeChanged)
    Q_PROPERTY(bool useProxiesEnabled READ useProxiesEnabled WRITE setUseProxiesEnabled NOTIFY
                   useProxiesEnabledChanged)
    Q_PROPERTY(bool mainVideoEmbeddedAudioMuted READ mainVideoEmbeddedAudioMuted WRITE
                   setMainVideoEmbeddedAudioMuted NOTIFY mainVideoEmbeddedAudioMutedChanged)
    Q_PROPERTY(bool linkLayersEnabled READ linkLayersEnabled WRITE setLinkLayersEnabled NOTIFY
                   linkLayersEnabledChanged)
    Q_PROPERTY(int proxyTotalCount READ proxyTotalCount NOTIFY proxyStatusChanged)
    Q_PROPERTY(int proxyReadyCount READ proxyReadyCount NOTIFY proxyStatusChanged)
    Q_PROPERTY(int proxyQueuedCount READ proxyQueuedCount NOTIFY proxyStatusChanged)
    Q_PROPERTY(int proxyFailedCount READ proxyFailedCount NOTIFY proxyStatusChanged)
    Q_PROPERTY(bool proxyInflight READ proxyInflight NOTIFY proxyStatusChanged)
    Q_PROPERTY(QString proxyInflightHash READ proxyInflightHash NOTIFY proxyStatusChanged)
    Q_PROPERTY(int proxyInflightPercent READ proxyInflightPercent NOTIFY proxyStatusChanged)
    Q_PROPERTY(QString movingSliceId READ movingSliceId NOTIFY moveSliceStateChanged)
    Q_PROPERTY(double movingSliceDxPx READ movingSliceDxPx NOTIFY moveSliceStateChanged)
    Q_PROPERTY(QString movingSliceKind READ movingSliceKind NOTIFY moveSliceStateChanged)
    Q_PROPERTY(int movingSliceSourceRow READ movingSliceSourceRow NOTIFY moveSliceStateChanged)
    Q_PROPERTY(QString movingSliceTrackUuid READ movingSliceTrackUuid NOTIFY moveSliceStateChanged)
    Q_PROPERTY(double absorbGuideMs READ absorbGuideMs NOTIFY absorbGuideChanged)
    Q_PROPERTY(QObject *importer READ importerObject CONSTANT)
    Q_PROPERTY(QObject *importProgress READ importProgressObject CONSTANT)
    Q_PROPERTY(QObject *effects READ effectsObject CONSTANT)
    Q_PROPERTY(QObject *drag READ dragObject CONSTANT)
    Q_PROPERTY(QObject *clipEdit READ clipEditObject CONSTANT)
    Q_PROPERTY(QObject *playback READ playbackObject CONSTANT)
    Q_PROPERTY(QObject *atlasRegistry READ atlasRegistryObject CONSTANT)
    Q_PROPERTY(QObject *exporter READ exporterObject CONSTANT)
    Q_PROPERTY(QObject *keyframes READ keyframesObject CONSTANT)
    Q_PROPERTY(QObject *cutout READ cutoutObject CONSTANT)

public:
    // Where an item of the current page sits, as the uuid index records it.
    struct ItemLocation {
        enum class Kind : int { VideoSlice = 0, MusicItem = 1, SubtitleItem = 2 };
        Kind kind = Kind::VideoSlice;
        std::string trackUuid;
        size_t itemIndex = 0;
    };
    using CompositionLayerQueryIndex = detail::CompositionLayerQueryIndex;

    // One published composition snapshot: the page's layers sorted by start,
    // their query index, the main track's transition windows and the canvas
    // size they were built for. Readers copy it under the snapshot lock and
    // work on the copy; nothing inside is ever modified after publication.
    struct CompositionSnapshot {
        std::shared_ptr<const std::vector<CompositionLayer>> layers;
        std::shared_ptr<const CompositionLayerQueryIndex> queryIndex;
        std::shared_ptr<const std::vector<TransitionWindow>> transitionWindows;
        int canvasWidth = 1920;
        int canvasHeight = 1080;
    };

    // `hardware` describes the machine's display adapters for the preview's
    // decoder routing; the default is a machine without hardware adapters.
    explicit EditorSession(SessionPreferences *preferences, QObject *parent = nullptr,
                           detail::HardwareFacts hardware = {});
    ~EditorSession() override;

    EditorSession(const EditorSession &) = delete;
    EditorSession &operator=(const EditorSession &) = delete;

    // The denoise post-filter override of the debug options changed: enabled
    // denoise clips of the open project are processed again.
    void applyPostFilterBetaOverride();
    // The audio engine handed over by the composition root (null when there
    // is none, as in most tests). Keeps its pitch mode on the preference.
    void setAudioMixer(AudioMixer *mixer);
    AudioMixer *audioMixer() const { return audioMixer_; }
    // The mixer the transport and previews run on: the one handed over, else
    // the session's own idle one, so a session nobody gave the program's
    // mixer never reaches the program's output device.
    AudioMixer &playbackMixer() const { return audioMixer_ ? *audioMixer_ : *ownMixer_; }
    // The preview's decoding services. The reader cache and the frame
    // provider are the session's own (the transport feeds the same provider)
    // unless a test hands in others; the decoded photos come from the
    // composition root. The preview renderer reads them on its render thread
    // while the GUI thread is blocked.
    struct PreviewServices {
        IMediaSourceCache *mediaSourceCache = nullptr;
        PreviewFrameProvider *frameProvider = nullptr;
        PhotoPreviewCache *photoCache = nullptr;
    };
    void setPreviewServices(const PreviewServices &services) { previewServices_ = services; }
    IMediaSourceCache *mediaSourceCache() const;
    PreviewFrameProvider *previewFrameProvider() const {
        return previewServices_.frameProvider ? previewServices_.frameProvider : frameProvider_.get();
    }
    PhotoPreviewCache *photoPreviewCache() const { return previewServices_.photoCache; }
    bool eventFilter(QObject *watched, QEvent *event) override;

    Project &project() { return *project_; }
    const Project &project() const { return *project_; }
    CommandStack &commandStack() { return *commandStack_; }
    SessionPreferences *preferences() const { return preferences_; }
    // The import controller and the progress of its current batch.
    ImportController *importer() const { return importer_; }
    ImportProgressTracker *importProgress() const { return importProgress_.get(); }
    QObject *importerObject() const;
    QObject *importProgressObject() const;
    // The per-clip property writes; lives as long as the session.
    EffectsController *effects() const { return effects_.get(); }
    QObject *effectsObject() const;
    // The exporter: export parameters, exportTo and cancel (child QObject).
    ExportController *exporter() const { return exporter_; }
    QObject *exporterObject() const;
    // The render cache for the preview; null while the build setting
    // JX_RENDER_CACHE is off (as in this build).
    IRenderCacheManager *renderCacheManager() const;
    // The cover's compose worker; made on first use, which must be on the GUI
    // thread (its GL context is created there).
    CoverFxGpu *coverFxGpu() const;
    const detail::PipRouting &pipRouting() const { return pipRouting_; }

    // --- Project life cycle ---------------------------------------------------
    Q_INVOKABLE void openProject(const QString &path);
    Q_INVOKABLE void newProject(const QString &path);
    Q_INVOKABLE void saveProject();
    // Closes the open project. A project whose changes cannot be written is
    // closed only after they are safe in an autosave snapshot; when even that
    // fails it stays open and closeFailed is emitted.
    Q_INVOKABLE void closeProject();
    Q_INVOKABLE void setProjectTitle(const QString &name);
    // Saves the whole open project into a new folder inside `parentFolder`
    // (named like the project's own folder) and goes on there, e.g. after
    // the project's folder was deleted. False when nothing was saved.
    Q_INVOKABLE bool saveProjectAs(const QString &parentFolder);

    // --- Autosave and recovery ------------------------------------------------
    Q_INVOKABLE QVariantList unfinishedSessions();
    Q_INVOKABLE bool recoverSnapshot(const QString &uuid);
    Q_INVOKABLE bool discardSnapshot(const QString &uuid);
    // The open project's snapshot path (empty without project or cache folder).
    QString currentSnapshotPath() const;

    // --- Undo and macros ------------------------------------------------------
    Q_INVOKABLE void undo();
    Q_INVOKABLE void redo();
    Q_INVOKABLE void beginMacro(const QString &description);
    Q_INVOKABLE void beginMacroPreservingRedo(const QString &description);
    Q_INVOKABLE void endMacro();
    Q_INVOKABLE void cancelMacro();
    bool canUndo() const;
    bool canRedo() const;
    std::string undoText() const;
    std::string redoText() const;
    bool isMacroOpen() const { return sessionMacroOpen_; }
    // Controllers call this after every push; silent while a session macro is open.
    void notifyUndoStateChanged();
    // Records a video or photo slice that the caller already placed at `row`
    // of the video track: undo removes it (closing the main-track gap), redo
    // puts it back.
    void registerInsertedClipUndo(const VideoSlice &slice, const std::string &trackUuid, int row, bool joinOpenMacro,
                                  int64_t shiftFromUs, int64_t shiftDeltaUs, int64_t shiftWindowUs);
    // The insert step that registerInsertedClipUndo records, for callers
    // that gather several into one macro.
    std::unique_ptr<UndoCommand> makeInsertedClipCommand(const VideoSlice &slice, const std::string &trackUuid,
                                                         int row, int64_t shiftFromUs, int64_t shiftDeltaUs,
                                                         int64_t shiftWindowUs);
    void refreshDurationAndClampPlayhead();
    void notifyAllSubtitleTracksChanged();
    void shiftOverlayLayersFrom(int64_t fromUs, int64_t deltaUs);
    void shiftSlicesFrom(const std::string &trackUuid, int64_t fromUs, int64_t deltaUs);

    // --- Composition snapshot and uuid index ---------------------------------
    // Any thread. The frame at one timeline time: the visible layers evaluated
    // there, with the active and the next upcoming transition.
    CompositionFrame compositionFrameAtUs(int64_t timeUs) const;
    // Any thread. A copy of the published snapshot.
    CompositionSnapshot compositionSnapshot() const;
    // Any thread. The project frame of a snapshot copy at a time: its active
    // layers evaluated there, no transition, solo or foreign preview.
    static CompositionFrame coverFrameFromSnapshot(const CompositionSnapshot &snapshot, int64_t timeUs);
    // Any thread (blocks it). The project frame at a time composed by the
    // shared frame builder on the cover worker at width x height; null without
    // a project, without a visual layer, or without a renderer (no GL, or the
    // worker not made yet on the GUI thread).
    QImage composeCoverAtUs(int64_t timeUs, int width, int height) const;
    // Any thread. The same from a snapshot copy taken earlier (cover preview).
    QImage composeCoverFromSnapshot(const CompositionSnapshot &snapshot, int64_t timeUs, int width,
                                    int height) const;
    // One frame of a clip's source at sourceUs fitted into width x height,
    // cropped as the clip is (the freeze frame); null on failure.
    QImage decodeSliceFrameSync(const VideoSlice &slice, int64_t sourceUs, int width, int height) const;
    std::shared_ptr<const std::vector<CompositionLayer>> compositionLayers() const;
    // Any thread. The time the preview shows: a foreign preview's position,
    // else the preview override, else the playhead.
    int64_t effectivePreviewUs() const;
    // Live fade preview: republishes the layer list with new fades for one item.
    void patchSnapshotLayerFades(const std::string &uuid, bool videoLayer, int64_t fadeInUs, int64_t fadeOutUs);

    // Lookups through the uuid index; null when the current page has no such
    // item. A stale entry is corrected by a search, never followed blindly.
    VideoSlice *findVideoSlice(const std::string &uuid);
    MusicItem *findMusicItem(const std::string &uuid);
    SubtitleItem *findSubtitleItem(const std::string &uuid);
    std::optional<ItemLocation> uuidLocation(const std::string &uuid) const;

    // --- Playhead and preview state (written by the playback controller) ------
    int64_t playheadUs() const { return playheadUs_.load(std::memory_order_relaxed); }
    // Stores the playhead and emits playheadMsChanged when it moved.
    void setPlayheadUs(int64_t us);
    void setPlaying(bool playing);
    int64_t previewOverrideUs() const { return previewOverrideUs_.load(std::memory_order_relaxed); }
    void setPreviewOverrideUs(int64_t us); // -1: none
    void setPreviewSolo(const std::string &uuid, int64_t frozenUs);
    void clearPreviewSolo();
    // Stores the solo pair when either value differs; true when it changed.
    bool setPreviewSoloIfChanged(const std::string &uuid, int64_t frozenUs);
    // Clears the solo clip (the frozen time stays); true when one was set.
    bool clearPreviewSoloUuidIfSet();
    // A library asset shown instead of the timeline (assetType 0: photo).
    void setForeignPreview(const QString &path, int assetType, int64_t durationUs);
    void clearForeignPreview();
    bool foreignPreviewActive() const;
    void setPreviewTransitionsSuppressed(bool suppressed);
    bool previewTransitionsSuppressed() const { return previewTransitionsSuppressed_.load(); }

    // --- State surface ----------------------------------------------------------
    bool hasProject() const;
    // A cover refresh came due during playback and waits for it to stop.
    bool coverRefreshWaitsForPlayback() const { return coverRefreshPending_; }
    QString projectTitle() const;
    QString projectDirPath() const;
    bool projectFolderMissing() const { return projectFolderMissing_; }
    QString currentPageId() const;
    bool playing() const { return playing_.load(std::memory_order_relaxed); }
    qlonglong playheadMs() const { return playheadUs() / 1000; }
    qlonglong durationMs() const;
    QString selectedClipId() const { return selectedClipId_; }
    bool previewSelectionFrameVisible() const { return previewSelectionFrameVisible_; }
    QString trimClipId() const { return trimClipId_; }
    bool mediaHoverPreviewActive() const { return mediaHoverPreviewActive_; }
    bool maskPanelActive() const { return maskPanelActive_; }
    QString maskPanelTargetUuid() const { return maskPanelTargetUuid_; }
    bool hasModalDialogOpen() const { return hasModalDialogOpen_; }
    void setHasModalDialogOpen(bool open);
    bool anyMouseButtonHeld() const { return anyMouseButtonHeld_; }
    qulonglong clipLockRevision() const { return clipLockRevision_; }
    // One step of clipLockRevision for a lock flag that really changed.
    void noteClipLockChanged(const QString &clipId) {
        ++clipLockRevision_;
        Q_EMIT clipLockChanged(clipId);
    }
    qulonglong sliceTopologyRevision() const { return sliceTopologyRevision_; }
    // Keyframes were added, removed, moved or re-curved outside the timeline's
    // own edits: views that draw keyframe markers refresh.
    void noteSliceTopologyChanged() {
        ++sliceTopologyRevision_;
        Q_EMIT sliceTopologyChanged();
    }
    qulonglong transitionRevision() const { return transitionRevision_; }
    // A transition or clip effect changed: views that draw them refresh.
    void bumpTransitionRevision() {
        ++transitionRevision_;
        Q_EMIT transitionRevisionChanged();
    }
    QSize projectCanvasSize() const;
    bool projectHasAudio() const;
    int projectFrameType() const;
    bool useProxiesEnabled() const;
    void setUseProxiesEnabled(bool enabled);
    bool mainVideoEmbeddedAudioMuted() const { return mainVideoEmbeddedAudioMuted_; }
    void setMainVideoEmbeddedAudioMuted(bool muted);
    bool linkLayersEnabled() const;
    void setLinkLayersEnabled(bool enabled);

    // Proxy status: read from the proxy manager's status snapshot; zero,
    // false and empty while the session has no proxy manager.
    int proxyTotalCount() const { return 0; }
    int proxyReadyCount() const { return 0; }
    int proxyQueuedCount() const { return 0; }
    int proxyFailedCount() const { return 0; }
    bool proxyInflight() const { return false; }
    QString proxyInflightHash() const { return {}; }
    int proxyInflightPercent() const { return 0; }
    // Mirror of the drag controller's move.
    QString movingSliceId() const;
    double movingSliceDxPx() const;
    QString movingSliceKind() const;
    int movingSliceSourceRow() const;
    QString movingSliceTrackUuid() const;
    // The snap guide in milliseconds, -1 when none.
    double absorbGuideMs() const;

    // The timeline's editing controllers; both live as long as the session.
    TimelineDragController *drag() const { return drag_; }
    ClipEditController *clipEdit() const { return clipEdit_; }
    QObject *dragObject() const;
    QObject *clipEditObject() const;
    // Keyframe queries and photo cutout gates of the clip chrome (children).
    KeyframeController *keyframes() const { return keyframes_; }
    CutoutController *cutout() const { return cutout_; }
    QObject *keyframesObject() const;
    QObject *cutoutObject() const;

    // The transport: play, pause, seek and the pipelines behind the preview.
    PlaybackController *playback() const { return playback_; }
    QObject *playbackObject() const;
    // Pictures of every visible video layer for the preview; null never, once constructed.
    PreviewFrameProvider *frameProvider() const { return frameProvider_.get(); }
    MediaSourceCache *primaryMediaSourceCache() const { return primaryCache_.get(); }
    // Pipeline slots of the playback controller.
    void tearDownPreroll();
    void tearDownActivePipeline();
    void releaseRetainedPrevPipeline();
    Q_INVOKABLE void refreshPreview();

    Q_INVOKABLE void toggleMainVideoEmbeddedAudioMuted();
    Q_INVOKABLE void toggleLinkLayersEnabled();
    Q_INVOKABLE void startMediaHoverPreview(const QString &path, int assetType, qlonglong atUs);
    Q_INVOKABLE void clearMediaHoverPreview();
    Q_INVOKABLE QString mediaHoverPreviewPath() const noexcept { return mediaHoverPreviewPath_; }
    Q_INVOKABLE int mediaHoverPreviewType() const noexcept { return mediaHoverPreviewType_; }
    Q_INVOKABLE qlonglong mediaHoverPreviewUs() const noexcept { return mediaHoverPreviewUs_; }
    Q_INVOKABLE void setMaskPanelActive(bool active, const QString &targetUuid);
    double timelineZoomPxPerMs() const;
    // Stores the zoom in the open page when it differs (NaN always differs).
    void setTimelineZoomPxPerMs(double pxPerMs);

public Q_SLOTS:
    void onAutoSaveTick();
    void rebuildCompositionSnapshot();
    void scheduleCompositionRebuild();
    void rebuildUuidIndex();
    void upsertUuidLocation(const std::string &uuid, jx::EditorSession::ItemLocation::Kind kind,
                            const std::string &trackUuid, size_t itemIndex);

Q_SIGNALS:
    // A QML-facing entry failed with an exception: it was logged once and the
    // entry returned its failure value (or nothing). The edit may be partial.
    void entryFailed(const QString &entry, const QString &reason);

    // project
    void projectChanged();
    void currentPageChanged();
    void durationMsChanged();
    void projectDurationMsChanged();
    void projectCanvasSizeChanged();
    void originalProjectCanvasSizeChanged();
    void coverChanged();
    // A usage event for the analytics service (GUI thread), e.g. "cover_set".
    void usageEvent(const QString &name, const QVariantMap &params);
    // A close that could not keep the unsaved edits safe; the project stays open.
    void closeFailed(const QString &reason);
    // A save found the project's folder gone (deleted or moved while open);
    // the edits are not written there. Emitted by every save the user asks
    // for, and by the autosave when it first finds the folder gone.
    void projectFolderLost(const QString &folderPath);
    void projectFolderMissingChanged();
    // The waveform of a source is ready (GUI thread).
    void pictogramReady(const QString &absPath);
    // The import controller recorded a provisional atlas key for a slice.
    void pendingAssetHashChanged(const QString &sliceUuid);
    // playback and preview
    void playingChanged();
    void playheadMsChanged();
    void seekCompleted(qlonglong ms);
    void previewFrameSourceChanged();
    void coverPreviewReady(const QUrl &url, qlonglong timelineMs);
    void coldPlaybackWarmupDetected(qlonglong ms);
    void mediaHoverPreviewChanged();
    // selection
    void selectedClipIdChanged();
    void clipSelectedByUserClick();
    void previewSelectionFrameVisibleChanged();
    void trimClipIdChanged();
    void previewClipSelected(const QString &uuid);
    void editTextRequested(const QString &uuid);
    // edit state
    void undoStateChanged();
    void editNavStateChanged();
    void clipLockChanged(const QString &clipId);
    void sliceTopologyChanged();
    void transitionRevisionChanged();
    void sliceTransitionChanged(const QString &uuid);
    void headTransitionChanged();
    void tailTransitionChanged();
    void compositionSnapshotRebuilt();
    // timeline content
    void clipInserted(const QString &pageId, int row, const QString &trackUuid);
    void clipRemoved(const QString &pageId, int row, const QString &trackUuid);
    void clipChanged(const QString &pageId, int row, int roleHint, const QString &trackUuid);
    void denoiseJobStarted(const QString &sourcePath);
    void denoiseJobProgress(const QString &sourcePath, int percent);
    void denoiseJobFinished(const QString &sourcePath, bool ok);
    void reverseJobStarted(const QString &sourcePath);
    void reverseJobProgress(const QString &sourcePath, int percent);
    void reverseJobFinished(const QString &sourcePath, bool ok);
    void cutoutJobStarted(const QString &uuid);
    void cutoutJobProgress(const QString &uuid, int percent);
    void cutoutJobFinished(const QString &uuid, bool ok);
    void cutoutJobCancelled(const QString &uuid);
    void musicInserted(const QString &pageId, int row, const QString &trackUuid);
    void musicRemoved(const QString &pageId, int row, const QString &trackUuid);
    void musicChanged(const QString &pageId, int row, const QString &trackUuid);
    void subtitleInserted(const QString &pageId, int row, const QString &trackUuid);
    void subtitleRemoved(const QString &pageId, int row, const QString &trackUuid);
    void subtitleChanged(const QString &pageId, int row, const QString &trackUuid);
    void subtitleTrackBatchChanged(const QString &trackUuid);
    void subtitlesChanged();
    void videoTracksChanged();
    void photoTracksChanged();
    void audioTracksChanged();
    void subtitleTracksChanged();
    // panels and switches
    void maskPanelActiveChanged();
    void hasModalDialogOpenChanged();
    void anyMouseButtonHeldChanged();
    void linkLayersEnabledChanged();
    void linkHudMessage(bool linked);
    void useProxiesEnabledChanged();
    void mainVideoEmbeddedAudioMutedChanged();
    void proxyStatusChanged();
    void moveSliceStateChanged();
    void absorbGuideChanged();
    // export (emitted by the exporter)
    void exportStarted(int totalFrames);
    void exportProgress(int currentFrame, int totalFrames, double elapsedSeconds);
    void exportRetrying();
    void exportFinished(bool success, int returnCode, const QString &outputPath);
    void exportFailed(const QString &reason);

public:
    // Filmstrip atlases and waveform pictograms of the open project.
    ThumbnailServices *thumbnailServices() const { return thumbnails_; }
    // The filmstrip atlas registry, for QML's thumbnail strips.
    QObject *atlasRegistryObject() const;
    // Queues a sparse atlas build of an asset of the open project.
    Q_INVOKABLE void ensureAtlasBuilt(const QString &hash, const QString &path, int rotation90Step);

    // --- Project cover ----------------------------------------------------------
    // A frame of the timeline, an image of the user's own, or nothing (the
    // first main-track clip) becomes "Cover/cover.png"; not undoable.
    Q_INVOKABLE void setCoverFromFrame(qlonglong timelineTimestampUs);
    Q_INVOKABLE void setCoverFromImage(const QString &sourcePath);
    Q_INVOKABLE void resetCover();
    Q_INVOKABLE int currentCoverType() const;
    Q_INVOKABLE qlonglong currentCoverFrameMs() const;
    Q_INVOKABLE QString currentCoverImagePath() const;
    Q_INVOKABLE QUrl currentCoverImageUrl() const;
    Q_INVOKABLE bool isUserPinnedCover() const;
    Q_INVOKABLE QString lastCoverPickDir() const;
    Q_INVOKABLE void rememberCoverPickDir(const QString &dir);
    // Writes the cover and the page's list thumbnail; emits coverChanged.
    void writeProjectCover();

    // --- Audio appliers and background audio jobs --------------------------
    // Appliers of the audio commands: true only when the project changed, so
    // a failed or no-op edit is not recorded as an undo entry.
    using SliceAudioApplyFn = std::function<bool(const std::string &, const bool &, const double &)>;
    using DenoiseApplyFn = std::function<bool(const std::string &, const bool &, const int32_t &)>;
    using VoiceEffectApplyFn = std::function<bool(const std::string &, const int32_t &)>;
    SliceAudioApplyFn makeSliceAudioApplyFn();
    DenoiseApplyFn makeSliceDenoiseApplyFn();
    VoiceEffectApplyFn makeSliceVoiceEffectApplyFn();
    DenoiseApplyFn makeMusicDenoiseApplyFn();
    VoiceEffectApplyFn makeMusicVoiceEffectApplyFn();
    // live: a preview of the fade that patches the snapshot, no undo entry.
    bool applySliceFade(const std::string &uuid, int64_t fadeInUs, int64_t fadeOutUs, bool live);
    bool pushSliceAudioCommand(const QString &clipId, bool muted, double volume);
    // Null while the cache location is unknown (asked again on the next call).
    core::audio::denoise::AudioDenoiseCache *denoiseCache();
    void maybeScheduleDenoiseJob(const QString &sourcePath, int level);
    // Raises the cancel flag of every running job of the source.
    void cancelInflightDenoiseJob(const QString &sourcePath);
    void scheduleDenoiseJobsForPage();
    bool isDenoiseJobInflight(const QString &sourcePath, int level) const;
    // Starts one denoise job and returns it (owned by the session's table
    // until its finished signal); the default runs the real denoiser.
    using DenoiseJobStarter = std::function<core::audio::denoise::AudioDenoiseJob *(
        const QString &sourcePath, int level, std::shared_ptr<core::audio::denoise::AudioDenoiseCache> cache)>;
    void setDenoiseJobStarter(DenoiseJobStarter starter);
    VoiceEffectCatalog &voiceEffectCatalog() { return *voiceEffects_; }
    // Installs the voice effects the playhead reaches first; returns them.
    std::vector<VoiceFxClipSpan> prewarmVoiceFxForPlayhead(const std::vector<CompositionLayer> &layers,
                                                           int64_t playheadUs);
    void syncVoiceFxPrewarmToPlayhead();

    // --- Reverse bakes -------------------------------------------------------
    // The baker of reversed media; without one the reverse operations do
    // nothing. Wired to each opened project, torn down at close.
    void setReverseBakeService(std::shared_ptr<ReverseBakeService> service);
    ReverseBakeService *reverseBakeService() const { return reverseBake_.get(); }
    Q_INVOKABLE void cancelReverseJob(const QString &sourcePath);

    // --- Cutout mattes -------------------------------------------------------
    // The matte store and its jobs; without one no matte is found or made.
    void setCutoutMatteService(std::shared_ptr<CutoutMatteService> service);
    // Any thread. The matte file serving the slice's window, memoised under
    // the matte-path lock; none without a cutout or a covering matte.
    std::optional<std::filesystem::path> cutoutMatteInfo(const std::string &sliceUuid) const;
    // Empty uuid: the whole memo.
    void forgetCutoutMattePath(const QString &uuid);
    // One job per source window; later clips of the same window subscribe to it.
    void startCutoutJob(const QString &uuid);
    // Unsubscribes the clip; the job is cancelled when its last clip leaves.
    void cancelInflightCutoutJob(const QString &uuid);
    void resumeMissingCutoutMattes();
    bool isCutoutJobRunning(const QString &uuid) const;
    std::filesystem::path cutoutMaskManifestPath(const VideoSlice &slice) const;
    void movePlayheadIntoSlice(const QString &uuid);
    // Assets are stored under their content hash: the file name's stem.
    Q_INVOKABLE QString assetHashFromImagePath(const QString &path) const;
    // The provisional atlas key of a slice whose import still runs; empty otherwise.
    Q_INVOKABLE QString pendingAssetHash(const QString &sliceUuid) const;
    // Sets (empty: clears) the provisional atlas key of a slice whose
    // filmstrip is still being built; announces a change.
    void setPendingAssetHash(const QString &sliceUuid, const QString &key);
    // The main window is hidden or minimised: work that only helps later
    // (proxy encoding) yields. Logs each change once.
    void setBackgroundActivityPaused(bool paused);
    bool backgroundActivityPaused() const { return backgroundActivityPaused_; }
    Q_INVOKABLE void requestPictogram(const QString &absPath);
    Q_INVOKABLE void setPictogramCacheSoftLimitBytes(qint64 bytes);
    // Per bar, the largest raw peak of its share of [beginUs, beginUs + durUs);
    // empty until the source's pictogram is known.
    Q_INVOKABLE QVariantList pictogramLevelBars(const QString &absPath, qlonglong beginUs, qlonglong durUs,
                                                int barCount);

private:
    struct FrameCache;
    struct InsertedClipRecord;

    void wireSignalsAndTimers();
    void createEditingControllers();
    // The catch side of every QML-facing entry (called inside a handler):
    // logs the exception in flight once with the entry's name and emits
    // entryFailed. An exception must not unwind into the QML engine.
    void reportEntryFailure(const char *entry) const noexcept;
    void resetTransientPlaybackState();
    void emitProjectStateSignals();
    void applyInitialSelection(bool logSelection);
    // False, with the loss noted (and announced when `announce` or when it
    // is new), when the open project's folder no longer exists.
    bool projectFolderPresent(bool announce);
    bool writeSnapshotFile(const QString &path);
    void discardSnapshotAfterCleanSave();
    void onProjectOpened();
    void onProjectClosed();
    void setSelectedClipIdInternal(const QString &uuid);
    void setTrimClipIdInternal(const QString &uuid);
    void setPreviewSelectionFrameVisibleInternal(bool visible);
    bool removeInsertedClip(const InsertedClipRecord &record);
    bool reinsertInsertedClip(const InsertedClipRecord &record);
    void redirectReversedLayersToBakedAsset(std::vector<CompositionLayer> &layers);
    template <typename Item, typename Tracks>
    Item *lookupIndexed(const std::string &uuid, ItemLocation::Kind kind, Tracks &tracks);

    // Construction order; destruction runs in reverse.
    std::unique_ptr<Project> project_;
    QString projectTitle_;
    SessionPreferences *preferences_ = nullptr; // not owned; may be null
    detail::PipRouting pipRouting_;

    std::atomic<int64_t> playheadUs_{0};
    std::atomic<int64_t> previewOverrideUs_{-1};
    mutable std::mutex previewSoloMutex_;
    std::string previewSoloUuid_;
    int64_t previewSoloFrozenUs_ = 0;
    mutable std::mutex foreignPreviewMutex_;
    bool foreignPreviewActive_ = false;
    QString foreignPreviewPath_;
    int foreignPreviewAssetType_ = 0;
    int64_t foreignPreviewDurationUs_ = 0;
    QString mediaHoverPreviewPath_;
    int mediaHoverPreviewType_ = 0;
    qlonglong mediaHoverPreviewUs_ = 0;
    bool mediaHoverPreviewActive_ = false;
    std::atomic<bool> playing_{false};

    std::unique_ptr<CommandStack> commandStack_;
    std::unique_ptr<ImportProgressTracker> importProgress_;
    ImportController *importer_ = nullptr; // child QObject
    ExportController *exporter_ = nullptr; // child QObject
    std::unique_ptr<RenderCacheManager> renderCache_; // always there; disabled while the setting is off
    RenderCacheDriver *renderCacheDriver_ = nullptr; // child QObject, only with the setting on
    mutable std::unique_ptr<CoverFxGpu> coverFxGpu_;
    // The cover worker once made (GUI thread, release); cover workers read it (acquire).
    mutable std::atomic<CoverFxGpu *> coverFxGpuReady_{nullptr};
    ThumbnailServices *thumbnails_ = nullptr; // child object
    bool backgroundActivityPaused_ = false;
    // The generated cover follows edits 350 ms after they settle.
    QTimer coverTimer_;
    bool coverRefreshPending_ = false;
    // Background audio jobs.
    std::shared_ptr<core::audio::denoise::AudioDenoiseCache> denoiseCache_;
    // (source path, sanitised level) -> running job; two levels of one
    // source run side by side instead of cancelling each other.
    QHash<QPair<QString, int>, core::audio::denoise::AudioDenoiseJob *> denoiseJobs_;
    DenoiseJobStarter denoiseJobStarter_;
    std::shared_ptr<VoiceEffectCatalog> voiceEffects_; // made by wireAudioJobs
    core::audio::denoise::AudioDenoiseJob *startDenoiseJob(const QString &sourcePath, int level);
    void wireAudioJobs();
    std::shared_ptr<ReverseBakeService> reverseBake_;
    // Calls the baker posted for an earlier wiring carry an older number and are dropped.
    uint64_t reverseGeneration_ = 0;
    void wireReverseManagerForOpenProject();
    void tearDownReverseManagerForCloseProject();
    void applyReverseInfoForReadySource(const QString &sourcePath, const QString &reversedPath,
                                        int64_t sourceDurationUs);
    void revertReverseClipsForCancelledSource(const QString &sourcePath);
    std::shared_ptr<CutoutMatteService> cutoutMattes_;
    struct CutoutMatteMemo {
        std::string sourcePath;
        int64_t beginUs = 0;
        int64_t endUs = 0;
        std::optional<std::filesystem::path> matte;
    };
    mutable std::mutex mattePathMutex_;
    mutable std::unordered_map<std::string, CutoutMatteMemo> mattePaths_; // slice uuid -> memo
    QHash<QString, CutoutMatteJob *> cutoutJobs_;                        // job key -> running job
    QHash<QString, QSet<QString>> cutoutSubscribers_;                    // job key -> slice uuids
    enum class CutoutNotice { Started, Progress, Finished };
    void notifyCutoutSubscribers(const QSet<QString> &uuids, int percent, CutoutNotice kind, bool ok);
    bool afterAudioEdit(bool changed, const std::string &uuid, bool music);
    void wireCoverRefresh();
    void onCoverRefreshTimer();
    QHash<QString, QString> pendingAssetKeys_; // slice uuid -> provisional atlas key
    std::unique_ptr<EffectsController> effects_;
    QTimer autosaveTimer_;
    QString selectedClipId_;
    bool previewSelectionFrameVisible_ = false;
    bool projectFolderMissing_ = false;
    QString trimClipId_;
    bool maskPanelActive_ = false;
    QString maskPanelTargetUuid_;
    bool hasModalDialogOpen_ = false;
    bool anyMouseButtonHeld_ = false;
    bool sessionMacroOpen_ = false;
    uint64_t clipLockRevision_ = 0;
    uint64_t sliceTopologyRevision_ = 0;
    uint64_t transitionRevision_ = 0;
    std::atomic<bool> previewTransitionsSuppressed_{false};
    bool mainVideoEmbeddedAudioMuted_ = false;

    mutable std::mutex snapshotMutex_;
    CompositionSnapshot snapshot_;
    bool rebuildPending_ = false;
    std::shared_ptr<FrameCache> frameCache_;
    std::unordered_map<std::string, ItemLocation> uuidIndex_;
    // Children of the session, created last in the constructor.
    TimelineDragController *drag_ = nullptr;
    ClipEditController *clipEdit_ = nullptr;
    KeyframeController *keyframes_ = nullptr; // child QObject
    CutoutController *cutout_ = nullptr;      // child QObject
    // The preview's media source caches outlive the frame provider that
    // reads through them; the playback controller (a child) goes first.
    std::unique_ptr<MediaSourceCache> primaryCache_;
    std::unique_ptr<MediaSourceCache> secondaryCache_;
    std::unique_ptr<PreviewFrameProvider> frameProvider_;
    PlaybackController *playback_ = nullptr; // child QObject
    QTimer playbackTick_;
    // ==== sessionq block: selection, queries, tracks and texts, SRT and captions, canvas, trim, open repairs ====
    // (defined in EditorSession{Selection,Queries,Tracks,Captions,Canvas,Trim,Repairs}.cpp)
    Q_PROPERTY(bool canJumpToPrevEdit READ canJumpToPrevEdit NOTIFY editNavStateChanged)
    Q_PROPERTY(bool canJumpToNextEdit READ canJumpToNextEdit NOTIFY editNavStateChanged)
    Q_PROPERTY(qlonglong mainTrackLeadingOffsetMs READ mainTrackLeadingOffsetMs NOTIFY projectDurationMsChanged)
    Q_PROPERTY(bool hasPreviewOverride READ hasPreviewOverride NOTIFY previewFrameSourceChanged)
    Q_PROPERTY(bool previewOverrideIsOnTrimClip READ previewOverrideIsOnTrimClip NOTIFY previewFrameSourceChanged)
    Q_PROPERTY(bool previewOverrideIsMotionSelfPreview READ previewOverrideIsMotionSelfPreview NOTIFY
                   previewFrameSourceChanged)
    Q_PROPERTY(bool trimClipIsPip READ trimClipIsPip NOTIFY trimClipIdChanged)
    Q_PROPERTY(bool trimClipIsMusic READ trimClipIsMusic NOTIFY trimClipIdChanged)
    Q_PROPERTY(bool trimClipIsText READ trimClipIsText NOTIFY trimClipIdChanged)
    Q_PROPERTY(QSize originalProjectCanvasSize READ originalProjectCanvasSize NOTIFY originalProjectCanvasSizeChanged)

public:
    // Selection and keyboard navigation.
    void setSelectedClipId(const QString &id);
    // Puts a selection back as it was (selected clip, trim focus, preview
    // frame), as after a placeholder that took it has gone again.
    void restoreSelection(const QString &selectedId, const QString &trimId, bool frameVisible);
    void setTrimClipId(const QString &id);
    void applySelection(const QString &id, bool userGesture);
    Q_INVOKABLE void setSelectedClipIdFromUserClick(const QString &id);
    Q_INVOKABLE void onEmptyAreaClicked();
    Q_INVOKABLE void clearSelectionFromChrome();
    void remapSelectionUuid(const QString &oldUuid, const QString &newUuid);
    void selectClipForTrim(const QString &uuid, int64_t startUs, int64_t durationUs);
    void selectClipForTrimAtMs(const QString &uuid, int64_t seekMs);
    void notifyPreviewClipSelected(const QString &uuid);
    Q_INVOKABLE bool selectAdjacentSlice(const QString &fromUuid, int rowDelta, int trackDelta, bool musicTrackVisible,
                                         bool textTrackVisible, bool photoTrackVisible);
    Q_INVOKABLE bool selectTrackEdgeSlice(const QString &fromUuid, bool toEnd);
    bool canJumpToPrevEdit() const;
    bool canJumpToNextEdit() const;
    Q_INVOKABLE qlonglong selectedMainTrackSliceEndMs() const;
    QString mainTrackSliceUuidAtPlayhead() const;

    // Timeline queries.
    Q_INVOKABLE int kindOfClip(const QString &clipUuid);
    Q_INVOKABLE bool isSoundFxClip(const QString &uuid);
    Q_INVOKABLE bool isVoiceClip(const QString &uuid);
    Q_INVOKABLE bool isSubtitleAutoCaption(const QString &uuid);
    Q_INVOKABLE bool sliceOnPipTrack(const QString &sliceUuid) const;
    bool sliceOnMainTrack(const QString &uuid) const;
    Q_INVOKABLE bool canConvertToFloatOver(const QString &sliceUuid) const;
    Q_INVOKABLE QString videoClipAtPlayhead() const;
    Q_INVOKABLE QString playingVideoSliceUuid() const;
    Q_INVOKABLE qlonglong mainTrackEndUs() const;
    Q_INVOKABLE qlonglong allTracksEndUs() const;
    qlonglong mainTrackLeadingOffsetMs() const;
    Q_INVOKABLE qlonglong mainTrackSliceStartAtPlayheadMs() const;
    Q_INVOKABLE QStringList mainTrackVideoSliceUuids() const;
    Q_INVOKABLE qlonglong sliceStartMsByUuid(const QString &uuid);
    Q_INVOKABLE qlonglong sliceEndMsByUuid(const QString &uuid);
    Q_INVOKABLE QStringList stackedPipVideoSliceUuids() const;
    int64_t mainClipCreationDateMsAt(int64_t timeUs) const;
    QStringList subtitleTitleTemplateTexts(const QString &uuid);
    QString subtitleTitleTemplateJson(const QString &uuid);
    QString subtitleTitleTemplateMd5(const QString &uuid);
    struct SliceSourceAndBegin {
        QString path;
        int64_t beginUs = 0;
        bool found = false;
    };
    SliceSourceAndBegin sliceSourcePathAndBeginUs(const QString &uuid);
    std::vector<VideoSlice *> videoSlicesOfTrack(const std::string &trackUuid, int mediaType);
    std::vector<MusicItem *> musicItemsOfTrack(const std::string &trackUuid);
    std::vector<SubtitleItem *> subtitleItemsOfTrack(const std::string &trackUuid);
    Q_INVOKABLE int transitionSlotCount() const;
    Q_INVOKABLE int transitionTypeAtIndex(int index) const;
    Q_INVOKABLE qlonglong transitionIntervalUsAtIndex(int index) const;
    Q_INVOKABLE int headTransitionType() const;
    Q_INVOKABLE int tailTransitionType() const;
    Q_INVOKABLE qlonglong headTransitionIntervalUs() const;
    Q_INVOKABLE qlonglong tailTransitionIntervalUs() const;
    Q_INVOKABLE QString transitionPanelIconBasename(int typeWire) const;
    Q_INVOKABLE QString transitionPanelIconBasename(int typeWire, int kindWire) const;
    Q_INVOKABLE QString transitionTrackIconBasename(int typeWire) const;
    Q_INVOKABLE QString transitionTrackIconBasename(int typeWire, int kindWire) const;
    Q_INVOKABLE int transitionTypeForFamilyVariant(int family, int variantIndex) const;
    bool transitionPreviewWindowMs(int slotKind, const QString &sliceUuid, int64_t *startMs, int64_t *endMs,
                                   int64_t *anchorMs, int64_t intervalMs, int64_t padMs) const;
    bool hasPreviewOverride() const;
    bool previewOverrideIsOnTrimClip() const;
    bool previewOverrideIsMotionSelfPreview() const;
    int64_t effectivePlayheadMs() const;
    bool trimClipIsPip() const;
    bool trimClipIsMusic() const;
    bool trimClipIsText() const;

    // Tracks and text items.
    Q_INVOKABLE QString addAudioTrack();
    Q_INVOKABLE QString insertVideoTrackAdjacent(const QString &refTrackUuid, bool insertAbove);
    Q_INVOKABLE bool removeAudioTrack(const QString &trackUuid);
    Q_INVOKABLE bool removePhotoTrack(const QString &trackUuid);
    Q_INVOKABLE int reservePipNewLane(const QString &trackUuid, bool aboveTop);
    Q_INVOKABLE void removeSubtitleItem(const QString &id);
    Q_INVOKABLE void requestEditText(const QString &uuid);
    QString addDefaultTextItemToTrack(const QString &trackUuid);
    QString addStyledTextItemToTrack(const QString &trackUuid, const StyledTextSpec &spec, int64_t startUs);
    QString addTitleTemplateItemToTrack(const QString &trackUuid, const QString &md5, const QString &text,
                                        double posXNorm, double posYNorm, int64_t startUs);
    QString insertSubtitleItemCommand(const std::string &trackUuid, SubtitleItem item);
    std::optional<std::string> resolveSubtitleTrackId(const QString &trackUuid) const;

    // Subtitle import and auto-caption commit.
    Q_INVOKABLE int importSrtFileToTrack(const QString &filePath, const QString &trackUuid);
    Q_INVOKABLE QString importSrtFileToTrackAsync(const QString &filePath, const QString &trackUuid, int anchorMs = -1);
    Q_INVOKABLE void cancelSrtImportJob(const QString &jobKey);
    bool commitAutoCaptionSegments(const QVector<CaptionSegment> &segments, const std::string &sourceUuid,
                                   const std::string &sourceMediaIdentifier, bool replaceExisting);
    void addRemoveCaptionCommands(const std::string &sourceUuid, MacroCommand *macro);

    // Project canvas size.
    Q_INVOKABLE bool setProjectCanvasSize(int width, int height, int frameType);
    Q_INVOKABLE bool setProjectCanvasSize(int width, int height);
    QSize originalProjectCanvasSize() const;

    // Slice trim info and panel trim commit.
    Q_INVOKABLE QVariantMap sliceTrimInfo(const QString &uuid);
    Q_INVOKABLE bool commitPanelTrim(const QString &uuid, qlonglong newBeginUs, qlonglong newEndUs,
                                     qlonglong newDisplayDurationUs);
    TrimPlacement computeTrimPlacement(const VideoSlice &slice, int64_t newBeginUs, int64_t newDisplayDurationUs) const;
    bool applySliceTrim(const std::string &uuid, int64_t beginUs, int64_t endUs, int64_t displayDurationUs,
                        std::optional<int64_t> startUs, bool onMainTrack);

public Q_SLOTS:
    void syncCanvasToFirstMainClip();
    void syncCanvasIfFollowingOriginal();

Q_SIGNALS:
    void srtImportJobStarted(const QString &path);
    void srtImportJobProgress(const QString &path, int percent);
    void srtImportJobFinished(const QString &path, bool ok);
    void autoCaptionsCommitted(const QString &trackUuid);

private:
    struct PendingSrtImport;
    void runSrtImportBatch(const QString &jobKey, std::shared_ptr<std::vector<SubtitleItem>> cues, int startIndex,
                           SrtImportJob *job);
    void finishSrtImportJob(const QString &jobKey, SrtImportJob *job, bool ok);
    // Ends every SRT import in flight when the project closes: partial cues
    // are undone, jobs deleted later, each reported as failed.
    void abandonSrtImportsOnClose();
    void emitClipChangedForSlice(const std::string &uuid);
    void seekPlayheadMs(int64_t ms);
    // Open-time repairs: pass 1 runs before the leading-gap normalisation,
    // the others after it.
    void runFilterPathHeal();
    void runOpenTimeRepairs();

    QMap<QString, SrtImportJob *> srtImportJobs_;
    QMap<QString, std::shared_ptr<PendingSrtImport>> pendingSrtImports_;
    AudioMixer *audioMixer_ = nullptr;  // not owned
    std::unique_ptr<AudioMixer> ownMixer_; // playback's mixer while none is handed over
    PreviewServices previewServices_;   // not owned
    // ==== end sessionq block ====
    // ==== voice-over block: the recording controller and its record properties ====
    // (written only by RecordVoiceController; all notified by recordStateChanged)
    Q_PROPERTY(QObject *recordVoice READ recordVoiceObject CONSTANT)
    Q_PROPERTY(int recordState READ recordState NOTIFY recordStateChanged)
    Q_PROPERTY(QString recordEditClipId READ recordEditClipId NOTIFY recordStateChanged)
    Q_PROPERTY(bool canStartRecord READ canStartRecord NOTIFY recordStateChanged)
    Q_PROPERTY(int recordCountdownSeconds READ recordCountdownSeconds NOTIFY recordStateChanged)
    Q_PROPERTY(bool recordPanelOpen READ recordPanelOpen NOTIFY recordStateChanged)

public:
    enum RecordState : int { Idle = 0, Preparing = 1, Recording = 2, Generating = 3 };
    Q_ENUM(RecordState)
    struct RecordProperties {
        int state = Idle;
        QString editClipId; // the clip the record panel edits, only while Idle
        bool canStart = false;
        int countdownSeconds = 0;
        bool panelOpen = false;
    };
    // The voice-over recording controller (child, lives as long as the session).
    RecordVoiceController *recordVoice() const { return recordVoice_; }
    QObject *recordVoiceObject() const;
    // The controller writes these and emits recordStateChanged itself.
    RecordProperties &recordProperties() { return recordProperties_; }
    int recordState() const { return recordProperties_.state; }
    QString recordEditClipId() const { return recordProperties_.editClipId; }
    bool canStartRecord() const { return recordProperties_.canStart; }
    int recordCountdownSeconds() const { return recordProperties_.countdownSeconds; }
    bool recordPanelOpen() const { return recordProperties_.panelOpen; }

Q_SIGNALS:
    void recordStateChanged();
    void recordNoMicrophone();
    void recordMicrophonePermissionDenied();
    void recordStartFailed();
    void recordSaveFailed();
    void recordInterrupted();
    void recordApplied(const QString &clipUuid);
    // A music item was split into two halves, or its halves joined back.
    void musicItemSplit(const QString &originalUuid, const QString &leftUuid, const QString &rightUuid);
    void musicItemUnsplit(const QString &leftUuid, const QString &rightUuid, const QString &restoredUuid);

private:
    RecordVoiceController *recordVoice_ = nullptr; // child QObject
    RecordProperties recordProperties_;
    // ==== end voice-over block ====
};

} // namespace jx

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
#include <QMap>
#include <QStringList>
#include <QVariantList>
#include <QVariantMap>
#include <QVector>

#include "project/SrtImport.h"
#include "project/TrimPlacement.h"
#include "session/StyledTextSpec.h"

#include "session/detail/CompositionQuery.h"
#include "session/detail/HardwareRouting.h"

namespace jx {

class AppPreferences;
class CommandStack;
class DebugOptions;
class Project;
class MacroCommand;
class SrtImportJob;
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
    Q_PROPERTY(QString currentPageId READ currentPageId NOTIFY currentPageChanged)
    Q_PROPERTY(bool playing READ playing NOTIFY playingChanged)
    Q_PROPERTY(qlonglong playheadMs READ playheadMs NOTIFY playheadMsChanged)
    Q_PROPERTY(qlonglong durationMs READ durationMs NOTIFY durationMsChanged)
    Q_PROPERTY(qlonglong projectDurationMs READ durationMs NOTIFY projectDurationMsChanged)
    Q_PROPERTY(QString selectedClipId READ selectedClipId NOTIFY selectedClipIdChanged)
    Q_PROPERTY(bool previewSelectionFrameVisible READ previewSelectionFrameVisible NOTIFY
                   previewSelectionFrameVisibleChanged)
    Q_PROPERTY(bool mediaHoverPreviewActive READ mediaHoverPreviewActive NOTIFY mediaHoverPreviewChanged)
    Q_PROPERTY(QString trimClipId READ trimClipId NOTIFY trimClipIdChanged)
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
    explicit EditorSession(AppPreferences *preferences, QObject *parent = nullptr,
                           detail::HardwareFacts hardware = {});
    ~EditorSession() override;

    EditorSession(const EditorSession &) = delete;
    EditorSession &operator=(const EditorSession &) = delete;

    // Connects the debug options' denoise override; null does nothing.
    void bindDebugOptions(DebugOptions *options);
    bool eventFilter(QObject *watched, QEvent *event) override;

    Project &project() { return *project_; }
    const Project &project() const { return *project_; }
    CommandStack &commandStack() { return *commandStack_; }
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
    // A library asset shown instead of the timeline (assetType 0: photo).
    void setForeignPreview(const QString &path, int assetType, int64_t durationUs);
    void clearForeignPreview();
    bool foreignPreviewActive() const;
    void setPreviewTransitionsSuppressed(bool suppressed);
    bool previewTransitionsSuppressed() const { return previewTransitionsSuppressed_.load(); }

    // --- State surface ----------------------------------------------------------
    bool hasProject() const;
    QString projectTitle() const;
    QString projectDirPath() const;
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
    qulonglong sliceTopologyRevision() const { return sliceTopologyRevision_; }
    qulonglong transitionRevision() const { return transitionRevision_; }
    QSize projectCanvasSize() const;
    bool projectHasAudio() const;
    int projectFrameType() const;
    bool useProxiesEnabled() const;
    void setUseProxiesEnabled(bool enabled);
    bool mainVideoEmbeddedAudioMuted() const { return mainVideoEmbeddedAudioMuted_; }
    void setMainVideoEmbeddedAudioMuted(bool muted);
    bool linkLayersEnabled() const;
    void setLinkLayersEnabled(bool enabled);

    Q_INVOKABLE void toggleMainVideoEmbeddedAudioMuted();
    Q_INVOKABLE void toggleLinkLayersEnabled();
    Q_INVOKABLE void startMediaHoverPreview(const QString &path, int assetType, qlonglong atUs);
    Q_INVOKABLE void clearMediaHoverPreview();
    Q_INVOKABLE QString mediaHoverPreviewPath() const { return mediaHoverPreviewPath_; }
    Q_INVOKABLE int mediaHoverPreviewType() const { return mediaHoverPreviewType_; }
    Q_INVOKABLE qlonglong mediaHoverPreviewUs() const { return mediaHoverPreviewUs_; }
    Q_INVOKABLE void setMaskPanelActive(bool active, const QString &targetUuid);
    double timelineZoomPxPerMs() const;

public Q_SLOTS:
    void onAutoSaveTick();
    void rebuildCompositionSnapshot();
    void scheduleCompositionRebuild();
    void rebuildUuidIndex();
    void upsertUuidLocation(const std::string &uuid, jx::EditorSession::ItemLocation::Kind kind,
                            const std::string &trackUuid, size_t itemIndex);

Q_SIGNALS:
    // project
    void projectChanged();
    void currentPageChanged();
    void durationMsChanged();
    void projectDurationMsChanged();
    void projectCanvasSizeChanged();
    void originalProjectCanvasSizeChanged();
    void coverChanged();
    // A close that could not keep the unsaved edits safe; the project stays open.
    void closeFailed(const QString &reason);
    // playback and preview
    void playingChanged();
    void playheadMsChanged();
    void seekCompleted(qlonglong ms);
    void previewFrameSourceChanged();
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

private:
    struct FrameCache;
    struct InsertedClipRecord;

    void wireSignalsAndTimers();
    void resetTransientPlaybackState();
    void emitProjectStateSignals();
    void applyInitialSelection(bool logSelection);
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
    AppPreferences *preferences_ = nullptr; // not owned; may be null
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
    QTimer autosaveTimer_;
    QString selectedClipId_;
    bool previewSelectionFrameVisible_ = false;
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
};

} // namespace jx

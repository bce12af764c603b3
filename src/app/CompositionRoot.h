#pragma once
// Builds the application's object graph once, hands it to QML, and owns it
// until the process ends. Members are declared in creation order; they are
// destroyed in reverse, so every collaborator outlives its users.

#include <memory>

#include <QObject>

class QQmlApplicationEngine;

namespace jx {

class AppPreferences;
class AppSettings;
class AsyncTaskListModel;
class AudioFilePlayer;
class AutoCaptionViewModel;
class ControlBarViewModel;
class CropViewModel;
class TrimPanelViewModel;
class ReplaceTrimViewModel;
class FadePanelViewModel;
class RecordPanelViewModel;
class FxPanelViewModel;
class TransitionPanelViewModel;
class ZoomPanelViewModel;
class ElementColorPanelViewModel;
class CutoutPanelViewModel;
class DebugOptions;
class EditorSession;
class EditorSessionHomePort;
class PlaybackPort;
class EditorViewModel;
class HomeViewModel;
class InspectorViewModel;
class PhotoPreviewCache;
class PreviewViewModel;
class TimelineViewModel;
class ClipListModel;
class PhotoListModel;
class MusicListModel;
class SessionClipEditPort;
class SessionImportPort;
class ShellViewModel;
class ToolbarViewModel;
class WindowChrome;
class AppRestartViewModel;

class CompositionRoot : public QObject {
    Q_OBJECT
public:
    explicit CompositionRoot(QObject *parent = nullptr);
    ~CompositionRoot() override;

    // Creates the services and view models, exposes them to QML and loads the
    // main window. 0 on success, -1 when the engine produced no root object.
    int boot(QQmlApplicationEngine &engine);

    // Pauses playback and the audio output; used by every quit path.
    void shutdownPlayback();

    // Saves and closes the open project (or keeps its edits in an autosave
    // snapshot) before the process quits, so no quit path cuts a save short.
    void closeOpenProject();

    AppPreferences *preferences() const { return preferences_.get(); }
    AppSettings *settings() const { return settings_.get(); }
    DebugOptions *debugOptions() const { return debugOptions_.get(); }
    EditorSession *session() const { return session_.get(); }
    ShellViewModel *shellViewModel() const { return shellVM_.get(); }
    InspectorViewModel *inspectorViewModel() const { return inspectorVM_.get(); }
    EditorViewModel *editorViewModel() const { return editorVM_.get(); }
    ToolbarViewModel *toolbarViewModel() const { return toolbarVM_.get(); }
    ControlBarViewModel *controlBarViewModel() const { return controlBarVM_.get(); }
    AsyncTaskListModel *asyncTaskListModel() const { return asyncTaskListModel_.get(); }
    CropViewModel *cropViewModel() const { return cropVM_.get(); }
    TrimPanelViewModel *trimPanelViewModel() const { return trimPanelVM_.get(); }
    ReplaceTrimViewModel *replaceTrimViewModel() const { return replaceTrimVM_.get(); }
    TransitionPanelViewModel *transitionPanelViewModel() const { return transitionPanelVM_.get(); }
    FxPanelViewModel *fxPanelViewModel() const { return fxPanelVM_.get(); }
    ZoomPanelViewModel *zoomPanelViewModel() const { return zoomPanelVM_.get(); }
    AutoCaptionViewModel *autoCaptionViewModel() const { return autoCaptionVM_.get(); }
    HomeViewModel *homeViewModel() const { return homeVM_.get(); }
    // The library panels' file preview player (plays through the mixer).
    AudioFilePlayer *audioFilePlayer() const { return audioFilePlayer_.get(); }
    TimelineViewModel *timelineViewModel() const { return timelineVM_.get(); }
    // The language restart (QML singleton AppRestartVM).
    AppRestartViewModel *restartViewModel() const { return restartVM_.get(); }

private:
    std::unique_ptr<AppPreferences> preferences_;
    std::unique_ptr<AppSettings> settings_;
    std::unique_ptr<DebugOptions> debugOptions_;
    // The preview's decoding services outlive the session that points at them.
    std::shared_ptr<PhotoPreviewCache> photoPreviewCache_;
    std::unique_ptr<EditorSession> session_;
    std::unique_ptr<PreviewViewModel> previewVM_;
    std::unique_ptr<WindowChrome> windowChrome_;
    std::unique_ptr<AppRestartViewModel> restartVM_;
    // View models, in creation order (destroyed in reverse, before the session).
    std::unique_ptr<SessionClipEditPort> clipEditPort_;
    std::unique_ptr<SessionImportPort> importPort_;
    std::unique_ptr<ShellViewModel> shellVM_;
    std::unique_ptr<InspectorViewModel> inspectorVM_;
    // The timeline and the list models of its main video and first audio track.
    std::unique_ptr<TimelineViewModel> timelineVM_;
    std::unique_ptr<ClipListModel> clipListModel_;
    std::unique_ptr<PhotoListModel> photoListModel_;
    std::unique_ptr<MusicListModel> musicListModel_;
    std::unique_ptr<EditorViewModel> editorVM_;
    std::unique_ptr<ToolbarViewModel> toolbarVM_;
    std::unique_ptr<ControlBarViewModel> controlBarVM_;
    std::unique_ptr<PlaybackPort> playbackPort_;
    std::unique_ptr<AsyncTaskListModel> asyncTaskListModel_;
    std::unique_ptr<CropViewModel> cropVM_;
    std::unique_ptr<TrimPanelViewModel> trimPanelVM_;
    std::unique_ptr<ReplaceTrimViewModel> replaceTrimVM_;
    std::unique_ptr<FadePanelViewModel> fadePanelVM_;
    std::unique_ptr<RecordPanelViewModel> recordPanelVM_;
    std::unique_ptr<TransitionPanelViewModel> transitionPanelVM_;
    std::unique_ptr<FxPanelViewModel> fxPanelVM_;
    std::unique_ptr<ZoomPanelViewModel> zoomPanelVM_;
    std::unique_ptr<ElementColorPanelViewModel> elementColorPanelVM_;
    std::unique_ptr<CutoutPanelViewModel> cutoutPanelVM_;
    std::unique_ptr<AutoCaptionViewModel> autoCaptionVM_;
    std::unique_ptr<EditorSessionHomePort> homeSessionPort_;
    std::unique_ptr<HomeViewModel> homeVM_;
    std::unique_ptr<AudioFilePlayer> audioFilePlayer_;

    // Takes the session out of the audio engine and closes the output device;
    // safe to call more than once.
    void detachAudio();
};

} // namespace jx

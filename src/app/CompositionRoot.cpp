#include "app/CompositionRoot.h"

#include <QCoreApplication>
#include <QDir>
#include <QQmlApplicationEngine>
#include <QQmlContext>
#include <QQuickWindow>
#include <QUrl>
#include <QtQml/qqml.h>

#include "app/AppPreferences.h"
#include "app/AppRestartViewModel.h"
#include "app/DebugOptions.h"
#include "app/EditorSessionHomePort.h"
#include "app/WindowChrome.h"
#include "av/GpuVendor.h"
#include "core/AppSettings.h"
#include "core/audio/AudioMixer.h"
#include "export/ExportTransitionTypes.h"
#include "platform/DataRoot.h"
#include "render/PhotoPreviewCache.h"
#include "render/fx/FxScriptRegistry.h"
#include "session/AudioFilePlayer.h"
#include "session/ClipEditController.h"
#include "session/EditorSession.h"
#include "project/Project.h"
#include "session/ExportController.h"
#include "analytics/Analytics.h"
#include "session/ImportProgressTracker.h"
#include "session/TimelineCompositionSource.h"
#include "ui/editor/inspector/viewmodel/InspectorViewModel.h"
#include "ui/editor/preview/FilterThumbProvider.h"
#include "ui/editor/preview/HoverFramePreviewProvider.h"
#include "ui/editor/preview/viewmodel/PreviewViewModel.h"
#include "ui/home/CircularAvatarImageProvider.h"
#include "ui/home/viewmodel/HomeViewModel.h"
#include "session/ThumbnailServices.h"
#include "ui/editor/timeline/TimelineImageProviders.h"
#include "ui/editor/timeline/model/ClipListModel.h"
#include "ui/editor/timeline/model/MusicListModel.h"
#include "ui/editor/timeline/model/PhotoListModel.h"
#include "ui/editor/timeline/viewmodel/TimelineViewModel.h"
#include "ui/editor/crop/CropViewModel.h"
#include "ui/editor/inspector/viewmodel/CutoutPanelViewModel.h"
#include "ui/editor/inspector/viewmodel/ElementColorPanelViewModel.h"
#include "ui/editor/inspector/viewmodel/FadePanelViewModel.h"
#include "ui/editor/inspector/viewmodel/RecordPanelViewModel.h"
#include "ui/editor/inspector/viewmodel/FxPanelViewModel.h"
#include "ui/editor/inspector/viewmodel/TransitionPanelViewModel.h"
#include "ui/editor/inspector/viewmodel/TrimPanelViewModel.h"
#include "ui/editor/inspector/viewmodel/ZoomPanelViewModel.h"
#include "ui/editor/inspector/viewmodel/InspectorViewModel.h"
#include "ui/editor/viewmodel/AsyncTaskListModel.h"
#include "ui/editor/viewmodel/AutoCaptionViewModel.h"
#include "ui/editor/viewmodel/AsyncTaskThumbnailProvider.h"
#include "ui/editor/viewmodel/ControlBarViewModel.h"
#include "ui/editor/viewmodel/EditorViewModel.h"
#include "ui/editor/viewmodel/ReplaceTrimViewModel.h"
#include "ui/editor/viewmodel/SessionClipEditPort.h"
#include "ui/editor/viewmodel/SessionImportPort.h"
#include "ui/editor/viewmodel/SessionPlaybackPort.h"
#include "session/PlaybackController.h"
#include "ui/editor/viewmodel/ToolbarViewModel.h"
#include "ui/shell/viewmodel/ShellViewModel.h"
#include "utils/I18nManager.h"
#include "utils/Log.h"

namespace jx {

CompositionRoot::CompositionRoot(QObject *parent) : QObject(parent) {}

CompositionRoot::~CompositionRoot() {
    SPDLOG_INFO("[{}] enter", "~CompositionRoot");
    // The mixer outlives this object: it must stop calling into the session first.
    detachAudio();
    // The decode workers stop before the caches they read go.
    if (session_) session_->setPreviewServices({});
    SPDLOG_INFO("[{}] mixer torn down, dtor done", "~CompositionRoot");
    // The members go in reverse declaration order: preferences last.
}

int CompositionRoot::boot(QQmlApplicationEngine &engine) {
    // Translations first: every object created below may translate texts.
    I18nManager::instance()->initialize(AppPreferences::loadUiLanguageFromDisk(), QString());

    // Preview and export draw transitions by the shader registry's families.
    registerExportTransitionShaders();
    // A missing effect bundle is said once here, not at every effect looked up.
    FxScriptRegistry::instance().checkBundleStaged();
    preferences_ = std::make_unique<AppPreferences>(this);
    settings_ = std::make_unique<AppSettings>(this);
    debugOptions_ = std::make_unique<DebugOptions>(this);
    // The developer window lists the adapters inference can be pinned to.
    DebugOptions::setAdapterSource([] {
        std::vector<DebugOptions::InferenceAdapter> adapters;
        for (const auto &a : av::enumerateAdapters())
            adapters.push_back({static_cast<int>(a.adapterIndex), QString::fromStdString(a.name)});
        return adapters;
    });
    session_ = std::make_unique<EditorSession>(preferences_.get(), this);
    // The preview's decoded photos; its video frames come from the session's
    // own frame provider, which the transport feeds.
    photoPreviewCache_ = std::make_shared<PhotoPreviewCache>();
    session_->setPreviewServices({nullptr, nullptr, photoPreviewCache_.get()});
    connect(debugOptions_.get(), &DebugOptions::postFilterBetaOverrideChanged, session_.get(),
            &EditorSession::applyPostFilterBetaOverride);
    // The exporter (EditorSession.exporter in QML) reports its usage events here.
    session_->exporter()->services().analytics = [](const std::string &name,
                                                    const std::map<std::string, std::string> &params) {
        analytics::logEvent(name, params);
    };
    // The session's own usage events (the cover's, among others).
    connect(session_.get(), &EditorSession::usageEvent, this, [](const QString &name, const QVariantMap &params) {
        analytics::EventParams values;
        for (auto it = params.begin(); it != params.end(); ++it)
            values[it.key().toStdString()] = it.value().toString().toStdString();
        analytics::logEvent(name.toStdString(), values);
    });
    // The clip edit controller (a session child) reports its usage events here.
    session_->clipEdit()->setUsageEventSink([](const std::string &name) { analytics::logEvent(name); });

    // The audio engine: the timeline's sound on the output device. Without a
    // device the clock still drives playback, silently.
    AudioMixer &mixer = AudioMixer::instance();
    mixer.setCompositionSource(makeTimelineCompositionSource(session_.get()));
    session_->setAudioMixer(&mixer);
    // Import progress reads the developer switches of the debug options, which
    // sit above the session, through this source.
    session_->importProgress()->setOptionsSource([prefs = preferences_.get()] {
        ImportProgressTracker::BatchOptions options;
        options.includeThumbnails = DebugOptions::currentImportProgressIncludesThumbnails();
        options.includeProxy = DebugOptions::currentImportProgressIncludesProxy();
        options.filesCopied = prefs->backupUsedMaterials();
        return options;
    });
    if (mixer.openOutputDevice(48000, 2) != 0)
        SPDLOG_WARN("CompositionRoot: AudioMixer.openOutputDevice failed; preview will run silently");
    audioFilePlayer_ = std::make_unique<AudioFilePlayer>(session_.get(), mixer);

    qmlRegisterSingletonInstance("JX", 1, 0, "AppSettings", settings_.get());
    qmlRegisterSingletonInstance("JX", 1, 0, "EditorSession", session_.get());
    qmlRegisterSingletonInstance("JX", 1, 0, "DebugOptions", debugOptions_.get());
    AppRestartViewModel::Services restartServices;
    restartServices.preferences = preferences_.get();
    restartServices.exportInProgress = [session = session_.get()] { return session->exporter()->isExporting(); };
    restartServices.saveOpenProject = [session = session_.get()] {
        if (!session->project().isOpen()) return true;
        session->saveProject();
        return !session->project().isModified();
    };
    restartVM_ = std::make_unique<AppRestartViewModel>(std::move(restartServices), this);
    qmlRegisterSingletonInstance("JX", 1, 0, "AppRestartVM", restartVM_.get());
    qmlRegisterUncreatableType<AppPreferences>("JX", 1, 0, "AppPreferences",
                                               QStringLiteral("AppPreferences is provided by the application"));

    QQmlContext *context = engine.rootContext();
    context->setContextProperty(QStringLiteral("i18n"), I18nManager::instance());
    context->setContextProperty(QStringLiteral("appDirUrl"),
                                QUrl::fromLocalFile(QCoreApplication::applicationDirPath()));
    // The FX sheet's tile previews are files beside the executable; without
    // them the tiles show their placeholders instead of failing to load.
    const QDir fxPreviews(QCoreApplication::applicationDirPath() +
                          QStringLiteral("/components/editor/cliptoolbar/fx/preview"));
    context->setContextProperty(QStringLiteral("fxPreviewBaseUrl"),
                                fxPreviews.exists() ? QUrl::fromLocalFile(fxPreviews.path() + QLatin1Char('/')) : QUrl());

    windowChrome_ = std::make_unique<WindowChrome>(this);
    qmlRegisterSingletonInstance("JX", 1, 0, "WindowChrome", windowChrome_.get());

    shellVM_ = std::make_unique<ShellViewModel>(this);
    inspectorVM_ = std::make_unique<InspectorViewModel>(session_.get(), this);
    timelineVM_ = std::make_unique<TimelineViewModel>(session_.get(), this);
    clipListModel_ = std::make_unique<ClipListModel>(session_.get(), QString(), this);
    photoListModel_ = std::make_unique<PhotoListModel>(session_.get(), QString(), this);
    musicListModel_ = std::make_unique<MusicListModel>(session_.get(), QString(), this);
    editorVM_ = std::make_unique<EditorViewModel>(session_.get(), timelineVM_.get(), this);
    toolbarVM_ = std::make_unique<ToolbarViewModel>(session_.get(), preferences_.get(), this);
    clipEditPort_ = std::make_unique<SessionClipEditPort>(session_.get());
    editorVM_->setClipEditPort(clipEditPort_.get());
    importPort_ = std::make_unique<SessionImportPort>(session_.get());
    editorVM_->setImportPort(importPort_.get());
    toolbarVM_->setClipEditPort(clipEditPort_.get());
    controlBarVM_ = std::make_unique<ControlBarViewModel>(session_.get(), timelineVM_.get(), this);
    playbackPort_ = std::make_unique<SessionPlaybackPort>(session_.get());
    controlBarVM_->setPlaybackPort(playbackPort_.get());
    asyncTaskListModel_ = std::make_unique<AsyncTaskListModel>(session_.get(), this);
    cropVM_ = std::make_unique<CropViewModel>(session_.get(), this);
    cropVM_->setPlaybackPort(playbackPort_.get());
    trimPanelVM_ = std::make_unique<TrimPanelViewModel>(session_.get(), controlBarVM_.get(), preferences_.get(), this);
    // The replace window auditions the candidate through the control bar, which
    // follows the foreign preview while it runs.
    replaceTrimVM_ = std::make_unique<ReplaceTrimViewModel>(session_.get(), controlBarVM_.get(), this);
    fadePanelVM_ = std::make_unique<FadePanelViewModel>(session_.get(), controlBarVM_.get(), this);
    recordPanelVM_ = std::make_unique<RecordPanelViewModel>(session_.get(), this);
    transitionPanelVM_ = std::make_unique<TransitionPanelViewModel>(session_.get(), this);
    // The timeline's head and tail buttons; its junction buttons reach the
    // sheet through the editor page, which first settles other sheets.
    connect(timelineVM_.get(), &TimelineViewModel::headTransitionRequested, transitionPanelVM_.get(),
            &TransitionPanelViewModel::openForHead);
    connect(timelineVM_.get(), &TimelineViewModel::tailTransitionRequested, transitionPanelVM_.get(),
            &TransitionPanelViewModel::openForTail);
    zoomPanelVM_ = std::make_unique<ZoomPanelViewModel>(session_.get(), controlBarVM_.get(), this);
    fxPanelVM_ = std::make_unique<FxPanelViewModel>(session_.get(), controlBarVM_.get(), this);
    cutoutPanelVM_ = std::make_unique<CutoutPanelViewModel>(session_.get(), this);
    elementColorPanelVM_ = std::make_unique<ElementColorPanelViewModel>(session_.get(), inspectorVM_.get(), this);
    previewVM_ = std::make_unique<PreviewViewModel>(session_.get(), this);
    // The engine owns the provider; the view model only hands it new hover frames.
    auto *hoverFrames = new HoverFramePreviewProvider;
    engine.addImageProvider(QStringLiteral("jxmediahover"), hoverFrames);
    previewVM_->setHoverFrameProvider(hoverFrames);
    auto *filterThumbs = new FilterThumbProvider;
    engine.addImageProvider(QStringLiteral("jxfilterthumb"), filterThumbs);
    previewVM_->setFilterThumbProvider(filterThumbs);
    autoCaptionVM_ = std::make_unique<AutoCaptionViewModel>(session_.get(), this);
    engine.addImageProvider(QStringLiteral("jxasynctaskthumb"), new AsyncTaskThumbnailProvider(session_.get()));
    // Waveforms and hero frames read the session's caches; main() deletes the
    // engine (and with it these providers) before this object and the session.
    ThumbnailServices *thumbs = session_->thumbnailServices();
    engine.addImageProvider(QStringLiteral("jxwave"),
                            new PictogramImageProvider(thumbs->pictogramCache(), thumbs->pictogramWorker()));
    engine.addImageProvider(QStringLiteral("jxatlashero"), new AtlasHeroImageProvider(thumbs->atlasRegistry()));

    homeSessionPort_ = std::make_unique<EditorSessionHomePort>(session_.get());
    HomeViewModel::Services homeServices;
    homeServices.session = homeSessionPort_.get();
    homeServices.saveRoot = [prefs = preferences_.get()] { return prefs->effectiveProjectsSaveRoot(); };
    homeServices.defaultProjectsRoot = dataRootDir() / "Projects";
    homeVM_ = std::make_unique<HomeViewModel>(std::move(homeServices), this);
    connect(preferences_.get(), &AppPreferences::projectsSaveRootChanged, homeVM_.get(),
            &HomeViewModel::onSaveRootChanged);
    connect(homeVM_.get(), &HomeViewModel::openEditorRequested, shellVM_.get(), &ShellViewModel::reenterEditor);
    connect(homeVM_.get(), &HomeViewModel::navigationRequested, shellVM_.get(), &ShellViewModel::navigateTo);
    // The engine owns the provider from here on.
    engine.addImageProvider(QStringLiteral("avatar"), new CircularAvatarImageProvider);

    // The main window's initial properties, one per required property. The
    // view models of subsystems not built yet are handed over as null.
    QVariantMap initial;
    for (const char *name :
         {"homeVM", "accountVM", "editorVM", "previewVM", "timelineVM", "clipListModel", "musicListModel",
          "photoListModel", "resourceVM", "toolbarVM", "controlBarVM", "fadePanelVM", "recordPanelVM",
          "transitionPanelVM", "autoCaptionVM", "trimPanelVM", "replaceTrimVM", "fxPanelVM", "zoomPanelVM",
          "cutoutPanelVM", "asyncTaskListModel", "elementColorPanelVM", "cropVM"})
        initial.insert(QString::fromLatin1(name), QVariant::fromValue<QObject *>(nullptr));
    initial.insert(QStringLiteral("shellVM"), QVariant::fromValue<QObject *>(shellVM_.get()));
    initial.insert(QStringLiteral("inspectorVM"), QVariant::fromValue<QObject *>(inspectorVM_.get()));
    initial.insert(QStringLiteral("homeVM"), QVariant::fromValue<QObject *>(homeVM_.get()));
    initial.insert(QStringLiteral("timelineVM"), QVariant::fromValue<QObject *>(timelineVM_.get()));
    initial.insert(QStringLiteral("clipListModel"), QVariant::fromValue<QObject *>(clipListModel_.get()));
    initial.insert(QStringLiteral("photoListModel"), QVariant::fromValue<QObject *>(photoListModel_.get()));
    initial.insert(QStringLiteral("musicListModel"), QVariant::fromValue<QObject *>(musicListModel_.get()));
    initial.insert(QStringLiteral("editorVM"), QVariant::fromValue<QObject *>(editorVM_.get()));
    initial.insert(QStringLiteral("toolbarVM"), QVariant::fromValue<QObject *>(toolbarVM_.get()));
    initial.insert(QStringLiteral("controlBarVM"), QVariant::fromValue<QObject *>(controlBarVM_.get()));
    initial.insert(QStringLiteral("autoCaptionVM"), QVariant::fromValue<QObject *>(autoCaptionVM_.get()));
    initial.insert(QStringLiteral("cropVM"), QVariant::fromValue<QObject *>(cropVM_.get()));
    initial.insert(QStringLiteral("trimPanelVM"), QVariant::fromValue<QObject *>(trimPanelVM_.get()));
    initial.insert(QStringLiteral("replaceTrimVM"), QVariant::fromValue<QObject *>(replaceTrimVM_.get()));
    initial.insert(QStringLiteral("fadePanelVM"), QVariant::fromValue<QObject *>(fadePanelVM_.get()));
    initial.insert(QStringLiteral("recordPanelVM"), QVariant::fromValue<QObject *>(recordPanelVM_.get()));
    initial.insert(QStringLiteral("transitionPanelVM"), QVariant::fromValue<QObject *>(transitionPanelVM_.get()));
    initial.insert(QStringLiteral("zoomPanelVM"), QVariant::fromValue<QObject *>(zoomPanelVM_.get()));
    initial.insert(QStringLiteral("fxPanelVM"), QVariant::fromValue<QObject *>(fxPanelVM_.get()));
    initial.insert(QStringLiteral("cutoutPanelVM"), QVariant::fromValue<QObject *>(cutoutPanelVM_.get()));
    initial.insert(QStringLiteral("elementColorPanelVM"), QVariant::fromValue<QObject *>(elementColorPanelVM_.get()));
    initial.insert(QStringLiteral("previewVM"), QVariant::fromValue<QObject *>(previewVM_.get()));
    initial.insert(QStringLiteral("asyncTaskListModel"), QVariant::fromValue<QObject *>(asyncTaskListModel_.get()));
    initial.insert(QStringLiteral("appPreferences"), QVariant::fromValue<QObject *>(preferences_.get()));
    engine.setInitialProperties(initial);

    QObject::connect(
        &engine, &QQmlApplicationEngine::objectCreationFailed, this,
        [](const QUrl &url) {
            SPDLOG_ERROR("QML object creation failed: {}", url.toString());
            QCoreApplication::exit(-1);
        },
        Qt::QueuedConnection);

    // Qt 6.4 cannot load a module type by name; the module's files live under this prefix.
    engine.load(QUrl(QStringLiteral("qrc:/qt/qml/JX/Main.qml")));
    if (engine.rootObjects().isEmpty()) {
        SPDLOG_ERROR("QQmlApplicationEngine produced no root objects");
        return -1;
    }

    if (auto *window = qobject_cast<QQuickWindow *>(engine.rootObjects().first())) {
        // A hidden or minimised window lets the session hold back work that
        // only pays off later.
        const auto followWindow = [session = session_.get(), window] {
            const bool hidden = window->visibility() == QWindow::Hidden ||
                                window->visibility() == QWindow::Minimized ||
                                window->windowStates().testFlag(Qt::WindowMinimized);
            session->setBackgroundActivityPaused(hidden);
        };
        connect(window, &QWindow::visibilityChanged, session_.get(), followWindow);
        connect(window, &QWindow::windowStateChanged, session_.get(), followWindow);
        followWindow();
        if (QCoreApplication::arguments().contains(QStringLiteral("--foreground"))) {
            window->raise();
            window->requestActivate();
        }
    }
    return 0;
}

void CompositionRoot::shutdownPlayback() {
    SPDLOG_INFO("[{}] enter", "shutdownPlayback");
    if (session_ && session_->playing()) {
        SPDLOG_INFO("[{}] session was playing, calling pause()", "shutdownPlayback");
        session_->playback()->pause();
    }
    detachAudio();
    SPDLOG_INFO("[{}] done", "shutdownPlayback");
}

void CompositionRoot::detachAudio() {
    if (!session_) return;  // never booted: the audio engine was not touched
    // The preview player hands the mixer back to the timeline when it goes, so it goes first.
    audioFilePlayer_.reset();
    AudioMixer &mixer = AudioMixer::instance();
    mixer.setPaused(true);
    mixer.setSession(nullptr);
    mixer.setDenoiseCache(nullptr);
    mixer.clearSessionState();
    mixer.closeOutputDevice();
    if (session_) session_->setAudioMixer(nullptr);
}

void CompositionRoot::closeOpenProject() {
    if (!session_ || !session_->hasProject()) return;
    SPDLOG_INFO("CompositionRoot::closeOpenProject: saving '{}' before quitting", session_->projectDirPath());
    session_->closeProject();
}

} // namespace jx

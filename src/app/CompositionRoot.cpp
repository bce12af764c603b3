#include "app/CompositionRoot.h"

#include <QCoreApplication>
#include <QQmlApplicationEngine>
#include <QQmlContext>
#include <QQuickWindow>
#include <QUrl>
#include <QtQml/qqml.h>

#include "app/AppPreferences.h"
#include "app/DebugOptions.h"
#include "app/WindowChrome.h"
#include "av/GpuVendor.h"
#include "core/AppSettings.h"
#include "session/EditorSession.h"
#include "ui/editor/inspector/viewmodel/InspectorViewModel.h"
#include "ui/editor/timeline/model/ClipListModel.h"
#include "ui/editor/timeline/model/MusicListModel.h"
#include "ui/editor/timeline/model/PhotoListModel.h"
#include "ui/editor/timeline/viewmodel/TimelineViewModel.h"
#include "ui/shell/viewmodel/ShellViewModel.h"
#include "utils/I18nManager.h"
#include "utils/Log.h"

namespace jx {

CompositionRoot::CompositionRoot(QObject *parent) : QObject(parent) {}

CompositionRoot::~CompositionRoot() {
    SPDLOG_INFO("[{}] enter", "~CompositionRoot");
    SPDLOG_INFO("[{}] mixer torn down, dtor done", "~CompositionRoot");
    // The members go in reverse declaration order: preferences last.
}

int CompositionRoot::boot(QQmlApplicationEngine &engine) {
    // Translations first: every object created below may translate texts.
    I18nManager::instance()->initialize(AppPreferences::loadUiLanguageFromDisk(), QString());

    preferences_ = std::make_unique<AppPreferences>(this);
    settings_ = std::make_unique<AppSettings>(this);
    debugOptions_ = std::make_unique<DebugOptions>(this);
    // The developer window lists the adapters inference can be pinned to.
    DebugOptions::setAdapterSource([] {
        std::vector<DebugOptions::InferenceAdapter> adapters;
        for (const auto &a : av::enumerateAdapters())
            adapters.push_back({static_cast<int>(a.dxgiIndex), QString::fromStdString(a.name)});
        return adapters;
    });
    session_ = std::make_unique<EditorSession>(preferences_.get(), this);
    session_->bindDebugOptions(debugOptions_.get());

    qmlRegisterSingletonInstance("JX", 1, 0, "AppSettings", settings_.get());
    qmlRegisterSingletonInstance("JX", 1, 0, "EditorSession", session_.get());
    qmlRegisterSingletonInstance("JX", 1, 0, "DebugOptions", debugOptions_.get());

    QQmlContext *context = engine.rootContext();
    context->setContextProperty(QStringLiteral("i18n"), I18nManager::instance());
    context->setContextProperty(QStringLiteral("appDirUrl"),
                                QUrl::fromLocalFile(QCoreApplication::applicationDirPath()));

    windowChrome_ = std::make_unique<WindowChrome>(this);
    qmlRegisterSingletonInstance("JX", 1, 0, "WindowChrome", windowChrome_.get());

    shellVM_ = std::make_unique<ShellViewModel>(this);
    inspectorVM_ = std::make_unique<InspectorViewModel>(session_.get(), this);
    timelineVM_ = std::make_unique<TimelineViewModel>(session_.get(), this);
    clipListModel_ = std::make_unique<ClipListModel>(session_.get(), QString(), this);
    photoListModel_ = std::make_unique<PhotoListModel>(session_.get(), QString(), this);
    musicListModel_ = std::make_unique<MusicListModel>(session_.get(), QString(), this);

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
    initial.insert(QStringLiteral("timelineVM"), QVariant::fromValue<QObject *>(timelineVM_.get()));
    initial.insert(QStringLiteral("clipListModel"), QVariant::fromValue<QObject *>(clipListModel_.get()));
    initial.insert(QStringLiteral("photoListModel"), QVariant::fromValue<QObject *>(photoListModel_.get()));
    initial.insert(QStringLiteral("musicListModel"), QVariant::fromValue<QObject *>(musicListModel_.get()));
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
        session_->setPlaying(false);
    }
    SPDLOG_INFO("[{}] done", "shutdownPlayback");
}

void CompositionRoot::closeOpenProject() {
    if (!session_ || !session_->hasProject()) return;
    SPDLOG_INFO("CompositionRoot::closeOpenProject: saving '{}' before quitting", session_->projectDirPath());
    session_->closeProject();
}

void CompositionRoot::setBackgroundPaused(bool paused) { backgroundPaused_ = paused; }

} // namespace jx

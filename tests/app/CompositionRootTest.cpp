#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QQmlApplicationEngine>
#include <QQmlComponent>
#include <QQmlContext>
#include <QQuickStyle>
#include <QtQml/qqmlextensionplugin.h>

#include "analytics/Analytics.h"
#include "app/AppPreferences.h"
#include "app/CompositionRoot.h"
#include "app/DebugOptions.h"
#include "core/AppSettings.h"
#include "core/audio/AudioMixer.h"
#include "session/AudioFilePlayer.h"
#include "support/LogCapture.h"
#include "session/EditorSession.h"
#include "support/TestEnvironment.h"
#include "ui/editor/inspector/viewmodel/TransitionPanelViewModel.h"
#include "ui/editor/timeline/viewmodel/TimelineViewModel.h"
#include "ui/editor/viewmodel/ReplaceTrimViewModel.h"
#include "ui/editor/viewmodel/ToolbarViewModel.h"
#include "ui/home/model/HomeProjectListModel.h"
#include "ui/home/viewmodel/HomeViewModel.h"
#include "ui/shell/viewmodel/ShellViewModel.h"
#include "utils/I18nManager.h"

Q_IMPORT_QML_PLUGIN(JXPlugin)

namespace {

TEST(CompositionRoot, BootHandsServicesToQml) {
    QQuickStyle::setStyle(QStringLiteral("Basic"));
    auto root = std::make_unique<jx::CompositionRoot>();
    {
        QQmlApplicationEngine engine;
        ASSERT_EQ(root->boot(engine), 0);
        ASSERT_EQ(engine.rootObjects().size(), 1);
        QObject *main = engine.rootObjects().first();
        EXPECT_EQ(main->property("appPreferences").value<QObject *>(), root->preferences());
        ASSERT_NE(root->homeViewModel(), nullptr);
        EXPECT_EQ(main->property("homeVM").value<QObject *>(), root->homeViewModel());
        EXPECT_EQ(engine.rootContext()->contextProperty("i18n").value<QObject *>(), I18nManager::instance());
        EXPECT_TRUE(engine.rootContext()->contextProperty("appDirUrl").toUrl().isLocalFile());

        // The singletons reach QML as the very objects the root owns.
        QQmlComponent probe(&engine);
        probe.setData("import QtQuick\nimport JX\nQtObject { property var s: AppSettings; property var d: DebugOptions; property var e: EditorSession }",
                      QUrl());
        std::unique_ptr<QObject> obj(probe.create());
        ASSERT_TRUE(obj) << probe.errorString().toStdString();
        EXPECT_EQ(obj->property("s").value<QObject *>(), root->settings());
        EXPECT_EQ(obj->property("d").value<QObject *>(), root->debugOptions());
        EXPECT_EQ(obj->property("e").value<QObject *>(), root->session());

        // Quitting saves and closes an open project first.
        jx::test::TempDir projects;
        root->session()->newProject(QString::fromStdString((projects / "p").string()));
        ASSERT_TRUE(root->session()->hasProject());

        // The session's usage events reach the analytics service.
        std::vector<std::string> events;
        jx::analytics::setEventSink([&events](const std::string &name, const jx::analytics::EventParams &) {
            events.push_back(name);
        });
        root->session()->resetCover();
        jx::analytics::setEventSink({});
        EXPECT_EQ(events, std::vector<std::string>{"cover_reset"});
        // The panels reach the window, and the timeline's head and tail
        // buttons reach the transition sheet.
        jx::TransitionPanelViewModel *transitions = root->transitionPanelViewModel();
        ASSERT_NE(transitions, nullptr);
        EXPECT_EQ(main->property("transitionPanelVM").value<QObject *>(), transitions);
        for (const char *name : {"zoomPanelVM", "elementColorPanelVM", "fxPanelVM"})
            EXPECT_NE(main->property(name).value<QObject *>(), nullptr) << name;
        ASSERT_NE(root->replaceTrimViewModel(), nullptr);
        EXPECT_EQ(main->property("replaceTrimVM").value<QObject *>(), root->replaceTrimViewModel());
        Q_EMIT root->timelineViewModel()->tailTransitionRequested();
        EXPECT_TRUE(transitions->isOpen());
        EXPECT_EQ(transitions->mode(), jx::TransitionPanelViewModel::Tail);
        transitions->cancel();
        EXPECT_FALSE(root->session()->isMacroOpen());

        root->closeOpenProject();
        EXPECT_FALSE(root->session()->hasProject());
    }
    // The engine goes first, then the root with everything it owns.
    root.reset();
}

TEST(CompositionRoot, BootWiresTheAudioEngineAndShutdownDetachesIt) {
    QQuickStyle::setStyle(QStringLiteral("Basic"));
    jx::test::LogCapture log;
    auto root = std::make_unique<jx::CompositionRoot>();
    QQmlApplicationEngine engine;
    ASSERT_EQ(root->boot(engine), 0);
    // No audio driver in this process: start-up goes on with a warning.
    EXPECT_TRUE(log.contains("CompositionRoot: AudioMixer.openOutputDevice failed; preview will run silently",
                             spdlog::level::warn));
    jx::AudioMixer &mixer = jx::AudioMixer::instance();
    EXPECT_EQ(root->session()->audioMixer(), &mixer);
    ASSERT_NE(root->audioFilePlayer(), nullptr);

    // The pitch preference reaches the mixer.
    root->preferences()->setAudioPitchMode(QStringLiteral("remain"));
    EXPECT_TRUE(mixer.preservePitch());
    root->preferences()->setAudioPitchMode(QStringLiteral("follow"));
    EXPECT_FALSE(mixer.preservePitch());

    // The timeline's composition is installed: the clock advances over the empty timeline.
    mixer.setPositionUs(0);
    std::vector<int16_t> out;
    mixer.sampleAudio(1024, &out);
    EXPECT_EQ(out.size(), 2048u);

    root->shutdownPlayback();
    EXPECT_EQ(root->session()->audioMixer(), nullptr);
    EXPECT_EQ(root->audioFilePlayer(), nullptr);
    EXPECT_FALSE(mixer.isOutputDeviceOpen());
}

} // namespace

namespace {

// "New project" on the home page: the session holds a new project, the shell
// shows the editor, and the project is listed when the home page refreshes.
TEST(CompositionRoot, NewProjectFromHomeOpensTheEditorAndIsListed) {
    QQuickStyle::setStyle(QStringLiteral("Basic"));
    auto root = std::make_unique<jx::CompositionRoot>();
    QQmlApplicationEngine engine;
    ASSERT_EQ(root->boot(engine), 0);
    jx::HomeViewModel *home = root->homeViewModel();
    const int before = home->totalProjectCount();
    home->requestNewProject();
    ASSERT_TRUE(root->session()->hasProject());
    EXPECT_EQ(root->shellViewModel()->currentPage(), "editor");
    const QString dir = root->session()->projectDirPath();
    root->session()->closeProject();
    home->refreshProjects();
    EXPECT_EQ(home->totalProjectCount(), before + 1);
    ASSERT_NE(home->liveList()->find(dir), nullptr);
}

// The editor page mounts its root layout over the real view models and the
// real session: the layout mode is the toolbar view model's, and closing the
// project closes the page's sheets without a script error.
TEST(CompositionRoot, EditorPageMountsItsRootLayout) {
    QQuickStyle::setStyle(QStringLiteral("Basic"));
    auto root = std::make_unique<jx::CompositionRoot>();
    QQmlApplicationEngine engine;
    QStringList qmlErrors;
    QObject::connect(&engine, &QQmlEngine::warnings, [&](const QList<QQmlError> &warnings) {
        for (const QQmlError &w : warnings)
            qmlErrors.append(w.toString());
    });
    ASSERT_EQ(root->boot(engine), 0);
    root->homeViewModel()->requestNewProject();
    ASSERT_TRUE(root->session()->hasProject());
    QCoreApplication::processEvents();
    ASSERT_FALSE(engine.rootObjects().isEmpty());
    QObject *editorRoot = engine.rootObjects().first()->findChild<QObject *>(QStringLiteral("editorRoot"));
    ASSERT_NE(editorRoot, nullptr);
    EXPECT_EQ(editorRoot->property("editorLayout").toInt(), root->toolbarViewModel()->editorLayout());
    // The replace window is mounted directly on the page with the root's view model.
    QObject *replaceDialog = editorRoot->findChild<QObject *>(QStringLiteral("replaceTrimDialog"));
    ASSERT_NE(replaceDialog, nullptr);
    EXPECT_EQ(replaceDialog->property("vm").value<QObject *>(), root->replaceTrimViewModel());
    root->session()->closeProject();
    QCoreApplication::processEvents();
    EXPECT_TRUE(qmlErrors.isEmpty()) << qmlErrors.join(QLatin1Char('\n')).toStdString();
}

} // namespace

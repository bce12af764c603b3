// Entry point: single instance, application identity, data root, logging, the
// composition root and the main window, and the shut-down path.

#include <chrono>
#include <memory>
#include <cstdio>
#include <system_error>
#include <utility>

#include <QGuiApplication>
#include <QLocale>
#include <QQmlApplicationEngine>
#include <QQuickStyle>
#include <QQuickWindow>
#include <QtQml/qqmlextensionplugin.h>

#define SDL_MAIN_HANDLED
#include <SDL.h>

#include "app/CompositionRoot.h"
#include "app/DebugOptions.h"
#include "av/HwEncoderProbe.h"
#include "main/Startup.h"
#include "platform/DataRoot.h"
#include "platform/SingleInstance.h"
#include "platform/TerminationSignals.h"
#include "utils/Log.h"

Q_IMPORT_QML_PLUGIN(JXPlugin)

namespace {

using Clock = std::chrono::steady_clock;

long long msBetween(Clock::time_point a, Clock::time_point b) {
    return std::chrono::duration_cast<std::chrono::milliseconds>(b - a).count();
}

} // namespace

int main(int argc, char *argv[]) {
    const auto t0 = Clock::now();

    const std::vector<std::string> rawArgs(argv, argv + argc);
    if (!jx::ensureSingleInstance(jx::relaunchParentPid(rawArgs))) return 0;

    SDL_SetMainReady();
    // Termination signals are ours to handle (see TerminationSignalWatcher):
    // SDL's own handlers would turn them into quit events nobody reads.
    SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
    if (SDL_Init(SDL_INIT_AUDIO) < 0) return 1;

    QQuickWindow::setGraphicsApi(QSGRendererInterface::OpenGL);
    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
    QQuickStyle::setStyle(QStringLiteral("Basic"));
    QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
    auto *app = new QGuiApplication(argc, argv);
    const auto t1 = Clock::now();

    const int defaultFontId = jx::registerBundledFonts(QCoreApplication::applicationDirPath() + QStringLiteral("/fonts/"));
    const auto t2 = Clock::now();

    jx::applyApplicationIdentity();

    const std::filesystem::path root = jx::dataRootDir();
    std::filesystem::path logsDir = root / "Logs";
    std::error_code ec;
    std::filesystem::create_directories(root / "Projects", ec);
    ec.clear();
    std::filesystem::create_directories(logsDir, ec);
    if (ec) logsDir = jx::fallbackLogsDir();

    try {
        jx::initLogging(logsDir);
    } catch (const std::exception &e) {
        std::fprintf(stderr, "JX: file logging unavailable (%s); continuing without it\n", e.what());
    }
    SPDLOG_INFO("---------- Starting DE Zoruza ----------");
    jx::applyDebugOptionsFromEnv();
    SPDLOG_INFO("[startup] T0→T1 QGuiApplication: {}ms", msBetween(t0, t1));
    SPDLOG_INFO("[startup] T1→T2 font registration: {}ms", msBetween(t1, t2));
    if (defaultFontId < 0) SPDLOG_WARN("[main] Noto Sans font load failed — UI will use system fallback");
    else SPDLOG_INFO("[main] Noto Sans font registered as app default id={}", defaultFontId);
    qInstallMessageHandler(jx::qtMessageToLog);

    for (const auto &report : jx::collectPendingCrashReports((root / "Crashes").string()))
        SPDLOG_WARN("[main] previous run crashed: code={} addr={} type={} msg={}", report.code, report.addr,
                    report.type, report.msg);

    auto *compositionRoot = new jx::CompositionRoot();
    auto *engine = new QQmlApplicationEngine();
    const auto t3a = Clock::now();
    if (compositionRoot->boot(*engine) != 0) {
        delete engine;
        delete compositionRoot;
        delete app;
        return -1;
    }
    const auto t3b = Clock::now();
    SPDLOG_INFO("[startup] T2→T3a pre-boot: {}ms", msBetween(t2, t3a));
    SPDLOG_INFO("[startup] T3a→T3b boot (QML + VMs): {}ms", msBetween(t3a, t3b));

    // Probing the hardware encoders takes a while; neither start-up nor the
    // first export should wait for it. Quitting cancels what is left of it.
    jx::EncoderProbeThread encoderProbe;

    // The main window, published for later instances. Hiding it will pause
    // background work once the session has background caches to pause.
    if (auto *window = qobject_cast<QQuickWindow *>(engine->rootObjects().value(0))) {
        jx::platform::publishMainWindow(jx::kMainWindowName, static_cast<uint64_t>(window->winId()));

        // The first frame on screen closes the start-up timing; the start-up
        // benchmark asks the program to leave right after it.
        const bool quitAfterFirstFrame = qEnvironmentVariableIsSet("JX_BENCH_QUIT_AFTER_FIRST_FRAME");
        // frameSwapped comes from the render thread: several may be queued
        // before the first reaches us, so a flag rather than the disconnect decides.
        auto firstFrame = std::make_shared<QMetaObject::Connection>();
        auto seen = std::make_shared<bool>(false);
        *firstFrame = QObject::connect(window, &QQuickWindow::frameSwapped, app, [=] {
            QObject::disconnect(*firstFrame);
            if (std::exchange(*seen, true)) return;
            SPDLOG_INFO("[startup] T0→first frame: {}ms", msBetween(t0, Clock::now()));
            if (quitAfterFirstFrame) QMetaObject::invokeMethod(app, &QCoreApplication::quit, Qt::QueuedConnection);
        }, Qt::QueuedConnection);
    }

    SPDLOG_INFO("[main] quitOnLastWindowClosed={} at startup", QGuiApplication::quitOnLastWindowClosed());
    // Closing the last window and a termination request from outside end the
    // program the same way: playback stops, the open project is saved.
    const auto quitCleanly = [compositionRoot] {
        compositionRoot->shutdownPlayback();
        compositionRoot->closeOpenProject();
        SPDLOG_DEBUG("[main] shutdownPlayback returned, calling QCoreApplication::quit() directly");
        QCoreApplication::quit();
        jx::startShutdownWatchdog("[shutdown-watchdog] 1.5s elapsed without exec() return -- forcing process exit");
        SPDLOG_DEBUG("[main] QCoreApplication::quit() returned, lambda exit");
    };
    QObject::connect(app, &QGuiApplication::lastWindowClosed, app, [quitCleanly] {
        SPDLOG_INFO("[main] lastWindowClosed (quitOnLastWindowClosed={})", QGuiApplication::quitOnLastWindowClosed());
        SPDLOG_INFO("[main] shutting down playback on lastWindowClosed");
        quitCleanly();
    }, Qt::DirectConnection);
    // Owned by the application object, so it goes before the event loop's machinery does.
    auto *terminationSignals = new jx::platform::TerminationSignalWatcher(app);
    QObject::connect(terminationSignals, &jx::platform::TerminationSignalWatcher::terminationRequested, app,
                     [quitCleanly](int signalNumber) {
                         SPDLOG_INFO("[main] termination signal {}: shutting down like a closed window", signalNumber);
                         quitCleanly();
                     });
    QObject::connect(app, &QCoreApplication::aboutToQuit, app, [] { SPDLOG_DEBUG("[main] aboutToQuit"); },
                     Qt::DirectConnection);

    SPDLOG_INFO("[startup] T0→T4 total startup: {}ms", msBetween(t0, Clock::now()));
    SPDLOG_INFO("[main] enter event loop");
    const int rc = QGuiApplication::exec();
    jx::cancelShutdownWatchdogs();
    SPDLOG_DEBUG("[main] event loop returned rc={}", rc);
    encoderProbe.stop();
    SDL_Quit();
    SPDLOG_DEBUG("[main] SDL_Quit done");
    SPDLOG_INFO("---------- DE Zoruza exited ----------");
    delete engine;
    delete compositionRoot;
    delete app;
    spdlog::default_logger()->flush();
    return rc;
}

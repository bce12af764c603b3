#include "main/AppLaunch.h"

#include <cstdio>
#include <filesystem>
#include <system_error>
#include <utility>

#include <QGuiApplication>
#include <QLocale>
#include <QQmlApplicationEngine>
#include <QQuickStyle>
#include <QQuickWindow>

#include "app/CompositionRoot.h"
#include "app/AppRestartViewModel.h"
#include "app/DebugOptions.h"
#include "av/FfmpegLogBridge.h"
#include "main/Startup.h"
#include "platform/DataRoot.h"
#include "platform/SingleInstance.h"
#include "platform/TerminationSignals.h"
#include "utils/Log.h"

namespace jx {
namespace {

long long msBetween(AppLaunch::Clock::time_point a, AppLaunch::Clock::time_point b) {
    return std::chrono::duration_cast<std::chrono::milliseconds>(b - a).count();
}

} // namespace

void prepareQtBeforeApplication() {
    QQuickWindow::setGraphicsApi(QSGRendererInterface::OpenGL);
    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
    QQuickStyle::setStyle(QStringLiteral("Basic"));
    QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
}

AppLaunch::AppLaunch(QGuiApplication *app, Clock::time_point t0) : app_(app), t0_(t0) {}

AppLaunch::~AppLaunch() {
    engine_.reset();
    root_.reset();
}

int AppLaunch::start() {
    const auto t1 = Clock::now();
    const int defaultFontId = registerBundledFonts(QCoreApplication::applicationDirPath() + QStringLiteral("/fonts/"));
    const auto t2 = Clock::now();

    applyApplicationIdentity();

    const std::filesystem::path root = dataRootDir();
    std::filesystem::path logsDir = root / "Logs";
    std::error_code ec;
    std::filesystem::create_directories(root / "Projects", ec);
    ec.clear();
    std::filesystem::create_directories(logsDir, ec);
    if (ec) logsDir = fallbackLogsDir();

    try {
        initLogging(logsDir);
    } catch (const std::exception &e) {
        std::fprintf(stderr, "JX: file logging unavailable (%s); continuing without it\n", e.what());
    }
    SPDLOG_INFO("---------- Starting DE Zoruza ----------");
    // From here on FFmpeg's messages go to our log, named after the component that wrote them.
    installFfmpegLogBridge();
    applyDebugOptionsFromEnv();
    SPDLOG_INFO("[startup] T0→T1 QGuiApplication: {}ms", msBetween(t0_, t1));
    SPDLOG_INFO("[startup] T1→T2 font registration: {}ms", msBetween(t1, t2));
    if (defaultFontId < 0) SPDLOG_WARN("[main] Noto Sans font load failed — UI will use system fallback");
    else SPDLOG_INFO("[main] Noto Sans font registered as app default id={}", defaultFontId);
    qInstallMessageHandler(qtMessageToLog);

    for (const auto &report : collectPendingCrashReports((root / "Crashes").string()))
        SPDLOG_WARN("[main] previous run crashed: code={} addr={} type={} msg={}", report.code, report.addr,
                    report.type, report.msg);

    root_ = std::make_unique<CompositionRoot>();
    engine_ = std::make_unique<QQmlApplicationEngine>();
    routeQmlErrorsToLog(*engine_);
    const auto t3a = Clock::now();
    if (root_->boot(*engine_) != 0) {
        engine_.reset();
        root_.reset();
        return -1;
    }
    const auto t3b = Clock::now();
    SPDLOG_INFO("[startup] T2→T3a pre-boot: {}ms", msBetween(t2, t3a));
    SPDLOG_INFO("[startup] T3a→T3b boot (QML + VMs): {}ms", msBetween(t3a, t3b));

    // The main window, published for later instances.
    window_ = qobject_cast<QQuickWindow *>(engine_->rootObjects().value(0));
    if (window_) {
        platform::publishMainWindow(kMainWindowName, static_cast<uint64_t>(window_->winId()));

        // The first frame on screen closes the start-up timing; the start-up
        // benchmark asks the program to leave right after it.
        const bool quitAfterFirstFrame = qEnvironmentVariableIsSet("JX_BENCH_QUIT_AFTER_FIRST_FRAME");
        // frameSwapped comes from the render thread: several may be queued
        // before the first reaches us, so a flag rather than the disconnect decides.
        auto firstFrame = std::make_shared<QMetaObject::Connection>();
        auto seen = std::make_shared<bool>(false);
        const auto t0 = t0_;
        QGuiApplication *app = app_;
        *firstFrame = QObject::connect(window_, &QQuickWindow::frameSwapped, app_, [=] {
            QObject::disconnect(*firstFrame);
            if (std::exchange(*seen, true)) return;
            SPDLOG_INFO("[startup] T0→first frame: {}ms", msBetween(t0, Clock::now()));
            if (quitAfterFirstFrame) QMetaObject::invokeMethod(app, &QCoreApplication::quit, Qt::QueuedConnection);
        }, Qt::QueuedConnection);
    }

    connectQuitPaths();
    SPDLOG_INFO("[startup] T0→T4 total startup: {}ms", msBetween(t0_, Clock::now()));
    return 0;
}

void AppLaunch::connectQuitPaths() {
    SPDLOG_INFO("[main] quitOnLastWindowClosed={} at startup", QGuiApplication::quitOnLastWindowClosed());
    // Closing the last window and a termination request from outside end the
    // program the same way: playback stops, the open project is saved.
    const auto quitCleanly = [compositionRoot = root_.get()] {
        compositionRoot->shutdownPlayback();
        compositionRoot->closeOpenProject();
        SPDLOG_DEBUG("[main] shutdownPlayback returned, calling QCoreApplication::quit() directly");
        QCoreApplication::quit();
        startShutdownWatchdog("[shutdown-watchdog] 1.5s elapsed without exec() return -- forcing process exit");
        SPDLOG_DEBUG("[main] QCoreApplication::quit() returned, lambda exit");
    };
    QObject::connect(app_, &QGuiApplication::lastWindowClosed, root_.get(), [quitCleanly] {
        SPDLOG_INFO("[main] lastWindowClosed (quitOnLastWindowClosed={})", QGuiApplication::quitOnLastWindowClosed());
        SPDLOG_INFO("[main] shutting down playback on lastWindowClosed");
        quitCleanly();
    }, Qt::DirectConnection);
    // A language restart: the replacement process already runs and waits for
    // this one to end, so the project is saved and the program quits at once.
    QObject::connect(root_.get()->restartViewModel(), &AppRestartViewModel::quitForRestartRequested, root_.get(),
                     [compositionRoot = root_.get()] {
                         SPDLOG_INFO("CompositionRoot: quitting for language-change restart");
                         compositionRoot->shutdownPlayback();
                         compositionRoot->closeOpenProject();
                         QCoreApplication::quit();
                         startShutdownWatchdog("[shutdown-watchdog] (language restart) 1.5s elapsed without exec() "
                                               "return -- forcing process exit");
                     });
    // Owned by the application object, so it goes before the event loop's machinery does.
    auto *terminationSignals = new platform::TerminationSignalWatcher(app_);
    QObject::connect(terminationSignals, &platform::TerminationSignalWatcher::terminationRequested, root_.get(),
                     [quitCleanly](int signalNumber) {
                         SPDLOG_INFO("[main] termination signal {}: shutting down like a closed window", signalNumber);
                         quitCleanly();
                     });
    QObject::connect(app_, &QCoreApplication::aboutToQuit, app_, [] { SPDLOG_DEBUG("[main] aboutToQuit"); },
                     Qt::DirectConnection);
}

} // namespace jx

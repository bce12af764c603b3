// Entry point: application identity, data root, logging, and the main window.

#include <chrono>
#include <cstdio>
#include <system_error>

#include <QFont>
#include <QFontDatabase>
#include <QGuiApplication>
#include <QIcon>
#include <QLocale>
#include <QQmlApplicationEngine>
#include <QQuickStyle>
#include <QQuickWindow>
#include <QtQml/qqmlextensionplugin.h>

#define SDL_MAIN_HANDLED
#include <SDL.h>

#include "main/DataRoot.h"
#include "main/Startup.h"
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

    SDL_SetMainReady();
    if (SDL_Init(SDL_INIT_AUDIO) < 0) return 1;

    QQuickWindow::setGraphicsApi(QSGRendererInterface::OpenGL);
    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
    QQuickStyle::setStyle(QStringLiteral("Basic"));
    QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
    QGuiApplication app(argc, argv);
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
    SPDLOG_INFO("[startup] T0→T1 QGuiApplication: {}ms", msBetween(t0, t1));
    SPDLOG_INFO("[startup] T1→T2 font registration: {}ms", msBetween(t1, t2));
    if (defaultFontId < 0) SPDLOG_WARN("[main] Noto Sans font load failed — UI will use system fallback");
    else SPDLOG_INFO("[main] Noto Sans font registered as app default id={}", defaultFontId);
    qInstallMessageHandler(jx::qtMessageToLog);

    for (const auto &report : jx::collectPendingCrashReports((root / "Crashes").string()))
        SPDLOG_WARN("[main] previous run crashed: code={} addr={} type={} msg={}", report.code, report.addr,
                    report.type, report.msg);

    const auto t3a = Clock::now();
    QQmlApplicationEngine engine;
    engine.load(QUrl(QStringLiteral("qrc:/qt/qml/JX/Main.qml")));
    if (engine.rootObjects().isEmpty()) {
        SPDLOG_CRITICAL("[main] the main window failed to load");
        return -1;
    }
    const auto t3b = Clock::now();
    SPDLOG_INFO("[startup] T2→T3a pre-boot: {}ms", msBetween(t2, t3a));
    SPDLOG_INFO("[startup] T3a→T3b boot (QML + VMs): {}ms", msBetween(t3a, t3b));
    SPDLOG_INFO("[startup] T0→T4 total startup: {}ms", msBetween(t0, Clock::now()));
    SPDLOG_INFO("[main] enter event loop");
    const int rc = app.exec();
    SPDLOG_DEBUG("[main] event loop returned rc={}", rc);
    SDL_Quit();
    SPDLOG_INFO("---------- DE Zoruza exited ----------");
    return rc;
}

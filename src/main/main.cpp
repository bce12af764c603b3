// Entry point: single instance, SDL audio, the application object, the
// start-up shared with the end-to-end harness (AppLaunch), the event loop and
// the teardown after it.

#include <chrono>
#include <string>
#include <vector>

#include <QGuiApplication>
#include <QThreadPool>
#include <QtQml/qqmlextensionplugin.h>

#define SDL_MAIN_HANDLED
#include <SDL.h>

#include "av/HwEncoderProbe.h"
#include "main/AppLaunch.h"
#include "main/Startup.h"
#include "utils/Log.h"
#include "utils/ThreadReaper.h"

Q_IMPORT_QML_PLUGIN(JXPlugin)

int main(int argc, char *argv[]) {
    const auto t0 = jx::AppLaunch::Clock::now();

    const std::vector<std::string> rawArgs(argv, argv + argc);
    if (!jx::ensureSingleInstance(jx::relaunchParentPid(rawArgs))) return 0;

    SDL_SetMainReady();
    // Termination signals are ours to handle (see TerminationSignalWatcher):
    // SDL's own handlers would turn them into quit events nobody reads.
    SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
    if (SDL_Init(SDL_INIT_AUDIO) < 0) return 1;

    jx::prepareQtBeforeApplication();
    auto *app = new QGuiApplication(argc, argv);
    auto *launch = new jx::AppLaunch(app, t0);
    if (launch->start() != 0) {
        delete launch;
        delete app;
        return -1;
    }

    // Probing the hardware encoders takes a while; neither start-up nor the
    // first export should wait for it. Quitting cancels what is left of it.
    jx::EncoderProbeThread encoderProbe;

    SPDLOG_INFO("[main] enter event loop");
    const int rc = QGuiApplication::exec();
    jx::cancelShutdownWatchdogs();
    SPDLOG_DEBUG("[main] event loop returned rc={}", rc);
    encoderProbe.stop();
    // Workers that outlived their owners (the watchdogs, a probe still inside
    // an encoder open) end before SDL goes ...
    jx::ThreadReaper::instance().joinAll();
    SDL_Quit();
    SPDLOG_DEBUG("[main] SDL_Quit done");
    SPDLOG_INFO("---------- DE Zoruza exited ----------");
    delete launch;
    // ... and those the composition root let go of on its way out (an export
    // still winding down), with the jobs still on Qt's pool, before GL and,
    // after main returns, FFmpeg's globals.
    jx::ThreadReaper::instance().joinAll();
    QThreadPool::globalInstance()->waitForDone();
    delete app;
    spdlog::default_logger()->flush();
    return rc;
}

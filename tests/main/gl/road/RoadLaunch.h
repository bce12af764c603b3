#pragma once
// Starts the real program inside a road test the way the executable does
// (AppLaunch on the test's application object); shared by the road suites.

#include <functional>

#include <gtest/gtest.h>

#define SDL_MAIN_HANDLED
#include <SDL.h>

#include <QCoreApplication>
#include <QGuiApplication>

#include "main/AppLaunch.h"
#include "main/Startup.h"

namespace jx::road {

// The started program, or null when its start-up failed.
inline AppLaunch *startProgram() {
    auto *launch = new AppLaunch(qobject_cast<QGuiApplication *>(QCoreApplication::instance()), AppLaunch::Clock::now());
    if (launch->start() != 0) {
        delete launch;
        return nullptr;
    }
    return launch;
}

// Runs the suites on an application object made as the program makes it
// (audio first), then ends the started program, if any, before the
// application object goes.
// afterShutdown, when given, reads what the shut-down left (the log, say)
// and returns the run's final status from the tests' one.
inline int runRoadTests(int &argc, char **argv, AppLaunch *&launch,
                        const std::function<int(int)> &afterShutdown = {}) {
    ::testing::InitGoogleTest(&argc, argv);
    SDL_SetMainReady();
    SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
    if (SDL_Init(SDL_INIT_AUDIO) < 0) return 1;
    prepareQtBeforeApplication();
    auto *app = new QGuiApplication(argc, argv);
    // This process owns the event loop: no watchdog may end it after the
    // window's close button asked the program to quit.
    cancelShutdownWatchdogs();
    const int rc = RUN_ALL_TESTS();
    delete launch;
    launch = nullptr;
    delete app;
    SDL_Quit();
    return afterShutdown ? afterShutdown(rc) : rc;
}

} // namespace jx::road

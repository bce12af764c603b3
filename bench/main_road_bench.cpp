// The main road in the real program, timed: start-up to the home page, the
// import of the road's three files until their filmstrips are ready, and
// (once the preview is in the window) seek-to-frame latency. The program is
// started in this process by the same start-up as the executable, under a
// virtual X server (run through scripts/bench.sh), with a private data root.

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdlib>
#include <set>

#include <QAbstractItemModel>
#include <QGuiApplication>
#include <QQmlApplicationEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QSignalSpy>
#include <QtQml/qqmlextensionplugin.h>

#define SDL_MAIN_HANDLED
#include <SDL.h>

#include "app/CompositionRoot.h"
#include "core/thumbs/ThumbnailAtlasRegistry.h"
#include "main/AppLaunch.h"
#include "main/Startup.h"
#include "main/gl/road/RoadDriver.h"
#include "session/EditorSession.h"
#include "session/ImportController.h"
#include "session/ThumbnailServices.h"
#include "support/TestEnvironment.h"

Q_IMPORT_QML_PLUGIN(JXPlugin)

namespace {

using Clock = std::chrono::steady_clock;
using namespace jx::road;

jx::AppLaunch *g_launch = nullptr;
double g_startupToHomeSeconds = -1.0;
jx::road::RoadMedia g_media;

QQuickWindow *window() { return g_launch->window(); }
jx::EditorSession *session() { return g_launch->compositionRoot()->session(); }

double secondsSince(Clock::time_point t) { return std::chrono::duration<double>(Clock::now() - t).count(); }

// A new project from the home page's button; false when the editor did not open.
bool openNewProject() {
    if (session()->hasProject()) {
        session()->closeProject();
        QMetaObject::invokeMethod(window()->property("shellVM").value<QObject *>(), "navigateTo",
                                  Q_ARG(QString, QStringLiteral("home")));
    }
    if (!waitUntil([] { return findVisibleItem(window(), QStringLiteral("newProjectButton")) != nullptr; }))
        return false;
    clickItem(window(), findVisibleItem(window(), QStringLiteral("newProjectButton")));
    return waitUntil([] { return session()->hasProject(); });
}

void BM_StartupToHomePage(benchmark::State &state) {
    for (auto _ : state) {
        if (g_startupToHomeSeconds < 0) {
            state.SkipWithError("the home page did not show");
            break;
        }
        state.SetIterationTime(g_startupToHomeSeconds);
    }
}
// One start per process: the start-up is measured once, before the benchmarks.
BENCHMARK(BM_StartupToHomePage)->UseManualTime()->Iterations(1)->Unit(benchmark::kMillisecond);

void BM_ImportUntilFilmstripsReady(benchmark::State &state) {
    for (auto _ : state) {
        if (!openNewProject()) {
            state.SkipWithError("the editor did not open");
            break;
        }
        auto *atlases = session()->thumbnailServices()->atlasRegistry();
        std::set<QString> ready;
        const auto conn = QObject::connect(atlases, &jx::ThumbnailAtlasRegistry::atlasReady, atlases,
                                           [&](const QString &hash) { ready.insert(hash); });
        const auto start = Clock::now();
        QString error;
        const bool dropped = dropOnMainTrack(g_launch->engine(), window()->property("editorVM").value<QObject *>(),
                                             g_media.paths(), &error);
        const bool done = dropped && waitUntil(
                                         [&] {
                                             return !session()->importer()->hasOpenBatches() && ready.size() >= 2;
                                         },
                                         120000);
        const double seconds = secondsSince(start);
        QObject::disconnect(conn);
        if (!done) {
            state.SkipWithError(dropped ? "the filmstrips were not ready in time" : "the drop router was not reached");
            break;
        }
        state.SetIterationTime(seconds);
    }
}
// Every run imports into a fresh project, so no filmstrip comes from a cache.
BENCHMARK(BM_ImportUntilFilmstripsReady)->UseManualTime()->Iterations(1)->Unit(benchmark::kMillisecond);

void BM_SeekToFrame(benchmark::State &state) {
    QQuickItem *preview = findVisibleItem(window(), QStringLiteral("editorPreview"));
    QObject *controlBar = window()->property("controlBarVM").value<QObject *>();
    if (!preview || !session()->hasProject()) {
        state.SkipWithError("preview item not mounted (no visible item named 'editorPreview')");
        return;
    }
    qlonglong target = 500;
    for (auto _ : state) {
        target = target == 500 ? 2000 : 500;
        QSignalSpy swapped(window(), &QQuickWindow::frameSwapped);
        const auto start = Clock::now();
        QMetaObject::invokeMethod(controlBar, "seekToDisplayedMs", Q_ARG(qlonglong, target));
        // The seek is done once the playhead is there and a frame showing it reached the screen.
        if (!waitUntil([&] { return session()->playheadMs() == target && swapped.count() > 0; }, 10000)) {
            state.SkipWithError("the seek did not reach the screen (no playback controller composed?)");
            break;
        }
        state.SetIterationTime(secondsSince(start));
    }
}
BENCHMARK(BM_SeekToFrame)->UseManualTime()->Iterations(10)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char **argv) {
    const auto t0 = Clock::now();
    // GL needs the X server; the private environment would pick offscreen.
    if (std::getenv("DISPLAY")) setenv("QT_QPA_PLATFORM", "xcb", 0);
    jx::test::preparePrivateEnvironment();
    setenv("SDL_AUDIODRIVER", "dummy", 0);
    SDL_SetMainReady();
    SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
    if (SDL_Init(SDL_INIT_AUDIO) < 0) return 1;
    jx::prepareQtBeforeApplication();
    auto *app = new QGuiApplication(argc, argv);
    g_launch = new jx::AppLaunch(app, t0);
    if (g_launch->start() != 0) return 2;
    // The home page is there once the window is on screen with its new-project button.
    if (waitUntil([] {
            return window()->isExposed() && findVisibleItem(window(), QStringLiteral("newProjectButton")) != nullptr;
        }))
        g_startupToHomeSeconds = secondsSince(t0);
    if (!makeRoadMedia(g_media)) return 3;

    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    jx::cancelShutdownWatchdogs();
    delete g_launch;
    delete app;
    SDL_Quit();
    return 0;
}

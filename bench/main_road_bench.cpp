// The main road in the real program, timed: start-up to the home page, the
// import of the road's three files until their filmstrips are ready,
// seek-to-frame latency in the preview, the frames dropped during 3 s of
// play, and the export through the dialog against `ffmpeg -c:v libx264` on
// the 1080p clip, per second of output. The program is started in this
// process by the same start-up as the executable, under a virtual X server
// (run through scripts/bench.sh), with a private data root.

#include <benchmark/benchmark.h>

#include <array>
#include <chrono>
#include <filesystem>
#include <cstdlib>
#include <set>

#include <QAbstractItemModel>
#include <QGuiApplication>
#include <QProcess>
#include <QQmlApplicationEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QSignalSpy>
#include <QTest>
#include <QtQml/qqmlextensionplugin.h>

#define SDL_MAIN_HANDLED
#include <SDL.h>

#include "app/CompositionRoot.h"
#include "core/thumbs/ThumbnailAtlasRegistry.h"
#include "main/AppLaunch.h"
#include "main/Startup.h"
#include "main/gl/road/RoadDriver.h"
#include "session/EditorSession.h"
#include "session/PlaybackController.h"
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

// The preview's pixels as the window shows them now.
QImage previewPixels(QQuickItem *preview) { return itemPixels(window(), preview); }

// Seeks and waits until the preview shows one picture three grabs in a row
// that differs from every picture in `others`; null when it never settles.
QImage settledPictureAt(QQuickItem *preview, qlonglong ms, const std::vector<QImage> &others) {
    QMetaObject::invokeMethod(window()->property("controlBarVM").value<QObject *>(), "seekToDisplayedMs",
                              Q_ARG(qlonglong, ms));
    QImage last;
    int same = 0;
    const bool settled = waitUntil(
        [&] {
            const QImage now = previewPixels(preview);
            same = !last.isNull() && meanAbsDiff(now, last) < 0.01 ? same + 1 : 0;
            last = now;
            if (session()->playheadMs() != ms || same < 2) return false;
            for (const QImage &other : others)
                if (meanAbsDiff(now, other) < 2.0) return false;
            return true;
        },
        30000);
    return settled ? last : QImage();
}

// From a seek to the first window read-back that shows the target's picture.
// Each target's picture is taken first with the preview settled; the timed
// seeks then go round the targets (within the first clip and across into the
// rotated one), so every seek lands on a picture other than the one shown.
void BM_SeekToFrame(benchmark::State &state) {
    QQuickItem *preview = findVisibleItem(window(), QStringLiteral("editorPreview"));
    QObject *controlBar = window()->property("controlBarVM").value<QObject *>();
    if (!preview || !session()->hasProject()) {
        state.SkipWithError("preview item not mounted (no visible item named 'editorPreview')");
        return;
    }
    const std::array<qlonglong, 3> targets = {500, 2000, 4000};
    std::vector<QImage> pictures;
    for (qlonglong ms : targets) {
        pictures.push_back(settledPictureAt(preview, ms, pictures));
        if (pictures.back().isNull()) {
            state.SkipWithError("the preview did not settle on a picture of its own after a seek");
            return;
        }
    }
    size_t at = 0; // the preview shows targets[at] now
    double readbackSeconds = 0.0;
    int64_t readbacks = 0;
    for (auto _ : state) {
        at = (at + 1) % targets.size();
        const auto start = Clock::now();
        QMetaObject::invokeMethod(controlBar, "seekToDisplayedMs", Q_ARG(qlonglong, targets[at]));
        const bool shown = waitUntil(
            [&] {
                const auto t = Clock::now();
                const QImage now = previewPixels(preview);
                readbackSeconds += secondsSince(t);
                ++readbacks;
                return meanAbsDiff(now, pictures[at]) < 2.0;
            },
            10000);
        if (!shown) {
            state.SkipWithError("the seek's picture never reached the screen");
            break;
        }
        state.SetIterationTime(secondsSince(start));
    }
    // What one read-back costs: the latency is late by up to that much.
    state.counters["readback_ms"] = readbacks ? 1000.0 * readbackSeconds / double(readbacks) : 0.0;
}
BENCHMARK(BM_SeekToFrame)->UseManualTime()->Iterations(12)->Unit(benchmark::kMillisecond);

// 3 s of play from the start by the transport's play button: the frames
// the playback pipelines dropped and the ones they showed.
void BM_PlayThreeSeconds(benchmark::State &state) {
    QQuickItem *transport = findVisibleItem(window(), QStringLiteral("transportBar"));
    auto *play = transport ? qobject_cast<QQuickItem *>(findNamed(transport, QStringLiteral("playButton"))) : nullptr;
    if (!play || !session()->hasProject()) {
        state.SkipWithError("no play button (no visible 'transportBar' with a 'playButton')");
        return;
    }
    QObject *controlBar = window()->property("controlBarVM").value<QObject *>();
    int64_t dropped = 0, displayed = 0;
    for (auto _ : state) {
        QMetaObject::invokeMethod(controlBar, "seekToDisplayedMs", Q_ARG(qlonglong, 0));
        if (!waitUntil([] { return session()->playheadMs() == 0; }, 5000)) {
            state.SkipWithError("the playhead did not come back to the start");
            break;
        }
        // A clip in edit focus leaves the bar inert: a click on an empty part of it ends that.
        if (!session()->trimClipId().isEmpty())
            QTest::mouseClick(window(), Qt::LeftButton, Qt::NoModifier,
                              transport->mapToScene(QPointF(transport->width() * 0.25, transport->height() / 2))
                                  .toPoint());
        if (!waitUntil([&] { return play->isEnabled() && transport->isEnabled(); }, 5000)) {
            state.SkipWithError("the play button stays disabled");
            break;
        }
        const auto start = Clock::now();
        clickItem(window(), play);
        const bool reached = waitUntil([] { return session()->playing(); }, 5000) &&
                             waitUntil([] { return session()->playheadMs() >= 3000 || !session()->playing(); }, 20000);
        const double seconds = secondsSince(start);
        dropped += session()->playback()->droppedFrames();
        displayed += session()->playback()->displayedFrames();
        if (session()->playing()) clickItem(window(), play);
        waitUntil([] { return !session()->playing(); }, 5000);
        if (!reached || session()->playheadMs() < 3000) {
            state.SkipWithError("playback stopped before 3 s");
            break;
        }
        state.SetIterationTime(seconds);
    }
    const double runs = double(std::max<int64_t>(1, state.iterations()));
    state.counters["dropped_frames"] = double(dropped) / runs;
    state.counters["displayed_frames"] = double(displayed) / runs;
    state.counters["dropped_pct"] = dropped + displayed ? 100.0 * double(dropped) / double(dropped + displayed) : 0.0;
}
BENCHMARK(BM_PlayThreeSeconds)->UseManualTime()->Iterations(3)->Unit(benchmark::kMillisecond);

// Wall time of `ffmpeg -c:v libx264` turning the clip into an MP4 at the
// export's bit rate (AAC sound, as the export writes); negative on failure.
double ffmpegX264Seconds(const std::filesystem::path &clip, double bitrateMbps) {
    const std::filesystem::path out = clip.parent_path() / "road-bench-ffmpeg-x264.mp4";
    QProcess ffmpeg;
    const auto start = Clock::now();
    ffmpeg.start(QStringLiteral("ffmpeg"),
                 {QStringLiteral("-y"), QStringLiteral("-v"), QStringLiteral("error"), QStringLiteral("-i"),
                  QString::fromStdString(clip.string()), QStringLiteral("-c:v"), QStringLiteral("libx264"),
                  QStringLiteral("-b:v"), QStringLiteral("%1k").arg(qRound(bitrateMbps * 1000.0)),
                  QStringLiteral("-c:a"), QStringLiteral("aac"), QString::fromStdString(out.string())});
    if (!ffmpeg.waitForFinished(300000) || ffmpeg.exitStatus() != QProcess::NormalExit || ffmpeg.exitCode() != 0)
        return -1.0;
    return secondsSince(start);
}

// The road's project exported through the dialog with its recommended
// settings, against ffmpeg on the 1080p clip; both are taken per second of
// output, so the ratio is the export's time over ffmpeg's for the same
// length of video (above 1: slower than ffmpeg).
void BM_ExportAgainstFfmpegX264(benchmark::State &state) {
    QQuickItem *editorRoot = findVisibleItem(window(), QStringLiteral("editorRoot"));
    QObject *area = findNamed(window(), QStringLiteral("exportDialog"));
    QObject *dialog = area ? area->property("item").value<QObject *>() : nullptr;
    if (!editorRoot || !dialog || !session()->hasProject() || session()->durationMs() <= 0) {
        state.SkipWithError("no project with an export dialog");
        return;
    }
    double ffmpegPerSecond = 0.0, exportPerSecond = 0.0;
    for (auto _ : state) {
        QMetaObject::invokeMethod(editorRoot, "requestExport");
        QQuickItem *startButton = nullptr;
        if (!waitUntil([&] {
                return dialog->property("opened").toBool() &&
                       (startButton = findVisibleItem(window(), QStringLiteral("exportBtn"))) != nullptr;
            }, 5000)) {
            state.SkipWithError("the export dialog did not open");
            break;
        }
        const auto start = Clock::now();
        clickItem(window(), startButton);
        const bool finished = waitUntil(
            [&] {
                const QString phase = dialog->property("phase").toString();
                return phase == QLatin1String("done") || phase == QLatin1String("failed");
            },
            300000);
        const double seconds = secondsSince(start);
        const bool done = finished && dialog->property("phase").toString() == QLatin1String("done");
        const double bitrate = dialog->property("bitrateMbps").toDouble();
        QMetaObject::invokeMethod(dialog, "close");
        waitUntil([&] { return !dialog->property("visible").toBool(); }, 5000);
        if (!done) {
            state.SkipWithError("the export did not finish");
            break;
        }
        const double reference = ffmpegX264Seconds(g_media.video1080, bitrate > 0 ? bitrate : 8.0);
        if (reference <= 0) {
            state.SkipWithError("ffmpeg -c:v libx264 failed on the clip");
            break;
        }
        // The clip is 3 s long; the project's length is the timeline's.
        exportPerSecond += seconds / (double(session()->durationMs()) / 1000.0);
        ffmpegPerSecond += reference / 3.0;
        state.SetIterationTime(seconds);
    }
    if (ffmpegPerSecond > 0) {
        state.counters["ffmpeg_x264_s_per_s"] = ffmpegPerSecond / double(state.iterations());
        state.counters["export_s_per_s"] = exportPerSecond / double(state.iterations());
        state.counters["ratio_to_ffmpeg"] = exportPerSecond / ffmpegPerSecond;
    }
}
// The render cache is off in this build: a second run redoes the whole work.
BENCHMARK(BM_ExportAgainstFfmpegX264)->UseManualTime()->Iterations(2)->Unit(benchmark::kMillisecond);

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

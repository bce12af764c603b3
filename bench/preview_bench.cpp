// The on-screen preview end to end: a 1920 x 1080 timeline (a main video and
// three picture-in-picture videos) decoded by the frame provider, composed by
// the preview renderer and blitted into a window on llvmpipe.
//  - PreviewPlayback: frames per second while the playhead steps one frame
//    (33.3 ms) per rendered frame, as playback does; "fresh" counts frames
//    that showed a newly decoded main picture.
//  - PreviewSeekToFrame: time from a playhead seek to the first rendered frame
//    whose centre shows the picture at the new time.
// Run under a display (scripts/bench.sh uses xvfb-run); media are made with
// the ffmpeg tool into a temporary folder.

#include <benchmark/benchmark.h>

#include <array>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>

#include "render/gl/GlApi.h"

#include <QElapsedTimer>
#include <QGuiApplication>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickWindow>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QtQml/qqml.h>

#include "core/MediaSourceCache.h"
#include "core/PreviewFrameProvider.h"
#include "project/Project.h"
#include "session/EditorSession.h"
#include "ui/editor/preview/PreviewFboItem.h"
#include "ui/editor/preview/viewmodel/PreviewViewModel.h"

namespace {

constexpr const char *kWindowQml = R"(
import QtQuick
import JXPreviewBench
Window {
    id: win
    required property var vm
    width: 1280; height: 720; visible: true; color: "black"
    PreviewFboItem { objectName: "fbo"; anchors.fill: parent; vm: win.vm }
}
)";

bool ffmpeg(const std::string &args) {
    return std::system(("ffmpeg -y -loglevel error " + args).c_str()) == 0;
}

// 6 s of moving test pattern with a 200 x 200 patch in the centre that is
// orange for 3 s, then blue.
std::string mainClip(const std::filesystem::path &dir) {
    const auto out = (dir / "main_1080p.mp4").string();
    const bool ok = ffmpeg(
        "-f lavfi -i testsrc2=size=1920x1080:rate=30:duration=6 "
        "-f lavfi -i color=c=0xD07020:s=200x200:r=30:d=3 -f lavfi -i color=c=0x2050C0:s=200x200:r=30:d=3 "
        "-filter_complex \"[1:v][2:v]concat=n=2:v=1:a=0[p];[0:v][p]overlay=x=860:y=440,format=yuv420p\" "
        "-c:v libx264 -preset veryfast -g 30 -b:v 8M " + out);
    return ok ? out : std::string();
}

std::string overlayClip(const std::filesystem::path &dir, int i) {
    const auto out = (dir / ("overlay_" + std::to_string(i) + ".mp4")).string();
    const bool ok = ffmpeg("-f lavfi -i testsrc2=size=1280x720:rate=30:duration=6 -vf format=yuv420p "
                           "-c:v libx264 -preset veryfast -g 30 " + out);
    return ok ? out : std::string();
}

jx::VideoSlice slice(const std::string &uuid, const std::string &path, int w, int h) {
    jx::VideoSlice s;
    s.uuid = uuid;
    s.mediaInfo.type = jx::kMediaTypeVideo;
    s.mediaInfo.imagePath = path;
    s.mediaInfo.imageWidth = w;
    s.mediaInfo.imageHeight = h;
    s.mediaInfo.durationUs = 6'000'000;
    s.startTimeUs = 0;
    s.displayDurationUs = s.durationUsWithSpeed = 6'000'000;
    s.beginUs = 0;
    s.endUs = 6'000'000;
    return s;
}

// One timeline in one window, shared by both benchmarks.
struct Rig {
    QTemporaryDir dir;
    jx::MediaSourceCache cache;
    jx::PreviewFrameProvider provider{&cache, nullptr, 0, 0, 30};
    jx::EditorSession session{nullptr};
    jx::PreviewViewModel vm{&session};
    QQmlEngine engine;
    std::unique_ptr<QObject> root;
    QQuickWindow *window = nullptr;
    jx::PreviewFboItem *item = nullptr;
    std::atomic<int64_t> frames{0};
    std::array<uint8_t, 4> centre{};
    bool ok = false;

    Rig() {
        const std::filesystem::path media = dir.path().toStdString();
        const std::string main = mainClip(media);
        if (main.empty()) return;
        session.setPreviewServices({&cache, &provider, nullptr});
        session.newProject(QString::fromStdString((media / "P").string()));
        session.project().setCanvasSize(1920, 1080);
        auto &page = session.project().page();
        page.videoTracks.front().items = {slice("main", main, 1920, 1080)};
        const double corners[3][2] = {{0.2, 0.2}, {0.8, 0.2}, {0.2, 0.8}};
        for (int i = 0; i < 3; ++i) {
            const std::string path = overlayClip(media, i);
            if (path.empty()) return;
            jx::VideoTrack track;
            track.uuid = "overlay-track-" + std::to_string(i);
            track.zOrder = i + 1;
            jx::VideoSlice s = slice("pip" + std::to_string(i), path, 1280, 720);
            s.transform.scale = 0.3;
            s.transform.posXNorm = corners[i][0];
            s.transform.posYNorm = corners[i][1];
            s.scaleMode = jx::kScaleModeFit;
            track.items = {s};
            page.videoTracks.push_back(track);
        }
        session.rebuildCompositionSnapshot();

        qmlRegisterType<jx::PreviewFboItem>("JXPreviewBench", 1, 0, "PreviewFboItem");
        QQmlComponent component(&engine);
        component.setData(kWindowQml, QUrl::fromLocalFile(QStringLiteral("/bench/PreviewWindow.qml")));
        root.reset(component.createWithInitialProperties({{"vm", QVariant::fromValue<QObject *>(&vm)}}));
        window = qobject_cast<QQuickWindow *>(root.get());
        if (!window) return;
        item = window->findChild<jx::PreviewFboItem *>(QStringLiteral("fbo"));
        // The centre pixel of every rendered frame, read before the swap.
        QObject::connect(
            window, &QQuickWindow::afterRendering, window,
            [this] {
                glReadPixels(window->width() / 2, window->height() / 2, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE,
                             centre.data());
                frames.fetch_add(1);
            },
            Qt::DirectConnection);
        ok = item != nullptr && waitFrames(1, 10'000);
    }
    ~Rig() {
        root.reset();
        provider.shutdown();
    }

    bool waitFrames(int64_t n, int timeoutMs) {
        const int64_t target = frames.load() + n;
        QElapsedTimer t;
        t.start();
        while (frames.load() < target && t.elapsed() < timeoutMs)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        return frames.load() >= target;
    }
    bool centreIsBlue() const { return centre[2] > 150 && centre[0] < 100; }
    bool centreIsOrange() const { return centre[0] > 150 && centre[2] < 100; }
};

Rig *g_rig = nullptr;  // made after the application object, gone before it

Rig &rig() { return *g_rig; }

void PreviewPlayback(benchmark::State &state) {
    Rig &r = rig();
    if (!r.ok) {
        state.SkipWithError("no preview window or no media");
        return;
    }
    r.session.setPlaying(true);
    int64_t t = 0, frames = 0, fresh = 0, lastStamp = -1;
    for (auto _ : state) {
        t = (t + 33'333) % 5'900'000;
        r.session.setPlayheadUs(t);
        r.waitFrames(1, 2000);
        ++frames;
        const int64_t stamp = r.item->pendingFrameStamp();
        if (stamp != lastStamp) ++fresh;
        lastStamp = stamp;
    }
    r.session.setPlaying(false);
    state.counters["fps"] = benchmark::Counter(double(frames), benchmark::Counter::kIsRate);
    state.counters["fresh"] = benchmark::Counter(double(fresh) / std::max<int64_t>(1, frames));
}
BENCHMARK(PreviewPlayback)->UseRealTime()->Unit(benchmark::kMillisecond)->MinTime(5.0);

void PreviewSeekToFrame(benchmark::State &state) {
    Rig &r = rig();
    if (!r.ok) {
        state.SkipWithError("no preview window or no media");
        return;
    }
    bool toBlue = true;
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        r.session.setPlayheadUs(toBlue ? 4'500'000 : 1'500'000);
        bool shown = false;
        while (!shown && std::chrono::steady_clock::now() - start < std::chrono::seconds(5)) {
            r.waitFrames(1, 100);
            shown = toBlue ? r.centreIsBlue() : r.centreIsOrange();
        }
        state.SetIterationTime(std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
        if (!shown) {
            std::fprintf(stderr, "centre %d %d %d stamp %lld\n", r.centre[0], r.centre[1], r.centre[2],
                         static_cast<long long>(r.item->pendingFrameStamp()));
            state.SkipWithError("the seek never reached the screen");
            break;
        }
        toBlue = !toBlue;
    }
}
BENCHMARK(PreviewSeekToFrame)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(20);

} // namespace

int main(int argc, char **argv) {
    qputenv("QSG_RENDER_LOOP", "basic");  // frames render on this thread, one per wait
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "xcb");
    QStandardPaths::setTestModeEnabled(true);
    QQuickWindow::setGraphicsApi(QSGRendererInterface::OpenGL);
    QGuiApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    auto rigOwner = std::make_unique<Rig>();
    g_rig = rigOwner.get();
    benchmark::RunSpecifiedBenchmarks();
    g_rig = nullptr;
    rigOwner.reset();
    benchmark::Shutdown();
    return 0;
}

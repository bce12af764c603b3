// Export speed against the ffmpeg command line encoding the same sources with
// the same encoder (libx264, default preset, same bit rate, no B-frames):
// one 1080p30 clip without effects, and the same clip with three overlays
// (two picture-in-picture videos and a sticker) and a dissolve. The counter
// "speed_ratio" is reference seconds / export seconds (1.0: as fast as ffmpeg).
// The timeline length is JX_EXPORT_BENCH_SECONDS (60 unless set).
// Run under a display (scripts/bench.sh uses xvfb-run).

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <string>

#include <QColor>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>

#include "export/ExportPipeline.h"
#include "export/ExportTransitionTypes.h"

#ifndef JX_BUILD_BIN_DIR
#error "JX_BUILD_BIN_DIR must name the folder of the program"
#endif

namespace fs = std::filesystem;

namespace {

constexpr int kW = 1920, kH = 1080, kFps = 30, kBitRate = 8000000;

int seconds()
{
    const char *v = std::getenv("JX_EXPORT_BENCH_SECONDS");
    const int s = v ? std::atoi(v) : 60;
    return s > 2 ? s : 60;
}

fs::path workDir()
{
    static const fs::path dir = [] {
        fs::path d = fs::temp_directory_path() / ("jx_export_bench_" + std::to_string(::getpid()));
        fs::create_directories(d);
        return d;
    }();
    return dir;
}

bool sh(const std::string &cmd) { return std::system((cmd + " >/dev/null 2>&1").c_str()) == 0; }

const fs::path &clip()
{
    static const fs::path path = [] {
        const fs::path p = workDir() / "clip.mp4";
        const std::string s = std::to_string(seconds());
        sh("ffmpeg -y -f lavfi -i testsrc2=size=1920x1080:rate=30:duration=" + s +
           " -f lavfi -i sine=frequency=440:sample_rate=48000:duration=" + s +
           " -c:v libx264 -preset ultrafast -g 30 -pix_fmt yuv420p -c:a aac -ac 2 '" + p.string() + "'");
        return p;
    }();
    return path;
}

const fs::path &sticker()
{
    static const fs::path path = [] {
        const fs::path p = workDir() / "sticker.png";
        QImage img(400, 400, QImage::Format_RGBA8888);
        img.fill(Qt::transparent);
        QPainter painter(&img);
        painter.setBrush(QColor(255, 0, 0, 200));
        painter.drawEllipse(0, 0, 400, 400);
        painter.end();
        img.save(QString::fromStdString(p.string()));
        return p;
    }();
    return path;
}

jx::ExportSegment video(const std::string &id, int64_t start, int64_t end, int64_t sourceStart, int z)
{
    jx::ExportSegment s;
    s.kind = jx::kLayerKindVideo;
    s.sourcePath = clip().string();
    s.sliceUuid = id;
    s.startUs = start;
    s.endUs = end;
    s.sourceBeginUs = sourceStart;
    s.sourceEndUs = sourceStart + (end - start);
    s.zOrder = z;
    s.withAudio = z == 0;
    return s;
}

jx::ExportConfig baseConfig(const std::string &name)
{
    jx::ExportConfig c;
    c.outputPath = (workDir() / name).string();
    c.width = kW;
    c.height = kH;
    c.fps = kFps;
    c.videoBitRate = kBitRate;
    c.shaderDir = JX_BUILD_BIN_DIR "/shaders";
    c.encoderChain = {"libx264"};
    return c;
}

double timeIt(const std::function<bool()> &f)
{
    const auto t0 = std::chrono::steady_clock::now();
    if (!f()) return -1.0;
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
}

void report(benchmark::State &state, double exportSeconds, double referenceSeconds)
{
    const int frames = seconds() * kFps;
    state.counters["export_fps"] = frames / exportSeconds;
    state.counters["ffmpeg_fps"] = frames / referenceSeconds;
    state.counters["speed_ratio"] = referenceSeconds / exportSeconds;
}

const std::string kEncode = " -c:v libx264 -b:v 8M -bf 0 -c:a aac -b:a 128k ";

void BM_ExportOneClip(benchmark::State &state)
{
    const int64_t span = int64_t(seconds()) * 1000000;
    for (auto _ : state) {
        jx::ExportConfig c = baseConfig("one.mp4");
        c.segments = {video("a", 0, span, 0, 0)};
        const double e = timeIt([&] { return jx::ExportPipeline().run(c) == 0; });
        const double r = timeIt([&] {
            return sh("ffmpeg -y -i '" + clip().string() + "'" + kEncode + "'" + (workDir() / "ref_one.mp4").string() +
                      "'");
        });
        if (e < 0 || r < 0) {
            state.SkipWithError("export or reference failed");
            return;
        }
        state.SetIterationTime(e);
        report(state, e, r);
    }
}

void BM_ExportOverlaysAndTransition(benchmark::State &state)
{
    const int64_t span = int64_t(seconds()) * 1000000;
    const int64_t mid = span / 2;
    for (auto _ : state) {
        jx::ExportConfig c = baseConfig("overlays.mp4");
        c.segments = {video("a", 0, mid, 0, 0), video("b", mid, span, mid, 0), video("p1", 0, span, 0, 1),
                      video("p2", 0, span, 0, 2)};
        c.segments[2].transform.pipBaseRectVersion = 1;
        c.segments[3].transform.pipBaseRectVersion = 1;
        jx::ExportSegment photo;
        photo.kind = jx::kLayerKindPhoto;
        photo.sourcePath = sticker().string();
        photo.endUs = span;
        photo.zOrder = 3;
        c.segments.push_back(photo);
        jx::TransitionWindow w;
        w.startUs = mid - 500000;
        w.endUs = mid + 500000;
        w.type = 3; // dissolve
        w.fromSliceUuid = "a";
        w.toSliceUuid = "b";
        c.transitions = {w};
        const double e = timeIt([&] { return jx::ExportPipeline().run(c) == 0; });
        const std::string s = std::to_string(seconds()), half = std::to_string(seconds() / 2);
        const std::string filter =
            "[0:v]split=3[m][q1][q2];[q1]scale=480:270[s1];[q2]scale=480:270[s2];"
            "[m]trim=0:" + half + ",setpts=PTS-STARTPTS[a];[1:v]trim=" + std::to_string(seconds() / 2 - 1) + ":" + s +
            ",setpts=PTS-STARTPTS[b];[a][b]xfade=transition=fade:duration=1:offset=" +
            std::to_string(seconds() / 2 - 1) + "[x];[x][s1]overlay=1400:40[o1];[o1][s2]overlay=1400:340[o2];"
            "[o2][2:v]overlay=100:100:shortest=1[out]";
        const double r = timeIt([&] {
            return sh("ffmpeg -y -i '" + clip().string() + "' -i '" + clip().string() + "' -loop 1 -i '" +
                      sticker().string() + "' -filter_complex '" + filter + "' -map '[out]' -map 0:a" + kEncode +
                      " -t " + s + " '" + (workDir() / "ref_overlays.mp4").string() + "'");
        });
        if (e < 0 || r < 0) {
            state.SkipWithError("export or reference failed");
            return;
        }
        state.SetIterationTime(e);
        report(state, e, r);
    }
}

BENCHMARK(BM_ExportOneClip)->Iterations(1)->UseManualTime()->Unit(benchmark::kSecond);
BENCHMARK(BM_ExportOverlaysAndTransition)->Iterations(1)->UseManualTime()->Unit(benchmark::kSecond);

} // namespace

int main(int argc, char **argv)
{
    QGuiApplication app(argc, argv);
    jx::registerExportTransitionShaders();
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    std::error_code ec;
    fs::remove_all(workDir(), ec);
    return 0;
}

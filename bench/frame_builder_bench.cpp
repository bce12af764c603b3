// The shared frame builder: the time to build the layer stack of a frame of
// 100 layers (60 overlay videos, 30 photos, 10 captions; pictures come from
// memory, so this is the builder's own cost), and the export speed of a
// timeline that runs through its transition paths (a fade from black at the
// head, a dissolve and a dip to white between clips of two sizes) against
// the ffmpeg command line encoding the same seconds with the same encoder,
// preset and bit rate. "speed_ratio" is reference seconds / export seconds.
// Run under a display (scripts/bench.sh uses xvfb-run).

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <string>

#include <QGuiApplication>

#include "export/ExportPipeline.h"
#include "export/ExportTransitionTypes.h"
#include "render/FrameBuilder.h"

#ifndef JX_BUILD_BIN_DIR
#error "JX_BUILD_BIN_DIR must name the folder of the program"
#endif

namespace fs = std::filesystem;

namespace {

constexpr int kW = 1920, kH = 1080;

// Pictures from memory: one frame per source path, one photo for all.
class MemorySources : public jx::IFrameSources {
public:
    MemorySources()
    {
        jx::initBlackYuv420(&frame_, 640, 360);
        photo_.width = photo_.height = 256;
        photo_.bytes.assign(size_t(256) * 256 * 4, 200);
        jx::initBlackYuv420(&photoYuv_, 256, 256);
    }
    const jx::VideoFrameYuv420 *videoFrame(size_t, const jx::CompositionLayer &, int64_t) override { return &frame_; }
    const jx::RgbaPremulImage *photoImage(int32_t, const jx::CompositionLayer &, int64_t) override { return &photo_; }
    const jx::VideoFrameYuv420 *photoYuv(int32_t, const jx::CompositionLayer &, int64_t) override { return &photoYuv_; }
    const jx::VideoFrameYuv420 *photoAlpha(int32_t, const jx::CompositionLayer &, int64_t) override { return nullptr; }

private:
    jx::VideoFrameYuv420 frame_, photoYuv_;
    jx::RgbaPremulImage photo_;
};

jx::FrameDescription hundredLayers()
{
    jx::FrameDescription d;
    d.width = kW;
    d.height = kH;
    for (int i = 0; i < 100; ++i) {
        jx::CompositionLayer l;
        l.kind = i < 60 ? jx::kLayerKindVideo : i < 90 ? jx::kLayerKindPhoto : jx::kLayerKindText;
        l.sliceUuid = "l" + std::to_string(i);
        l.sourcePath = l.kind == jx::kLayerKindText ? "" : "/m/" + l.sliceUuid;
        l.text = l.kind == jx::kLayerKindText ? "Caption " + std::to_string(i) : "";
        l.zOrder = i;
        l.endUs = 10'000'000;
        l.sourceEndUs = 10'000'000;
        l.transform.pipBaseRectVersion = 2;
        l.transform.scale = 0.2;
        l.transform.rotationDeg = i % 3 == 0 ? 15.0 : 0.0;
        l.opacity = 0.9f;
        l.blendMode = i % 7 == 0 ? 2 : 0;
        d.layers.push_back(l);
    }
    return d;
}

void BM_BuildHundredLayerStack(benchmark::State &state)
{
    MemorySources sources;
    jx::FrameBuilder builder(hundredLayers(), &sources);
    jx::LayerStack stack;
    int64_t t = 0;
    for (auto _ : state) {
        builder.buildAt(t, &stack);
        benchmark::DoNotOptimize(stack.videos.data());
        t = (t + 33'333) % 10'000'000;
    }
    state.counters["layers"] = double(stack.videos.size() + stack.photos.size() + stack.texts.size());
}
BENCHMARK(BM_BuildHundredLayerStack)->Unit(benchmark::kMicrosecond);

int seconds()
{
    const char *v = std::getenv("JX_EXPORT_BENCH_SECONDS");
    const int s = v ? std::atoi(v) : 20;
    return s > 4 ? s : 20;
}

bool sh(const std::string &cmd) { return std::system((cmd + " >/dev/null 2>&1").c_str()) == 0; }

double secondsOf(const std::function<bool()> &f)
{
    const auto t0 = std::chrono::steady_clock::now();
    if (!f()) return -1.0;
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
}

void BM_ExportThroughTransitionsAgainstFfmpeg(benchmark::State &state)
{
    const fs::path dir = fs::temp_directory_path() / ("jx_frame_builder_bench_" + std::to_string(::getpid()));
    fs::create_directories(dir);
    const int s = seconds();
    const int64_t half = int64_t(s) * 500000;
    const std::string a = (dir / "a.mp4").string(), b = (dir / "b.mp4").string();
    sh("ffmpeg -y -f lavfi -i testsrc2=size=1920x1080:rate=30:duration=" + std::to_string(s) +
       " -c:v libx264 -preset ultrafast -pix_fmt yuv420p '" + a + "'");
    sh("ffmpeg -y -f lavfi -i testsrc=size=1280x720:rate=30:duration=" + std::to_string(s) +
       " -c:v libx264 -preset ultrafast -pix_fmt yuv420p '" + b + "'");
    for (auto _ : state) {
        jx::ExportConfig c;
        c.outputPath = (dir / "out.mp4").string();
        c.width = kW;
        c.height = kH;
        c.fps = 30;
        c.videoBitRate = 8000000;
        c.includeAudio = false;
        c.shaderDir = JX_BUILD_BIN_DIR "/shaders";
        c.encoderChain = {"libx264"};
        jx::ExportSegment first, second;
        first.kind = second.kind = jx::kLayerKindVideo;
        first.sourcePath = a;
        first.sliceUuid = "a";
        first.endUs = half + 500000;
        first.sourceEndUs = first.endUs;
        second.sourcePath = b;
        second.sliceUuid = "b";
        second.startUs = half - 500000;
        second.endUs = 2 * half;
        second.sourceEndUs = second.endUs - second.startUs;
        c.segments = {first, second};
        c.transitions = {{0, 1000000, 1, int(jx::TransitionWindowKind::Head), "", "a"},
                         {half - 500000, half + 500000, state.range(0), int(jx::TransitionWindowKind::Cross), "a", "b"}};
        const double e = secondsOf([&] { return jx::ExportPipeline().run(c) == 0; });
        const double r = secondsOf([&] {
            return sh("ffmpeg -y -i '" + a + "' -an -c:v libx264 -b:v 8M -bf 0 '" + (dir / "ref.mp4").string() + "'");
        });
        if (e < 0 || r < 0) {
            state.SkipWithError("export or reference failed");
            break;
        }
        state.SetIterationTime(e);
        state.counters["export_fps"] = s * 30 / e;
        state.counters["ffmpeg_fps"] = s * 30 / r;
        state.counters["speed_ratio"] = r / e;
    }
    std::error_code ec;
    fs::remove_all(dir, ec);
}
// 3: dissolve, 2: dip to white (the overlay family).
BENCHMARK(BM_ExportThroughTransitionsAgainstFfmpeg)->Arg(3)->Arg(2)->Iterations(1)->UseManualTime()->Unit(benchmark::kSecond);

} // namespace

int main(int argc, char **argv)
{
    QGuiApplication app(argc, argv);
    jx::registerExportTransitionShaders();
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    return 0;
}

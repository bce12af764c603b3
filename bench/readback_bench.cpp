// Frames per second of composing a 1080p frame (a video with a photo over
// it) in the offscreen renderer and reading it back, as the export does:
// RGBA and NV12, synchronously and overlapped through the pixel-pack ring
// (the streaming read with its drain at the end).
// Run under a display (scripts/bench.sh uses xvfb-run).

#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstdlib>
#include <vector>

#include <QGuiApplication>

#include "render/Compositor.h"
#include "render/OffscreenRenderer.h"

#ifndef JX_BUILD_BIN_DIR
#error "JX_BUILD_BIN_DIR must name the folder of the program"
#endif

namespace {

const std::string kShaderDir = JX_BUILD_BIN_DIR "/shaders";
constexpr int kW = 1920, kH = 1080;

jx::VideoFrameYuv420 rampFrame(int w, int h) {
    jx::VideoFrameYuv420 f;
    f.width = w;
    f.height = h;
    f.planes[0].resize(std::size_t(w) * h);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) f.planes[0][std::size_t(y) * w + x] = uint8_t(16 + (x + y) % 219);
    f.planes[1].assign(std::size_t(w / 2) * (h / 2), 100);
    f.planes[2].assign(std::size_t(w / 2) * (h / 2), 150);
    f.strides = {w, w / 2, w / 2};
    return f;
}

enum class Mode { Sync, Ring };

void composeAndRead(benchmark::State &state, Mode mode, bool nv12) {
    if (mode == Mode::Sync) setenv("JX_EXPORT_PBO_SYNC", "1", 1);
    else setenv("JX_EXPORT_PBO_SYNC", "0", 1);
    jx::OffscreenRenderer renderer;
    if (renderer.init(kW, kH, kShaderDir) != 0) {
        state.SkipWithError("init failed");
        return;
    }
    const auto video = rampFrame(kW, kH);
    std::vector<uint8_t> photo(std::size_t(400) * 300 * 4, 200);
    jx::LayerStack stack;
    jx::VideoLayer base;
    base.yuv = &video;
    stack.videos.push_back(base);
    jx::PhotoLayer p;
    p.pixels = photo.data();
    p.imgW = 400;
    p.imgH = 300;
    p.x = 760;
    p.y = 600;
    p.width = 400;
    p.height = 300;
    stack.photos.push_back(p);

    std::vector<uint8_t> out;
    int64_t frame = 0, delivered = -1, received = 0;
    for (auto _ : state) {
        if (jx::compose(renderer, stack) != 0) {
            state.SkipWithError("compose failed");
            break;
        }
        const int rc = nv12 ? renderer.readNv12(&out, frame, &delivered) : renderer.readRgba(&out, frame, &delivered);
        if (rc != 0) {
            state.SkipWithError("read-back failed");
            break;
        }
        ++frame;
        if (delivered >= 0) ++received;
        benchmark::DoNotOptimize(out.data());
    }
    const int rc = nv12 ? renderer.drainNv12(&out, &delivered) : renderer.drainRgba(&out, &delivered);
    if (rc == 0 && delivered >= 0) ++received;
    if (received != frame) state.SkipWithError("frames lost or repeated");
    state.counters["fps"] = benchmark::Counter(double(state.iterations()), benchmark::Counter::kIsRate);
    renderer.shutdown();
}

void BM_Compose1080pReadRgbaSync(benchmark::State &s) { composeAndRead(s, Mode::Sync, false); }
void BM_Compose1080pReadRgbaRing(benchmark::State &s) { composeAndRead(s, Mode::Ring, false); }
void BM_Compose1080pReadNv12Sync(benchmark::State &s) { composeAndRead(s, Mode::Sync, true); }
void BM_Compose1080pReadNv12Ring(benchmark::State &s) { composeAndRead(s, Mode::Ring, true); }

BENCHMARK(BM_Compose1080pReadRgbaSync)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_Compose1080pReadRgbaRing)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_Compose1080pReadNv12Sync)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_Compose1080pReadNv12Ring)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace

int main(int argc, char **argv) {
    QGuiApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    return 0;
}

// Frames per second of composing one 1080p frame: a base video, three
// overlays (two picture-in-picture videos and a photo) and a running two-clip
// transition, through the primitive-backed compositor backend. Two transition
// forms: the full-canvas YUV dissolve and the plate crossfade.
// Run under a display (scripts/bench.sh uses xvfb-run).

#include <benchmark/benchmark.h>

#include <cstdint>
#include <vector>

#include "render/gl/GlApi.h"

#include <QGuiApplication>
#include <QOffscreenSurface>
#include <QOpenGLContext>
#include <QSurfaceFormat>

#include "render/ClipPlate.h"
#include "BenchFrames.h"
#include "render/Compositor.h"
#include "render/PrimitiveCompositorBackend.h"

#ifndef JX_BUILD_BIN_DIR
#error "JX_BUILD_BIN_DIR must name the folder of the program"
#endif

using jx::bench::rampFrame;

namespace {

const std::string kShaderDir = JX_BUILD_BIN_DIR "/shaders";
constexpr int kW = 1920, kH = 1080;


struct Canvas {
    GLuint tex = 0, fbo = 0;
    Canvas() {
        glGenTextures(1, &tex);
        glBindTexture(GL_TEXTURE_2D, tex);
        glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, kW, kH, 0, GL_RGBA, GL_UNSIGNED_BYTE, nullptr);
        glGenFramebuffers(1, &fbo);
        glBindFramebuffer(GL_FRAMEBUFFER, fbo);
        glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, tex, 0);
    }
    ~Canvas() {
        glDeleteFramebuffers(1, &fbo);
        glDeleteTextures(1, &tex);
    }
};

void composeFrame(benchmark::State &state, bool plates) {
    jx::registerAllTransitionShaders();
    jx::GpuRasterPrimitive gpu;
    if (gpu.init(kShaderDir, {}) != 0) {
        state.SkipWithError("init failed");
        return;
    }
    {
        Canvas canvas;
        jx::PrimitiveCompositorBackend backend(gpu);
        backend.setTarget(canvas.fbo, kW, kH);
        const auto a = rampFrame(kW, kH, 0), b = rampFrame(kW, kH, 80);
        const auto pip1 = rampFrame(640, 360, 20), pip2 = rampFrame(640, 360, 40);
        std::vector<uint8_t> photo(std::size_t(400) * 300 * 4, 200);

        jx::LayerStack stack;
        jx::VideoLayer base;
        base.yuv = &a;
        stack.videos.push_back(base);
        for (const auto *pip : {&pip1, &pip2}) {
            jx::VideoLayer v;
            v.yuv = pip;
            v.x = pip == &pip1 ? 100 : 1180;
            v.y = 100;
            v.width = 640;
            v.height = 360;
            v.borderWidth = 10;
            v.borderColor = 0xFFFFFFFFu;
            stack.videos.push_back(v);
        }
        stack.photos.push_back(jx::bench::photoLayer(photo));
        auto &t = stack.transition;
        t.active = true;
        t.type = 3;
        t.progress = 0.4f;
        t.frameA = &a;
        t.frameB = &b;

        jx::PlatePool pool;
        if (plates) {
            jx::ClipPlate *pa = nullptr, *pb = nullptr;
            if (pool.init(kW, kH) != 0 || pool.acquire(&pa) < 0 || pool.acquire(&pb) < 0) {
                state.SkipWithError("plate pool failed");
                return;
            }
            for (auto [plate, frame] : {std::pair{pa, &a}, std::pair{pb, &b}}) {
                glBindFramebuffer(GL_FRAMEBUFFER, plate->fbo);
                glViewport(0, 0, kW, kH);
                gpu.drawYuvFullscreen(*frame, 2, kW, kH, {});
            }
            t.plateA = pa;
            t.plateB = pb;
        }
        for (auto _ : state) {
            if (jx::compose(backend, stack) != 0) {
                state.SkipWithError("compose failed");
                break;
            }
            glFinish();
        }
        state.counters["fps"] = benchmark::Counter(double(state.iterations()), benchmark::Counter::kIsRate);
    }
    gpu.shutdown();
}

void BM_Compose1080pYuvDissolve(benchmark::State &state) { composeFrame(state, false); }
void BM_Compose1080pPlateCrossfade(benchmark::State &state) { composeFrame(state, true); }

BENCHMARK(BM_Compose1080pYuvDissolve)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_Compose1080pPlateCrossfade)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace

int main(int argc, char **argv) {
    QGuiApplication app(argc, argv);
    QSurfaceFormat format;
    format.setVersion(3, 3);
    format.setProfile(QSurfaceFormat::CoreProfile);
    QOffscreenSurface surface;
    surface.setFormat(format);
    surface.create();
    QOpenGLContext context;
    context.setFormat(format);
    if (!context.create() || !context.makeCurrent(&surface)) return 1;
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    context.doneCurrent();
    return 0;
}

// Building the raster primitives' 68 programs: cold (no binary cache), warm
// (every cacheable program from its "JXSC" file) and with the cache off, and
// the cost of a full-canvas frame draw. Run under a display (scripts/bench.sh
// uses xvfb-run). Set MESA_SHADER_CACHE_DIR to a fresh folder to keep the
// driver's own cache out of the cold figure.

#include <benchmark/benchmark.h>

#include <filesystem>

#include "render/gl/GlApi.h"

#include <QGuiApplication>
#include <QOffscreenSurface>
#include <QOpenGLContext>
#include <QSurfaceFormat>

#include "render/GpuRasterPrimitive.h"

#ifndef JX_BUILD_BIN_DIR
#error "JX_BUILD_BIN_DIR must name the folder of the program"
#endif

namespace {

const std::string kShaderDir = JX_BUILD_BIN_DIR "/shaders";

std::filesystem::path freshCacheDir() {
    const auto dir = std::filesystem::temp_directory_path() / "jx-gpu-programs-bench";
    std::filesystem::remove_all(dir);
    std::filesystem::create_directories(dir);
    return dir;
}

void BM_InitCacheOff(benchmark::State &state) {
    for (auto _ : state) {
        jx::GpuRasterPrimitive gpu;
        if (gpu.init(kShaderDir, {}) != 0) state.SkipWithError("init failed");
        glFinish();
    }
}
BENCHMARK(BM_InitCacheOff)->Unit(benchmark::kMillisecond)->Iterations(5);

void BM_InitColdCache(benchmark::State &state) {
    for (auto _ : state) {
        state.PauseTiming();
        const auto cache = freshCacheDir();
        state.ResumeTiming();
        jx::GpuRasterPrimitive gpu;
        if (gpu.init(kShaderDir, cache) != 0) state.SkipWithError("init failed");
        glFinish();
    }
}
BENCHMARK(BM_InitColdCache)->Unit(benchmark::kMillisecond)->Iterations(5);

void BM_InitWarmCache(benchmark::State &state) {
    const auto cache = freshCacheDir();
    {
        jx::GpuRasterPrimitive first;
        first.init(kShaderDir, cache);
    }
    for (auto _ : state) {
        jx::GpuRasterPrimitive gpu;
        if (gpu.init(kShaderDir, cache) != 0) state.SkipWithError("init failed");
        glFinish();
    }
}
BENCHMARK(BM_InitWarmCache)->Unit(benchmark::kMillisecond)->Iterations(5);

// One 1080p frame uploaded and drawn fitted into a 1080p framebuffer.
void BM_DrawYuvFullscreen1080p(benchmark::State &state) {
    jx::GpuRasterPrimitive gpu;
    if (gpu.init(kShaderDir, {}) != 0) {
        state.SkipWithError("init failed");
        return;
    }
    GLuint tex = 0, fbo = 0;
    glGenTextures(1, &tex);
    glBindTexture(GL_TEXTURE_2D, tex);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, 1920, 1080, 0, GL_RGBA, GL_UNSIGNED_BYTE, nullptr);
    glGenFramebuffers(1, &fbo);
    glBindFramebuffer(GL_FRAMEBUFFER, fbo);
    glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, tex, 0);
    jx::VideoFrameYuv420 frame;
    frame.width = 1920;
    frame.height = 1080;
    frame.planes[0].assign(1920 * 1080, 120);
    frame.planes[1].assign(960 * 540, 100);
    frame.planes[2].assign(960 * 540, 150);
    frame.strides = {1920, 960, 960};
    for (auto _ : state) {
        gpu.drawYuvFullscreen(frame, 0, 1920, 1080, {});
        glFinish();
    }
    glDeleteFramebuffers(1, &fbo);
    glDeleteTextures(1, &tex);
}
BENCHMARK(BM_DrawYuvFullscreen1080p)->Unit(benchmark::kMillisecond);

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

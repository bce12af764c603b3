// Draws per second of the main overlay passes on one 1080p frame (plain YUV
// overlay, gaussian blur, lookup table, chroma key, circle mask), each beside
// FFmpeg's matching CPU filter on the same frame (overlay, gblur, lut3d,
// chromakey): "ratio" is GPU draws per second over FFmpeg frames per second.
// Run under a display (scripts/bench.sh uses xvfb-run); needs the ffmpeg CLI.

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>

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
constexpr int kW = 1920, kH = 1080;
constexpr int kFfmpegFrames = 60;
// Gaussian amount 20 on a 1920-wide layer: sigma = 1920 x 20 / 4600.
constexpr double kBlurAmount = 20.0;
const double kSigma = 1920.0 * kBlurAmount / 4600.0;

std::filesystem::path workDir() {
    static const auto dir = [] {
        const auto d = std::filesystem::temp_directory_path() / "jx-gpu-passes-bench";
        std::filesystem::create_directories(d);
        return d;
    }();
    return dir;
}

std::string q(const std::filesystem::path &p) {
    return "'" + p.string() + "'";
}

// One 1080p test picture in planar 4:2:0, made by FFmpeg, shared by both sides.
const std::filesystem::path &rawFrame() {
    static const auto path = [] {
        const auto p = workDir() / "frame.yuv";
        const std::string cmd = "ffmpeg -v error -y -f lavfi -i testsrc2=size=1920x1080:rate=30 -frames:v 1 "
                                "-pix_fmt yuv420p -f rawvideo " + q(p);
        if (std::system(cmd.c_str()) != 0) return std::filesystem::path();
        return p;
    }();
    return path;
}

const std::filesystem::path &identityCube() {
    static const auto path = [] {
        const auto p = workDir() / "identity.cube";
        std::ofstream out(p);
        const int n = 17;
        out << "LUT_3D_SIZE " << n << "\n";
        for (int b = 0; b < n; ++b)
            for (int g = 0; g < n; ++g)
                for (int r = 0; r < n; ++r) out << r / double(n - 1) << " " << g / double(n - 1) << " " << b / double(n - 1) << "\n";
        return p;
    }();
    return path;
}

jx::VideoFrameYuv420 loadFrame() {
    jx::VideoFrameYuv420 f;
    std::ifstream in(rawFrame(), std::ios::binary);
    if (!in) return f;
    f.width = kW;
    f.height = kH;
    f.planes[0].resize(std::size_t(kW) * kH);
    f.planes[1].resize(std::size_t(kW / 2) * (kH / 2));
    f.planes[2].resize(std::size_t(kW / 2) * (kH / 2));
    for (auto &plane : f.planes) in.read(reinterpret_cast<char *>(plane.data()), std::streamsize(plane.size()));
    f.strides = {kW, kW / 2, kW / 2};
    return f;
}

double secondsOf(const std::string &cmd) {
    const auto start = std::chrono::steady_clock::now();
    if (std::system(cmd.c_str()) != 0) return -1.0;
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// Frames per second of an FFmpeg filter on the test picture, with the cost
// of reading and discarding the frames (the same command without the
// filter) taken out.
double ffmpegFps(const std::string &filterArgs, bool twoInputs) {
    const std::string input = "-f rawvideo -pix_fmt yuv420p -s 1920x1080 -stream_loop " +
                              std::to_string(kFfmpegFrames - 1) + " -i " + q(rawFrame());
    const std::string base = "ffmpeg -v error -nostdin " + input + (twoInputs ? " " + input : "");
    const double plain = secondsOf(base + " -map 0:v -f null -");
    const double filtered = secondsOf(base + " " + filterArgs + " -f null -");
    if (plain < 0 || filtered < 0) return 0.0;
    return kFfmpegFrames / std::max(filtered - plain, 1e-3);
}

struct Canvas {
    GLuint tex = 0, fbo = 0;
    Canvas() {
        glGenTextures(1, &tex);
        glBindTexture(GL_TEXTURE_2D, tex);
        glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, kW, kH, 0, GL_RGBA, GL_UNSIGNED_BYTE, nullptr);
        glGenFramebuffers(1, &fbo);
        glBindFramebuffer(GL_FRAMEBUFFER, fbo);
        glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, tex, 0);
        glViewport(0, 0, kW, kH);
    }
    ~Canvas() {
        glDeleteFramebuffers(1, &fbo);
        glDeleteTextures(1, &tex);
    }
};

void runPass(benchmark::State &state, const std::function<int(jx::GpuRasterPrimitive &, const jx::VideoFrameYuv420 &)> &draw,
             const std::string &ffmpegArgs, bool twoInputs) {
    const jx::VideoFrameYuv420 frame = loadFrame();
    if (!frame.usable()) {
        state.SkipWithError("ffmpeg could not make the test picture");
        return;
    }
    jx::GpuRasterPrimitive gpu;
    if (gpu.init(kShaderDir, {}) != 0) {
        state.SkipWithError("init failed");
        return;
    }
    Canvas canvas;
    draw(gpu, frame); // first use builds scratch targets and tables
    glFinish();
    const auto start = std::chrono::steady_clock::now();
    for (auto _ : state) {
        if (draw(gpu, frame) != 0) state.SkipWithError("draw failed");
        glFinish();
    }
    const double elapsed = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    const double drawsPerSecond = double(state.iterations()) / std::max(elapsed, 1e-9);
    state.counters["draws_per_s"] = drawsPerSecond;
    if (!ffmpegArgs.empty()) {
        const double fps = ffmpegFps(ffmpegArgs, twoInputs);
        state.counters["ffmpeg_fps"] = fps;
        state.counters["ratio"] = fps > 0.0 ? drawsPerSecond / fps : 0.0;
        state.SetLabel("vs ffmpeg " + ffmpegArgs);
    }
}

void BM_YuvOverlay(benchmark::State &state) {
    runPass(state,
            [](jx::GpuRasterPrimitive &gpu, const jx::VideoFrameYuv420 &f) {
                return gpu.drawYuvOverlay(f, 0, 0, 0, kW, kH, kW, kH, {});
            },
            "-filter_complex [0:v][1:v]overlay", true);
}

void BM_GaussianBlur(benchmark::State &state) {
    runPass(state,
            [](jx::GpuRasterPrimitive &gpu, const jx::VideoFrameYuv420 &f) {
                return gpu.drawYuvOverlayBlurred(f, 0, 0, 0, kW, kH, kW, kH, {}, 1, kBlurAmount, 0.5, 0.5);
            },
            "-vf gblur=sigma=" + std::to_string(kSigma), false);
}

void BM_LookupTable(benchmark::State &state) {
    runPass(state,
            [](jx::GpuRasterPrimitive &gpu, const jx::VideoFrameYuv420 &f) {
                gpu.setFilter(0, 1.0f, nullptr, nullptr);
                return gpu.drawYuvOverlayFiltered(f, 0, 0, 0, kW, kH, kW, kH, {}, identityCube().string());
            },
            "-vf lut3d=file=" + q(identityCube()), false);
}

void BM_ChromaKey(benchmark::State &state) {
    runPass(state,
            [](jx::GpuRasterPrimitive &gpu, const jx::VideoFrameYuv420 &f) {
                gpu.setChromaKey(0.0f, 1.0f, 0.0f, 0.5f, 0.1f);
                return gpu.drawYuvOverlayChromaKey(f, 0, 0, 0, kW, kH, kW, kH, {});
            },
            "-vf chromakey=color=green:similarity=0.2", false);
}

void BM_CircleMask(benchmark::State &state) {
    jx::MaskModel circle;
    circle.type = 3;
    circle.spread = 0.1;
    runPass(state,
            [&](jx::GpuRasterPrimitive &gpu, const jx::VideoFrameYuv420 &f) {
                return gpu.drawYuvOverlayMasked(f, 0, 0, 0, kW, kH, kW, kH, {}, circle);
            },
            "", false);
}

BENCHMARK(BM_YuvOverlay)->Unit(benchmark::kMillisecond)->MinTime(1.0)->UseRealTime();
BENCHMARK(BM_GaussianBlur)->Unit(benchmark::kMillisecond)->MinTime(1.0)->UseRealTime();
BENCHMARK(BM_LookupTable)->Unit(benchmark::kMillisecond)->MinTime(1.0)->UseRealTime();
BENCHMARK(BM_ChromaKey)->Unit(benchmark::kMillisecond)->MinTime(1.0)->UseRealTime();
BENCHMARK(BM_CircleMask)->Unit(benchmark::kMillisecond)->MinTime(1.0)->UseRealTime();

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

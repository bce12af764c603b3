// Peak memory of exporting one big photo on its own: a generated 4000x3000
// JPEG shown for JX_PHOTO_BENCH_SECONDS (4 unless set) on a 1920x1080 canvas.
// The counter "peak_rss_mb" is the process's resident high-water mark
// (VmHWM) after the export; "export_s" its wall time. A 64x36 photo runs
// first as the baseline (renderer and encoder without a big picture); the
// high-water mark only grows, so the big photo's figure includes it.
// Run under a display (scripts/bench.sh uses xvfb-run).

#include <benchmark/benchmark.h>

#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include <QGuiApplication>

#include "export/ExportPipeline.h"
#include "export/ExportTransitionTypes.h"

#ifndef JX_BUILD_BIN_DIR
#error "JX_BUILD_BIN_DIR must name the folder of the program"
#endif

namespace fs = std::filesystem;

namespace {

int seconds()
{
    const char *v = std::getenv("JX_PHOTO_BENCH_SECONDS");
    const int s = v ? std::atoi(v) : 4;
    return s > 0 ? s : 4;
}

fs::path workDir()
{
    static const fs::path dir = [] {
        fs::path d = fs::temp_directory_path() / ("jx_photo_memory_bench_" + std::to_string(::getpid()));
        fs::create_directories(d);
        return d;
    }();
    return dir;
}

// Resident high-water mark of this process, in kB (0 when unknown).
long peakRssKb()
{
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line)) {
        if (line.rfind("VmHWM:", 0) == 0) return std::atol(line.c_str() + 6);
    }
    return 0;
}

void BM_ExportBigPhotoAlone(benchmark::State &state)
{
    const std::string size = std::to_string(state.range(0)) + "x" + std::to_string(state.range(1));
    const fs::path photo = workDir() / ("photo_" + size + ".jpg");
    const std::string make = "ffmpeg -y -f lavfi -i testsrc2=size=" + size + " -frames:v 1 -q:v 3 '" +
                             photo.string() + "' >/dev/null 2>&1";
    if (std::system(make.c_str()) != 0) {
        state.SkipWithError("ffmpeg could not make the photo");
        return;
    }
    const long before = peakRssKb();
    for (auto _ : state) {
        jx::ExportConfig c;
        c.outputPath = (workDir() / "photo.mp4").string();
        c.width = 1920;
        c.height = 1080;
        c.fps = 30;
        c.videoBitRate = 8000000;
        c.shaderDir = JX_BUILD_BIN_DIR "/shaders";
        c.encoderChain = {"libx264"};
        jx::ExportSegment s;
        s.kind = jx::kLayerKindPhoto;
        s.sourcePath = photo.string();
        s.sliceUuid = "photo";
        s.endUs = int64_t(seconds()) * 1000000;
        c.segments = {s};
        const auto t0 = std::chrono::steady_clock::now();
        if (jx::ExportPipeline().run(c) != 0) {
            state.SkipWithError("export failed");
            return;
        }
        const double e = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
        state.SetIterationTime(e);
        state.counters["export_s"] = e;
    }
    state.counters["rss_before_mb"] = double(before) / 1024.0;
    state.counters["peak_rss_mb"] = double(peakRssKb()) / 1024.0;
}

BENCHMARK(BM_ExportBigPhotoAlone)->Args({64, 36})->Args({4000, 3000})->Iterations(1)->UseManualTime()->Unit(benchmark::kSecond);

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

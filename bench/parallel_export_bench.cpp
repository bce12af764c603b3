// The parallel export (JX_EXPORT_PARALLEL) against the single pipeline on one
// synthetic 1080p30 timeline: a base clip with two picture-in-picture clips.
// Counters: frames per second of each path and "speedup" = single seconds /
// parallel seconds. The timeline length is JX_PARALLEL_BENCH_SECONDS (10
// unless set). Worker count follows the machine (half its logical processors,
// at most 4); llvmpipe's own threads (LP_NUM_THREADS) share the same cores.
// Run under a display (scripts/bench.sh uses xvfb-run).

#include <benchmark/benchmark.h>

#include <QByteArray>
#include <QGuiApplication>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <thread>
#include <unistd.h>

#include "export/ExportConfigWork.h"
#include "export/ExportTransitionTypes.h"

#ifndef JX_BUILD_BIN_DIR
#error "JX_BUILD_BIN_DIR must name the folder of the program"
#endif

namespace fs = std::filesystem;

namespace {

constexpr int kW = 1920, kH = 1080, kFps = 30;

int seconds() {
    const char *v = std::getenv("JX_PARALLEL_BENCH_SECONDS");
    const int s = v ? std::atoi(v) : 10;
    return s >= 4 ? s : 10;
}

fs::path workDir() {
    static const fs::path dir = [] {
        fs::path d = fs::temp_directory_path() / ("jx_parallel_bench_" + std::to_string(::getpid()));
        fs::create_directories(d);
        return d;
    }();
    return dir;
}

const fs::path &clip() {
    static const fs::path path = [] {
        const fs::path p = workDir() / "clip.mp4";
        const std::string s = std::to_string(seconds());
        std::system(("ffmpeg -y -v error -f lavfi -i testsrc2=size=1920x1080:rate=30:duration=" + s +
                     " -f lavfi -i sine=frequency=440:sample_rate=48000:duration=" + s +
                     " -c:v libx264 -preset ultrafast -g 30 -pix_fmt yuv420p -c:a aac -ac 2 '" + p.string() + "'")
                        .c_str());
        return p;
    }();
    return path;
}

jx::ExportConfig timeline(const std::string &name) {
    jx::ExportConfig c;
    c.outputPath = (workDir() / name).string();
    c.width = kW;
    c.height = kH;
    c.fps = kFps;
    c.videoBitRate = 8000000;
    c.shaderDir = JX_BUILD_BIN_DIR "/shaders";
    c.encoderChain = {"libx264"};
    const int64_t span = int64_t(seconds()) * 1000000;
    for (int z = 0; z < 3; ++z) {
        jx::ExportSegment s;
        s.kind = jx::kLayerKindVideo;
        s.sourcePath = clip().string();
        s.sliceUuid = "clip" + std::to_string(z);
        s.endUs = span;
        s.sourceEndUs = span;
        s.zOrder = z;
        s.withAudio = z == 0;
        if (z > 0) {
            s.transform.scale = 0.35;
            s.transform.posXNorm = z == 1 ? 0.25 : 0.75;
            s.transform.posYNorm = 0.3;
        }
        c.segments.push_back(s);
    }
    return c;
}

// Seconds of one export prepared here and run on its own thread, or -1.
double exportSeconds(const jx::ExportConfig &config, bool parallel) {
    if (parallel)
        qputenv("JX_EXPORT_PARALLEL", "1");
    else
        qunsetenv("JX_EXPORT_PARALLEL");
    std::unique_ptr<jx::ExportWork> work = jx::makeExportWork(config);
    int rc = -1;
    const auto t0 = std::chrono::steady_clock::now();
    std::thread worker([&] { rc = work->run({}); });
    worker.join();
    const double s = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
    qunsetenv("JX_EXPORT_PARALLEL");
    return rc == 0 ? s : -1.0;
}

void BM_ParallelVersusSingle(benchmark::State &state) {
    for (auto _ : state) {
        const double single = exportSeconds(timeline("single.mp4"), false);
        const double parallel = exportSeconds(timeline("parallel.mp4"), true);
        if (single < 0 || parallel < 0) {
            state.SkipWithError("an export failed");
            return;
        }
        state.SetIterationTime(parallel);
        const int frames = seconds() * kFps;
        state.counters["single_fps"] = frames / single;
        state.counters["parallel_fps"] = frames / parallel;
        state.counters["speedup"] = single / parallel;
    }
}

BENCHMARK(BM_ParallelVersusSingle)->Iterations(1)->UseManualTime()->Unit(benchmark::kSecond);

} // namespace

int main(int argc, char **argv) {
    QGuiApplication app(argc, argv);
    jx::registerExportTransitionShaders();
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    std::error_code ec;
    fs::remove_all(workDir(), ec);
    return 0;
}

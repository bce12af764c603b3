// Filmstrip atlas figures on generated H.264 sources (testsrc2, keyframe every
// 48 frames):
//  - BM_AtlasBuildVsFfmpeg: a dense 1 s atlas of 80x80 cells of a 10-minute
//    1080p source, against `ffmpeg -vf fps=1,scale=80:80:...,crop=80:80`
//    making the same thumbnails; counters jx_ms, ffmpeg_ms and ratio.
//  - BM_AtlasBuildPeakRss: peak resident memory of a child process that builds
//    and writes the atlas of a 20-minute 1080p source (the builder packs as it
//    decodes, so this stays near the atlas size plus one chunk of frames).
//  - BM_RegistryShutdown: time for shutdown with three builds running.
// Sources are made once in the temporary folder and reused.

#include <benchmark/benchmark.h>

#include <QString>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <thread>

#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include "core/thumbs/ThumbnailAtlas.h"
#include "core/thumbs/ThumbnailAtlasBuilder.h"
#include "core/thumbs/ThumbnailAtlasRegistry.h"

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

fs::path benchDir() {
    const auto dir = fs::temp_directory_path() / "jx_atlas_bench";
    fs::create_directories(dir);
    return dir;
}

std::string source(const std::string &name, int seconds, int fps) {
    const auto out = (benchDir() / name).string();
    if (!fs::exists(out)) {
        const std::string cmd = "ffmpeg -nostdin -y -loglevel error -f lavfi -i testsrc2=size=1920x1080:rate=" +
                                std::to_string(fps) + ":duration=" + std::to_string(seconds) +
                                " -c:v libx264 -preset ultrafast -g 48 -pix_fmt yuv420p '" + out + "'";
        if (std::system(cmd.c_str()) != 0) return {};
    }
    return out;
}

double msSince(Clock::time_point t) { return std::chrono::duration<double, std::milli>(Clock::now() - t).count(); }

jx::ThumbnailAtlasBuilder denseBuilder() {
    jx::ThumbnailAtlasBuilder::Options o;
    o.mode = jx::ThumbnailAtlasBuilder::Dense;
    return jx::ThumbnailAtlasBuilder(o);
}

void BM_AtlasBuildVsFfmpeg(benchmark::State &state) {
    const std::string src = source("ten_minutes_1080p.mp4", 600, 30);
    if (src.empty()) {
        state.SkipWithError("source could not be made");
        return;
    }
    const std::string ref = (benchDir() / "ffmpeg_cells_%05d.bmp").string();
    for (auto _ : state) {
        auto t = Clock::now();
        auto result = denseBuilder().build(QString::fromStdString(src), "bench", nullptr, {}, 0, {}, {});
        const double jxMs = msSince(t);
        if (!result.atlas) {
            state.SkipWithError("atlas build failed");
            return;
        }
        t = Clock::now();
        const std::string cmd = "ffmpeg -nostdin -y -loglevel error -i '" + src +
                                "' -vf fps=1,scale=80:80:force_original_aspect_ratio=increase,crop=80:80 -f null -";
        if (std::system(cmd.c_str()) != 0) {
            state.SkipWithError("ffmpeg reference failed");
            return;
        }
        const double ffMs = msSince(t);
        state.counters["jx_ms"] = jxMs;
        state.counters["ffmpeg_ms"] = ffMs;
        state.counters["ratio"] = jxMs / ffMs;
        state.counters["cells"] = double(result.atlas->count());
    }
}
BENCHMARK(BM_AtlasBuildVsFfmpeg)->Unit(benchmark::kSecond)->Iterations(1);

void BM_AtlasBuildPeakRss(benchmark::State &state) {
    const std::string src = source("twenty_minutes_1080p.mp4", 1200, 10);
    if (src.empty()) {
        state.SkipWithError("source could not be made");
        return;
    }
    const auto sidecar = benchDir() / "twenty.atlas";
    for (auto _ : state) {
        // A child process, so its peak is the build's alone.
        const pid_t pid = fork();
        if (pid == 0) {
            auto r = denseBuilder().buildAndWrite(QString::fromStdString(src), "rss", sidecar, nullptr, {}, 0, {}, {});
            _exit(r.atlas ? 0 : 1);
        }
        int status = 0;
        rusage usage{};
        if (pid < 0 || wait4(pid, &status, 0, &usage) != pid || !WIFEXITED(status) || WEXITSTATUS(status) != 0) {
            state.SkipWithError("build in child failed");
            return;
        }
        state.counters["peak_rss_mb"] = double(usage.ru_maxrss) / 1024.0;
        state.counters["sidecar_mb"] = double(fs::file_size(sidecar)) / (1024.0 * 1024.0);
    }
}
BENCHMARK(BM_AtlasBuildPeakRss)->Unit(benchmark::kSecond)->Iterations(1);

void BM_RegistryShutdown(benchmark::State &state) {
    const std::string src = source("ten_minutes_1080p.mp4", 600, 30);
    if (src.empty()) {
        state.SkipWithError("source could not be made");
        return;
    }
    const auto thumbs = benchDir() / "shutdown_thumbs";
    for (auto _ : state) {
        state.PauseTiming();
        jx::ThumbnailAtlasRegistry registry(nullptr, 5);
        for (int i = 0; i < 3; ++i)
            registry.ensureBuilt(QString("h%1").arg(i), QString::fromStdString(src), thumbs,
                                 jx::ThumbnailAtlasRegistry::Dense, 0, i, 0);
        // Let every worker get well into its decode.
        std::this_thread::sleep_for(std::chrono::milliseconds(1500));
        state.ResumeTiming();
        const auto t = Clock::now();
        registry.shutdown();
        state.counters["shutdown_ms"] = msSince(t);
    }
}
BENCHMARK(BM_RegistryShutdown)->Unit(benchmark::kMillisecond)->Iterations(3);

} // namespace

BENCHMARK_MAIN();

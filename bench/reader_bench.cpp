// Media source reader speed on a generated 10 s 1080p30 H.264 clip with AAC:
// random seeks (compare with `ffmpeg -benchmark -ss T -i clip -frames:v 1 -f null -`),
// forward decoding at preview size (compare with `ffmpeg -i clip -f null -`) and
// PCM blocks as the mixer asks for them.

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <random>
#include <string>

#include "core/MediaSourceReader.h"

namespace {

const std::string &clipPath() {
    static const std::string path = [] {
        const auto dir = std::filesystem::temp_directory_path() / "jx_reader_bench";
        std::filesystem::create_directories(dir);
        const auto out = (dir / "clip1080.mp4").string();
        if (!std::filesystem::exists(out)) {
            const std::string cmd =
                "ffmpeg -nostdin -y -loglevel error -f lavfi -i testsrc2=size=1920x1080:rate=30:duration=10 "
                "-f lavfi -i sine=frequency=440:sample_rate=48000:duration=10 -c:v libx264 -preset ultrafast "
                "-g 30 -pix_fmt yuv420p -c:a aac '" + out + "'";
            if (std::system(cmd.c_str()) != 0) return std::string();
        }
        return out;
    }();
    return path;
}

void BM_RandomSeekNative(benchmark::State &state) {
    jx::MediaSourceReader reader;
    if (clipPath().empty() || reader.open(clipPath()) != 0) {
        state.SkipWithError("fixture could not be made or opened");
        return;
    }
    std::mt19937 rng(7);
    std::uniform_int_distribution<int64_t> when(0, 9900000);
    jx::VideoFrameYuv420 frame;
    for (auto _ : state) benchmark::DoNotOptimize(reader.readVideoFrameAt(when(rng), &frame, 0, 0, 0));
    state.counters["seeks"] = double(reader.stats().videoSeeks);
}
BENCHMARK(BM_RandomSeekNative)->Unit(benchmark::kMillisecond)->Iterations(60);

void BM_ForwardDecodeScaled(benchmark::State &state) {
    jx::MediaSourceReader reader;
    if (clipPath().empty() || reader.open(clipPath()) != 0) {
        state.SkipWithError("fixture could not be made or opened");
        return;
    }
    jx::VideoFrameYuv420 frame;
    int64_t t = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(reader.readVideoFrameAt(t, &frame, 960, 540, 0));
        t = (t + 33333) % 9900000;
    }
    state.SetItemsProcessed(int64_t(state.iterations()));
}
BENCHMARK(BM_ForwardDecodeScaled)->Unit(benchmark::kMillisecond)->Iterations(290);

void BM_PcmBlocks(benchmark::State &state) {
    jx::MediaSourceReader reader;
    if (clipPath().empty() || reader.open(clipPath()) != 0) {
        state.SkipWithError("fixture could not be made or opened");
        return;
    }
    jx::AudioPcmS16 block;
    int64_t t = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(reader.readAudioPcmAt(t, 1024, &block));
        t = (t + 21333) % 9000000;
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * 1024);
}
BENCHMARK(BM_PcmBlocks)->Unit(benchmark::kMicrosecond)->Iterations(400);

} // namespace

BENCHMARK_MAIN();

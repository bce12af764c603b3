// Media source reader speed on generated H.264 clips, each pattern of reads
// beside the same reads through the ffmpeg tool in the same run:
//   random seeks, repeated reads of one time and backward single-picture steps
//   through a long GOP, each read against `ffmpeg -ss T -i clip -frames:v 1 -f null -`;
//   forward decoding against one `ffmpeg -ss T -i clip -frames:v N -f null -`;
//   PCM blocks as the mixer asks for them.
// The counter "vs_ffmpeg" is the reader's time divided by ffmpeg's for the same
// reads (below 1: the reader is faster).

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <random>
#include <string>
#include <vector>

#include "core/MediaSourceReader.h"

namespace {

using Clock = std::chrono::steady_clock;

std::string makeClip(const std::string &name, const std::string &args) {
    const auto dir = std::filesystem::temp_directory_path() / "jx_reader_bench";
    std::filesystem::create_directories(dir);
    const auto out = (dir / name).string();
    if (!std::filesystem::exists(out)) {
        const std::string cmd = "ffmpeg -nostdin -y -loglevel error " + args + " '" + out + "'";
        if (std::system(cmd.c_str()) != 0) return std::string();
    }
    return out;
}

// 10 s of 1080p30 with a keyframe every second and AAC.
const std::string &clipPath() {
    static const std::string path = makeClip(
        "clip1080.mp4", "-f lavfi -i testsrc2=size=1920x1080:rate=30:duration=10 -f lavfi -i "
                        "sine=frequency=440:sample_rate=48000:duration=10 -c:v libx264 -preset ultrafast -g 30 "
                        "-pix_fmt yuv420p -c:a aac");
    return path;
}

// 10 s of 720p30 with B-frames and one keyframe every 8 s.
const std::string &longGopPath() {
    static const std::string path = makeClip(
        "longgop720.mp4", "-f lavfi -i testsrc2=size=1280x720:rate=30:duration=10 -c:v libx264 -preset veryfast "
                          "-bf 3 -g 240 -keyint_min 240 -sc_threshold 0 -pix_fmt yuv420p");
    return path;
}

struct FfmpegRead {
    int64_t startUs;
    int frames;
};

// Wall time of the same reads through the ffmpeg tool, one process per read.
double ffmpegSeconds(const std::string &path, const std::vector<FfmpegRead> &reads, bool scaled) {
    const auto start = Clock::now();
    for (const auto &r : reads) {
        char ss[32];
        std::snprintf(ss, sizeof(ss), "%.6f", double(r.startUs) / 1e6);
        const std::string cmd = std::string("ffmpeg -nostdin -loglevel error -ss ") + ss + " -i '" + path +
                                "' -frames:v " + std::to_string(r.frames) +
                                (scaled ? " -vf scale=960:540" : "") + " -f null -";
        if (std::system(cmd.c_str()) != 0) return 0.0;
    }
    return std::chrono::duration<double>(Clock::now() - start).count();
}

void report(benchmark::State &state, double readerSeconds, double ffmpegSecs) {
    state.counters["reader_s"] = readerSeconds;
    state.counters["ffmpeg_s"] = ffmpegSecs;
    state.counters["vs_ffmpeg"] = ffmpegSecs > 0 ? readerSeconds / ffmpegSecs : 0.0;
}

// Reads each time in turn on one reader (timed), then the same through ffmpeg.
void runReads(benchmark::State &state, const std::string &path, const std::vector<int64_t> &times, int32_t w,
              int32_t h) {
    jx::MediaSourceReader reader;
    if (path.empty() || reader.open(path) != 0) {
        state.SkipWithError("fixture could not be made or opened");
        return;
    }
    jx::VideoFrameYuv420 frame;
    double readerSeconds = 0;
    size_t i = 0;
    for (auto _ : state) {
        const auto start = Clock::now();
        benchmark::DoNotOptimize(reader.readVideoFrameAt(times[i++ % times.size()], &frame, w, h, 0));
        readerSeconds += std::chrono::duration<double>(Clock::now() - start).count();
    }
    state.counters["seeks"] = double(reader.stats().videoSeeks);
    std::vector<FfmpegRead> reads;
    for (size_t k = 0; k < i; ++k) reads.push_back({times[k % times.size()], 1});
    report(state, readerSeconds, ffmpegSeconds(path, reads, w > 0));
}

void BM_RandomSeekNative(benchmark::State &state) {
    std::mt19937 rng(7);
    std::uniform_int_distribution<int64_t> when(0, 9900000);
    std::vector<int64_t> times(60);
    for (auto &t : times) t = when(rng);
    runReads(state, clipPath(), times, 0, 0);
}
BENCHMARK(BM_RandomSeekNative)->Unit(benchmark::kMillisecond)->Iterations(60);

// The preview asking for the same time again (a paused playhead, several layers of one source).
void BM_RepeatedReadScaled(benchmark::State &state) {
    runReads(state, clipPath(), std::vector<int64_t>(1, 4500000), 960, 540);
}
BENCHMARK(BM_RepeatedReadScaled)->Unit(benchmark::kMillisecond)->Iterations(30);

// Stepping back one picture at a time from the end of a long GOP.
void BM_BackwardStepsLongGop(benchmark::State &state) {
    std::vector<int64_t> times;
    for (int k = 0; k < 20; ++k) times.push_back(int64_t(std::llround((239 - k) * 1e6 / 30.0)));
    runReads(state, longGopPath(), times, 0, 0);
}
BENCHMARK(BM_BackwardStepsLongGop)->Unit(benchmark::kMillisecond)->Iterations(20);

void BM_ForwardDecodeScaled(benchmark::State &state) {
    jx::MediaSourceReader reader;
    if (clipPath().empty() || reader.open(clipPath()) != 0) {
        state.SkipWithError("fixture could not be made or opened");
        return;
    }
    jx::VideoFrameYuv420 frame;
    const int64_t startUs = 1000000;
    int64_t n = 0;
    double readerSeconds = 0;
    for (auto _ : state) {
        const auto start = Clock::now();
        benchmark::DoNotOptimize(reader.readVideoFrameAt(startUs + n * 1000000 / 30, &frame, 960, 540, 0));
        readerSeconds += std::chrono::duration<double>(Clock::now() - start).count();
        ++n;
    }
    state.SetItemsProcessed(int64_t(state.iterations()));
    report(state, readerSeconds, ffmpegSeconds(clipPath(), {{startUs, int(n)}}, true));
}
BENCHMARK(BM_ForwardDecodeScaled)->Unit(benchmark::kMillisecond)->Iterations(240);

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

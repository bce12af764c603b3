// Pitch-preserving time stretch of 48 kHz stereo in 1024-frame blocks (21.3 ms):
// CPU time per block as a share of that budget (goal: below 5 % on one core),
// and the pitch of a 440 Hz tone after stretching (FFT peak), side by side
// with FFmpeg's rubberband and atempo filters on the same input.
//
// Counters: budgetPct = CPU time per block / 21.33 ms; pitchHz and
// pitchErrPct = the stretched tone's peak against 440 Hz.

#include <benchmark/benchmark.h>

#include <sys/resource.h>
#include <sys/wait.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "core/audio/TimeStretcher.h"
#include "support/ToneAnalysis.h"

namespace {

constexpr int kRate = 48000;
constexpr int kBlock = 1024;
constexpr double kBlockMs = 1000.0 * kBlock / kRate;

double cpuSeconds(int who) {
    rusage usage{};
    getrusage(who, &usage);
    return double(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
           double(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) * 1e-6;
}

void reportPitch(benchmark::State &state, const std::vector<double> &left) {
    if (left.size() < size_t(3 * kRate)) return;
    const std::vector<double> tail(left.end() - 2 * kRate, left.end());
    const double hz = jx::test::dominantFrequency(tail, kRate);
    state.counters["pitchHz"] = hz;
    state.counters["pitchErrPct"] = 100.0 * (hz - 440.0) / 440.0;
}

// Our stretcher, fed as the mixer feeds it: round(1024 * speed) source frames per output block.
void BM_TimeStretcher(benchmark::State &state) {
    const double speed = double(state.range(0)) / 100.0;
    const int32_t sourceFrames = int32_t(kBlock * speed + 0.5);
    jx::TimeStretcher stretcher;
    std::vector<double> left;
    // The whole input up front, so the loop measures the stretch alone.
    const int64_t maxBlocks = 600;
    const auto input = jx::test::makeTone(440.0, 0.5, sourceFrames * maxBlocks, kRate, 2);
    const double cpuStart = cpuSeconds(RUSAGE_SELF);
    int64_t blocks = 0;
    for (auto _ : state) {
        jx::AudioPcmS16 pcm;
        pcm.sampleRate = kRate;
        pcm.channels = 2;
        const auto first = input.begin() + std::ptrdiff_t((blocks % maxBlocks) * sourceFrames * 2);
        pcm.samples.assign(first, first + sourceFrames * 2);
        jx::TimeStretcher::process(pcm, kBlock, stretcher);
        ++blocks;
        if (left.size() < size_t(6 * kRate)) {
            state.PauseTiming();
            const auto l = jx::test::channelOf(pcm.samples, 2);
            left.insert(left.end(), l.begin(), l.end());
            state.ResumeTiming();
        }
    }
    const double cpuMs = 1000.0 * (cpuSeconds(RUSAGE_SELF) - cpuStart) / double(blocks);
    state.counters["budgetPct"] = 100.0 * cpuMs / kBlockMs;
    reportPitch(state, left);
}
BENCHMARK(BM_TimeStretcher)->Arg(50)->Arg(150)->Arg(200)->Unit(benchmark::kMicrosecond)->Iterations(600);

std::filesystem::path toneWav() {
    static const std::filesystem::path path = [] {
        const auto dir = std::filesystem::temp_directory_path() / "jx_stretch_bench";
        std::filesystem::create_directories(dir);
        const auto out = dir / "tone440.wav";
        const std::string cmd = "ffmpeg -nostdin -y -loglevel error -f lavfi -i sine=frequency=440:sample_rate=48000:duration=20 "
                                "-ac 2 -c:a pcm_s16le '" + out.string() + "'";
        return std::system(cmd.c_str()) == 0 ? out : std::filesystem::path();
    }();
    return path;
}

// FFmpeg filter on the same tone; CPU time of the child per output block of 1024 frames.
void runFfmpegFilter(benchmark::State &state, const std::string &filter) {
    const double speed = double(state.range(0)) / 100.0;
    if (toneWav().empty()) {
        state.SkipWithError("ffmpeg could not make the input");
        return;
    }
    const auto out = toneWav().parent_path() / "stretched.raw";
    const std::string cmd = "ffmpeg -nostdin -y -loglevel error -threads 1 -i '" + toneWav().string() + "' -af " +
                            filter + " -f s16le -ac 2 -ar 48000 '" + out.string() + "'";
    double cpu = 0.0;
    for (auto _ : state) {
        const double before = cpuSeconds(RUSAGE_CHILDREN);
        if (std::system(cmd.c_str()) != 0) {
            state.SkipWithError("ffmpeg failed");
            return;
        }
        cpu += cpuSeconds(RUSAGE_CHILDREN) - before;
    }
    std::ifstream in(out, std::ios::binary);
    std::vector<int16_t> samples((std::filesystem::file_size(out)) / 2);
    in.read(reinterpret_cast<char *>(samples.data()), std::streamsize(samples.size() * 2));
    const double blocks = double(samples.size() / 2) / kBlock * double(state.iterations());
    // Includes decoding the WAV and process start-up, so it is an upper bound.
    state.counters["budgetPct"] = 100.0 * (1000.0 * cpu / blocks) / kBlockMs;
    reportPitch(state, jx::test::channelOf(samples, 2));
    (void)speed;
}

void BM_FfmpegRubberband(benchmark::State &state) {
    runFfmpegFilter(state, "rubberband=tempo=" + std::to_string(double(state.range(0)) / 100.0));
}
BENCHMARK(BM_FfmpegRubberband)->Arg(50)->Arg(150)->Arg(200)->Unit(benchmark::kMillisecond)->Iterations(2);

void BM_FfmpegAtempo(benchmark::State &state) {
    runFfmpegFilter(state, "atempo=" + std::to_string(double(state.range(0)) / 100.0));
}
BENCHMARK(BM_FfmpegAtempo)->Arg(50)->Arg(150)->Arg(200)->Unit(benchmark::kMillisecond)->Iterations(2);

} // namespace

BENCHMARK_MAIN();

// Real-time playback of a 1080p30 timeline with five cuts between two sources,
// against the audio mixer's real clock on SDL's dummy audio driver: frames the
// pipelines dropped, frames shown, and the jitter of the 16 ms tick (gap
// between ticks: p50, p99, max; tick duration p99). Goal: no drops and a tick
// gap p99 under 24 ms. The timeline lasts 60 s (JX_PLAYBACK_BENCH_SECONDS
// shortens it); the two 10 s sources are generated once and kept in the
// temporary folder.

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include <QElapsedTimer>
#include <QGuiApplication>
#include <QStandardPaths>

#include <SDL.h>

#include "core/audio/AudioMixer.h"
#include "project/Project.h"
#include "session/EditorSession.h"
#include "session/PlaybackController.h"
#include "utils/Log.h"

namespace {

constexpr int64_t kSourceUs = 10'000'000;
constexpr int kClips = 6; // five cuts

std::string makeSource(const std::string &name, const std::string &pattern) {
    const auto dir = std::filesystem::temp_directory_path() / "jx_playback_bench";
    std::filesystem::create_directories(dir);
    const auto out = (dir / name).string();
    if (!std::filesystem::exists(out)) {
        const std::string cmd = "ffmpeg -nostdin -y -loglevel error -f lavfi -i " + pattern +
                                "=size=1920x1080:rate=30:duration=10 -f lavfi -i "
                                "sine=frequency=440:sample_rate=48000:duration=10 -c:v libx264 -preset ultrafast "
                                "-g 30 -pix_fmt yuv420p -c:a aac -shortest '" + out + "'";
        if (std::system(cmd.c_str()) != 0)
            return {};
    }
    return out;
}

int64_t percentile(std::vector<int64_t> values, double p) {
    if (values.empty())
        return 0;
    std::sort(values.begin(), values.end());
    return values[std::min(values.size() - 1, size_t(p * double(values.size())))];
}

void BM_PlaybackFiveCuts1080p(benchmark::State &state) {
    const std::string a = makeSource("a1080.mp4", "testsrc2");
    const std::string b = makeSource("b1080.mp4", "smptehdbars");
    if (a.empty() || b.empty()) {
        state.SkipWithError("ffmpeg could not generate the sources");
        return;
    }
    int64_t timelineUs = 60'000'000;
    if (const char *env = std::getenv("JX_PLAYBACK_BENCH_SECONDS"))
        timelineUs = std::clamp<int64_t>(std::atoll(env), 3, 60) * 1'000'000;
    const int64_t clipUs = timelineUs / kClips;

    jx::AudioMixer mixer;
    if (mixer.openOutputDevice(48000, 2) != 0) {
        state.SkipWithError("no audio device (SDL dummy driver)");
        return;
    }
    const auto dir = std::filesystem::temp_directory_path() / "jx_playback_bench" / "project";
    std::filesystem::remove_all(dir);
    jx::EditorSession session(nullptr);
    session.setAudioMixer(&mixer);
    session.newProject(QString::fromStdString(dir.string()));
    for (int i = 0; i < kClips; ++i) {
        jx::VideoSlice s;
        s.uuid = "clip-" + std::to_string(i);
        s.mediaInfo.type = jx::kMediaTypeVideo;
        s.mediaInfo.imagePath = i % 2 == 0 ? a : b;
        s.mediaInfo.durationUs = kSourceUs;
        s.mediaInfo.fps = 30.0;
        s.mediaInfo.hasAudio = true;
        s.startTimeUs = i * clipUs;
        s.displayDurationUs = clipUs;
        s.durationUsWithSpeed = clipUs;
        s.beginUs = 0;
        s.endUs = clipUs;
        session.project().addVideoSlice(s);
    }
    session.refreshDurationAndClampPlayhead();
    session.rebuildCompositionSnapshot();
    session.rebuildUuidIndex();

    jx::PlaybackController &playback = *session.playback();
    std::vector<int64_t> gaps, durations;
    playback.setTickObserver([&](int64_t gapUs, int64_t durationUs) {
        if (gapUs > 0)
            gaps.push_back(gapUs);
        durations.push_back(durationUs);
    });
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        playback.seek(0);
        playback.play();
        QElapsedTimer guard;
        guard.start();
        while (session.playing() && guard.elapsed() < timelineUs / 1000 + 15'000)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        state.SetIterationTime(std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
    }
    playback.setTickObserver({});
    state.counters["dropped_frames"] = double(playback.droppedFrames());
    state.counters["shown_frames"] = double(playback.displayedFrames());
    state.counters["expected_frames"] = double(timelineUs / 1'000'000 * 30);
    state.counters["tick_gap_p50_ms"] = double(percentile(gaps, 0.50)) / 1000.0;
    state.counters["tick_gap_p99_ms"] = double(percentile(gaps, 0.99)) / 1000.0;
    state.counters["tick_gap_max_ms"] = double(percentile(gaps, 1.0)) / 1000.0;
    state.counters["tick_dur_p99_ms"] = double(percentile(durations, 0.99)) / 1000.0;
    playback.stop();
    session.setAudioMixer(nullptr);
    mixer.closeOutputDevice();
}
BENCHMARK(BM_PlaybackFiveCuts1080p)->Iterations(1)->UseManualTime()->Unit(benchmark::kSecond);

} // namespace

int main(int argc, char **argv) {
    setenv("SDL_AUDIODRIVER", "dummy", 0);
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    QGuiApplication app(argc, argv);
    if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0)
        return 1;
    spdlog::set_level(spdlog::level::warn); // the per-cut info lines would swamp the figures
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
    return 0;
}

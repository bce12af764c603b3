// Layer building and frame evaluation on a 500-clip page: building all layers
// once per model change, then 1,000 frame times spread over the page, both
// from the built snapshot (the session's path) and rebuilding per frame.
// Reports "us_per_frame": microseconds per evaluated frame (the library prints
// an inverted rate with an "s" suffix; the number is µs per frame).

#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "project/LayerBuilder.h"
#include "project/SpeedCurve.h"

namespace {

constexpr int kClips = 500;
constexpr int kFrameTimes = 1000;
constexpr int64_t kClipUs = 2000000;

jx::Keyframe keyAt(int64_t offsetUs, double alpha) {
    jx::Keyframe k;
    k.timeOffsetUs = offsetUs;
    k.alpha = alpha;
    k.interpolateTypeRaw = 3;
    k.interpolateType = 3;
    return k;
}

// Main track of 400 clips (every tenth on a speed curve, transitions between
// them, keyframes on each), 60 overlay clips with motions, 40 captions, music.
jx::PageState page500() {
    jx::PageState page;
    jx::VideoTrack main{"main", 0, false, false, {}};
    jx::VideoTrack overlay{"overlay", 1, false, false, {}};
    jx::SubtitleTrack subs{"subs", 0, false, false, {}};
    for (int i = 0; i < kClips; ++i) {
        jx::VideoSlice s;
        s.uuid = "clip-" + std::to_string(i);
        s.mediaInfo.type = jx::kMediaTypeVideo;
        s.mediaInfo.imagePath = "/media/" + s.uuid + ".mp4";
        s.mediaInfo.durationUs = 60000000;
        s.displayDurationUs = s.durationUsWithSpeed = kClipUs;
        s.endUs = kClipUs;
        s.keyframeContext.keyframeArray = {keyAt(0, 1.0), keyAt(kClipUs / 2, 0.5), keyAt(kClipUs, 1.0)};
        if (i < 400) {
            s.startTimeUs = static_cast<int64_t>(i) * kClipUs;
            if (i % 10 == 0) s.speedPoints = jx::speedCurvePresetPoints(jx::kSpeedPresetMontage);
            if (i > 0) {
                s.transition.type = 3;
                s.transition.intervalUs = 500000;
            }
            main.items.push_back(std::move(s));
        } else if (i < 460) {
            s.startTimeUs = static_cast<int64_t>(i - 400) * 13 * kClipUs;
            s.laneIndex = i % 3;
            s.animatorParameters = jx::AnimatorParameters{};
            s.animatorParameters->inItem = {200, 0.5};
            s.animatorParameters->outItem = {500, 0.5};
            overlay.items.push_back(std::move(s));
        } else {
            jx::SubtitleItem t;
            t.uuid = s.uuid;
            t.startTimeUs = static_cast<int64_t>(i - 460) * 20 * kClipUs;
            t.endTimeUs = t.startTimeUs + kClipUs;
            t.content = "a caption of several words";
            t.subtitleAnimation.type = 3;
            subs.items.push_back(std::move(t));
        }
    }
    page.videoTracks = {std::move(main), std::move(overlay)};
    page.subtitleTracks = {std::move(subs)};
    jx::MusicItem m;
    m.uuid = "music";
    m.path = "/media/music.m4a";
    m.sliceDurationUs = 400 * kClipUs;
    page.audioTracks = {jx::AudioTrack{"audio", 0, false, false, {m}}};
    return page;
}

std::vector<int64_t> frameTimes(const jx::PageState &page) {
    const int64_t end = page.mainTrackEndUs();
    std::vector<int64_t> times;
    for (int i = 0; i < kFrameTimes; ++i) times.push_back(end * i / kFrameTimes + 12345);
    return times;
}

void BM_BuildAllLayers(benchmark::State &state) {
    const jx::PageState page = page500();
    for (auto _ : state) benchmark::DoNotOptimize(jx::buildAllLayers(page));
}
BENCHMARK(BM_BuildAllLayers)->Unit(benchmark::kMicrosecond);

void BM_FramesFromSnapshot(benchmark::State &state) {
    const jx::PageState page = page500();
    const std::vector<jx::CompositionLayer> layers = jx::buildAllLayers(page);
    const std::vector<int64_t> times = frameTimes(page);
    for (auto _ : state)
        for (int64_t t : times) {
            jx::CompositionFrame f = jx::compositionFrameAt(page, layers, t);
            for (const auto &layer : f.layers) benchmark::DoNotOptimize(layer.sourceUsAt(t));
        }
    state.counters["us_per_frame"] = benchmark::Counter(
        static_cast<double>(state.iterations()) * kFrameTimes / 1e6,
        benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_FramesFromSnapshot)->Unit(benchmark::kMillisecond);

void BM_FramesRebuildingLayers(benchmark::State &state) {
    const jx::PageState page = page500();
    const std::vector<int64_t> times = frameTimes(page);
    for (auto _ : state)
        for (int64_t t : times) benchmark::DoNotOptimize(jx::compositionFrameAt(page, t));
    state.counters["us_per_frame"] = benchmark::Counter(
        static_cast<double>(state.iterations()) * kFrameTimes / 1e6,
        benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_FramesRebuildingLayers)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();

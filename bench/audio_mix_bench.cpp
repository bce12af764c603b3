// The timeline mix of one 1024-frame block (21.33 ms at 48 kHz stereo) with
// 1, 4 and 16 layers: plain, at speed 1.5 through the pitch-preserving
// stretcher, and with a voice effect ("Robot") on every layer. Reads come
// from memory, so the figure is the mix itself. Counter budgetPct = CPU time
// per block / 21.33 ms; goal: below 10 % at 16 plain layers.

#include <benchmark/benchmark.h>

#include <ctime>
#include <string>

#include "core/audio/AudioMixer.h"
#include "core/audio/TimeStretcher.h"
#include "core/audio/VoiceEffectCatalog.h"
#include "core/audio/voicefx/VoiceFxProcessorCache.h"
#include "support/ToneAnalysis.h"

namespace {

constexpr int kRate = 48000;
constexpr int kChannels = 2;
constexpr int kBlock = 1024;
constexpr double kBlockUs = 1e6 * kBlock / kRate;

enum class Variant { Plain, Stretch, VoiceEffect };

double threadCpuSeconds() {
    timespec ts{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
    return double(ts.tv_sec) + double(ts.tv_nsec) * 1e-9;
}

std::vector<float> robotParams() {
    jx::VoiceEffectCatalog catalog;
    catalog.load(std::string(JX_BUILD_BIN_DIR) + "/voice_effects");
    for (const auto &e : catalog.items())
        if (e.nameEn == "Robot") return jx::buildVoiceEffectParams(e);
    return {};
}

void BM_MixBlock(benchmark::State &state, Variant variant) {
    const int layerCount = int(state.range(0));
    // Ten seconds of a different tone per layer, read by source time.
    std::vector<std::vector<int16_t>> tones;
    std::vector<jx::CompositionLayer> layers(static_cast<size_t>(layerCount));
    jx::VoiceFxProcessorCache voiceEffects;
    const std::vector<float> robot = variant == Variant::VoiceEffect ? robotParams() : std::vector<float>{};
    if (variant == Variant::VoiceEffect && robot.empty()) {
        state.SkipWithError("voice effect not in the catalogue");
        return;
    }
    for (int i = 0; i < layerCount; ++i) {
        tones.push_back(jx::test::makeTone(110.0 + 37.0 * i, 0.05, kRate * 10, kRate, kChannels));
        jx::CompositionLayer &l = layers[size_t(i)];
        l.kind = jx::kLayerKindAudio;
        l.sourcePath = "tone" + std::to_string(i);
        l.sliceUuid = "clip" + std::to_string(i);
        l.endUs = 600'000'000;
        l.sourceEndUs = variant == Variant::Stretch ? 900'000'000 : 600'000'000;
        l.speed = variant == Variant::Stretch ? 1.5 : 1.0;
        l.volume = 0.8f;
        if (variant == Variant::VoiceEffect) {
            l.voiceEffect = 1;
            voiceEffects.install(l.sliceUuid, 1, robot, kRate, kChannels);
        }
    }
    std::vector<const jx::CompositionLayer *> ptrs;
    for (const auto &l : layers) ptrs.push_back(&l);
    const jx::AudioMixer::ReadCallback read = [&](const std::string &path, int64_t u, int32_t frames, int32_t r,
                                                  int32_t c, jx::SegmentKind, jx::AudioPcmS16 *out) {
        const auto &tone = tones[size_t(std::stoi(path.substr(4)))];
        const size_t frameCount = tone.size() / kChannels;
        const size_t first = size_t(u * kRate / 1'000'000) % frameCount;
        out->sampleRate = r;
        out->channels = c;
        out->ptsUs = u;
        out->samples.resize(size_t(frames) * size_t(c));
        for (int32_t f = 0; f < frames; ++f)
            for (int32_t ch = 0; ch < c; ++ch)
                out->samples[size_t(f) * c + ch] = tone[((first + size_t(f)) % frameCount) * kChannels + ch];
        return 0;
    };
    jx::TimeStretcherMap stretchers;
    std::vector<int16_t> out;
    int64_t t = 0;
    // One block first: stretchers and effect chains are built on their first block.
    jx::AudioMixer::mixLayers(ptrs, t, kBlock, kRate, kChannels, read, &out, nullptr,
                              variant == Variant::Stretch ? &stretchers : nullptr,
                              variant == Variant::VoiceEffect ? &voiceEffects : nullptr);
    const double cpuStart = threadCpuSeconds();
    for (auto _ : state) {
        jx::AudioMixer::mixLayers(ptrs, t, kBlock, kRate, kChannels, read, &out, nullptr,
                                  variant == Variant::Stretch ? &stretchers : nullptr,
                                  variant == Variant::VoiceEffect ? &voiceEffects : nullptr);
        benchmark::DoNotOptimize(out.data());
        t = (t + 21'333) % 500'000'000;
    }
    const double perBlockUs = 1e6 * (threadCpuSeconds() - cpuStart) / double(state.iterations());
    state.counters["budgetPct"] = 100.0 * perBlockUs / kBlockUs;
}

BENCHMARK_CAPTURE(BM_MixBlock, plain, Variant::Plain)->Arg(1)->Arg(4)->Arg(16)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(BM_MixBlock, stretch, Variant::Stretch)->Arg(1)->Arg(4)->Arg(16)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(BM_MixBlock, voice_effect, Variant::VoiceEffect)
    ->Arg(1)->Arg(4)->Arg(16)->Unit(benchmark::kMicrosecond);

} // namespace

BENCHMARK_MAIN();

// Voice-effect chains of the shipped catalogue on 48 kHz stereo in 1024-frame
// blocks (21.3 ms), through the processor as the mixer calls it. Counter
// budgetPct = CPU time per block / 21.33 ms (goal: below 5 % on one core).

#include <benchmark/benchmark.h>

#include <ctime>
#include <string>

#include "core/audio/VoiceEffectCatalog.h"
#include "core/audio/voicefx/VoiceFxProcessor.h"
#include "support/ToneAnalysis.h"

namespace {

constexpr int kRate = 48000;
constexpr int kBlock = 1024;
constexpr double kBlockUs = 1e6 * kBlock / kRate;

double threadCpuSeconds() {
    timespec ts{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
    return double(ts.tv_sec) + double(ts.tv_nsec) * 1e-9;
}

const jx::VoiceEffectCatalog &catalog() {
    static const jx::VoiceEffectCatalog c = [] {
        jx::VoiceEffectCatalog loaded;
        loaded.load(std::string(JX_BUILD_BIN_DIR) + "/voice_effects");
        return loaded;
    }();
    return c;
}

void BM_VoiceEffect(benchmark::State &state, std::string name) {
    std::vector<float> params;
    for (const auto &e : catalog().items())
        if (e.nameEn == name) params = jx::buildVoiceEffectParams(e);
    if (params.empty()) {
        state.SkipWithError("effect not in the catalogue");
        return;
    }
    jx::VoiceFxProcessor processor(1, params, kRate, 2);
    const auto tone = jx::test::makeTone(220.0, 0.3, kBlock * 47, kRate, 2);
    std::vector<int16_t> block(kBlock * 2);
    size_t offset = 0;
    const double cpuStart = threadCpuSeconds();
    for (auto _ : state) {
        std::copy(tone.begin() + std::ptrdiff_t(offset), tone.begin() + std::ptrdiff_t(offset + block.size()), block.begin());
        offset = (offset + block.size()) % tone.size();
        processor.process(block.data(), kBlock, kRate, 2);
        benchmark::DoNotOptimize(block.data());
    }
    const double perBlockUs = 1e6 * (threadCpuSeconds() - cpuStart) / double(state.iterations());
    state.counters["budgetPct"] = 100.0 * perBlockUs / kBlockUs;
}

const char *kEffects[] = {"Child", "Man", "Woman", "Robot", "Alien", "Ghost", "Telephone", "Megaphone",
                          "Fan", "Optimus", "Duck", "Chipmunk", "Cave", "Valley", "Scratch"};

int registerAll() {
    for (const char *name : kEffects)
        benchmark::RegisterBenchmark((std::string("BM_VoiceEffect/") + name).c_str(), BM_VoiceEffect, std::string(name))
            ->Unit(benchmark::kMicrosecond);
    return 0;
}
const int registered = registerAll();

} // namespace

BENCHMARK_MAIN();

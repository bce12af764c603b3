// Layer selection of the session's frame query on a page with thousands of
// captions: the start-ordered text index with its running maximum of ends,
// against testing every layer.

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdint>
#include <vector>

#include "session/detail/CompositionQuery.h"

namespace {

struct Layer {
    int kind = 0;
    int64_t startUs = 0;
    int64_t endUs = 0;
    int zOrder = 0;
};

// A few long clips and `captions` back-to-back two-second captions.
std::vector<Layer> makePage(int captions) {
    std::vector<Layer> layers;
    for (int i = 0; i < 4; ++i)
        layers.push_back({0, i * 60'000'000LL, (i + 1) * 60'000'000LL, 0});
    for (int i = 0; i < captions; ++i)
        layers.push_back({jx::detail::kTextLayerKind, i * 2'000'000LL, i * 2'000'000LL + 2'000'000LL, 1});
    std::stable_sort(layers.begin(), layers.end(), [](const Layer &a, const Layer &b) { return a.startUs < b.startUs; });
    return layers;
}

void selectLayers(benchmark::State &state, bool indexed) {
    const std::vector<Layer> layers = makePage(static_cast<int>(state.range(0)));
    const jx::detail::CompositionLayerQueryIndex index = jx::detail::buildLayerQueryIndex(layers);
    const int64_t endUs = state.range(0) * 2'000'000LL;
    int64_t t = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(jx::detail::activeLayerPositions(layers, indexed ? &index : nullptr, t));
        t = (t + 33'333) % endUs;
    }
}

void BM_SelectIndexed(benchmark::State &state) { selectLayers(state, true); }
void BM_SelectLinear(benchmark::State &state) { selectLayers(state, false); }

BENCHMARK(BM_SelectIndexed)->Arg(500)->Arg(5000);
BENCHMARK(BM_SelectLinear)->Arg(500)->Arg(5000);

} // namespace

BENCHMARK_MAIN();

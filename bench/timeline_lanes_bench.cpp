// Lane packing and cascade bumps on large tracks: both run inside a pointer
// gesture's release, so a track of 10k items should stay well inside a frame.

#include <benchmark/benchmark.h>

#include <random>

#include <spdlog/spdlog.h>

#include "session/detail/CascadeBump.h"

namespace {

std::vector<jx::LaneItem> randomTrack(size_t n) {
    std::mt19937_64 rng(7);
    std::uniform_int_distribution<int64_t> start(0, 600'000'000);
    std::uniform_int_distribution<int64_t> length(500'000, 20'000'000);
    std::uniform_int_distribution<int> lane(0, 12);
    std::vector<jx::LaneItem> items;
    for (size_t i = 0; i < n; ++i) {
        const int64_t s = start(rng);
        items.push_back({s, s + length(rng), i % 3 == 0, lane(rng), "item" + std::to_string(i), static_cast<int>(i)});
    }
    return items;
}

void BM_PackLanesLongestPath(benchmark::State &state) {
    const auto items = randomTrack(static_cast<size_t>(state.range(0)));
    for (auto _ : state)
        benchmark::DoNotOptimize(jx::detail::packLanesLongestPath(items));
}
BENCHMARK(BM_PackLanesLongestPath)->Arg(1000)->Arg(10000);

void BM_ComputeCascadeBumps(benchmark::State &state) {
    const auto items = randomTrack(static_cast<size_t>(state.range(0)));
    const jx::LaneLayout layout = jx::computeLaneLayout(items);
    for (auto _ : state)
        benchmark::DoNotOptimize(
            jx::detail::computeCascadeBumps(items, layout.lanes, "none", 0, 100'000'000, 200'000'000, true));
}
BENCHMARK(BM_ComputeCascadeBumps)->Arg(1000)->Arg(10000);

} // namespace

int main(int argc, char **argv) {
    spdlog::set_level(spdlog::level::off); // the tall random stacks hit the cascade cap on purpose
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    return 0;
}

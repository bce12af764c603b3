// Encoder throughput: H.264 pictures per second at 1080p through the default
// chain (compare with `ffmpeg -c:v libx264 -b:v 8M -f null -`), and AAC blocks.

#include <benchmark/benchmark.h>

#include <vector>

#include "av/AVAudioEncoder.h"
#include "av/AVVideoEncoder.h"

namespace {

void BM_VideoEncode1080p(benchmark::State &state)
{
    jx::AVVideoEncoder enc;
    jx::AVVideoEncoder::Config c;
    c.gopSize = 30;
    enc.setConfig(c);
    if (enc.openDefaultChain() != 0) {
        state.SkipWithError("no H.264 encoder opened");
        return;
    }
    std::vector<uint8_t> y(1920 * 1080), u(960 * 540, 100), v(960 * 540, 150);
    int64_t pts = 0;
    size_t packets = 0;
    auto cb = [&](AVPacket *) { ++packets; };
    for (auto _ : state) {
        for (size_t i = 0; i < y.size(); ++i)
            y[i] = uint8_t(i + size_t(pts) * 3);
        enc.encodeYuv420(pts++, y.data(), u.data(), v.data(), 1920, 960, 960, cb);
    }
    enc.flush(cb);
    state.SetItemsProcessed(int64_t(state.iterations()));
    state.counters["packets"] = double(packets);
}
BENCHMARK(BM_VideoEncode1080p)->Unit(benchmark::kMillisecond)->Iterations(120);

void BM_AacEncodeOneSecond(benchmark::State &state)
{
    jx::AVAudioEncoder enc;
    if (enc.open() != 0) {
        state.SkipWithError("no AAC encoder");
        return;
    }
    std::vector<int16_t> block(48000 * 2);
    for (size_t i = 0; i < block.size(); ++i)
        block[i] = int16_t((i * 37) & 0x3fff);
    int64_t pts = 0;
    for (auto _ : state) {
        enc.pushSamples(pts, block.data(), 48000, {});
        pts += 48000;
    }
    state.SetItemsProcessed(int64_t(state.iterations()));
}
BENCHMARK(BM_AacEncodeOneSecond)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();

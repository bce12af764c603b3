// Voice-effect processors (crossfade, makeup gain) and their per-clip cache
// (LRU, resets after source-time jumps, prewarm order).

#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <string>
#include <thread>

#include "core/audio/voicefx/VoiceFxProcessor.h"
#include "core/audio/voicefx/VoiceFxProcessorCache.h"

namespace jx {
namespace {

const std::vector<float> kUnityGain = {1, 7, 1, 0, 0};  // one 0 dB gain node
const std::vector<float> kPitch = {2, 7, 1, 0, 0, 13, 1, 0, 5};

TEST(VoiceFxProcessor, CrossfadeLength) {
    struct Case {
        const char *what;
        std::vector<float> params;
        int rate;
        int32_t expected;
    };
    const Case cases[] = {
        {"5 ms without pitch shift", kUnityGain, 48000, 240},
        {"350 ms with pitch shift", kPitch, 48000, 16800},
        {"at least one frame", kUnityGain, 100, 1},
        {"a cut-short header is not read", {2, 7, 5, 13}, 48000, 240},
    };
    for (const auto &c : cases) {
        VoiceFxProcessor p(1, c.params, c.rate, 2);
        EXPECT_EQ(p.crossfadeLength(), c.expected) << c.what;
    }
}

TEST(VoiceFxProcessor, CrossfadeSpansBlocksAndRestartsOnReset) {
    VoiceFxProcessor p(1, kUnityGain, 48000, 1);
    std::vector<int16_t> block(100, 24000);
    p.process(block.data(), 100, 48000, 1);
    EXPECT_EQ(p.crossfadeRemaining(), 140);
    p.process(block.data(), 100, 48000, 1);
    EXPECT_EQ(p.crossfadeRemaining(), 40);
    p.process(block.data(), 100, 48000, 1);
    EXPECT_EQ(p.crossfadeRemaining(), 0);
    p.reset();
    EXPECT_EQ(p.crossfadeRemaining(), 240);
}

TEST(VoiceFxProcessor, CrossfadeWeights) {
    // A silent wet (an overdrive of drive 0) against a constant dry shows the
    // weights directly: sample = dry * (1 - w); RMS of the wet is below 32, so
    // no makeup gain applies.
    VoiceFxProcessor p(1, {1, 9, 1, 0, 0}, 48000, 1);
    std::vector<int16_t> first(100, 24000);
    p.process(first.data(), 100, 48000, 1);
    EXPECT_EQ(first[0], int16_t(std::round(24000.0 * (1.0 - 1.0 / 240.0))));
    EXPECT_EQ(first[99], int16_t(std::round(24000.0 * (1.0 - 100.0 / 240.0))));
    std::vector<int16_t> second(200, 24000);
    p.process(second.data(), 200, 48000, 1);
    EXPECT_EQ(second[0], int16_t(std::round(24000.0 * (1.0 - 101.0 / 240.0))));
    EXPECT_EQ(second[139], 0);  // frame 240 of the ramp: fully wet
    EXPECT_EQ(second[199], 0);
}

TEST(VoiceFxProcessor, MakeupGain) {
    struct Case {
        const char *what;
        int16_t dry, wet;
        int16_t expected;
    };
    const Case cases[] = {
        {"capped at 4", 1000, 200, 800},
        {"2x", 1000, 500, 1000},
        {"a louder wet is left alone", 1000, 1200, 1200},
        {"a dry below RMS 32 is left alone", 31, 10, 10},
        {"a wet below RMS 32 is left alone", 1000, 31, 31},
        {"clamped to int16", 32000, 10000, 32000},
    };
    for (const auto &c : cases) {
        std::vector<int16_t> dry(64, c.dry), wet(64, c.wet);
        VoiceFxProcessor::applyMakeupGain(dry.data(), wet.data(), wet.size());
        EXPECT_EQ(wet[0], c.expected) << c.what;
    }
    std::vector<int16_t> dry = {30000, -30000}, wet = {10000, -10000};
    VoiceFxProcessor::applyMakeupGain(dry.data(), wet.data(), 2);
    EXPECT_EQ(wet, (std::vector<int16_t>{30000, -30000}));
}

TEST(VoiceFxProcessor, InvalidCallsLeaveTheBlock) {
    VoiceFxProcessor p(1, kUnityGain, 48000, 2);
    std::vector<int16_t> block(8, 1000);
    p.process(block.data(), 0, 48000, 2);
    p.process(block.data(), 4, 48000, 0);
    p.process(nullptr, 4, 48000, 2);
    EXPECT_EQ(block, std::vector<int16_t>(8, 1000));
    VoiceFxProcessor empty(1, {}, 48000, 2);
    empty.process(block.data(), 4, 48000, 2);
    EXPECT_EQ(block, std::vector<int16_t>(8, 1000));
}

TEST(VoiceFxProcessorCache, FindResetsAfterAJumpOfMoreThanHalfASecond) {
    struct Case {
        int64_t second;
        bool reset;
    };
    const Case cases[] = {{1'000'000, true}, {900'000, false}, {-100'001, true}, {400'000, false}};
    for (const auto &c : cases) {
        VoiceFxProcessorCache cache;
        cache.install("clip", 3, kUnityGain, 48000, 2);
        auto p = cache.find("clip", 3, 400'000);
        ASSERT_TRUE(p);
        std::vector<int16_t> block(2 * 480, 1000);
        p->process(block.data(), 480, 48000, 2);  // finishes the 240-frame crossfade
        ASSERT_EQ(p->crossfadeRemaining(), 0);
        cache.find("clip", 3, c.second);
        EXPECT_EQ(p->crossfadeRemaining() != 0, c.reset) << c.second;
    }
}

TEST(VoiceFxProcessorCache, InstallAndFindRules) {
    VoiceFxProcessorCache cache;
    cache.install("", 1, kUnityGain, 48000, 2);
    cache.install("a", 1, {}, 48000, 2);
    EXPECT_EQ(cache.size(), 0u);

    cache.install("a", 1, kUnityGain, 48000, 2);
    const auto first = cache.find("a", 1, 0);
    ASSERT_TRUE(first);
    cache.install("a", 1, kPitch, 48000, 2);  // same id: kept
    EXPECT_EQ(cache.find("a", 1, 0), first);
    cache.install("a", 2, kPitch, 48000, 2);  // new id: replaced
    EXPECT_EQ(cache.find("a", 1, 0), nullptr);
    const auto second = cache.find("a", 2, 5'000'000);
    ASSERT_TRUE(second);
    EXPECT_NE(second, first);
    EXPECT_EQ(second->crossfadeLength(), 16800);
    EXPECT_EQ(cache.find("missing", 1, 0), nullptr);
    cache.clear();
    EXPECT_EQ(cache.find("a", 2, 0), nullptr);
}

TEST(VoiceFxProcessorCache, NinthKeyEvictsTheLeastRecentlyUsed) {
    VoiceFxProcessorCache cache;
    for (int i = 0; i < 8; ++i) cache.install("k" + std::to_string(i), 1, kUnityGain, 48000, 2);
    ASSERT_TRUE(cache.find("k0", 1, 0));  // k0 is now the most recent; k1 the least
    cache.install("k8", 1, kUnityGain, 48000, 2);
    EXPECT_EQ(cache.size(), 8u);
    EXPECT_EQ(cache.find("k1", 1, 0), nullptr);
    EXPECT_TRUE(cache.find("k0", 1, 0));
    EXPECT_TRUE(cache.find("k8", 1, 0));
}

TEST(VoiceFxProcessorCache, PrewarmOrder) {
    const std::vector<VoiceFxClipSpan> spans = {
        {"A", 1, 4'000'000, 6'000'000}, {"B", 1, 7'000'000, 8'000'000}, {"C", 1, 6'000'000, 6'500'000},
        {"D", 1, 1'000'000, 2'000'000}, {"E", 1, 2'000'000, 4'500'000}, {"", 1, 5'000'000, 5'500'000},
        {"F", 0, 5'000'000, 5'500'000}, {"A", 2, 6'100'000, 6'200'000},
    };
    auto keys = [](const std::vector<VoiceFxClipSpan> &chosen) {
        std::string s;
        for (const auto &c : chosen) s += c.key;
        return s;
    };
    EXPECT_EQ(keys(VoiceFxProcessorCache::prewarm(spans, 5'000'000, 3)), "ACB");
    EXPECT_EQ(keys(VoiceFxProcessorCache::prewarm(spans, 5'000'000, 8)), "ACBED");
    EXPECT_EQ(VoiceFxProcessorCache::prewarm(spans, 5'000'000, 3)[0].effectId, 1);  // the first A in sorted order
    EXPECT_TRUE(VoiceFxProcessorCache::prewarm(spans, 5'000'000, 0).empty());
}

} // namespace
} // namespace jx

namespace jx {
namespace {

TEST(VoiceFxProcessorCache, InstallsAndClearsWhileTheAudioThreadProcesses) {
    // The session installs and clears on its thread while the mixer finds and
    // processes on the audio thread; a processor replaced or evicted meanwhile
    // stays alive for the block that holds it.
    VoiceFxProcessorCache cache;
    std::atomic<bool> stop{false};
    std::thread audio([&] {
        std::vector<int16_t> block(2 * 256, 1000);
        int64_t sourceUs = 0;
        while (!stop.load(std::memory_order_acquire)) {
            for (int k = 0; k < 10; ++k) {
                if (auto p = cache.find("clip" + std::to_string(k), 1 + k % 2, sourceUs)) p->process(block.data(), 256, 48000, 2);
            }
            sourceUs += 5'333;
        }
    });
    for (int round = 0; round < 200; ++round) {
        for (int k = 0; k < 10; ++k) cache.install("clip" + std::to_string(k), 1 + (k + round) % 2, kUnityGain, 48000, 2);
        if (round % 50 == 49) cache.clear();
    }
    stop.store(true, std::memory_order_release);
    audio.join();
    EXPECT_LE(cache.size(), VoiceFxProcessorCache::kCapacity);
}

} // namespace
} // namespace jx

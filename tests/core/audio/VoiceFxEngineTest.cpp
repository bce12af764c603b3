// The voice-effect engine: vector parsing, sample conversion, node settings
// and when a chain is rebuilt.

#include <gtest/gtest.h>

#include <vector>

#include "core/audio/voicefx/VoiceFxEngine.h"

namespace jx {
namespace {

std::vector<int16_t> run(VoiceFxEngine &engine, const std::vector<int16_t> &in, int channels,
                         const std::vector<float> &params, int rate = 48000) {
    std::vector<int16_t> out(in.size(), -12345);
    const int frames = int(in.size()) / channels;
    EXPECT_EQ(engine.process(in.data(), out.data(), frames, rate, channels, params.data(), int32_t(params.size())),
              frames * channels * 2);
    return out;
}

TEST(VoiceFxEngine, InvalidArgumentsWriteNothing) {
    VoiceFxEngine engine;
    std::vector<int16_t> in(4, 100), out(4, 7);
    const float params[] = {1, 7, 1, 0, -6};
    EXPECT_EQ(engine.process(nullptr, out.data(), 2, 48000, 2, params, 5), -1);
    EXPECT_EQ(engine.process(in.data(), nullptr, 2, 48000, 2, params, 5), -1);
    EXPECT_EQ(engine.process(in.data(), out.data(), 0, 48000, 2, params, 5), -1);
    EXPECT_EQ(engine.process(in.data(), out.data(), 2, 48000, 0, params, 5), -1);
    EXPECT_EQ(out, std::vector<int16_t>(4, 7));
}

TEST(VoiceFxEngine, SampleConversion) {
    struct Case {
        const char *what;
        std::vector<float> params;
        std::vector<int16_t> in, expected;
    };
    const std::vector<int16_t> edges = {32767, -32768, 1, -1, 100, 16384};
    const Case cases[] = {
        {"a -6 dB gain node", {1, 7, 1, 0, -6}, {16384}, {8211}},
        {"a kind without processing loses a step on the 32767 scale", {1, 99, 0}, edges,
         {32766, -32767, 0, 0, 99, 16383}},
        {"no vector copies exactly", {}, edges, edges},
        {"0 nodes declared copies exactly", {0, 7, 1, 0, -6}, edges, edges},
        {"65 nodes declared copies exactly", {65, 7, 1, 0, -6}, edges, edges},
        {"a vector cut short keeps the completed nodes", {2, 7, 1, 0, -6, 7, 3, 0}, {16384}, {8211}},
        {"a negative pair count stops the chain", {1, 7, -1}, edges, edges},
    };
    for (const auto &c : cases) {
        VoiceFxEngine engine;
        EXPECT_EQ(run(engine, c.in, 1, c.params), c.expected) << c.what;
    }
}

TEST(VoiceFxEngine, MonoWritesTheFirstSampleAndStereoTheFirstTwo) {
    VoiceFxEngine engine;
    const std::vector<float> gain = {1, 7, 1, 0, -6};
    // Three channels: the third is carried through, the first two are processed.
    EXPECT_EQ(run(engine, {16384, -16384, 555}, 3, gain), (std::vector<int16_t>{8211, -8211, 555}));
    EXPECT_EQ(run(engine, {16384, 16384}, 1, gain), (std::vector<int16_t>{8211, 8211}));
}

TEST(VoiceFxEngine, RateOfZeroRunsAs44100) {
    VoiceFxEngine engine;
    const std::vector<float> gain = {1, 7, 1, 0, -6};
    run(engine, {100, 100}, 2, gain, 0);
    run(engine, {100, 100}, 2, gain, 44100);
    EXPECT_EQ(engine.chainCount(), 1u);
    run(engine, {100, 100}, 2, gain, 48000);
    EXPECT_EQ(engine.chainCount(), 2u);
}

TEST(VoiceFxEngine, NodeSettings) {
    struct Case {
        const char *what;
        std::vector<float> params;
        float semitones;
    };
    const Case pitch[] = {
        {"ratio 0.8", {1, 13, 1, 0, 0.8f}, -3.863f},
        {"ratio 1.5", {1, 13, 1, 0, 1.5f}, 7.02f},
        {"5 semitones", {1, 13, 1, 0, 5}, 5.0f},
        {"40 semitones capped", {1, 13, 1, 0, 40}, 24.0f},
        {"negative means none", {1, 13, 1, 0, -3}, 0.0f},
        {"no key", {1, 13, 0}, 0.0f},
    };
    for (const auto &c : pitch) {
        VoiceFxChain chain;
        chain.sampleRate = 48000;
        chain.configure(c.params.data(), int32_t(c.params.size()));
        ASSERT_EQ(chain.nodes.size(), 1u) << c.what;
        EXPECT_NEAR(chain.nodes[0]->semitones(), c.semitones, 0.01f) << c.what;
    }

    VoiceFxChain echo;
    echo.sampleRate = 48000;
    const std::vector<float> shortEcho = {2, 32, 0, 6, 1, 2, 6};
    echo.configure(shortEcho.data(), int32_t(shortEcho.size()));
    ASSERT_EQ(echo.nodes.size(), 2u);
    const auto *e = echo.nodes[0]->echo();
    EXPECT_FLOAT_EQ(e->delaySamples(), 3840.0f);
    EXPECT_FLOAT_EQ(e->feedback(), 0.40f);
    EXPECT_NEAR(e->dryGain(), 0.708f, 0.001f);
    EXPECT_NEAR(e->wetGain(), 0.501f, 0.001f);
    EXPECT_FLOAT_EQ(echo.nodes[1]->echo()->dryGain(), 1.0f);  // +6 dB acts as 0 dB

    VoiceFxChain chorus;
    chorus.sampleRate = 48000;
    const std::vector<float> chorusParams = {1, 14, 0};
    chorus.configure(chorusParams.data(), int32_t(chorusParams.size()));
    const auto *left = chorus.nodes[0]->chorus(0);
    const auto *right = chorus.nodes[0]->chorus(1);
    EXPECT_FLOAT_EQ(left->centre(), 4800.0f);
    EXPECT_FLOAT_EQ(right->centre(), 4896.0f);
    EXPECT_NEAR(left->depth(), 508.8f, 0.01f);
    EXPECT_FLOAT_EQ(left->frequency(), 0.8f);
    EXPECT_FLOAT_EQ(right->frequency(), 0.824f);
}

TEST(VoiceFxEngine, ChainIsRebuiltOnlyWhenTheVectorChanges) {
    // A 1 ms wet-only echo of an impulse lands in the next block while the
    // vector is unchanged; one changed value rebuilds the chain and clears it.
    const std::vector<float> echo = {1, 6, 4, 0, 1, 1, 0, 2, -100, 3, 0};
    std::vector<int16_t> impulse(24, 0);
    impulse[0] = 16384;
    for (const bool change : {false, true}) {
        VoiceFxEngine engine;
        run(engine, impulse, 1, echo);
        std::vector<float> next = echo;
        if (change) next[4] = 2.0f;  // 2 ms
        const auto tail = run(engine, std::vector<int16_t>(48, 0), 1, next);
        if (change) EXPECT_EQ(tail, std::vector<int16_t>(48, 0));
        else EXPECT_NEAR(tail[24], 16384, 2);
    }
    EXPECT_EQ(VoiceFxEngine::hashParams(nullptr, 3), 0u);
    EXPECT_EQ(VoiceFxEngine::hashParams(echo.data(), 0), 0u);
    std::vector<float> other = echo;
    other[4] = 2.0f;
    EXPECT_NE(VoiceFxEngine::hashParams(echo.data(), int32_t(echo.size())),
              VoiceFxEngine::hashParams(other.data(), int32_t(other.size())));
}

TEST(VoiceFxEngine, ResetClearsTailsAndKeepsParameters) {
    VoiceFxEngine engine;
    const std::vector<float> echo = {1, 6, 4, 0, 10, 1, 0, 2, -100, 3, 0};  // 10 ms, wet only
    std::vector<int16_t> block(960, 0);
    block[0] = 16384;
    const auto once = run(engine, block, 1, echo);
    EXPECT_NE(once[480], 0);
    std::vector<int16_t> impulseAtEnd(960, 0);
    impulseAtEnd[900] = 16384;
    run(engine, impulseAtEnd, 1, echo);
    engine.reset();
    const auto afterReset = run(engine, std::vector<int16_t>(960, 0), 1, echo);
    for (int16_t s : afterReset) ASSERT_EQ(s, 0) << "the tail survived the reset";
    EXPECT_EQ(run(engine, block, 1, echo), once) << "parameters changed by the reset";
}

} // namespace
} // namespace jx

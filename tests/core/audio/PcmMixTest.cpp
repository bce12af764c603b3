// Q12 mixing, ramps, saturation and nearest-frame length changes.

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "core/AudioPcmS16.h"
#include "core/audio/PcmMix.h"

namespace jx {
namespace {

AudioPcmS16 pcmOf(std::vector<int16_t> samples, int channels = 1) {
    AudioPcmS16 pcm;
    pcm.sampleRate = 48000;
    pcm.channels = channels;
    pcm.ptsUs = 1234;
    pcm.samples = std::move(samples);
    return pcm;
}

TEST(PcmMix, ConstantGainAddsQ12Products) {
    struct Case {
        const char *what;
        float gain;
        int16_t sample;
        int32_t expected;
    };
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    const Case cases[] = {
        {"unity keeps the sample", 1.0f, 1234, 1234},
        {"unity keeps the negative limit", 1.0f, -32768, -32768},
        {"half gain rounds -1 down", 0.5f, -1, -1},
        {"half gain rounds +1 down", 0.5f, 1, 0},
        {"a gain above 8 acts as 8", 9.5f, 1000, 8000},
        {"exactly 8", 8.0f, -32768, -262144},
        {"NaN adds nothing", nan, 1000, 0},
        {"infinity adds nothing", inf, 1000, 0},
        {"a negative gain adds nothing", -1.0f, 1000, 0},
        {"zero adds nothing", 0.0f, 1000, 0},
    };
    for (const auto &c : cases) {
        std::vector<int32_t> acc(1, 0);
        mixPcmS16(acc, 1, 1, pcmOf({c.sample}), c.gain);
        EXPECT_EQ(acc[0], c.expected) << c.what;
    }
}

TEST(PcmMix, AddsOnTopAndLeavesFramesBeyondThePcm) {
    std::vector<int32_t> acc(1024 * 2, 7);
    mixPcmS16(acc, 1024, 2, pcmOf(std::vector<int16_t>(300 * 2, 100), 2), 1.0f);
    EXPECT_EQ(acc[0], 107);
    EXPECT_EQ(acc[599], 107);
    EXPECT_EQ(acc[600], 7);
    EXPECT_EQ(acc.back(), 7);
}

TEST(PcmMix, OtherChannelCountAddsNothing) {
    std::vector<int32_t> acc(4, 0);
    mixPcmS16(acc, 4, 1, pcmOf({100, 100, 100, 100}, 2), 1.0f);
    mixPcmS16Ramp(acc, 4, 1, pcmOf({100, 100, 100, 100}, 2), 0.0f, 1.0f);
    EXPECT_EQ(acc, std::vector<int32_t>(4, 0));
}

TEST(PcmMix, FramesBeyondTheAccumulatorAreNotWritten) {
    // A caller that claims more frames than its accumulator holds must not corrupt memory.
    std::vector<int32_t> acc(2, 0);
    mixPcmS16(acc, 8, 1, pcmOf(std::vector<int16_t>(8, 5)), 1.0f);
    mixPcmS16Ramp(acc, 8, 1, pcmOf(std::vector<int16_t>(8, 5)), 1.0f, 1.0f);
    EXPECT_EQ(acc, (std::vector<int32_t>{10, 10}));
}

TEST(PcmMix, RampGainsPerFrame) {
    struct Case {
        const char *what;
        float start, end;
        int frames;
        std::vector<int32_t> expected;  // contribution of a 4096 sample = the frame's Q12 gain
    };
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const Case cases[] = {
        {"0 to 1 over 4 frames", 0.0f, 1.0f, 4, {0, 1365, 2730, 4095}},
        {"falling ends exactly on the end gain", 1.0f, 0.0f, 4, {4096, 2730, 1365, 0}},
        {"NaN start ramps from 0", nan, 1.0f, 4, {0, 1365, 2730, 4095}},
        {"0 to 0 adds nothing", 0.0f, 0.0f, 4, {0, 0, 0, 0}},
        {"a single frame uses the start gain", 0.5f, 1.0f, 1, {2048}},
        {"above 8 limited to 8", 10.0f, 10.0f, 2, {32768, 32768}},
    };
    for (const auto &c : cases) {
        std::vector<int32_t> acc(size_t(c.frames), 0);
        mixPcmS16Ramp(acc, c.frames, 1, pcmOf(std::vector<int16_t>(size_t(c.frames), 4096)), c.start, c.end);
        EXPECT_EQ(acc, c.expected) << c.what;
    }
}

TEST(PcmMix, SaturationLimitsToS16) {
    std::vector<int16_t> out;
    saturateToS16({40000, -40000, 32767, -32768, 12}, out);
    EXPECT_EQ(out, (std::vector<int16_t>{32767, -32768, 32767, -32768, 12}));
}

TEST(AudioPcmS16Resample, NearestFramePicking) {
    struct Case {
        const char *what;
        std::vector<int16_t> in;
        int channels;
        int32_t frames;
        std::vector<int16_t> expected;
    };
    const Case cases[] = {
        {"4 to 2 keeps frames 0 and 2", {10, 11, 12, 13}, 1, 2, {10, 12}},
        {"2 to 4 repeats frames", {10, 11}, 1, 4, {10, 10, 11, 11}},
        {"stereo frames stay together", {1, 2, 3, 4, 5, 6}, 2, 2, {1, 2, 3, 4}},
        {"same count unchanged", {10, 11, 12}, 1, 3, {10, 11, 12}},
        {"0 frames unchanged", {10, 11, 12}, 1, 0, {10, 11, 12}},
        {"negative count unchanged", {10, 11, 12}, 1, -5, {10, 11, 12}},
        {"3 to 7", {1, 2, 3}, 1, 7, {1, 1, 1, 2, 2, 3, 3}},
    };
    for (const auto &c : cases) {
        AudioPcmS16 pcm = pcmOf(c.in, c.channels);
        pcm.resampleNearest(c.frames);
        EXPECT_EQ(pcm.samples, c.expected) << c.what;
        EXPECT_EQ(pcm.sampleRate, 48000) << c.what;
        EXPECT_EQ(pcm.ptsUs, 1234) << c.what;
    }
    AudioPcmS16 noChannels = pcmOf({1, 2}, 0);
    noChannels.resampleNearest(4);
    EXPECT_EQ(noChannels.samples, (std::vector<int16_t>{1, 2}));
}

} // namespace
} // namespace jx

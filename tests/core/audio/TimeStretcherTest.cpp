// Pitch-preserving time stretch: block shapes, reconfiguration, pitch kept at
// half and double speed, and one stream per timeline layer.

#include <gtest/gtest.h>

#include <cmath>

#include "core/audio/TimeStretcher.h"
#include "support/ToneAnalysis.h"

namespace jx {
namespace {

constexpr int kRate = 48000;
constexpr int32_t kBlock = 1024;

AudioPcmS16 toneBlock(double hz, int64_t firstFrame, int32_t frames, int channels = 2, int rate = kRate) {
    AudioPcmS16 pcm;
    pcm.sampleRate = rate;
    pcm.channels = channels;
    pcm.ptsUs = firstFrame * 1'000'000 / rate;
    pcm.samples = test::makeTone(hz, 0.5, frames, rate, channels, firstFrame);
    return pcm;
}

// Feeds `blocks` mixer-sized reads of a tone at the given speed; returns the left channel of the output.
std::vector<double> stretchTone(TimeStretcher &stretcher, double hz, double speed, int blocks) {
    const int32_t sourceFrames = std::max<int32_t>(1, int32_t(kBlock * speed + 0.5));
    std::vector<double> out;
    int64_t position = 0;
    for (int b = 0; b < blocks; ++b) {
        AudioPcmS16 pcm = toneBlock(hz, position, sourceFrames);
        position += sourceFrames;
        TimeStretcher::process(pcm, kBlock, stretcher);
        EXPECT_EQ(pcm.frameCount(), kBlock);
        const auto left = test::channelOf(pcm.samples, 2);
        out.insert(out.end(), left.begin(), left.end());
    }
    return out;
}

TEST(TimeStretcher, BlocksThatNeedNoStretchAreLeftAlone) {
    struct Case {
        const char *what;
        AudioPcmS16 pcm;
        int32_t n;
    };
    AudioPcmS16 noChannels = toneBlock(440, 0, 100);
    noChannels.channels = 0;
    AudioPcmS16 empty = toneBlock(440, 0, 0);
    const Case cases[] = {
        {"same frame count", toneBlock(440, 0, 1024), 1024},
        {"n of 0", toneBlock(440, 0, 512), 0},
        {"negative n", toneBlock(440, 0, 512), -3},
        {"no channels", noChannels, 1024},
        {"no samples", empty, 1024},
    };
    for (const auto &c : cases) {
        TimeStretcher stretcher;
        AudioPcmS16 pcm = c.pcm;
        TimeStretcher::process(pcm, c.n, stretcher);
        EXPECT_EQ(pcm.samples, c.pcm.samples) << c.what;
        EXPECT_EQ(pcm.channels, c.pcm.channels) << c.what;
        EXPECT_EQ(stretcher.configuredChannels(), 0) << c.what << ": the library was fed";
    }
}

TEST(TimeStretcher, OneFrameStretchedToABlock) {
    TimeStretcher stretcher;
    AudioPcmS16 pcm = toneBlock(440, 0, 1);
    pcm.ptsUs = 777;
    TimeStretcher::process(pcm, 1024, stretcher);
    EXPECT_EQ(pcm.frameCount(), 1024);
    EXPECT_EQ(pcm.channels, 2);
    EXPECT_EQ(pcm.sampleRate, kRate);
    EXPECT_EQ(pcm.ptsUs, 777);
}

TEST(TimeStretcher, FormatChangesReconfigure) {
    TimeStretcher stretcher;
    AudioPcmS16 mono = toneBlock(440, 0, 2048, 1);
    TimeStretcher::process(mono, 1024, stretcher);
    EXPECT_EQ(stretcher.configuredChannels(), 1);
    AudioPcmS16 stereo = toneBlock(440, 0, 2048, 2);
    TimeStretcher::process(stereo, 1024, stretcher);
    EXPECT_EQ(stretcher.configuredChannels(), 2);
    EXPECT_EQ(stereo.frameCount(), 1024);
    AudioPcmS16 cd = toneBlock(440, 0, 2048, 2, 44100);
    TimeStretcher::process(cd, 1024, stretcher);
    EXPECT_EQ(stretcher.configuredSampleRate(), 44100);
    EXPECT_EQ(cd.frameCount(), 1024);
    EXPECT_EQ(cd.sampleRate, 44100);
}

TEST(TimeStretcher, SteadyToneKeepsItsPitch) {
    for (const double speed : {0.5, 2.0}) {
        TimeStretcher stretcher;
        // About 5 s of output; the last 2 s are past the library's start-up.
        const auto out = stretchTone(stretcher, 440.0, speed, 240);
        const std::vector<double> tail(out.end() - 2 * kRate, out.end());
        EXPECT_GT(test::rmsOf(tail), 0.1) << "speed " << speed << ": the stretch went silent";
        const double hz = test::dominantFrequency(tail, kRate);
        EXPECT_NEAR(hz, 440.0, 4.4) << "speed " << speed;
    }
}

TEST(TimeStretcher, TwoStretchersFedTheSameBlocksAgree) {
    TimeStretcher a;
    TimeStretcher b;
    EXPECT_EQ(stretchTone(a, 523.0, 1.5, 40), stretchTone(b, 523.0, 1.5, 40));
}

TEST(TimeStretcherMap, OverlappingClipsOfOneSourceKeepSeparateStreams) {
    // Two layers playing the same file at once, fed block by block in turn,
    // must each sound as if played alone.
    TimeStretcherMap map;
    TimeStretcher soloA;
    TimeStretcher soloB;
    int64_t posA = 0;
    int64_t posB = 48000;  // the second clip starts one second later in the source
    for (int block = 0; block < 30; ++block) {
        AudioPcmS16 a = toneBlock(440, posA, 2048);
        AudioPcmS16 b = toneBlock(440, posB, 2048);
        posA += 2048;
        posB += 2048;
        AudioPcmS16 aSolo = a;
        AudioPcmS16 bSolo = b;
        TimeStretcher::process(a, kBlock, map.forLayer("clip-a"));
        TimeStretcher::process(b, kBlock, map.forLayer("clip-b"));
        TimeStretcher::process(aSolo, kBlock, soloA);
        TimeStretcher::process(bSolo, kBlock, soloB);
        ASSERT_EQ(a.samples, aSolo.samples) << "block " << block;
        ASSERT_EQ(b.samples, bSolo.samples) << "block " << block;
    }
    EXPECT_EQ(map.size(), 2u);
    map.clear();
    EXPECT_EQ(map.size(), 0u);
}

TEST(TimeStretcher, DeinterleaveScalesBy2Pow15) {
    AudioPcmS16 pcm;
    pcm.channels = 2;
    pcm.samples = {-32768, 16384, 32767, 0};
    const auto planes = deinterleaveS16ToFloat(pcm, 2, 2);
    ASSERT_EQ(planes.size(), 2u);
    EXPECT_EQ(planes[0], (std::vector<float>{-1.0f, 32767.0f / 32768.0f}));
    EXPECT_EQ(planes[1], (std::vector<float>{0.5f, 0.0f}));
}

} // namespace
} // namespace jx

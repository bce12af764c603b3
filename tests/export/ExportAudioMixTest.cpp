#include <gtest/gtest.h>

#include <cmath>

#include "core/MediaSourceCache.h"
#include "core/audio/VoiceEffectCatalog.h"
#include "core/audio/voicefx/VoiceFxProcessorCache.h"
#include "export/ExportAudioMix.h"
#include "support/MediaFixtures.h"

using namespace jx;

namespace {
ExportConfig audioConfig()
{
    ExportConfig c;
    c.fps = 30;
    c.audioSampleRate = 48000;
    c.audioChannels = 2;
    return c;
}
} // namespace

TEST(ExportAudioBlocks, FollowTheFrameClockAndStopAtTheTotal)
{
    const ExportConfig c = audioConfig();
    MediaSourceCache cache;
    ExportAudioMix mix(c, &cache, nullptr, nullptr);
    mix.begin(0, 1000000);
    std::vector<int32_t> sizes;
    for (int i = 0; i < 30; ++i) {
        sizes.push_back(mix.blockSize(i));
        mix.delivered(sizes.back());
    }
    EXPECT_EQ(sizes[0], 1599);
    EXPECT_EQ(sizes[1], 1600);
    EXPECT_EQ(sizes[2], 1601);
    EXPECT_EQ(sizes[3], 1599);
    EXPECT_EQ(mix.deliveredFrames(), 48000);
    EXPECT_EQ(mix.blockSize(30), 0);

    // A worker whose range starts at frame 300 abuts the worker before it.
    ExportAudioMix worker(c, &cache, nullptr, nullptr);
    worker.begin(300, 20000000);
    EXPECT_EQ(worker.rangeStartPosition(), 480000);
    EXPECT_EQ(worker.blockSize(300), 1599);
}

TEST(ExportAudioTransitions, RaisedCosineGainsAndContinuations)
{
    ExportSegment music;
    music.kind = kLayerKindAudio;
    music.sliceUuid = "m";
    TransitionWindow head;
    head.kind = static_cast<int>(TransitionWindowKind::Head);
    head.startUs = 0;
    head.endUs = 1000000;
    head.toSliceUuid = "m";
    EXPECT_NEAR(ExportAudioMix::transitionGainAt(music, 500000, {head}, {}), 0.5f, 1e-6);
    EXPECT_NEAR(ExportAudioMix::transitionGainAt(music, 0, {head}, {}), 0.0f, 1e-6);
    EXPECT_EQ(ExportAudioMix::transitionGainAt(music, 1000000, {head}, {}), 1.0f);

    // A split clip continuing its own source keeps full volume across a cross.
    ExportConfig c = audioConfig();
    ExportSegment a;
    a.sliceUuid = "a";
    a.sourcePath = "clip.mp4";
    a.sourceBeginUs = 0;
    a.sourceEndUs = 2000000;
    ExportSegment b = a;
    b.sliceUuid = "b";
    b.sourceBeginUs = 2000000;
    b.sourceEndUs = 4000000;
    c.segments = {a, b};
    TransitionWindow cross;
    cross.startUs = 1500000;
    cross.endUs = 2500000;
    cross.fromSliceUuid = "a";
    cross.toSliceUuid = "b";
    c.transitions = {cross};
    const auto continuations = ExportAudioMix::continuationSet(c);
    EXPECT_EQ(continuations.count("b"), 1u);
    EXPECT_EQ(ExportAudioMix::transitionGainAt(a, 1750000, c.transitions, continuations), 1.0f);
    EXPECT_NEAR(ExportAudioMix::transitionGainAt(a, 1750000, c.transitions, {}), 0.5f, 1e-6);
    EXPECT_NEAR(ExportAudioMix::transitionGainAt(b, 2250000, c.transitions, {}), 0.5f, 1e-6);
}

TEST(ExportAudioMixing, MixesVolumeAndSkipsSilentSources)
{
    const auto tone = test::makeAudioFixture("mix_tone.wav", 1.0);
    const auto silentVideo = test::makeVideoFixture("mix_noaudio.mp4", {.seconds = 1.0, .withAudio = false});
    ExportConfig c = audioConfig();
    ExportSegment s;
    s.kind = kLayerKindAudio;
    s.sourcePath = tone.string();
    s.endUs = 1000000;
    ExportSegment quiet = s;
    quiet.volume = 0.5f;
    ExportSegment none = s;
    none.sourcePath = silentVideo.string();
    c.segments = {s, quiet, none};
    const std::vector<CompositionLayer> layers(c.segments.begin(), c.segments.end());
    MediaSourceCache cache;
    ExportAudioMix mix(c, &cache, nullptr, nullptr);
    mix.begin(0, 1000000);
    std::vector<int16_t> full, half, nothing;
    mix.mixBlock(500000, 1600, layers, {}, {0}, &full);
    mix.mixBlock(500000, 1600, layers, {}, {1}, &half);
    mix.mixBlock(500000, 1600, layers, {}, {2}, &nothing);
    ASSERT_EQ(full.size(), 3200u);
    double ef = 0, eh = 0, en = 0;
    for (size_t i = 0; i < full.size(); ++i) {
        ef += std::abs(full[i]);
        eh += std::abs(half[i]);
        en += std::abs(nothing[i]);
    }
    EXPECT_GT(ef, 0.0);
    EXPECT_NEAR(eh / ef, 0.5, 0.02);
    EXPECT_EQ(en, 0.0);
}

TEST(ExportAudioMixing, SegmentsOfOneFileKeepTheirOwnStretcher)
{
    const auto tone = test::makeAudioFixture("mix_tone_long.wav", 4.0);
    ExportConfig c = audioConfig();
    c.keepAudioPitch = true;
    ExportSegment a;
    a.kind = kLayerKindAudio;
    a.sourcePath = tone.string();
    a.speed = 1.5;
    a.endUs = 1000000;
    a.sourceEndUs = 1500000;
    ExportSegment b = a;
    b.sourceBeginUs = 2000000;
    b.sourceEndUs = 3500000;
    c.segments = {a, b};
    const std::vector<CompositionLayer> layers(c.segments.begin(), c.segments.end());
    MediaSourceCache alone, shared;
    ExportAudioMix onlyA(c, &alone, nullptr, nullptr);
    ExportAudioMix both(c, &shared, nullptr, nullptr);
    onlyA.begin(0, 1000000);
    both.begin(0, 1000000);
    for (int i = 0; i < 6; ++i) {
        const int64_t t = int64_t(i) * 1000000 / 30;
        std::vector<int16_t> expected, got, other;
        onlyA.mixBlock(t, 1600, layers, {}, {0}, &expected);
        both.mixBlock(t, 1600, layers, {}, {0}, &got);
        both.mixBlock(t, 1600, layers, {}, {1}, &other);
        EXPECT_EQ(got, expected) << "block " << i;
    }
}

// The per-block mix without a device: which layers take part, how much is
// read at other speeds, denoised substitutes, the clock's advance per block,
// and the release of replaced voice-effect processors.

#include <gtest/gtest.h>

#include <cstring>
#include <thread>

#include "core/audio/AudioMixer.h"
#include "core/audio/TimeStretcher.h"
#include "core/audio/denoise/AudioDenoiseCache.h"
#include "core/audio/voicefx/VoiceFxProcessor.h"
#include "core/audio/voicefx/VoiceFxProcessorCache.h"
#include "support/LogCapture.h"
#include "support/MediaFixtures.h"
#include "support/TestEnvironment.h"

namespace jx {
namespace {

constexpr int kRate = 48000;
constexpr int kChannels = 2;
constexpr int kN = 1024;

struct Read {
    std::string path;
    int64_t localUs;
    int32_t frames;
};

// A read callback that returns a constant block of `value` and logs each request.
struct ConstantSource {
    int16_t value = 1000;
    std::vector<Read> reads;
    AudioMixer::ReadCallback callback() {
        return [this](const std::string &path, int64_t u, int32_t frames, int32_t r, int32_t c, SegmentKind,
                      AudioPcmS16 *out) {
            reads.push_back({path, u, frames});
            out->sampleRate = r;
            out->channels = c;
            out->ptsUs = u;
            out->samples.assign(size_t(frames) * size_t(c), value);
            return 0;
        };
    }
};

CompositionLayer layerAt(const std::string &path, int64_t startUs, int64_t endUs) {
    CompositionLayer layer;
    layer.kind = kLayerKindAudio;
    layer.sourcePath = path;
    layer.sliceUuid = path + "-clip";
    layer.startUs = startUs;
    layer.endUs = endUs;
    layer.sourceBeginUs = 0;
    layer.sourceEndUs = endUs - startUs;
    return layer;
}

std::vector<int16_t> mix(const std::vector<CompositionLayer> &layers, int64_t t, ConstantSource &src,
                         TimeStretcherMap *stretchers = nullptr) {
    std::vector<const CompositionLayer *> ptrs;
    for (const auto &l : layers) ptrs.push_back(&l);
    std::vector<int16_t> out;
    AudioMixer::mixLayers(ptrs, t, kN, kRate, kChannels, src.callback(), &out, nullptr, stretchers, nullptr);
    return out;
}

TEST(AudioMixerMix, WhichLayersAreHeard) {
    struct Case {
        const char *what;
        std::function<void(CompositionLayer &)> change;
        int64_t t;
        int16_t expectFirst;  // 1000 at unity gain, 0 when silent
    };
    const Case cases[] = {
        {"a music layer at its start plays", [](CompositionLayer &) {}, 0, 1000},
        {"a video clip's sound plays", [](CompositionLayer &l) { l.kind = kLayerKindVideo; }, 0, 1000},
        {"a still image has no sound", [](CompositionLayer &l) { l.kind = kLayerKindPhoto; }, 0, 0},
        {"muted", [](CompositionLayer &l) { l.muted = true; }, 0, 0},
        {"empty path", [](CompositionLayer &l) { l.sourcePath.clear(); }, 0, 0},
        {"at the span's end", [](CompositionLayer &) {}, 2'000'000, 0},
        {"before the span", [](CompositionLayer &) {}, -1, 0},
        {"average speed exactly 10 plays", [](CompositionLayer &l) { l.speed = 10.0; }, 0, 1000},
        {"average speed above 10 is silent", [](CompositionLayer &l) { l.speed = 10.5; }, 0, 0},
        {"volume 0.5 halves", [](CompositionLayer &l) { l.volume = 0.5f; }, 0, 500},
        {"the voice-effect ratio multiplies", [](CompositionLayer &l) { l.gain = 2.0f; }, 0, 2000},
    };
    for (const auto &c : cases) {
        CompositionLayer layer = layerAt("a.wav", 0, 2'000'000);
        c.change(layer);
        ConstantSource src;
        const auto out = mix({layer}, c.t, src);
        ASSERT_EQ(out.size(), size_t(kN * kChannels)) << c.what;
        EXPECT_EQ(out[0], c.expectFirst) << c.what;
        EXPECT_EQ(out.back(), c.expectFirst) << c.what;
    }
}

TEST(AudioMixerMix, DuplicateLayersAreMixedOnceAndSumsSaturate) {
    ConstantSource src;
    src.value = 20000;
    const CompositionLayer a = layerAt("same.wav", 0, 2'000'000);
    CompositionLayer b = a;
    b.volume = 0.1f;  // skipped whatever its volume
    EXPECT_EQ(mix({a, b}, 0, src)[0], 20000);

    // Another voice effect is another sound: both count, and the sum saturates.
    b.voiceEffect = 3;
    b.volume = 1.0f;
    src.reads.clear();
    EXPECT_EQ(mix({a, b}, 0, src)[0], 32767);
    EXPECT_EQ(src.reads.size(), 2u) << "the read memo belongs to the mixer's own read path";
}

TEST(AudioMixerMix, OtherSpeedsReadTheirShareOfTheBlock) {
    struct Case {
        double speed;
        int32_t framesRead;
    };
    for (const Case c : {Case{0.5, 512}, Case{2.0, 2048}, Case{0.001, 1}, Case{1.5, 1536}}) {
        CompositionLayer layer = layerAt("s.wav", 0, 2'000'000);
        layer.speed = c.speed;
        for (bool stretch : {false, true}) {
            ConstantSource src;
            TimeStretcherMap stretchers;
            const auto out = mix({layer}, 0, src, stretch ? &stretchers : nullptr);
            ASSERT_EQ(src.reads.size(), 1u);
            EXPECT_EQ(src.reads[0].frames, c.framesRead) << "speed " << c.speed;
            EXPECT_EQ(out.size(), size_t(kN * kChannels));
            EXPECT_EQ(stretchers.size(), stretch ? 1u : 0u);
            if (!stretch) {
                EXPECT_EQ(out[kN], 1000) << "nearest-frame resampling keeps the level";
            }
        }
    }
}

TEST(AudioMixerMix, FadesRampAcrossTheBlock) {
    CompositionLayer layer = layerAt("f.wav", 0, 2'000'000);
    layer.fadeInUs = 500'000;
    ConstantSource src;
    src.value = 16000;
    const auto out = mix({layer}, 100'000, src);
    EXPECT_GT(out[0], 0);
    EXPECT_LT(out[0], out[(kN - 1) * kChannels]) << "rising from the block's first gain to its last";
    EXPECT_LT(out[(kN - 1) * kChannels], 16000);
}

TEST(AudioMixerMix, DenoisedAudioReplacesTheRawReadWhenCached) {
    test::TempDir dir;
    const std::string source = (dir / "voice.wav").string();
    test::writeFile(source, "voice bytes");
    core::audio::denoise::AudioDenoiseCache cache(dir / "cache");
    {
        auto writer = cache.openWriter(source, 2);
        AudioPcmS16 block{48000, 2, 0, std::vector<int16_t>(size_t(48000) * 2, 321)};
        ASSERT_TRUE(writer->append(block));
        ASSERT_TRUE(writer->finish());
    }
    CompositionLayer layer = layerAt(source, 0, 1'000'000);
    layer.denoiseEnabled = true;
    layer.denoiseLevel = 2;
    std::vector<const CompositionLayer *> ptrs{&layer};

    test::LogCapture log;
    ConstantSource raw;
    std::vector<int16_t> out;
    AudioMixer::mixLayers(ptrs, 0, kN, kRate, kChannels, raw.callback(), &out, &cache, nullptr, nullptr);
    EXPECT_EQ(out[0], 321);
    EXPECT_TRUE(raw.reads.empty());
    EXPECT_EQ(log.count("AudioMixer denoise path delivered"), 1);

    // No cache: one candidate line for this source and level, then the raw audio.
    layer.denoiseLevel = 3;
    for (int i = 0; i < 2; ++i)
        AudioMixer::mixLayers(ptrs, 0, kN, kRate, kChannels, raw.callback(), &out, nullptr, nullptr, nullptr);
    EXPECT_EQ(out[0], 1000);
    EXPECT_EQ(log.count("cacheNull=true"), 1);

    // A level the cache lacks falls back to raw with one warning.
    for (int i = 0; i < 2; ++i)
        AudioMixer::mixLayers(ptrs, 0, kN, kRate, kChannels, raw.callback(), &out, &cache, nullptr, nullptr);
    EXPECT_EQ(out[0], 1000);
    EXPECT_EQ(log.count("AudioMixer denoise path FALLBACK to raw"), 1);
}

CompositionFrame frameWith(const CompositionLayer &layer, int64_t t) {
    CompositionFrame frame;
    frame.timeUs = t;
    if (t >= layer.startUs && t < layer.endUs) frame.layers.push_back(layer);
    return frame;
}

TEST(AudioMixerMix, TheClockCountsWholeFramesAndASeekDuringAPassWins) {
    AudioMixer mixer;
    std::vector<int16_t> out;
    // 1000 blocks of 1024 frames are 21.333333 s; no microsecond is lost per block.
    for (int i = 0; i < 1000; ++i) mixer.sampleAudio(kN, &out);
    EXPECT_EQ(mixer.positionUs(), 21'333'333);
    EXPECT_EQ(out, std::vector<int16_t>(size_t(kN * kChannels), 0));

    // A seek that lands while a block is being rendered is not moved on by that block.
    mixer.setPositionUs(0);
    bool seekOnce = true;
    mixer.setCompositionSource([&](int64_t t) {
        if (std::exchange(seekOnce, false)) mixer.setPositionUs(7'000'000);
        return CompositionFrame{t, {}, {}, {}};
    });
    mixer.sampleAudio(kN, &out);
    EXPECT_EQ(mixer.positionUs(), 7'000'000);
    mixer.sampleAudio(kN, &out);
    EXPECT_EQ(mixer.positionUs(), 7'021'333);

    // Held: the block renders, the clock stays; a video clip's sound is silent then.
    test::TempDir dir;
    mixer.setCompositionSource(nullptr);
    mixer.holdVideoAudioClock(true);
    mixer.sampleAudio(kN, &out);
    EXPECT_EQ(mixer.positionUs(), 7'042'666) << "an empty composition source advances even while held";
    CompositionLayer video = layerAt((dir / "missing.mp4").string(), 0, 60'000'000);
    video.kind = kLayerKindVideo;
    mixer.setCompositionSource([video](int64_t t) { return frameWith(video, t); });
    mixer.sampleAudio(kN, &out);
    EXPECT_EQ(mixer.positionUs(), 7'042'666);
    EXPECT_EQ(mixer.openReaderCount(), 0u) << "no read is attempted for a held video clip";
    mixer.holdVideoAudioClock(false);
}

TEST(AudioMixerMix, UnopenableSourcesAreTriedOnceUntilTheCachesReset) {
    test::TempDir dir;
    const std::filesystem::path late = dir / "late.wav";
    const CompositionLayer layer = layerAt(late.string(), 0, 60'000'000);
    AudioMixer mixer;
    mixer.setCompositionSource([layer](int64_t t) { return frameWith(layer, t); });
    std::vector<int16_t> out;
    mixer.sampleAudio(kN, &out);
    // The file turns up after the failed open: the failure is remembered, so
    // later blocks do not open it again until the caches are reset.
    std::filesystem::copy_file(test::makeAudioFixture("mixer_late_source.wav"), late);
    for (int i = 0; i < 3; ++i) mixer.sampleAudio(kN, &out);
    EXPECT_EQ(mixer.openReaderCount(), 0u);
    mixer.resetSourceCaches();
    mixer.sampleAudio(kN, &out);
    EXPECT_EQ(mixer.openReaderCount(), 1u);
}

TEST(AudioMixerMix, SwapRampRecords) {
    AudioMixer mixer;
    mixer.armSwapRamp(48000, 0);
    EXPECT_EQ(mixer.swapRamps().inTotal, 240);
    mixer.armSwapRampOut(48000, 0);  // nothing left to fade out: no ramp
    EXPECT_EQ(mixer.swapRamps().outTotal, 0);
    mixer.armSwapRampOut(48000, 10'000);
    EXPECT_EQ(mixer.swapRamps().outTotal, 480);
    EXPECT_EQ(mixer.swapRamps().outRemaining, 480);
    mixer.armSwapRampOut(48000, 0);  // a request of nothing leaves the armed ramp alone
    EXPECT_EQ(mixer.swapRamps().outRemaining, 480);
    mixer.clearSwapRampOut();
    EXPECT_EQ(mixer.swapRamps().outTotal, 0);
    EXPECT_EQ(mixer.swapRamps().outRemaining, 0);
    EXPECT_EQ(mixer.swapRamps().inTotal, 240) << "clearing the outgoing ramp leaves the incoming one";
    mixer.setActivePipelineSource("clip.mp4", nullptr);
    EXPECT_EQ(mixer.activePipelineSourcePath(), "");
}

TEST(AudioMixerMix, AReplacedVoiceEffectIsFreedOffTheAudioThread) {
    const std::vector<float> params = {1, 7, 1, 0, 0};
    VoiceFxProcessorCache cache;
    cache.install("clip", 1, params, kRate, kChannels);
    std::weak_ptr<VoiceFxProcessor> old;
    {
        // The audio thread holds the processor for its block ...
        std::shared_ptr<VoiceFxProcessor> inUse = cache.find("clip", 1, 0);
        ASSERT_TRUE(inUse);
        old = inUse;
        // ... while the GUI thread replaces it and clears everything.
        std::thread gui([&] {
            cache.install("clip", 2, params, kRate, kChannels);
            cache.clear();
        });
        gui.join();
        EXPECT_EQ(cache.size(), 0u);
        EXPECT_EQ(cache.retiredCount(), 1u) << "only the processor still in use waits";
        // Dropping the audio thread's reference is not the last one.
    }
    EXPECT_FALSE(old.expired());
    std::thread gui([&] { cache.releaseRetired(); });
    gui.join();
    EXPECT_TRUE(old.expired());
    EXPECT_EQ(cache.retiredCount(), 0u);
}

} // namespace
} // namespace jx

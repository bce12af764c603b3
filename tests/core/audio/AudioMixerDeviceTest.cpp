// The mixer on real SDL drivers: the disk driver's output file against an
// independent model of the mix arithmetic, the wall-clock fallback when no
// sound reaches the device (dummy driver), and the silent fallback clock
// when there is no audio driver at all.

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <thread>

#include "core/audio/AudioFades.h"
#include "core/audio/AudioMixer.h"
#include "core/audio/SdlAudioDriver.h"
#include "support/LogCapture.h"
#include "support/MediaFixtures.h"
#include "support/TestEnvironment.h"
#include "core/fakes/WaitFor.h"

namespace jx {
namespace {

namespace fs = std::filesystem;
constexpr int kRate = 48000;
constexpr int kChannels = 2;
constexpr int kBlock = AudioMixer::kBufferFrames;


CompositionLayer musicLayer(const std::string &path, int64_t durationUs) {
    CompositionLayer layer;
    layer.kind = kLayerKindAudio;
    layer.sourcePath = path;
    layer.sliceUuid = "music-1";
    layer.sourceEndUs = durationUs;
    layer.endUs = durationUs;
    return layer;
}

AudioMixer::CompositionSource sourceOf(CompositionLayer layer) {
    return [layer](int64_t t) {
        CompositionFrame frame;
        frame.timeUs = t;
        if (t >= layer.startUs && t < layer.endUs) frame.layers.push_back(layer);
        return frame;
    };
}

// The mix arithmetic written out once more, independently of the mixer: the
// gains at the block's first and last time, a Q12 ramp with 16 fraction
// bits per frame (or one Q12 gain), saturation, and the 720-frame raised
// cosine after a resume.
std::vector<int16_t> modelBlock(const std::vector<int16_t> &source, int64_t block, const CompositionLayer &layer,
                                bool resumed) {
    const int64_t t = block * kBlock * 1'000'000 / kRate;  // the clock counts whole frames
    const int64_t t1 = std::min(layer.endUs - 1, t + int64_t(kBlock) * 1'000'000 / kRate);
    const float g0 = layer.volume * fadeGainAt(t, layer.startUs, layer.endUs, layer.fadeInUs, layer.fadeOutUs) * 1.0f;
    const float g1 = layer.volume * fadeGainAt(t1, layer.startUs, layer.endUs, layer.fadeInUs, layer.fadeOutUs) * 1.0f;
    const int64_t q0 = int64_t(g0 * 4096.0f + 0.5f), q1 = int64_t(g1 * 4096.0f + 0.5f);
    std::vector<int16_t> out(size_t(kBlock * kChannels));
    for (int64_t i = 0; i < kBlock; ++i) {
        const int64_t q = g0 == g1 ? q0 : (q0 * 65536 + i * (((q1 - q0) * 65536) / (kBlock - 1))) >> 16;
        for (int c = 0; c < kChannels; ++c) {
            const int32_t s = source[size_t((block * kBlock + i) * kChannels + c)];
            int32_t v = g0 == g1 && g0 <= 0.0f ? 0 : int32_t((s * q) >> 12);
            v = std::clamp(v, -32768, 32767);
            if (resumed && i < 720) {
                const double g = (1.0 - std::cos(3.14159265358979323846 * double(i) / 720.0)) * 0.5;
                v = int32_t(std::clamp<long>(std::lround(v * g), -32768, 32767));
            }
            out[size_t(i * kChannels + c)] = int16_t(v);
        }
    }
    return out;
}

TEST(AudioMixerDevice, DiskOutputMatchesTheMixModelSampleForSample) {
    test::TempDir dir;
    const fs::path wav = dir / "tone.wav", raw = dir / "tone.raw", out = dir / "out.raw";
    ASSERT_TRUE(test::runFfmpeg({"-f", "lavfi", "-i", "sine=frequency=1000:sample_rate=48000:duration=3", "-ac", "2",
                                 "-c:a", "pcm_s16le", wav.string()}));
    ASSERT_TRUE(test::runFfmpeg({"-i", wav.string(), "-f", "s16le", "-c:a", "pcm_s16le", raw.string()}));
    const std::vector<int16_t> source = test::readS16(raw);

    CompositionLayer layer = musicLayer(wav.string(), 3'000'000);
    layer.volume = 0.5f;
    layer.fadeInUs = 200'000;

    test::SdlAudioDriver driver("disk", out.string());
    ASSERT_TRUE(driver.ok()) << SDL_GetError();
    AudioMixer mixer;
    ASSERT_EQ(mixer.openOutputDevice(kRate, kChannels), 0);
    EXPECT_EQ(mixer.sampleRate(), kRate);
    EXPECT_TRUE(mixer.isOutputDevicePlaying()) << "an open, paused device counts as playing";
    mixer.setCompositionSource(sourceOf(layer));

    // Two runs: every resume arms the fade-in again.
    mixer.setPaused(false);
    ASSERT_TRUE(test::waitFor([&] { return mixer.positionUs() >= 300'000; }));
    mixer.setPaused(true);
    const int64_t firstRunBlocks = std::llround(double(mixer.positionUs()) * kRate / 1e6) / kBlock;
    // The paused device keeps writing SDL's silence: wait for two blocks of it.
    const auto pausedBytes = fs::file_size(out);
    ASSERT_TRUE(test::waitFor([&] {
        return fs::file_size(out) >= pausedBytes + std::uintmax_t(2 * kBlock * kChannels * sizeof(int16_t));
    }));
    mixer.setPaused(false);
    ASSERT_TRUE(test::waitFor([&] { return mixer.positionUs() >= 600'000; }));
    mixer.setPaused(true);
    mixer.closeOutputDevice();
    const int64_t rendered = std::llround(double(mixer.positionUs()) * kRate / 1e6);
    ASSERT_EQ(rendered % kBlock, 0) << "the clock counts exactly the frames produced";
    const int64_t blocks = rendered / kBlock;
    ASSERT_LT((blocks + 1) * kBlock * kChannels, int64_t(source.size()));

    // The file holds SDL's silence while paused and the mixer's blocks while
    // running; a rendered block of this tone is never all zero. Blocks come
    // from the mix-ahead ring: a block mixed late leaves a silent block in
    // the file without moving the clock, so the fade-in belongs to the first
    // block of each run of the clock (0 and the first after the pause), not to
    // whatever follows silence.
    const std::vector<int16_t> file = test::readS16(out);
    const size_t blockSamples = size_t(kBlock * kChannels);
    int64_t next = 0;
    for (size_t at = 0; at + blockSamples <= file.size() && next < blocks; at += blockSamples) {
        const std::vector<int16_t> got(file.begin() + long(at), file.begin() + long(at + blockSamples));
        const bool silent = std::all_of(got.begin(), got.end(), [](int16_t s) { return s == 0; });
        if (silent) continue;
        const bool resumed = next == 0 || next == firstRunBlocks;
        ASSERT_EQ(got, modelBlock(source, next, layer, resumed)) << "block " << next << " resumed=" << resumed;
        ++next;
    }
    EXPECT_EQ(next, blocks);
}

TEST(AudioMixerDevice, StalledCallbacksHandTheClockToTheWallClock) {
    test::SdlAudioDriver driver("dummy");
    ASSERT_TRUE(driver.ok()) << SDL_GetError();
    AudioMixer mixer;
    ASSERT_EQ(mixer.openOutputDevice(kRate, kChannels), 0);
    std::atomic<bool> stallNext{false}, stalling{false}, release{false};
    std::atomic<int> callbacks{0};
    // A failed assertion must not leave the mix-ahead thread stalled: closing
    // the device joins it.
    struct Release {
        std::atomic<bool> &flag;
        ~Release() { flag = true; }
    } releaseOnExit{release};
    CompositionLayer none;
    mixer.setCompositionSource([&](int64_t t) {
        ++callbacks;
        // Blocks the mix-ahead thread once, the way a hung read would, until
        // the test has seen what it wants of the stall.
        if (stallNext.exchange(false)) {
            stalling = true;
            while (!release.load())
                std::this_thread::yield();
            stalling = false;
        }
        CompositionFrame frame;
        frame.timeUs = t;
        return frame;
    });
    mixer.setPaused(false);
    ASSERT_TRUE(test::waitFor([&] { return mixer.positionUs() >= 100'000; }));
    EXPECT_FALSE(mixer.isFallbackClockActive());

    // Between callbacks the clock extrapolates, never backwards and never
    // more than one buffer past the last block it has produced.
    int64_t previous = mixer.positionUs();
    const int64_t until = previous + 100'000;
    ASSERT_TRUE(test::waitFor([&] {
        const int64_t now = mixer.positionUs();
        EXPECT_GE(now, previous);
        previous = now;
        return now >= until;
    }));
    mixer.holdVideoAudioClock(true);
    const int64_t held = mixer.positionUs();
    const uint64_t heldAt = mixer.deviceStats().callbacks;
    ASSERT_TRUE(test::waitFor([&] { return mixer.deviceStats().callbacks >= heldAt + 3; }));
    EXPECT_EQ(mixer.positionUs(), held) << "a held clock stands while callbacks go on";
    mixer.holdVideoAudioClock(false);

    stallNext = true;
    ASSERT_TRUE(test::waitFor([&] { return stalling.load(); }));
    // The mix-ahead thread is stuck, so the device's callbacks find nothing to
    // play: past 250 ms without sound the wall clock takes over.
    ASSERT_TRUE(test::waitFor([&] {
        mixer.positionUs();
        return mixer.isFallbackClockActive();
    }));
    // The wall clock starts from the device position, below the floor the
    // extrapolation had reached (at most one buffer); past that it runs freely.
    const int64_t a = mixer.positionUs();
    ASSERT_TRUE(test::waitFor([&] { return mixer.positionUs() - a >= 45'000; }))
        << "the clock runs on with real time while the device is silent";
    const int64_t b = mixer.positionUs();

    // Callbacks come back; the wall clock stays in charge until the next pause or resume.
    release = true;
    ASSERT_TRUE(test::waitFor([&] { return !stalling.load(); }));
    const int backAt = callbacks.load();
    ASSERT_TRUE(test::waitFor([&] { return callbacks.load() >= backAt + 3; }));
    EXPECT_TRUE(mixer.isFallbackClockActive());
    EXPECT_GE(mixer.positionUs(), b);
    mixer.setPaused(true);
    EXPECT_FALSE(mixer.isFallbackClockActive());
    mixer.closeOutputDevice();
}

TEST(AudioMixerDevice, WithoutAudioDriverThePlaybackRunsSilentlyOnTheWallClock) {
    ASSERT_EQ(SDL_WasInit(SDL_INIT_AUDIO), 0u);
    test::LogCapture log;
    AudioMixer mixer;
    EXPECT_EQ(mixer.openOutputDevice(kRate, kChannels), -1);
    EXPECT_TRUE(log.contains("AudioMixer: no audio output device; running silent (fallback clock will drive playback)",
                             spdlog::level::warn));
    EXPECT_FALSE(mixer.isOutputDeviceOpen());
    EXPECT_EQ(mixer.sampleRate(), 0);

    mixer.setPositionUs(1'000'000);
    mixer.setPaused(false);
    EXPECT_TRUE(mixer.isFallbackClockActive());
    ASSERT_TRUE(test::waitFor([&] { return mixer.positionUs() >= 1'090'000; }));
    EXPECT_LT(mixer.positionUs(), 1'600'000);

    // A seek re-bases the running clock; a pause freezes it where it stands.
    mixer.setPositionUs(5'000'000);
    EXPECT_LT(mixer.positionUs(), 5'050'000);
    ASSERT_TRUE(test::waitFor([&] { return mixer.positionUs() >= 5'045'000; }));
    mixer.setPaused(true);
    const int64_t frozen = mixer.positionUs();
    EXPECT_GE(frozen, 5'045'000);
    // A second silent mixer left running is the positive event: once its
    // clock has gone 40 ms on, a clock that failed to stop would have moved
    // too. Every read over that span must give the frozen position.
    AudioMixer running;
    EXPECT_EQ(running.openOutputDevice(kRate, kChannels), -1);
    running.setPaused(false);
    const int64_t runningFrom = running.positionUs();
    bool moved = false;
    ASSERT_TRUE(test::waitFor([&] {
        moved = moved || mixer.positionUs() != frozen;
        return moved || running.positionUs() - runningFrom >= 40'000;
    }));
    EXPECT_FALSE(moved) << "a paused clock stands";
    running.setPaused(true);

    // Without a device a resume arms no fade: a constant block comes out whole.
    test::TempDir dir;
    const fs::path wav = dir / "dc.wav";
    ASSERT_TRUE(test::runFfmpeg({"-f", "lavfi", "-i", "aevalsrc=0.25|0.25:s=48000:d=8", "-c:a", "pcm_s16le",
                                 wav.string()}));
    mixer.setCompositionSource(sourceOf(musicLayer(wav.string(), 8'000'000)));
    mixer.setPaused(false);
    std::vector<int16_t> out;
    mixer.sampleAudio(kBlock, &out);
    ASSERT_EQ(out.size(), size_t(kBlock * kChannels));
    EXPECT_EQ(out.front(), out.back());
    EXPECT_NE(out.front(), 0);
    mixer.setPaused(true);
}

} // namespace
} // namespace jx

// The mix-ahead ring between the mixer's thread and the device callback, on
// SDL's disk and dummy drivers: what reaches the device equals the mix sample
// for sample; a mix pass that stalls leaves the callback running (silence and
// a late block, the clock waiting for the sound); a seek drops the blocks
// mixed for the old position; the transport calls return while a pass is stuck.

#include <gtest/gtest.h>

#include <atomic>
#include <condition_variable>
#include <cstring>
#include <filesystem>
#include <mutex>
#include <thread>

#include "core/IMediaSourceCache.h"
#include "core/audio/AudioMixer.h"
#include "core/audio/SdlAudioDriver.h"
#include "core/fakes/WaitFor.h"
#include "support/MediaFixtures.h"
#include "support/TestEnvironment.h"

namespace jx {
namespace {

namespace fs = std::filesystem;
constexpr int kRate = 48000;
constexpr int kChannels = 2;
constexpr int kBlock = AudioMixer::kBufferFrames;
constexpr size_t kBlockSamples = size_t(kBlock * kChannels);

// Audio in which every sample names its frame and channel, so a block of the
// device output tells which source frames it came from.
int16_t pattern(int64_t frame, int channel) { return int16_t((frame * 7919 + channel * 4099) % 65521 - 32760); }

// Serves the pattern for any path; a gate holds reads (and with them the mix
// pass, inside the mix mutex) until released.
class PatternSource : public IMediaSourceCache {
public:
    int readAudioPcmAt(const std::string &, int64_t timeUs, int32_t frames, int32_t rate, int32_t channels,
                       AudioPcmS16 *out) override {
        {
            std::unique_lock lock(mutex_);
            ++blocked_;
            wake_.notify_all();
            wake_.wait(lock, [&] { return !gated_; });
            --blocked_;
        }
        const int64_t first = (timeUs * rate + 500'000) / 1'000'000;
        out->sampleRate = rate;
        out->channels = channels;
        out->ptsUs = timeUs;
        out->samples.resize(size_t(frames) * size_t(channels));
        for (int32_t f = 0; f < frames; ++f)
            for (int32_t c = 0; c < channels; ++c) out->samples[size_t(f * channels + c)] = pattern(first + f, c);
        return 0;
    }
    int readVideoFrameAt(const std::string &, int64_t, VideoFrameYuv420 *, int32_t, int32_t, int64_t) override {
        return -2;
    }
    int readVideoFrameAtNativeSize(const std::string &, int64_t, VideoFrameYuv420 *) override { return -2; }
    void setSeekStrategyForPath(const std::string &, bool) override {}
    void setScrubKeyframeSnapForPath(const std::string &, bool) override {}

    void close() {
        std::lock_guard lock(mutex_);
        gated_ = true;
    }
    void open() {
        std::lock_guard lock(mutex_);
        gated_ = false;
        wake_.notify_all();
    }
    // Waits until a read is held at the closed gate.
    bool waitHeld() {
        std::unique_lock lock(mutex_);
        return wake_.wait_for(lock, std::chrono::seconds(10), [&] { return blocked_ > 0; });
    }

private:
    std::mutex mutex_;
    std::condition_variable wake_;
    bool gated_ = false;
    int blocked_ = 0;
};

AudioMixer::CompositionSource patternTimeline();

// A mixer playing the pattern timeline on the disk driver into `out`.
struct DiskPlayback {
    test::TempDir dir;
    const fs::path out = dir / "out.raw";
    test::SdlAudioDriver driver{"disk", out.string()};
    PatternSource source;
    AudioMixer mixer;

    DiskPlayback() {
        EXPECT_TRUE(driver.ok()) << SDL_GetError();
        mixer.setSession(&source);
        mixer.setCompositionSource(patternTimeline());
        EXPECT_EQ(mixer.openOutputDevice(kRate, kChannels), 0);
        mixer.setPaused(false);
    }
    // Whatever failed, the gate opens so the mix-ahead thread can be joined.
    ~DiskPlayback() {
        source.open();
        mixer.closeOutputDevice();
    }
};

AudioMixer::CompositionSource patternTimeline() {
    CompositionLayer layer;
    layer.kind = kLayerKindAudio;
    layer.sourcePath = "pattern";
    layer.sliceUuid = "pattern-clip";
    layer.endUs = 600'000'000;
    layer.sourceEndUs = 600'000'000;
    return [layer](int64_t t) {
        CompositionFrame frame;
        frame.timeUs = t;
        frame.layers.push_back(layer);
        return frame;
    };
}

// One block as the mix must produce it: the pattern at unit gain, with the
// 720-frame raised cosine of a resume over its start when `resumed`.
std::vector<int16_t> expectedBlock(int64_t firstFrame, bool resumed) {
    std::vector<int16_t> out(kBlockSamples);
    for (int64_t i = 0; i < kBlock; ++i)
        for (int c = 0; c < kChannels; ++c) {
            int32_t v = pattern(firstFrame + i, c);
            if (resumed && i < 720) {
                const double g = (1.0 - std::cos(3.14159265358979323846 * double(i) / 720.0)) * 0.5;
                v = int32_t(std::clamp<long>(std::lround(v * g), -32768, 32767));
            }
            out[size_t(i * kChannels + c)] = int16_t(v);
        }
    return out;
}

struct Walk {
    std::vector<int64_t> blocksPerSegment;
    int silentGaps = 0;  // silent blocks between two sounding ones
    std::string error;
};

// Walks the device file block by block. Every sounding block must be the
// next block of the current segment (a segment is a run of source frames
// from a start frame, block after block); a later segment may take over at
// any block (a seek), an earlier one never again. Only the very first block
// carries the resume fade.
Walk walkDeviceFile(const fs::path &file, const std::vector<int64_t> &segmentStarts) {
    const std::vector<int16_t> samples = test::readS16(file);
    Walk walk;
    walk.blocksPerSegment.assign(segmentStarts.size(), 0);
    size_t segment = 0;
    bool first = true;
    int pendingSilence = 0;
    for (size_t at = 0; at + kBlockSamples <= samples.size(); at += kBlockSamples) {
        const std::vector<int16_t> got(samples.begin() + long(at), samples.begin() + long(at + kBlockSamples));
        if (std::all_of(got.begin(), got.end(), [](int16_t s) { return s == 0; })) {
            pendingSilence += first ? 0 : 1;
            continue;
        }
        bool matched = false;
        for (size_t s = segment; s < segmentStarts.size() && !matched; ++s) {
            const int64_t frame = segmentStarts[s] + walk.blocksPerSegment[s] * kBlock;
            if (got == expectedBlock(frame, first)) {
                matched = true;
                segment = s;
                ++walk.blocksPerSegment[s];
            }
        }
        if (!matched) {
            walk.error = "device block " + std::to_string(at / kBlockSamples) + " is not the next block of segment " +
                         std::to_string(segment) + " or a later one";
            return walk;
        }
        walk.silentGaps += pendingSilence;
        pendingSilence = 0;
        first = false;
    }
    return walk;
}

int64_t framesSince(int64_t fromUs, int64_t toUs) { return std::llround(double(toUs - fromUs) * kRate / 1e6); }

TEST(AudioMixerAhead, AStalledMixPlaysSilenceCountsLateBlocksAndResumesExactly) {
    DiskPlayback p;
    AudioMixer &mixer = p.mixer;
    PatternSource &source = p.source;
    ASSERT_TRUE(test::waitFor([&] { return mixer.positionUs() >= 150'000; }));

    // The mix pass stops inside a read, holding the mix mutex. The callback
    // goes on: it drains the ring, then plays silence and counts late blocks.
    source.close();
    ASSERT_TRUE(source.waitHeld());
    ASSERT_TRUE(test::waitFor([&] { return mixer.deviceStats().lateBlocks >= 3; }))
        << "callbacks=" << mixer.deviceStats().callbacks;
    source.open();
    const int64_t resumedAt = mixer.positionUs();
    ASSERT_TRUE(test::waitFor([&] { return mixer.positionUs() >= resumedAt + 200'000; }));
    mixer.setPaused(true);
    mixer.closeOutputDevice();

    // The clock counted only the frames that sounded; the silence of the
    // stall moved it nowhere, and the sound goes on where it stopped.
    const int64_t rendered = framesSince(0, mixer.positionUs());
    ASSERT_EQ(rendered % kBlock, 0);
    const Walk walk = walkDeviceFile(p.out, {0});
    ASSERT_TRUE(walk.error.empty()) << walk.error;
    EXPECT_EQ(walk.blocksPerSegment[0], rendered / kBlock);
    EXPECT_GE(walk.silentGaps, 3) << "the late blocks are silence inside the run";
}

TEST(AudioMixerAhead, ASeekDropsTheBlocksMixedForTheOldPosition) {
    DiskPlayback p;
    AudioMixer &mixer = p.mixer;
    // Playing, the ring holds about 190 ms mixed for the old position.
    ASSERT_TRUE(test::waitFor([&] {
        return mixer.positionUs() >= 100'000 && mixer.deviceStats().blocksMixed >= 10;
    }));
    const uint64_t staleBefore = mixer.deviceStats().staleBlocks;
    constexpr int64_t kSeekUs = 2'000'000;  // frame 96000, a whole number of frames
    mixer.setPositionUs(kSeekUs);
    ASSERT_TRUE(test::waitFor([&] { return mixer.positionUs() >= kSeekUs + 200'000; }));
    mixer.setPaused(true);
    mixer.closeOutputDevice();

    EXPECT_GT(mixer.deviceStats().staleBlocks, staleBefore);
    const int64_t afterSeek = framesSince(kSeekUs, mixer.positionUs());
    ASSERT_EQ(afterSeek % kBlock, 0);
    const Walk walk = walkDeviceFile(p.out, {0, kSeekUs * kRate / 1'000'000});
    ASSERT_TRUE(walk.error.empty()) << walk.error;
    EXPECT_GE(walk.blocksPerSegment[0], 1);
    EXPECT_EQ(walk.blocksPerSegment[1], afterSeek / kBlock)
        << "after the seek only blocks of the new position sound, each moving the clock once";
}

TEST(AudioMixerAhead, TransportCallsReturnWhileAMixPassIsStuck) {
    test::SdlAudioDriver driver("dummy");
    ASSERT_TRUE(driver.ok()) << SDL_GetError();
    PatternSource source;
    AudioMixer mixer;
    mixer.setSession(&source);
    mixer.setCompositionSource(patternTimeline());
    struct OpenOnExit {  // whatever failed, so the mix-ahead thread can be joined
        PatternSource &source;
        ~OpenOnExit() { source.open(); }
    } openOnExit{source};
    source.close();
    ASSERT_EQ(mixer.openOutputDevice(kRate, kChannels), 0);
    ASSERT_TRUE(source.waitHeld()) << "the paused mixer primes its ring";

    // What play, seek and the cold-start hold ask of the mixer, on another
    // thread so that a call that waited for the stuck pass shows as a time-out.
    std::atomic<bool> done{false};
    std::thread gui([&] {
        mixer.setPositionUs(1'000'000);
        mixer.resetSourceCaches();
        mixer.setPaused(false);
        mixer.holdVideoAudioClock(true);
        mixer.holdVideoAudioClock(false);
        done = true;
    });
    const bool returned = test::waitFor([&] { return done.load(); });
    // The device keeps calling back meanwhile, into silence: a start waits
    // for its first block, which is not a late block.
    const uint64_t callbacks = mixer.deviceStats().callbacks;
    const bool calledBack = test::waitFor([&] { return mixer.deviceStats().callbacks >= callbacks + 5; });
    EXPECT_EQ(mixer.deviceStats().lateBlocks, 0u);
    source.open();
    gui.join();
    EXPECT_TRUE(returned) << "a transport call waited for the mix pass";
    EXPECT_TRUE(calledBack) << "the callback waited for the mix pass";
    ASSERT_TRUE(test::waitFor([&] { return mixer.positionUs() >= 1'100'000; }));
    mixer.setPaused(true);
    mixer.closeOutputDevice();
}

} // namespace
} // namespace jx

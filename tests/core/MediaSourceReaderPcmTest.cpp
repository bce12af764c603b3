#include <gtest/gtest.h>

#include <cstring>

extern "C" {
#include <libavutil/error.h>
}

#include "av/FakeHardware.h"
#include "core/MediaSourceReader.h"
#include "core/ReaderFixtures.h"
#include "support/LogCapture.h"

namespace {

using namespace jx;
using jx::test::customFixture;
using jx::test::LogCapture;

std::string toneWav(const std::string &name, int rate, int channels, double seconds) {
    return customFixture(name, {"-f", "lavfi", "-i",
                                "sine=frequency=440:sample_rate=" + std::to_string(rate) +
                                    ":duration=" + std::to_string(seconds),
                                "-ac", std::to_string(channels), "-c:a", "pcm_s16le"});
}

// What ffmpeg itself decodes from path as interleaved s16 at rate and channels.
std::vector<int16_t> ffmpegPcm(const std::string &path, int rate, int channels, const std::string &name) {
    const auto out = jx::test::privateHome() / "fixtures" / name;
    if (!std::filesystem::exists(out))
        jx::test::runFfmpeg({"-i", path, "-f", "s16le", "-ac", std::to_string(channels), "-ar",
                             std::to_string(rate), out.string()});
    const std::string bytes = jx::test::readFile(out);
    std::vector<int16_t> s(bytes.size() / 2);
    std::memcpy(s.data(), bytes.data(), s.size() * 2);
    return s;
}

TEST(ReaderPcm, ConsecutiveBlocksEqualTheStreamWithoutSeeking) {
    const auto path = toneWav("tone48k.wav", 48000, 2, 2.0);
    ASSERT_FALSE(path.empty());
    const auto ref = ffmpegPcm(path, 48000, 2, "tone48k.s16");
    ASSERT_GE(ref.size(), 96000u * 2u - 10u);
    MediaSourceReader r;
    ASSERT_EQ(r.open(path), 0);
    std::vector<int16_t> all;
    int64_t t = 0;
    for (int i = 0; i < 20; ++i) {
        AudioPcmS16 block;
        int status = -1;
        ASSERT_EQ(r.readAudioPcmAt(t, 1024, &block, &status), 0);
        EXPECT_EQ(status, 0);
        ASSERT_EQ(block.samples.size(), 2048u);
        EXPECT_EQ(block.frameCount(), 1024);
        EXPECT_EQ(block.sampleRate, 48000);
        EXPECT_EQ(block.channels, 2);
        EXPECT_EQ(block.ptsUs, t);
        all.insert(all.end(), block.samples.begin(), block.samples.end());
        t += 1024 * 1000000 / 48000;  // 21333 us, as the reader's cursor moves
    }
    EXPECT_EQ(r.stats().audioSeeks, 1);  // only the first read seeks
    ASSERT_LE(all.size(), ref.size());
    EXPECT_TRUE(std::equal(all.begin(), all.end(), ref.begin())) << "PCM differs from ffmpeg's decode";
}

TEST(ReaderPcm, BlocksTimedBySampleCountJoinIntoOneStream) {
    // Resampled or not, blocks whose times come from a running sample count
    // (so no rounding piles up) join into exactly what one long read gives.
    struct Case {
        const char *name;
        int rate;
        int channels;
        int32_t frames;
    } cases[] = {{"join48k.wav", 48000, 2, 1024}, {"join44k.wav", 44100, 1, 1000}, {"join44k.wav", 44100, 1, 333}};
    for (const auto &c : cases) {
        const auto path = toneWav(c.name, c.rate, c.channels, 2.0);
        ASSERT_FALSE(path.empty());
        MediaSourceReader blocks;
        MediaSourceReader whole;
        ASSERT_EQ(blocks.open(path), 0);
        ASSERT_EQ(whole.open(path), 0);
        const int count = 80;
        const int64_t firstFrame = 4800;  // starts at 0.1 s
        std::vector<int16_t> joined;
        for (int i = 0; i < count; ++i) {
            const int64_t frame = firstFrame + int64_t(i) * c.frames;
            AudioPcmS16 block;
            ASSERT_EQ(blocks.readAudioPcmAt(std::llround(double(frame) * 1e6 / 48000.0), c.frames, &block), 0);
            joined.insert(joined.end(), block.samples.begin(), block.samples.end());
        }
        EXPECT_EQ(blocks.stats().audioSeeks, 1) << c.name;
        // A decoder of its own for the second second, when the blocks reach it.
        EXPECT_EQ(blocks.stats().audioSegmentStarts, firstFrame + count * c.frames > 48000 ? 1 : 0) << c.name;
        AudioPcmS16 one;
        ASSERT_EQ(whole.readAudioPcmAt(100000, c.frames * count, &one), 0);
        EXPECT_TRUE(joined == one.samples) << c.name << " blocks of " << c.frames;
    }
}

// A read continues from what is decoded when it starts inside it or further
// on in the same one-second segment; elsewhere it starts that segment's decoder.
TEST(ReaderPcm, SeekWindowTable) {
    const auto path = toneWav("tone48k_10s.wav", 48000, 2, 10.0);
    struct Case {
        int64_t offsetUs;  // from the cursor after one block at 1 s
        bool seeks;
    } cases[] = {{0, false},      {-999, false},    {-2000, true},   {500000, false},
                 {960000, false}, {1000000, true},  {4000000, true}, {6000000, true}};
    for (const auto &c : cases) {
        MediaSourceReader r;
        ASSERT_EQ(r.open(path), 0);
        AudioPcmS16 b;
        ASSERT_EQ(r.readAudioPcmAt(1000000, 1024, &b), 0);
        const int64_t cursor = 1000000 + 21333;
        const auto before = r.stats().audioSeeks;
        ASSERT_EQ(r.readAudioPcmAt(cursor + c.offsetUs, 1024, &b), 0);
        EXPECT_EQ(r.stats().audioSeeks - before, c.seeks ? 1 : 0) << c.offsetUs;
    }
}

TEST(ReaderPcm, ResamplesMono44kToStereo48k) {
    const auto path = toneWav("tone44k_mono.wav", 44100, 1, 2.0);
    MediaSourceReader r;
    r.setTargetAudioFormat(48000, 2);
    ASSERT_EQ(r.open(path), 0);
    EXPECT_EQ(r.info().sampleRate, 44100);
    EXPECT_EQ(r.info().channels, 1);
    int64_t t = 0;
    int64_t energy = 0;
    for (int i = 0; i < 10; ++i) {
        AudioPcmS16 b;
        ASSERT_EQ(r.readAudioPcmAt(t, 1000, &b), 0);
        ASSERT_EQ(b.samples.size(), 2000u);
        for (size_t k = 0; k < b.samples.size(); k += 2) {
            EXPECT_EQ(b.samples[k], b.samples[k + 1]);  // mono spread on both channels
            energy += std::abs(int(b.samples[k]));
        }
        t += 1000 * 1000000 / 48000;
    }
    EXPECT_GT(energy, 1000000);
    // Another target: 22050 Hz mono blocks of the requested length.
    r.setTargetAudioFormat(22050, 1);
    AudioPcmS16 b;
    ASSERT_EQ(r.readAudioPcmAt(500000, 512, &b), 0);
    EXPECT_EQ(b.samples.size(), 512u);
    EXPECT_EQ(b.sampleRate, 22050);
    EXPECT_EQ(b.channels, 1);
}

TEST(ReaderPcm, EndOfAudioStatus) {
    const auto path = toneWav("tone48k.wav", 48000, 2, 2.0);
    MediaSourceReader r;
    ASSERT_EQ(r.open(path), 0);
    AudioPcmS16 b;
    int status = -1;
    ASSERT_EQ(r.readAudioPcmAt(5000000, 1024, &b, &status), 0);
    EXPECT_EQ(status, 1);
    EXPECT_EQ(b.samples.size(), 2048u);
    EXPECT_TRUE(std::all_of(b.samples.begin(), b.samples.end(), [](int16_t s) { return s == 0; }));
    // Half a block before the end: audio, then a silent tail.
    ASSERT_EQ(r.readAudioPcmAt(2000000 - 10000, 960, &b, &status), 0);
    EXPECT_EQ(status, 0);
    EXPECT_NE(b.samples[10], 0);
    EXPECT_TRUE(std::all_of(b.samples.end() - 400, b.samples.end(), [](int16_t s) { return s == 0; }));
}

TEST(ReaderPcm, TargetFormatSettings) {
    const auto path = toneWav("tone48k.wav", 48000, 2, 2.0);
    MediaSourceReader r;
    ASSERT_EQ(r.open(path), 0);
    AudioPcmS16 b;
    ASSERT_EQ(r.readAudioPcmAt(0, 100, &b), 0);
    r.setTargetAudioFormat(0, 2);  // ignored
    r.setTargetAudioFormat(48000, -1);
    ASSERT_EQ(r.readAudioPcmAt(2083, 100, &b), 0);
    EXPECT_EQ(b.sampleRate, 48000);
    EXPECT_EQ(b.channels, 2);
    int status = -1;
    EXPECT_EQ(r.readAudioPcmAt(0, 0, &b, &status), AVERROR(EINVAL));
    EXPECT_EQ(status, 2);
    EXPECT_EQ(r.readAudioPcmAt(0, 10, nullptr), AVERROR(EINVAL));
}

TEST(ReaderPcm, VideoOnlyFileHasNoAudioStream) {
    jx::test::ScopedEnv noHw("JX_DISABLE_HWACCEL", "1");
    const auto path = jx::test::gopClip("exact.mp4", 4.0, 45);
    MediaSourceReader r;
    ASSERT_EQ(r.open(path), 0);
    AudioPcmS16 b;
    EXPECT_EQ(r.readAudioPcmAt(0, 10, &b), AVERROR_STREAM_NOT_FOUND);
    VideoFrameYuv420 f;
    MediaSourceReader a;
    ASSERT_EQ(a.open(toneWav("tone48k.wav", 48000, 2, 2.0)), 0);
    EXPECT_EQ(a.readVideoFrameAtNativeSize(0, &f), AVERROR_STREAM_NOT_FOUND);
}

// Audio that starts 0.5 s into the file keeps its place: the block at 0 starts
// with half a second of silence instead of pulling the sound earlier.
TEST(ReaderPcm, LeadingGapIsKeptAsSilence) {
    const auto path = customFixture(
        "late_audio.mkv", {"-f", "lavfi", "-i", "testsrc2=size=64x64:rate=10:duration=2", "-itsoffset", "0.5", "-f",
                           "lavfi", "-i", "sine=frequency=440:sample_rate=48000:duration=1.5", "-c:v", "libx264",
                           "-preset", "ultrafast", "-c:a", "pcm_s16le", "-ac", "2"});
    jx::test::ScopedEnv noHw("JX_DISABLE_HWACCEL", "1");
    MediaSourceReader r;
    ASSERT_EQ(r.open(path), 0);
    AudioPcmS16 b;
    int status = -1;
    ASSERT_EQ(r.readAudioPcmAt(0, 48000, &b, &status), 0);
    EXPECT_EQ(status, 0);
    ASSERT_EQ(b.samples.size(), 96000u);
    // Silent up to 0.5 s (a little tolerance for the first sample's rounding), sound after.
    EXPECT_TRUE(std::all_of(b.samples.begin(), b.samples.begin() + 2 * 23500, [](int16_t s) { return s == 0; }));
    int nonZero = 0;
    for (size_t i = 2 * 25000; i < b.samples.size(); ++i) nonZero += b.samples[i] != 0;
    EXPECT_GT(nonZero, 40000);
    // The next block continues without a seek.
    const auto seeks = r.stats().audioSeeks;
    ASSERT_EQ(r.readAudioPcmAt(1000000, 4800, &b, &status), 0);
    EXPECT_EQ(r.stats().audioSeeks, seeks);
}

} // namespace

namespace {

// Audio inside video files lines up with what ffmpeg itself decodes from the
// head: the priming an MP4 edit list or Opus's pre-skip marks is cut, and
// Opus frames in WebM (stamped in whole milliseconds) keep their exact place
// after a seek instead of moving by the rounding.
TEST(ReaderPcm, AudioInVideoFilesLineUpWithFfmpegsOwnDecode) {
    jx::test::ScopedEnv noHw("JX_DISABLE_HWACCEL", "1");
    const std::string chirp = "aevalsrc='0.4*sin(2*PI*(150+400*t)*t)|0.4*sin(2*PI*(300+200*t)*t)':d=3:s=";
    struct Case {
        const char *name;
        std::vector<std::string> args;
        int rate;
    } cases[] = {
        {"lineup_aac.mp4",
         {"-f", "lavfi", "-i", "testsrc2=size=64x64:rate=25:duration=3", "-f", "lavfi", "-i", chirp + "44100", "-c:v",
          "libx264", "-preset", "ultrafast", "-c:a", "aac"},
         44100},
        {"lineup_opus.webm",
         {"-f", "lavfi", "-i", "testsrc2=size=64x64:rate=25:duration=3", "-f", "lavfi", "-i", chirp + "48000", "-c:v",
          "libvpx-vp9", "-deadline", "realtime", "-c:a", "libopus"},
         48000},
    };
    for (const auto &c : cases) {
        const auto path = customFixture(c.name, c.args);
        ASSERT_FALSE(path.empty()) << c.name;
        const auto ref = ffmpegPcm(path, c.rate, 2, std::string(c.name) + ".s16");
        ASSERT_GT(ref.size(), size_t(c.rate) * 2u * 2u) << c.name;
        // The first block: decoded from the head by both, the same samples.
        MediaSourceReader head;
        head.setTargetAudioFormat(c.rate, 2);
        ASSERT_EQ(head.open(path), 0) << c.name;
        AudioPcmS16 b;
        ASSERT_EQ(head.readAudioPcmAt(0, 4096, &b), 0) << c.name;
        EXPECT_TRUE(std::equal(b.samples.begin(), b.samples.end(), ref.begin())) << c.name << ": head differs";
        // A block after a seek sits where ffmpeg's continuous decode has it:
        // of the shifts within 2 ms, none fits better than none.
        MediaSourceReader later;
        later.setTargetAudioFormat(c.rate, 2);
        ASSERT_EQ(later.open(path), 0) << c.name;
        const int64_t at = 1500000;
        ASSERT_EQ(later.readAudioPcmAt(at, 2048, &b), 0) << c.name;
        const int64_t first = at * c.rate / 1000000;
        auto error = [&](int64_t shift) {
            int64_t e = 0;
            for (size_t i = 0; i < b.samples.size(); ++i)
                e += std::abs(int(b.samples[i]) - int(ref[size_t((first + shift) * 2) + i]));
            return e;
        };
        const int64_t atZero = error(0);
        for (int64_t shift = -c.rate / 500; shift <= c.rate / 500; ++shift) {
            if (shift == 0) continue;
            EXPECT_LT(atZero, error(shift)) << c.name << ": shifted by " << shift;
        }
    }
}

} // namespace

// The denoised-audio cache: keys, read-back by time, the once-only read
// warnings, and writers that never leave a readable partial file.

#include <gtest/gtest.h>

#include <csignal>
#include <filesystem>
#include <fstream>
#include <thread>

#include "core/audio/denoise/AudioDenoiseCache.h"
#include "core/audio/denoise/PostFilterBetaOverride.h"
#include "support/LogCapture.h"
#include "support/TestEnvironment.h"

namespace jx::core::audio::denoise {
namespace {

namespace fs = std::filesystem;

// Frame f holds (f, -f) modulo int16, so a read shows which frames it got.
AudioPcmS16 numbered(int64_t firstFrame, int64_t frames) {
    AudioPcmS16 pcm;
    pcm.sampleRate = 48000;
    pcm.channels = 2;
    for (int64_t f = firstFrame; f < firstFrame + frames; ++f) {
        pcm.samples.push_back(int16_t(f));
        pcm.samples.push_back(int16_t(-f));
    }
    return pcm;
}

struct Fixture {
    test::TempDir dir;
    AudioDenoiseCache cache{dir / "cache"};
    std::string source;

    explicit Fixture(const std::string &name = "voice.m4a") : source((dir / name).string()) {
        test::writeFile(source, "source bytes");
    }

    // Writes frames [0, frames) through a writer in blocks of 1000.
    void fill(int64_t frames, int32_t level = 1) {
        auto writer = cache.openWriter(source, level);
        ASSERT_TRUE(writer);
        for (int64_t f = 0; f < frames; f += 1000) ASSERT_TRUE(writer->append(numbered(f, std::min<int64_t>(1000, frames - f))));
        ASSERT_TRUE(writer->finish());
    }

    std::vector<fs::path> partialFiles() const {
        std::vector<fs::path> found;
        for (const auto &e : fs::directory_iterator(dir / "cache"))
            if (e.path().string().find(".partial") != std::string::npos) found.push_back(e.path());
        return found;
    }
};

TEST(AudioDenoiseCache, KeysNameTheSourceLevelAndSettings) {
    Fixture fx;
    const fs::path path = fx.cache.cachePathFor(fx.source, 1);
    ASSERT_FALSE(path.empty());
    const std::string name = path.filename().string();
    EXPECT_EQ(name.size(), 40u + 2 + 1 + 4);
    EXPECT_EQ(name.substr(40), "_L1.pcm");
    EXPECT_EQ(name.find_first_not_of("0123456789abcdef"), 40u);
    EXPECT_EQ(fx.cache.cachePathFor(fx.source, -2).filename().string().substr(40), "_L-2.pcm");

    const std::string text = AudioDenoiseCache::keyTextFor(fx.source);
    EXPECT_EQ(text.rfind(fx.source + "|12|", 0), 0u);
    EXPECT_EQ(text.substr(text.size() - 3), "|v7");
    setPostFilterBetaOverride(0.02f);
    EXPECT_EQ(AudioDenoiseCache::keyTextFor(fx.source), text + "|pf20");
    EXPECT_NE(fx.cache.cachePathFor(fx.source, 1), path);
    setPostFilterBetaOverride(-1.0f);
    EXPECT_EQ(fx.cache.cachePathFor(fx.source, 1), path);
}

TEST(AudioDenoiseCache, ReadsBackByTime) {
    Fixture fx("by-time.m4a");
    fx.fill(48000 * 2);
    ASSERT_TRUE(fx.cache.contains(fx.source, 1));
    struct Case {
        int64_t startUs;
        int64_t firstFrame;
    };
    const Case cases[] = {{0, 0}, {10, 0}, {11, 1}, {20834, 1000}, {1'000'000, 48000}, {1'500'010, 72000}};
    for (const auto &c : cases) {
        AudioPcmS16 out;
        ASSERT_TRUE(fx.cache.readPcmAt(fx.source, 1, c.startUs, 1024, 48000, 2, out)) << c.startUs;
        EXPECT_EQ(out.ptsUs, c.startUs);
        EXPECT_EQ(out.sampleRate, 48000);
        EXPECT_EQ(out.samples, numbered(c.firstFrame, 1024).samples) << c.startUs;
    }
    EXPECT_FALSE(fx.cache.contains(fx.source, 2)) << "levels are kept apart";
}

TEST(AudioDenoiseCache, ReadPastTheEndIsSilent) {
    Fixture fx("short.m4a");
    fx.fill(1000);
    AudioPcmS16 out;
    const int64_t frame500Us = 500 * 1'000'000 / 48000 + 1;
    ASSERT_TRUE(fx.cache.readPcmAt(fx.source, 1, frame500Us, 960, 48000, 2, out));
    ASSERT_EQ(out.frameCount(), 960);
    AudioPcmS16 expected = numbered(500, 500);
    expected.samples.resize(960 * 2, 0);
    EXPECT_EQ(out.samples, expected.samples);

    test::LogCapture log;
    EXPECT_FALSE(fx.cache.readPcmAt(fx.source, 1, 1000 * 1'000'000 / 48000 + 1, 960, 48000, 2, out));
    EXPECT_TRUE(log.contains("reason=offset_eof"));
    EXPECT_TRUE(log.contains("fileBytes=4000 byteOffset=4000"));
}

TEST(AudioDenoiseCache, ReadFailuresAndTheirWarnings) {
    Fixture fx("failures.m4a");
    test::LogCapture log;
    AudioPcmS16 out;
    // A format other than 48 kHz stereo warns on every call.
    EXPECT_FALSE(fx.cache.readPcmAt(fx.source, 1, 0, 960, 44100, 2, out));
    EXPECT_FALSE(fx.cache.readPcmAt(fx.source, 1, 0, 960, 48000, 1, out));
    EXPECT_EQ(log.count("cache is fixed at 48000/2"), 2);
    // The others warn once per source, level and reason.
    EXPECT_FALSE(fx.cache.readPcmAt(fx.source, 1, 0, 0, 48000, 2, out));
    EXPECT_FALSE(fx.cache.readPcmAt(fx.source, 1, -5, 960, 48000, 2, out));
    EXPECT_EQ(log.count("reason=bad_args"), 1);
    EXPECT_FALSE(fx.cache.readPcmAt(fx.source, 1, 0, 960, 48000, 2, out));
    EXPECT_FALSE(fx.cache.readPcmAt(fx.source, 1, 0, 960, 48000, 2, out));
    EXPECT_EQ(log.count("reason=open_fail"), 1);
    std::ofstream(fx.cache.cachePathFor(fx.source, 1)).close();
    EXPECT_FALSE(fx.cache.readPcmAt(fx.source, 1, 0, 960, 48000, 2, out));
    EXPECT_EQ(log.count("reason=empty_file"), 1);
    EXPECT_TRUE(log.contains("cacheExists=true fileBytes=0"));

    const std::string missing = (fx.dir / "missing.m4a").string();
    EXPECT_TRUE(fx.cache.cachePathFor(missing, 1).empty());
    EXPECT_FALSE(fx.cache.contains(missing, 1));
    EXPECT_EQ(fx.cache.openWriter(missing, 1), nullptr);
    EXPECT_FALSE(fx.cache.readPcmAt(missing, 1, 0, 960, 48000, 2, out));
    EXPECT_EQ(log.count("reason=key_empty"), 1);
}

TEST(AudioDenoiseCache, ChangedSourceGetsANewKey) {
    Fixture fx("changed.m4a");
    fx.fill(1000);
    const fs::path old = fx.cache.cachePathFor(fx.source, 1);
    fs::last_write_time(fx.source, fs::last_write_time(fx.source) + std::chrono::seconds(5));
    EXPECT_FALSE(fx.cache.contains(fx.source, 1));
    EXPECT_TRUE(fs::exists(old)) << "old files stay until something else clears them";
    test::writeFile(fx.source, "other bytes, other size");
    EXPECT_NE(fx.cache.cachePathFor(fx.source, 1), old);
}

TEST(AudioDenoiseCache, WriterRules) {
    Fixture fx("writer.m4a");
    {
        auto writer = fx.cache.openWriter(fx.source, 1);
        ASSERT_TRUE(writer);
        EXPECT_TRUE(writer->append(AudioPcmS16{48000, 2, 0, {}}));
        test::LogCapture log;
        EXPECT_FALSE(writer->append(AudioPcmS16{48000, 1, 0, {1, 2, 3}}));
        EXPECT_TRUE(log.contains("AudioDenoiseCache::Writer::append: channels=1 (expected 2)"));
        EXPECT_TRUE(writer->append(numbered(0, 10)));
        EXPECT_FALSE(fx.partialFiles().empty());
        // Destroyed unfinished: nothing is left behind.
    }
    EXPECT_TRUE(fx.partialFiles().empty());
    EXPECT_FALSE(fx.cache.contains(fx.source, 1));

    auto writer = fx.cache.openWriter(fx.source, 1);
    ASSERT_TRUE(writer->append(numbered(0, 10)));
    EXPECT_TRUE(writer->finish());
    EXPECT_FALSE(writer->finish());
    EXPECT_FALSE(writer->append(numbered(0, 10)));
    EXPECT_TRUE(fx.cache.contains(fx.source, 1));
    EXPECT_EQ(fs::file_size(fx.cache.cachePathFor(fx.source, 1)), 40u);

    auto discarded = fx.cache.openWriter(fx.source, 1);
    ASSERT_TRUE(discarded->append(numbered(0, 99)));
    discarded->discard();
    EXPECT_TRUE(fx.partialFiles().empty());
    EXPECT_EQ(fs::file_size(fx.cache.cachePathFor(fx.source, 1)), 40u) << "the older final file stays";
}

TEST(AudioDenoiseCache, TwoWritersOfOneKeyDoNotShareAPartialFile) {
    // A cancelled job that has not stopped yet and its replacement write the
    // same key: discarding the first must not destroy the second's data.
    Fixture fx("two-writers.m4a");
    auto cancelled = fx.cache.openWriter(fx.source, 1);
    auto replacement = fx.cache.openWriter(fx.source, 1);
    ASSERT_TRUE(cancelled && replacement);
    EXPECT_NE(cancelled->partialPath(), replacement->partialPath());
    ASSERT_TRUE(cancelled->append(numbered(5000, 100)));
    ASSERT_TRUE(replacement->append(numbered(0, 2000)));
    cancelled->discard();
    ASSERT_TRUE(replacement->finish());
    AudioPcmS16 out;
    ASSERT_TRUE(fx.cache.readPcmAt(fx.source, 1, 0, 2000, 48000, 2, out));
    EXPECT_EQ(out.samples, numbered(0, 2000).samples);
}

TEST(AudioDenoiseCacheDeathTest, WriterKilledMidWriteLeavesNothingReadable) {
    // The child is forked ("fast" style), so it writes into this test's folders.
    GTEST_FLAG_SET(death_test_style, "fast");
    Fixture fx("killed.m4a");
    fx.fill(1000);  // an earlier, complete result
    const auto killedWriter = [&] {
        auto writer = fx.cache.openWriter(fx.source, 1);
        for (int i = 0; i < 50; ++i) writer->append(numbered(100000, 1000));
        std::raise(SIGKILL);
    };
    EXPECT_EXIT(killedWriter(), ::testing::KilledBySignal(SIGKILL), "");
    EXPECT_EQ(fx.partialFiles().size(), 1u) << "the killed process left its partial file";
    AudioPcmS16 out;
    ASSERT_TRUE(fx.cache.readPcmAt(fx.source, 1, 0, 1000, 48000, 2, out));
    EXPECT_EQ(out.samples, numbered(0, 1000).samples) << "the reader still sees the complete earlier result";
    EXPECT_EQ(fs::file_size(fx.cache.cachePathFor(fx.source, 1)), 4000u);

    Fixture fresh("killed-first.m4a");
    const auto firstWriter = [&] {
        auto writer = fresh.cache.openWriter(fresh.source, 1);
        writer->append(numbered(0, 1000));
        std::raise(SIGKILL);
    };
    EXPECT_EXIT(firstWriter(), ::testing::KilledBySignal(SIGKILL), "");
    EXPECT_FALSE(fresh.cache.contains(fresh.source, 1));
    EXPECT_FALSE(fresh.cache.readPcmAt(fresh.source, 1, 0, 960, 48000, 2, out));
}

} // namespace
} // namespace jx::core::audio::denoise

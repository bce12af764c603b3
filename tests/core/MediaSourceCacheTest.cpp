#include <gtest/gtest.h>

#include <thread>

extern "C" {
#include <libavutil/error.h>
}

#include "av/FakeHardware.h"
#include "core/MediaSourceCache.h"
#include "core/MediaSourceReader.h"
#include "core/ReaderFixtures.h"
#include "support/LogCapture.h"

namespace {

using namespace jx;
using jx::test::LogCapture;
using jx::test::ScopedEnv;

class CacheTest : public ::testing::Test {
protected:
    ScopedEnv noHw{"JX_DISABLE_HWACCEL", "1"};
    std::string clip = jx::test::gopClip("cache_av.mp4", 2.0, 30, 30, true);
    std::string videoOnly = jx::test::gopClip("exact.mp4", 4.0, 45);
};

// Maps one source path to another; counts its calls.
class MapResolver : public proxy::IProxyResolver {
public:
    std::string from, to;
    std::atomic<int> calls{0};
    std::string resolve(const std::string &p) override {
        ++calls;
        return p == from ? to : p;
    }
};

TEST_F(CacheTest, ReadsThroughOneReaderPerHeightBucket) {
    MediaSourceCache cache;
    VideoFrameYuv420 f;
    ASSERT_EQ(cache.readVideoFrameAt(clip, 1000000, &f, 80, 60, 0), 0);
    EXPECT_EQ(f.width, 80);
    ASSERT_EQ(cache.readVideoFrameAt(clip, 1000000, &f, 40, 30, 0), 0);
    ASSERT_EQ(cache.readVideoFrameAtNativeSize(clip, 1000000, &f), 0);
    EXPECT_EQ(f.width, 160);
    ASSERT_EQ(cache.readVideoFrameAt(clip, 1100000, &f, 80, 60, 0), 0);
    EXPECT_EQ(cache.entryCount(), 3);
    EXPECT_TRUE(cache.hasVideoEntry(clip, 60));
    EXPECT_TRUE(cache.hasVideoEntry(clip, 30));
    EXPECT_TRUE(cache.hasVideoEntry(clip, 0));
    EXPECT_EQ(cache.openAttempts(), 3);
    AudioPcmS16 pcm;
    ASSERT_EQ(cache.readAudioPcmAt(clip, 0, 1024, 44100, 1, &pcm), 0);
    EXPECT_EQ(pcm.samples.size(), 1024u);
    EXPECT_EQ(pcm.sampleRate, 44100);
    EXPECT_TRUE(cache.hasAudioEntry(clip));
    EXPECT_EQ(cache.entryCount(), 4);
}

TEST_F(CacheTest, ArgumentAndStreamErrors) {
    MediaSourceCache cache;
    VideoFrameYuv420 f;
    AudioPcmS16 pcm;
    EXPECT_EQ(cache.readVideoFrameAt("", 0, &f, 0, 0, 0), -1);
    EXPECT_EQ(cache.readVideoFrameAt(clip, 0, nullptr, 0, 0, 0), -1);
    EXPECT_EQ(cache.readAudioPcmAt("", 0, 10, 48000, 2, &pcm), AVERROR(EINVAL));
    EXPECT_EQ(cache.readAudioPcmAt(clip, 0, 0, 48000, 2, &pcm), AVERROR(EINVAL));
    EXPECT_EQ(cache.readAudioPcmAt(clip, 0, 10, 0, 2, &pcm), AVERROR(EINVAL));
    EXPECT_EQ(cache.readAudioPcmAt(clip, 0, 10, 48000, 0, &pcm), AVERROR(EINVAL));
    EXPECT_EQ(cache.readAudioPcmAt(videoOnly, 0, 10, 48000, 2, &pcm), AVERROR_STREAM_NOT_FOUND);
    const auto wav = jx::test::makeAudioFixture("cache_tone.wav", 1.0, 48000, 2).string();
    EXPECT_EQ(cache.readVideoFrameAtNativeSize(wav, 0, &f), -2);
    EXPECT_EQ(cache.entryCount(), 2);  // the arguments never made entries
}

TEST_F(CacheTest, FailedOpenIsRememberedUntilEvictedOrTheFileChanges) {
    jx::test::TempDir dir;
    const std::string missing = (dir / "later.mp4").string();
    MediaSourceCache cache;
    VideoFrameYuv420 f;
    AudioPcmS16 pcm;
    {
        LogCapture log;
        EXPECT_EQ(cache.readVideoFrameAtNativeSize(missing, 0, &f), -2);
        EXPECT_TRUE(log.contains("MediaSourceCache: open(" + missing + ") failed rc=", spdlog::level::warn));
        EXPECT_TRUE(log.contains("caching as bad (stream=video)"));
    }
    EXPECT_EQ(cache.readAudioPcmAt(missing, 0, 10, 48000, 2, &pcm), -1);
    EXPECT_EQ(cache.openAttempts(), 2);
    for (int i = 0; i < 5; ++i) EXPECT_EQ(cache.readVideoFrameAtNativeSize(missing, 0, &f), -2);
    EXPECT_EQ(cache.openAttempts(), 2);  // no new attempt on every read
    cache.evictPath(missing);
    EXPECT_EQ(cache.readVideoFrameAtNativeSize(missing, 0, &f), -2);
    EXPECT_EQ(cache.openAttempts(), 3);
    // The file appears (an import copy finished): the next read opens it.
    std::filesystem::copy_file(videoOnly, missing);
    EXPECT_EQ(cache.readVideoFrameAtNativeSize(missing, 0, &f), 0);
    EXPECT_EQ(cache.openAttempts(), 4);
    EXPECT_TRUE(f.usable());
}

TEST_F(CacheTest, TruncatedImageFailsToOpenWithAReadableReason) {
    jx::test::TempDir dir;
    struct Case {
        std::string path;
        const char *reason;
    } cases[] = {
        // A PNG cut inside its first chunk: the demuxer finds no picture size.
        {(dir / "cut.png").string(), "has no picture size"},
        {(dir / "missing.png").string(), "No such file or directory"},
    };
    const std::string png = jx::test::readFile(jx::test::makeImageFixture("cut_source.png", 64, 48));
    jx::test::writeFile(cases[0].path, png.substr(0, 100));
    for (const auto &c : cases) {
        LogCapture log;
        MediaSourceReader r;
        EXPECT_LT(r.open(c.path), 0) << c.path;
        EXPECT_TRUE(log.contains(c.reason, spdlog::level::err)) << c.path;
        // The cache keeps the source as bad rather than as a 0x0 picture.
        MediaSourceCache cache;
        VideoFrameYuv420 f;
        EXPECT_EQ(cache.readVideoFrameAtNativeSize(c.path, 0, &f), -2) << c.path;
        EXPECT_FALSE(f.usable());
    }
    // The same damage in a song's cover picture costs the picture, not the sound.
    const auto song = jx::test::customFixture(
        "covered.mp3", {"-f", "lavfi", "-i", "sine=duration=1", "-i", jx::test::makeImageFixture("cover.png", 64, 48),
                        "-map", "0", "-map", "1", "-c:a", "libmp3lame", "-c:v", "copy", "-disposition:v",
                        "attached_pic"});
    ASSERT_FALSE(song.empty());
    std::string bytes = jx::test::readFile(song);
    const size_t header = bytes.find("IHDR");
    ASSERT_NE(header, std::string::npos);
    bytes.replace(header - 4, 4, std::string("\xff\xff\xff\x00", 4));  // a chunk length past the end of the file
    const auto broken = (dir / "broken_cover.mp3").string();
    jx::test::writeFile(broken, bytes);
    MediaSourceReader r;
    ASSERT_EQ(r.open(broken), 0);
    EXPECT_FALSE(r.info().hasVideo);
    AudioPcmS16 pcm;
    int status = -1;
    EXPECT_EQ(r.readAudioPcmAt(100000, 1024, &pcm, &status), 0);
    EXPECT_EQ(status, 0);
}

TEST_F(CacheTest, ConcurrentFirstReadsOpenOnce) {
    MediaSourceCache cache;
    std::atomic<int> ok{0};
    std::vector<std::thread> threads;
    for (int i = 0; i < 4; ++i) {
        threads.emplace_back([&, i] {
            VideoFrameYuv420 f;
            if (cache.readVideoFrameAt(clip, 200000 * i, &f, 80, 60, 0) == 0) ++ok;
        });
    }
    for (auto &t : threads) t.join();
    EXPECT_EQ(ok.load(), 4);
    EXPECT_EQ(cache.openAttempts(), 1);
    EXPECT_EQ(cache.entryCount(), 1);
}

TEST_F(CacheTest, LeastRecentlyUsedKeyIsEvictedAtCapacity) {
    MediaSourceCache cache;
    VideoFrameYuv420 f;
    // 24 keys: missing files make cheap (failed) entries.
    for (int i = 0; i < 24; ++i) cache.readVideoFrameAtNativeSize("/nonexistent/k" + std::to_string(i), 0, &f);
    EXPECT_EQ(cache.entryCount(), 24);
    cache.readVideoFrameAtNativeSize("/nonexistent/k0", 0, &f);  // k0 is fresh again; k1 is now the oldest
    EXPECT_EQ(cache.entryCount(), 24);
    LogCapture log;
    cache.readVideoFrameAtNativeSize("/nonexistent/k24", 0, &f);
    EXPECT_EQ(cache.entryCount(), 24);
    EXPECT_TRUE(cache.hasVideoEntry("/nonexistent/k0", 0));
    EXPECT_FALSE(cache.hasVideoEntry("/nonexistent/k1", 0));
    EXPECT_TRUE(cache.hasVideoEntry("/nonexistent/k24", 0));
    EXPECT_TRUE(log.contains("MediaSourceCache: LRU evict /nonexistent/k1 stream=video bucket=0 (cap=24)"));
    cache.clear();
    EXPECT_EQ(cache.entryCount(), 0);
}

TEST_F(CacheTest, ResolverRedirectsReadsAndEvictionsFollowIt) {
    MediaSourceCache cache;
    VideoFrameYuv420 f;
    // Entries under the source path first.
    ASSERT_EQ(cache.readVideoFrameAtNativeSize(clip, 0, &f), 0);
    auto resolver = std::make_shared<MapResolver>();
    resolver->from = clip;
    resolver->to = videoOnly;  // "the proxy"
    {
        LogCapture log;
        cache.setProxyResolver(resolver);
        EXPECT_TRUE(log.contains("setProxyResolver(non-null); existing cached entries are NOT reopened"));
    }
    ASSERT_EQ(cache.readVideoFrameAtNativeSize(clip, 0, &f), 0);
    EXPECT_TRUE(cache.hasVideoEntry(videoOnly, 0));
    EXPECT_EQ(cache.entryCount(), 2);
    // evictPath resolves: the proxy's entries go, the source's stay.
    cache.evictPath(clip);
    EXPECT_FALSE(cache.hasVideoEntry(videoOnly, 0));
    EXPECT_TRUE(cache.hasVideoEntry(clip, 0));
    // evictCachedPathExact does not resolve; backslashes match slashes.
    std::string backslashed = clip;
    std::replace(backslashed.begin(), backslashed.end(), '/', '\\');
    EXPECT_EQ(cache.evictCachedPathExact(backslashed), 1);
    EXPECT_EQ(cache.entryCount(), 0);
    EXPECT_EQ(cache.evictCachedPathExact(""), 0);
    cache.setProxyResolver(nullptr);
    EXPECT_EQ(cache.proxyResolver(), nullptr);
}

TEST_F(CacheTest, EmptyResolverAnswerFallsBackAndStatisticsAreLogged) {
    class EmptyResolver : public proxy::IProxyResolver {
    public:
        std::string resolve(const std::string &) override { return {}; }
    };
    MediaSourceCache cache;
    cache.setProxyResolver(std::make_shared<EmptyResolver>());
    VideoFrameYuv420 f;
    LogCapture log;
    ASSERT_EQ(cache.readVideoFrameAtNativeSize(clip, 0, &f), 0);
    EXPECT_TRUE(log.contains("proxy resolver returned empty for '" + clip + "', falling back to original"));

    auto resolver = std::make_shared<MapResolver>();
    cache.setProxyResolver(resolver);
    log.clear();
    for (int i = 0; i < 240; ++i) cache.setScrubKeyframeSnapForPath(clip, false);
    EXPECT_TRUE(log.contains("[PROXY-RESOLVE] hits=0 misses=240 hitRate=0.0%"));
}

TEST_F(CacheTest, ResolverStaysAliveWhileAReadUsesIt) {
    // The owner drops its resolver while a decode worker is inside resolve().
    class SlowResolver : public proxy::IProxyResolver {
    public:
        std::atomic<bool> entered{false};
        std::atomic<bool> *destroyed;
        explicit SlowResolver(std::atomic<bool> *d) : destroyed(d) {}
        ~SlowResolver() override { *destroyed = true; }
        std::string resolve(const std::string &p) override {
            entered = true;
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
            EXPECT_FALSE(destroyed->load());
            return p;
        }
    };
    std::atomic<bool> destroyed{false};
    MediaSourceCache cache;
    auto resolver = std::make_shared<SlowResolver>(&destroyed);
    const std::atomic<bool> &entered = resolver->entered;
    cache.setProxyResolver(std::move(resolver));
    std::thread reader([&] {
        VideoFrameYuv420 f;
        EXPECT_EQ(cache.readVideoFrameAtNativeSize(clip, 0, &f), 0);
    });
    while (!entered.load()) std::this_thread::yield();
    cache.setProxyResolver(nullptr);
    reader.join();
    EXPECT_TRUE(destroyed.load());
}

TEST_F(CacheTest, PerPathSeekSettingsTouchOpenReadersOnly) {
    MediaSourceCache cache;
    VideoFrameYuv420 f;
    LogCapture log;
    cache.setSeekStrategyForPath(clip, true);
    EXPECT_TRUE(log.lines().empty());
    ASSERT_EQ(cache.readVideoFrameAt(clip, 0, &f, 80, 60, 0), 0);
    ASSERT_EQ(cache.readVideoFrameAt(clip, 0, &f, 40, 30, 0), 0);
    log.clear();
    cache.setSeekStrategyForPath(clip, true);
    EXPECT_TRUE(log.contains("MediaSourceCache: setSeekStrategyForPath('" + clip + "', Aggressive) readers=2"));
    cache.setSeekStrategyForPath(clip, false);
    EXPECT_TRUE(log.contains("revert-to-auto) readers=2"));
    log.clear();
    std::string backslashed = clip;
    std::replace(backslashed.begin(), backslashed.end(), '/', '\\');
    cache.setSeekStrategyForPath(backslashed, true);
    EXPECT_FALSE(log.contains("setSeekStrategyForPath"));
}

TEST_F(CacheTest, DecodeSettingsApplyToNewReadersOnly) {
    auto backend = std::make_shared<jx::test::FakeHwBackend>();
    jx::test::ScopedBackend scoped(backend);
    MediaSourceCache cache;
    cache.setHwModeOverride({HwDecodeMode::QSV});
    VideoFrameYuv420 f;
    LogCapture log;
    ASSERT_EQ(cache.readVideoFrameAtNativeSize(clip, 0, &f), 0);
    EXPECT_TRUE(log.contains("AVDecoder: opened codec h264 with HW mode QSV"));
    log.clear();
    cache.setForceSoftwareDecode(true);
    EXPECT_TRUE(log.contains("setForceSoftwareDecode(true); future openings will use sw video decode"));
    ASSERT_EQ(cache.readVideoFrameAtNativeSize(clip, 40000, &f), 0);  // existing reader: no reopen
    EXPECT_FALSE(log.contains("AVDecoder: opened"));
    ASSERT_EQ(cache.readVideoFrameAtNativeSize(videoOnly, 0, &f), 0);
    EXPECT_TRUE(log.contains("forced Software for codec h264"));
}

} // namespace

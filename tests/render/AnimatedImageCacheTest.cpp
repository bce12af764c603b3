#include <gtest/gtest.h>

#include <QProcess>
#include <QStringList>
#include <atomic>
#include <condition_variable>
#include <mutex>

#include <unistd.h>

#include "render/AnimatedImageCache.h"
#include "support/MediaFixtures.h"

namespace jx {
namespace {

// A GIF of five frames of a moving pattern, 200 ms each, 160 x 120.
std::filesystem::path makeGif()
{
    static const std::filesystem::path path = [] {
        const auto p = std::filesystem::temp_directory_path() / ("jx_anim_" + std::to_string(::getpid()) + ".gif");
        const bool ok = test::runFfmpeg({"-f", "lavfi", "-i", "testsrc=size=160x120:rate=5:duration=1", "-f", "gif",
                                         p.string()});
        return ok ? p : std::filesystem::path();
    }();
    return path;
}

// The display start of each frame as ffprobe reads the file.
std::vector<int64_t> probedStartsUs(const std::filesystem::path &path)
{
    QProcess probe;
    probe.start("ffprobe", {"-v", "error", "-select_streams", "v:0", "-show_entries", "frame=best_effort_timestamp_time",
                            "-of", "csv=p=0", QString::fromStdString(path.string())});
    if (!probe.waitForFinished(60000)) return {};
    std::vector<int64_t> starts;
    for (const QString &line : QString::fromUtf8(probe.readAllStandardOutput()).split('\n', Qt::SkipEmptyParts))
        starts.push_back(std::llround(line.trimmed().toDouble() * 1e6));
    return starts;
}

TEST(AnimatedImageCache, FrameIndexRule)
{
    const std::vector<int64_t> ends{100, 300, 600};
    struct Case {
        int64_t t;
        bool loop;
        int index;
    };
    for (const Case &c : {Case{-5, true, 0}, Case{0, true, 0}, Case{99, true, 0}, Case{100, true, 1},
                          Case{599, true, 2}, Case{600, true, 0}, Case{700, true, 1}, Case{600, false, 2},
                          Case{10000, false, 2}, Case{350, false, 2}})
        EXPECT_EQ(AnimatedImageCache::frameIndexAt(ends, c.t, c.loop), c.index) << c.t << " " << c.loop;
    EXPECT_EQ(AnimatedImageCache::frameIndexAt({0, 0}, 50, true), 0);
    EXPECT_EQ(AnimatedImageCache::frameIndexAt({}, 50, true), 0);
}

// The frame picked at a time is the one ffprobe shows starting last at or
// before it, including after a loop.
TEST(AnimatedImageCache, FramesFollowTheFilesTimes)
{
    const auto gif = makeGif();
    ASSERT_FALSE(gif.empty());
    const std::vector<int64_t> starts = probedStartsUs(gif);
    ASSERT_EQ(starts.size(), 5u);
    const int64_t total = 1'000'000;
    AnimatedImageCache cache;
    std::vector<QImage> frames;
    for (int64_t s : starts) frames.push_back(cache.frameAt(gif, s, true));
    for (int64_t t : {int64_t(0), int64_t(150'000), int64_t(450'000), int64_t(999'000), int64_t(1'250'000)}) {
        const int64_t local = t % total;
        size_t expected = 0;
        for (size_t i = 0; i < starts.size(); ++i)
            if (starts[i] <= local) expected = i;
        EXPECT_EQ(cache.frameAt(gif, t, true), frames[expected]) << t;
    }
    EXPECT_EQ(cache.frameAt(gif, 5'000'000, false), frames.back());
    EXPECT_TRUE(cache.frameAt("/nonexistent/x.gif", 0, true).isNull());
}

TEST(AnimatedImageCache, BoundedAndDecodedOffTheCallingThread)
{
    const auto gif = makeGif();
    ASSERT_FALSE(gif.empty());
    AnimatedImageCache cache(AnimatedImageCache::Limits{40, 3, size_t(1) << 20});
    std::mutex m;
    std::condition_variable cv;
    bool ready = false;
    cache.setReadyCallback([&] {
        std::lock_guard lock(m);
        ready = true;
        cv.notify_all();
    });
    EXPECT_TRUE(cache.tryFrameAt(gif, 0, true).isNull()); // not decoded yet: never waits
    {
        std::unique_lock lock(m);
        ASSERT_TRUE(cv.wait_for(lock, std::chrono::seconds(60), [&] { return ready; }));
    }
    int index = -1;
    const QImage first = cache.tryFrameAt(gif, 0, true, &index);
    ASSERT_FALSE(first.isNull());
    EXPECT_EQ(index, 0);
    EXPECT_EQ(first.width(), 40); // long edge capped
    EXPECT_EQ(first.height(), 30);
    // Three frames kept: 600 ms in all, then it loops.
    cache.tryFrameAt(gif, 500'000, true, &index);
    EXPECT_EQ(index, 2);
    cache.tryFrameAt(gif, 650'000, true, &index);
    EXPECT_EQ(index, 0);
    // A byte cap below two frames keeps one.
    const size_t frameBytes = size_t(AnimatedImageCache().frameAt(gif, 0, true).sizeInBytes());
    AnimatedImageCache tight(AnimatedImageCache::Limits{0, 100, frameBytes + 1});
    EXPECT_EQ(tight.frameAt(gif, 0, true), tight.frameAt(gif, 700'000, true));
}

} // namespace
} // namespace jx

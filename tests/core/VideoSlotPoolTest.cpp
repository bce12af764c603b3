// Slot bookkeeping of the video slot pool and its decode-on-demand for export.

#include <gtest/gtest.h>

#include "core/VideoSlotPool.h"
#include "fakes/FakeMediaSourceCache.h"
#include "support/LogCapture.h"

namespace jx {
namespace {

VideoFrameYuv420 picture(int w = 4, int h = 4)
{
    VideoFrameYuv420 f;
    f.width = w;
    f.height = h;
    f.planes[0].assign(size_t(w) * h, 1);
    return f;
}

TEST(VideoSlotPool, EnsureGrowsOnceAndLogsOnlyOnChange)
{
    test::LogCapture log;
    VideoSlotPool pool;
    pool.ensure(3);
    ASSERT_EQ(pool.frames.size(), 3u);
    ASSERT_EQ(pool.paths.size(), 3u);
    ASSERT_EQ(pool.ptsUs.size(), 3u);
    for (size_t i = 0; i < 3; ++i) {
        EXPECT_TRUE(pool.pathAt(i).empty());
        EXPECT_FALSE(pool.framePtsUs(i).has_value());
        EXPECT_FALSE(VideoSlotPool::isValid(pool.frames[i]));
    }
    pool.ensure(3);
    pool.ensure(2);
    EXPECT_EQ(pool.frames.size(), 3u);
    EXPECT_EQ(log.count("[VIDEO-SLOTS] ensure"), 1);
    EXPECT_TRUE(log.contains("[VIDEO-SLOTS] ensure n=3 oldSize=0 newSize=3"));
}

TEST(VideoSlotPool, OnlyValidPicturesCountAndRecord)
{
    VideoSlotPool pool;
    pool.ensure(2);
    struct Case {
        const char *what;
        VideoFrameYuv420 frame;
        bool valid;
    };
    VideoFrameYuv420 noWidth = picture();
    noWidth.width = 0;
    VideoFrameYuv420 noLuma = picture();
    noLuma.planes[0].clear();
    const Case cases[] = {{"valid", picture(), true}, {"width 0", noWidth, false}, {"empty luma", noLuma, false}};
    for (const auto &c : cases) {
        pool.clearSlot(0);
        pool.frames[0] = c.frame;
        pool.paths[0] = "a.mp4"; // a matching path alone is not enough
        EXPECT_EQ(pool.hasFrameFor(0, "a.mp4"), c.valid) << c.what;
        pool.clearSlot(0);
        pool.recordFrameSource(0, "b.mp4", 500);
        EXPECT_EQ(pool.pathAt(0), c.valid ? "b.mp4" : "") << c.what;
        EXPECT_EQ(pool.framePtsUs(0).has_value(), c.valid) << c.what;
    }
    EXPECT_FALSE(pool.hasFrameFor(0, ""));
}

TEST(VideoSlotPool, IndicesPastTheEndAreHarmless)
{
    VideoSlotPool pool;
    pool.ensure(2);
    EXPECT_EQ(pool.pathAt(100), "");
    EXPECT_FALSE(pool.framePtsUs(100).has_value());
    pool.clearSlot(100);
    pool.recordFrameSource(100, "x", 1);
    EXPECT_FALSE(pool.hasFrameFor(100, "x"));
    test::FakeMediaSourceCache cache;
    EXPECT_FALSE(pool.hasFrameNear(100, &cache, "x", 0, 0));
    EXPECT_EQ(cache.readCount(), 0u);
    EXPECT_EQ(pool.frames.size(), 2u);
}

TEST(VideoSlotPool, InvalidateKeepsPicturesClearDropsSlots)
{
    VideoSlotPool pool;
    pool.ensure(2);
    for (size_t i = 0; i < 2; ++i) {
        pool.frames[i] = picture();
        pool.recordFrameSource(i, "a.mp4", 10);
    }
    pool.invalidateAll();
    for (size_t i = 0; i < 2; ++i) {
        EXPECT_FALSE(pool.hasFrameFor(i, "a.mp4"));
        EXPECT_FALSE(pool.framePtsUs(i).has_value());
        EXPECT_TRUE(VideoSlotPool::isValid(pool.frames[i])); // buffers stay for reuse
    }
    pool.clear();
    EXPECT_TRUE(pool.frames.empty());
    EXPECT_TRUE(pool.paths.empty());
    EXPECT_TRUE(pool.ptsUs.empty());
}

TEST(VideoSlotPool, HasFrameNearReusesWithinToleranceAndDecodesOtherwise)
{
    test::FakeMediaSourceCache cache;
    VideoSlotPool pool;
    pool.ensure(1);
    EXPECT_FALSE(pool.hasFrameNear(0, nullptr, "a.mp4", 0, 0));
    EXPECT_FALSE(pool.hasFrameNear(0, &cache, "", 0, 0));

    ASSERT_TRUE(pool.hasFrameNear(0, &cache, "a.mp4", 1000000, 0));
    EXPECT_EQ(cache.readCount(), 1u);
    EXPECT_EQ(pool.framePtsUs(0), 1000000); // the requested time is recorded
    struct Case {
        std::string path;
        int64_t timeUs, toleranceUs;
        bool decodes;
    };
    const Case cases[] = {
        {"a.mp4", 1000000, 0, false},      // exact time, zero tolerance: reuse
        {"a.mp4", 1000001, 0, true},       // one microsecond off: decode
        {"a.mp4", 1010000, 20000, false},  // inside the tolerance
        {"b.mp4", 1010000, 1000000, true}, // another source always decodes
    };
    for (const auto &c : cases) {
        const size_t before = cache.readCount();
        ASSERT_TRUE(pool.hasFrameNear(0, &cache, c.path, c.timeUs, c.toleranceUs)) << c.timeUs;
        EXPECT_EQ(cache.readCount() - before, c.decodes ? 1u : 0u) << c.path << " " << c.timeUs;
    }
}

TEST(VideoSlotPool, HasFrameNearFailureKeepsTheSlotAndReadAgainIsRetried)
{
    test::FakeMediaSourceCache cache;
    VideoSlotPool pool;
    pool.ensure(1);
    ASSERT_TRUE(pool.hasFrameNear(0, &cache, "a.mp4", 500, 0));
    cache.pushResult(-2);
    EXPECT_FALSE(pool.hasFrameNear(0, &cache, "b.mp4", 900, 0));
    EXPECT_EQ(pool.pathAt(0), "a.mp4");
    EXPECT_EQ(pool.framePtsUs(0), 500);

    // -11 asks for the same read again: one immediate retry serves it.
    cache.pushResult(-11);
    const size_t before = cache.readCount();
    EXPECT_TRUE(pool.hasFrameNear(0, &cache, "b.mp4", 900, 0));
    EXPECT_EQ(cache.readCount() - before, 2u);
    EXPECT_EQ(pool.pathAt(0), "b.mp4");
    EXPECT_EQ(pool.frames[0].ptsUs, 900);
}

} // namespace
} // namespace jx

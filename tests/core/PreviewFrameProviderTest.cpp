// The preview frame provider: per-slot stores, seek detection, peeks, pushes,
// flushes and callbacks, with a scripted media source cache and a fixed clock.

#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <thread>

#include "core/PreviewFrameProviderImpl.h"
#include "fakes/FakeMediaSourceCache.h"
#include "fakes/WaitFor.h"
#include "support/LogCapture.h"

namespace jx {
namespace {

using namespace std::chrono_literals;
using test::waitFor;
using Impl = PreviewFrameProvider::Impl;

VideoFrameYuv420 picture(int64_t ptsUs, uint8_t chroma = 128)
{
    VideoFrameYuv420 f;
    f.width = 32;
    f.height = 24;
    f.ptsUs = ptsUs;
    f.planes[0].assign(32 * 24, 90);
    f.planes[1].assign(16 * 12, chroma);
    f.planes[2].assign(16 * 12, chroma);
    f.strides = {32, 16, 16};
    return f;
}

PreviewFrameRequest request(uint64_t slot, std::string path, int64_t us, uint32_t intent = 0)
{
    PreviewFrameRequest r;
    r.slotIdx = slot;
    r.path = std::move(path);
    r.sourceUs = us;
    r.intent = intent;
    r.priority = slot == 0 ? 0 : 1;
    return r;
}


// A provider over a fake cache with a clock that only moves when told.
struct Harness {
    test::FakeMediaSourceCache primary;
    test::FakeMediaSourceCache secondary;
    std::atomic<int64_t> clock{10000000};
    std::unique_ptr<PreviewFrameProvider> provider;

    explicit Harness(bool withSecondary = false, int32_t minimum = 0, int32_t maximum = 0)
    {
        provider = std::make_unique<PreviewFrameProvider>(&primary, withSecondary ? &secondary : nullptr, minimum,
                                                          maximum, 30);
        impl().nowMs = [this] { return clock.load(); };
    }
    ~Harness() { provider->shutdown(); }
    Impl &impl() { return provider->implForTesting(); }
    void request(const std::vector<PreviewFrameRequest> &reqs) { provider->requestFrames(reqs.data(), reqs.size()); }
    size_t ringSize(size_t slot)
    {
        SlotState *s = impl().slotAt(slot);
        if (!s)
            return 0;
        std::lock_guard lock(s->mutex);
        return s->ring.size();
    }
    // Waits until every request made so far was served by a finished pass:
    // nothing pending on the slot and no pass under way.
    bool settled(size_t slot = 0)
    {
        return waitFor([&] {
            SlotState *s = impl().slotAt(slot);
            if (!s)
                return false;
            bool pending = true;
            {
                std::lock_guard lock(s->mutex);
                pending = s->pending;
            }
            return !pending && impl().passesBegun.load() == impl().passesEnded.load();
        });
    }
    std::vector<int64_t> ringTimes(size_t slot)
    {
        std::vector<int64_t> out;
        if (SlotState *s = impl().slotAt(slot)) {
            std::lock_guard lock(s->mutex);
            for (const auto &e : s->ring)
                out.push_back(e.sourceUs);
        }
        return out;
    }
};

TEST(PreviewFrameProvider, FrameCacheBucketsShareAboutOneFrameAtSixtyFps)
{
    struct Case {
        int64_t t, bucket;
    };
    for (const Case c : {Case{0, 0}, Case{8332, 0}, Case{-8332, 0}, Case{8333, 1}, Case{-8333, -1},
                         Case{16666, 1}, Case{24999, 2}, Case{1000000, 60}})
        EXPECT_EQ(frameCacheBucket(c.t), c.bucket) << c.t;
}

TEST(PreviewFrameProvider, FrameCacheEvictsLeastRecentlyUsed)
{
    SlotState slot;
    for (int i = 0; i < 32; ++i)
        Impl::insertFrameCache(slot, RingEntry{picture(i * 16666), "a", i * 16666});
    RingEntry out;
    ASSERT_TRUE(Impl::lookupFrameCache(slot, "a", 0, out)); // key 0 becomes most recent
    Impl::insertFrameCache(slot, RingEntry{picture(32 * 16666), "a", 32 * 16666});
    EXPECT_EQ(slot.frameCache.size(), 32u);
    EXPECT_TRUE(Impl::lookupFrameCache(slot, "a", 0, out));
    EXPECT_FALSE(Impl::lookupFrameCache(slot, "a", 16666, out)); // the least recently used left
    EXPECT_TRUE(Impl::lookupFrameCache(slot, "a", 32 * 16666 + 5000, out));
    EXPECT_FALSE(Impl::lookupFrameCache(slot, "b", 0, out));
    // Re-inserting a key overwrites in place.
    Impl::insertFrameCache(slot, RingEntry{picture(7), "a", 7});
    ASSERT_TRUE(Impl::lookupFrameCache(slot, "a", 0, out));
    EXPECT_EQ(out.sourceUs, 7);
    EXPECT_EQ(slot.frameCacheOrder.size(), 32u);
}

TEST(PreviewFrameProvider, GreenPicturesAreRefusedInBothLayouts)
{
    VideoFrameYuv420 nv12;
    nv12.width = 64;
    nv12.height = 48;
    nv12.isNv12 = true;
    nv12.planes[0].assign(64 * 48, 80);
    nv12.planes[1].assign(64 * 24, 0);
    nv12.strides = {64, 64, 0};
    EXPECT_TRUE(Impl::isGreenFrameArtifact(nv12));
    VideoFrameYuv420 almost = nv12;
    // The sampled pair of row 1 x chromaRows / 6 = 4, column 64 / 6 = 10: its V byte.
    almost.planes[1][4 * 64 + 10 + 1] = 24;
    EXPECT_FALSE(Impl::isGreenFrameArtifact(almost));
    EXPECT_TRUE(Impl::isGreenFrameArtifact(picture(0, 23)));
    EXPECT_FALSE(Impl::isGreenFrameArtifact(picture(0, 24)));
    EXPECT_FALSE(Impl::isGreenFrameArtifact(VideoFrameYuv420{}));

    Harness h;
    test::LogCapture log;
    EXPECT_FALSE(h.provider->pushPipelineFrame(0, "a.mp4", 0, nv12, false));
    EXPECT_TRUE(log.contains("green-frame artifact on pushPipelineFrame slotIdx=0", spdlog::level::warn));
    EXPECT_TRUE(h.provider->pushPipelineFrame(0, "a.mp4", 0, almost, false));
    EXPECT_FALSE(h.provider->pushPipelineFrame(0, "a.mp4", 0, VideoFrameYuv420{}, false));
}

TEST(PreviewFrameProvider, PeekChoosesTheNewestPictureNotAfterTheWantedTime)
{
    Harness h;
    VideoFrameYuv420 out;
    EXPECT_FALSE(h.provider->peekFrameFor(0, 0, &out, nullptr, nullptr, "")); // no slot yet
    ASSERT_TRUE(h.provider->pushPipelineFrame(0, "a.mp4", 100000, picture(100000), false));
    ASSERT_TRUE(h.provider->pushPipelineFrame(0, "a.mp4", 133333, picture(133333), false));
    std::string path;
    int64_t chosen = 0;
    ASSERT_TRUE(h.provider->peekFrameFor(0, 120000, &out, &path, &chosen, "a.mp4"));
    EXPECT_EQ(chosen, 100000);
    EXPECT_EQ(path, "a.mp4");
    SlotState *slot = h.impl().slotAt(0);
    EXPECT_EQ(slot->consumedUpToUs, 100000);
    // Before every ring picture: the oldest as a fallback; the mark stays.
    ASSERT_TRUE(h.provider->peekFrameFor(0, 50000, &out, nullptr, &chosen, ""));
    EXPECT_EQ(chosen, 100000);
    EXPECT_EQ(slot->consumedUpToUs, 100000);
    EXPECT_FALSE(h.provider->peekFrameFor(0, 0, nullptr, nullptr, nullptr, ""));
}

// A read answers a time with the first picture at or after it less 16 ms: a
// picture that close after the wanted time beats an older one that no longer
// answers (over 50 ms before), never one that still does.
TEST(PreviewFrameProvider, PeekTakesThePictureJustAfterOverAFarOlderOne)
{
    struct Case {
        const char *name;
        std::vector<int64_t> ring;
        int64_t wantUs, chosenUs;
    };
    for (const Case &c : {Case{"older picture far before", {1400000, 4000000}, 3999999, 4000000},
                          Case{"older picture 50 ms before", {3950000, 4010000}, 4000000, 3950000},
                          Case{"older picture 50.001 ms before", {3949999, 4010000}, 4000000, 4010000},
                          Case{"the picture after is too far", {1400000, 4016001}, 4000000, 1400000},
                          Case{"only a picture just after", {4010000}, 4000000, 4010000}}) {
        Harness h;
        for (int64_t t : c.ring)
            ASSERT_TRUE(h.provider->pushPipelineFrame(0, "a.mp4", t, picture(t), false));
        VideoFrameYuv420 out;
        int64_t chosen = -1;
        ASSERT_TRUE(h.provider->peekFrameFor(0, c.wantUs, &out, nullptr, &chosen, "")) << c.name;
        EXPECT_EQ(chosen, c.chosenUs) << c.name;
    }
}

TEST(PreviewFrameProvider, CacheOnlyPushSeedsTheFrameCacheWithoutCallbacks)
{
    Harness h;
    int fired = 0;
    h.provider->setFrameReadyCallback([&] { ++fired; });
    ASSERT_TRUE(h.provider->pushPipelineFrame(0, "a.mp4", 500000, picture(500000), true));
    EXPECT_EQ(h.ringSize(0), 0u);
    EXPECT_EQ(h.impl().slotAt(0)->cursorUs, kSlotUnsetUs);
    EXPECT_EQ(fired, 0);
    VideoFrameYuv420 out;
    int64_t chosen = 0;
    ASSERT_TRUE(h.provider->peekFrameFor(0, 505000, &out, nullptr, &chosen, "a.mp4"));
    EXPECT_EQ(chosen, 500000);
    EXPECT_FALSE(h.provider->peekFrameFor(0, 505000, &out, nullptr, &chosen, "b.mp4"));
    // A real push fires the slot-0 callback exactly once.
    ASSERT_TRUE(h.provider->pushPipelineFrame(0, "a.mp4", 533333, picture(533333), false));
    ASSERT_TRUE(h.provider->pushPipelineFrame(0, "a.mp4", 566666, picture(566666), false));
    EXPECT_EQ(fired, 1);
}

TEST(PreviewFrameProvider, SeekDetectionKeepsOrDropsRingPictures)
{
    Harness h;
    struct Case {
        const char *what;
        uint32_t lastIntent;
        int64_t lastPlayUs;
        PreviewFrameRequest req;
        std::vector<int64_t> ringAfter;
        bool reset;
    };
    const Case cases[] = {
        {"scrub->play far ahead puts the scrubbed picture back", 0, kSlotUnsetUs, request(0, "a", 1500000, 1), {1000000},
         true},
        {"scrub->play far behind leaves the ring empty", 0, kSlotUnsetUs, request(0, "a", 700000, 1), {}, true},
        {"scrub->play inside the window keeps it", 0, kSlotUnsetUs, request(0, "a", 800000, 1), {1000000}, true},
        {"play->play 100 ms back: no reset", 1, 1100000, request(0, "a", 1000000, 1), {1000000}, false},
        {"play->play 101 ms back: reset", 1, 1101000, request(0, "a", 1000000, 1), {1000000}, true},
        {"another path empties the ring", 1, kSlotUnsetUs, request(0, "b", 1000000, 1), {}, true},
        {"scrub->scrub behind the consumer mark", 0, kSlotUnsetUs, request(0, "a", 850000, 0), {1000000}, true},
    };
    for (const auto &c : cases) {
        SlotState slot;
        slot.ring.push_back(RingEntry{picture(1000000), "a", 1000000});
        slot.ringPath = "a";
        slot.cursorUs = 1000000;
        slot.consumedUpToUs = 1000000;
        slot.lastIntent = c.lastIntent;
        slot.lastPlayRequestUs = c.lastPlayUs;
        slot.lastPlayRequestPath = "a";
        h.impl().detectSeek(slot, c.req);
        std::vector<int64_t> times;
        for (const auto &e : slot.ring)
            times.push_back(e.sourceUs);
        EXPECT_EQ(times, c.ringAfter) << c.what;
        EXPECT_EQ(slot.generation, c.reset ? 1u : 0u) << c.what;
        EXPECT_EQ(slot.cursorUs == kSlotUnsetUs, c.reset) << c.what;
    }
}

TEST(PreviewFrameProvider, ScrubDecodesOnceAndReusesTheRing)
{
    Harness h;
    h.request({request(0, "a.mp4", 2000000)});
    ASSERT_TRUE(waitFor([&] { return h.ringSize(0) == 1; }));
    auto reads = h.primary.readLog();
    ASSERT_EQ(reads.size(), 1u);
    EXPECT_EQ(reads[0].wantUs, 2000000);
    EXPECT_EQ(reads[0].width, 0); // native size outside interactive scrubbing
    EXPECT_EQ(reads[0].scanBudgetUs, 0);
    VideoFrameYuv420 out;
    int64_t chosen = 0;
    ASSERT_TRUE(h.provider->peekFrameFor(0, 2000000, &out, nullptr, &chosen, "a.mp4"));
    EXPECT_EQ(chosen, 2000000);

    // Same time again, and a time 30 ms later: the ring answers both.
    h.request({request(0, "a.mp4", 2000000)});
    h.request({request(0, "a.mp4", 2030000)});
    ASSERT_TRUE(h.settled());
    EXPECT_EQ(h.primary.readCount(), 1u);
    // 30 ms earlier than the ring's picture is not answered by it.
    h.request({request(0, "a.mp4", 1970000)});
    ASSERT_TRUE(h.primary.waitForReads(2));
}

TEST(PreviewFrameProvider, FailedDecodeBacksOffOnlyForTheSameTime)
{
    Harness h;
    test::LogCapture log;
    h.primary.pushResult(-2);
    h.request({request(0, "a.mp4", 1000)});
    ASSERT_TRUE(h.primary.waitForReads(1));
    ASSERT_TRUE(waitFor([&] { return log.contains("decode FAIL slotIdx=0 rc=-2"); }));
    h.request({request(0, "a.mp4", 1000)}); // within the back-off (the clock stands still)
    ASSERT_TRUE(h.settled());
    EXPECT_EQ(h.primary.readCount(), 1u);
    h.request({request(0, "a.mp4", 1001)});
    ASSERT_TRUE(h.primary.waitForReads(2));
    ASSERT_TRUE(waitFor([&] { return h.ringSize(0) == 1; }));
    // After 300 ms the same failing time may be tried again.
    h.primary.pushResult(-2);
    h.request({request(0, "a.mp4", 500000)});
    ASSERT_TRUE(h.primary.waitForReads(3));
    ASSERT_TRUE(h.settled()); // the failure and its back-off are recorded
    h.clock += 300;
    h.request({request(0, "a.mp4", 500000)});
    EXPECT_TRUE(h.primary.waitForReads(4));
}

TEST(PreviewFrameProvider, ReadAgainIsRetriedAtOnce)
{
    Harness h;
    h.primary.pushResult(-11);
    h.request({request(0, "a.mp4", 7000)});
    ASSERT_TRUE(waitFor([&] { return h.ringSize(0) == 1; }));
    EXPECT_EQ(h.primary.readCount(), 2u);
}

TEST(PreviewFrameProvider, ScrubOvershootIsDroppedPlayIsNot)
{
    for (auto [shift, stored] : {std::pair{int64_t(250000), false}, std::pair{int64_t(200000), true}}) {
        Harness h;
        h.primary.setShift(shift);
        h.request({request(0, "a.mp4", 1000000)});
        ASSERT_TRUE(h.primary.waitForReads(1));
        ASSERT_TRUE(h.settled());
        EXPECT_EQ(h.ringSize(0), stored ? 1u : 0u) << shift;
    }
}

TEST(PreviewFrameProvider, PlayRunFillsTheRingAndWaitsForTheConsumer)
{
    Harness h;
    h.request({request(0, "a.mp4", 0, 1)});
    ASSERT_TRUE(h.primary.waitForReads(12));
    // The pass reaches the full ring and waits for room instead of reading on.
    ASSERT_TRUE(waitFor([&] { return h.impl().ringFullWaits.load() >= 1; }));
    EXPECT_EQ(h.primary.readCount(), 12u);
    EXPECT_EQ(h.ringSize(0), 12u);
    VideoFrameYuv420 out;
    int64_t chosen = -1;
    ASSERT_TRUE(h.provider->peekFrameFor(0, 0, &out, nullptr, &chosen, "a.mp4"));
    EXPECT_EQ(chosen, 0);
    ASSERT_TRUE(h.primary.waitForReads(13));
    EXPECT_EQ(h.primary.readLog()[12].wantUs, 12); // newest picture + stride (1 us without a stride)
    ASSERT_TRUE(waitFor([&] { return h.ringTimes(0).front() == 1; }));
}

// A reader whose only keyframe is at 0 and whose play reads give up after a
// short scan answers a far request with an earlier picture, and a repeated
// request with the picture it holds. A paused transition side asks for one
// time over and over: the pass keeps reading toward that time, then stops.
TEST(PreviewFrameProvider, APlayPassCutShortByTheScanBudgetGoesOnTowardTheWantedTime)
{
    Harness h;
    constexpr int64_t kFrameUs = 33333, kScanUs = 200000, kWantUs = 3999999;
    int64_t readerAtUs = -1;
    h.primary.ptsFor = [&](int64_t wantUs) {
        const int64_t exact = wantUs / kFrameUs * kFrameUs;
        const int64_t from = readerAtUs < 0 || exact < readerAtUs ? 0 : readerAtUs;
        readerAtUs = std::min(exact, from + kScanUs);
        return readerAtUs;
    };
    const auto want = request(65, "side.mp4", kWantUs, 2);
    h.request({want});
    VideoFrameYuv420 out;
    int64_t chosen = -1;
    ASSERT_TRUE(waitFor([&] {
        h.request({want}); // the renderer asks again while the side is missing
        return h.provider->peekFrameFor(65, kWantUs, &out, nullptr, &chosen, "side.mp4") &&
               kWantUs - chosen <= 80000;
    })) << "last picture at " << chosen;
    EXPECT_EQ(chosen, kWantUs / kFrameUs * kFrameUs);
    // Once there, asking again reads at most the held picture once and adds nothing.
    ASSERT_TRUE(h.settled(65));
    const size_t reads = h.primary.readCount();
    const auto ring = h.ringTimes(65);
    h.request({want});
    ASSERT_TRUE(h.settled(65));
    EXPECT_LE(h.primary.readCount(), reads + 1);
    EXPECT_EQ(h.ringTimes(65), ring);
}

TEST(PreviewFrameProvider, PipelinePushesMakePlayPassesStandAside)
{
    Harness h;
    ASSERT_TRUE(h.provider->pushPipelineFrame(0, "a.mp4", 0, picture(0), false));
    h.request({request(0, "a.mp4", 0, 1)});
    ASSERT_TRUE(waitFor([&] { return h.impl().passthroughSkips.load() == 1; }));
    EXPECT_EQ(h.primary.readCount(), 0u);
    h.clock += 150; // 150 ms after the last push the worker decodes again
    h.request({request(0, "a.mp4", 33333, 1)});
    EXPECT_TRUE(h.primary.waitForReads(1));
}

TEST(PreviewFrameProvider, OverlaySlotsDecodeAtTheirTargetSizeAndRetire)
{
    Harness h;
    auto overlay = request(1, "b.mp4", 40000, 1);
    overlay.targetWidth = 640;
    overlay.targetHeight = 360;
    h.request({request(0, "a.mp4", 0), overlay, request(2, "c.mp4", 0)});
    ASSERT_TRUE(waitFor([&] { return h.ringSize(1) > 0 && h.ringSize(2) > 0; }));
    bool sawOverlay = false;
    for (const auto &r : h.primary.readLog())
        if (r.path == "b.mp4") {
            sawOverlay = true;
            EXPECT_EQ(r.width, 640);
            EXPECT_EQ(r.height, 360);
            EXPECT_EQ(r.scanBudgetUs, 50000);
        }
    EXPECT_TRUE(sawOverlay);
    // Naming slots 0 and 2 only retires slot 1; its frame cache stays.
    h.request({request(0, "a.mp4", 0), request(2, "c.mp4", 0)});
    SlotState *s1 = h.impl().slotAt(1);
    {
        std::lock_guard lock(s1->mutex);
        EXPECT_TRUE(s1->ring.empty());
        EXPECT_TRUE(s1->ringPath.empty());
        EXPECT_FALSE(s1->request.has_value());
        EXPECT_FALSE(s1->frameCache.empty());
    }
}

TEST(PreviewFrameProvider, OverlayPoolGrowsToSixWorkers)
{
    Harness h;
    test::LogCapture log;
    std::vector<PreviewFrameRequest> reqs{request(0, "a.mp4", 0)};
    for (uint64_t s = 1; s <= 8; ++s)
        reqs.push_back(request(s, "o" + std::to_string(s) + ".mp4", 0));
    h.request(reqs);
    EXPECT_EQ(log.count("PreviewFrameProvider: grew PiP worker pool to"), 5);
    EXPECT_TRUE(log.contains("grew PiP worker pool to 6 (pipWanted=8, max=6)"));
    ASSERT_TRUE(waitFor([&] {
        for (size_t s = 1; s <= 8; ++s)
            if (h.ringSize(s) == 0)
                return false;
        return true;
    }));
}

TEST(PreviewFrameProvider, FlushDuringDecodeMakesThePictureStale)
{
    Harness h;
    test::LogCapture log;
    h.request({request(0, "a.mp4", 0)});
    ASSERT_TRUE(waitFor([&] { return h.ringSize(0) == 1; }));
    h.primary.setGate(true);
    h.request({request(0, "a.mp4", 1000000)});
    ASSERT_TRUE(h.primary.waitForReads(2));
    EXPECT_EQ(h.provider->flushRingCacheForPath("a.mp4"), 1);
    EXPECT_TRUE(log.contains("PreviewFrameProvider: flushRingCacheForPath('a.mp4') cleared 1 slot(s)"));
    h.primary.setGate(false);
    ASSERT_TRUE(h.settled());
    EXPECT_EQ(h.ringSize(0), 0u);
    VideoFrameYuv420 out;
    EXPECT_FALSE(h.provider->peekFrameFor(0, 1000000, &out, nullptr, nullptr, "a.mp4"));
    EXPECT_EQ(h.provider->flushRingCacheForPath(""), 0);
    EXPECT_EQ(h.provider->flushRingCacheForPath("a.mp4"), 0);
}

TEST(PreviewFrameProvider, OneShotCallbacksFireOnceForTheirPicture)
{
    Harness h;
    int near = 0, next = 0, dropped = 0;
    h.provider->callOnFrameNear("a.mp4", 100000, 0, [&] { ++dropped; });
    h.provider->callOnFrameNear("a.mp4", 100000, 0, [&] { ++near; }); // replaces the first
    h.provider->callOnNextFrameFor("b.mp4", [&] { ++next; });
    ASSERT_TRUE(h.provider->pushPipelineFrame(0, "a.mp4", 99999, picture(99999), false));
    EXPECT_EQ(near, 0);
    ASSERT_TRUE(h.provider->pushPipelineFrame(0, "a.mp4", 100000, picture(100000), false));
    ASSERT_TRUE(h.provider->pushPipelineFrame(0, "a.mp4", 100000, picture(100000), false));
    EXPECT_EQ(near, 1);
    EXPECT_EQ(dropped, 0);
    EXPECT_EQ(next, 0);
    ASSERT_TRUE(h.provider->pushPipelineFrame(3, "b.mp4", 0, picture(0), false));
    ASSERT_TRUE(h.provider->pushPipelineFrame(3, "b.mp4", 1, picture(1), false));
    EXPECT_EQ(next, 1);
}

TEST(PreviewFrameProvider, InteractiveScrubbingUsesSmallPicturesAndAggressiveSettings)
{
    Harness h;
    test::LogCapture log;
    h.provider->setInteractive(true);
    h.provider->setInteractive(true);
    EXPECT_EQ(log.count("PreviewFrameProvider: setInteractive(true) strategy=Aggressive target=960x960"), 1);
    h.request({request(0, "a.mp4", 3000000)});
    ASSERT_TRUE(waitFor([&] { return h.ringSize(0) == 1; }));
    const auto reads = h.primary.readLog();
    ASSERT_FALSE(reads.empty());
    EXPECT_EQ(reads[0].width, 960);
    EXPECT_EQ(reads[0].height, 960);
    {
        std::lock_guard lock(h.primary.mutex);
        EXPECT_EQ(h.primary.strategyCalls, std::vector<std::string>{"a.mp4:aggressive"});
        EXPECT_EQ(h.primary.snapCalls, std::vector<std::string>{"a.mp4:on"});
    }
    // Scrub passes on slot 0 start at most every 50 ms: with the clock stopped, one only.
    const int64_t looks = h.impl().primaryLooks.load();
    h.request({request(0, "a.mp4", 4000000)});
    // The worker has looked at the waiting request (twice, so at least once
    // after it arrived) and left it for later.
    ASSERT_TRUE(waitFor([&] { return h.impl().primaryLooks.load() >= looks + 2; }));
    EXPECT_EQ(h.primary.readCount(), 1u);
    h.clock += 50;
    h.request({request(0, "a.mp4", 4000000)});
    EXPECT_TRUE(h.primary.waitForReads(2));
    h.provider->setInteractive(false);
    {
        std::lock_guard lock(h.primary.mutex);
        EXPECT_EQ(h.primary.strategyCalls.back(), "a.mp4:auto");
    }
}

TEST(PreviewFrameProvider, SlotsStaleIsConsumedOnceAndShutdownIsIdempotent)
{
    Harness h;
    EXPECT_FALSE(h.provider->consumeSlotsStale());
    h.provider->markSlotsStale();
    EXPECT_TRUE(h.provider->consumeSlotsStale());
    EXPECT_FALSE(h.provider->consumeSlotsStale());
    h.request({request(0, "a.mp4", 0, 1)}); // a play run waiting for room when shutdown comes
    ASSERT_TRUE(h.primary.waitForReads(12));
    h.provider->shutdown();
    h.provider->shutdown();
    EXPECT_FALSE(h.provider->pushPipelineFrame(0, "a.mp4", 0, picture(0), false));
    const size_t reads = h.primary.readCount();
    // The workers are joined: a request after shutdown can reach no reader.
    h.request({request(0, "a.mp4", 9000000)});
    EXPECT_EQ(h.primary.readCount(), reads);
}

} // namespace
} // namespace jx

namespace jx {
namespace {

// A scrub back to a time the frame cache holds is served without decoding;
// the renderer must still hear of it, or a paused preview keeps the old picture.
TEST(PreviewFrameProvider, FrameCacheHitWakesTheRendererLikeADecode)
{
    Harness h;
    h.request({request(0, "a.mp4", 1000000)});
    ASSERT_TRUE(h.primary.waitForReads(1));
    ASSERT_TRUE(h.settled());
    h.request({request(0, "a.mp4", 3000000)});
    ASSERT_TRUE(h.primary.waitForReads(2));
    ASSERT_TRUE(h.settled());
    std::atomic<int> fired{0};
    h.provider->setFrameReadyCallback([&] { ++fired; });
    h.request({request(0, "a.mp4", 1000000)});
    ASSERT_TRUE(waitFor([&] { return fired.load() == 1; }));
    EXPECT_EQ(h.primary.readCount(), 2u);  // served from the cache, not decoded again
    EXPECT_EQ(h.ringTimes(0), (std::vector<int64_t>{1000000}));
}

} // namespace
} // namespace jx

// The preview's photo cache with a scripted decoder: which decodes start,
// which held images serve a request, listeners, seeding, colour-variant
// drops, scrub deferral and clearing.

#include <gtest/gtest.h>

#include <condition_variable>
#include <mutex>
#include <set>

#include <QThreadPool>

#include "render/PhotoPreviewCache.h"
#include "support/LogCapture.h"

namespace {

using jx::PhotoPreviewCache;
using jx::RgbaPremulImage;
using jx::SvgColorMap;
using Clock = std::chrono::steady_clock;

// A decoder that records its calls, can be held until released, and makes an
// image of edge x edge (8 x 8 for full resolution) or fails on request.
class ScriptedDecoder {
public:
    bool decode(const std::string &path, RgbaPremulImage *out, int edge, const SvgColorMap &) {
        std::unique_lock lock(mutex_);
        calls_.push_back(edge);
        cv_.wait(lock, [&] { return !holding_; });
        if (failing_.count({path, edge})) return false;
        const int side = edge > 0 ? edge : 8;
        out->width = out->height = side;
        out->bytes.assign(std::size_t(side) * std::size_t(side) * 4u, uint8_t(edge & 0xFF));
        return true;
    }
    void hold() {
        std::lock_guard lock(mutex_);
        holding_ = true;
    }
    void release() {
        {
            std::lock_guard lock(mutex_);
            holding_ = false;
        }
        cv_.notify_all();
    }
    void failOn(const std::string &path, int edge) {
        std::lock_guard lock(mutex_);
        failing_.insert({path, edge});
    }
    // Edges decoded so far; forgets them.
    std::vector<int> takeCalls() {
        QThreadPool::globalInstance()->waitForDone();
        std::lock_guard lock(mutex_);
        return std::exchange(calls_, {});
    }

private:
    std::mutex mutex_;
    std::condition_variable cv_;
    bool holding_ = false;
    std::vector<int> calls_;
    std::set<std::pair<std::string, int>> failing_;
};

class PhotoCache : public ::testing::Test {
protected:
    void TearDown() override {
        decoder.release();
        QThreadPool::globalInstance()->waitForDone();
    }
    std::shared_ptr<PhotoPreviewCache> make() {
        return std::make_shared<PhotoPreviewCache>(
            [this](const std::string &p, RgbaPremulImage *out, int edge, const SvgColorMap &m) {
                return decoder.decode(p, out, edge, m);
            },
            [this] { return now; });
    }
    // Decodes each edge of p to completion.
    void hold(PhotoPreviewCache &cache, const std::string &p, std::initializer_list<int> edges) {
        for (int e : edges) {
            cache.request(p, e, {});
            decoder.takeCalls();
        }
    }

    ScriptedDecoder decoder;
    Clock::time_point now = Clock::time_point{} + std::chrono::hours(1);
    const std::string p = "/photos/p.jpg";
};

TEST_F(PhotoCache, ADecodeStartsOnlyWhenNothingHeldServesTheEdge) {
    const struct {
        const char *what;
        std::initializer_list<int> held;
        int request;
        std::vector<int> started;
        int lookupWidth; // 0: null
    } cases[] = {
        {"small edges are not decoded", {}, 100, {}, 0},
        {"800 serves 1568 (at least half)", {800}, 1568, {}, 800},
        {"700 does not serve 1568", {700}, 1568, {1568}, 1568},
        {"full resolution serves when no edge does", {700, 0}, 1568, {}, 8},
        {"a larger edge never serves", {4096}, 2048, {2048}, 2048},
        {"full resolution is asked for by 0", {1568}, 0, {0}, 8},
        {"the exact edge serves", {1568}, 1568, {}, 1568},
        {"the largest serving edge wins", {1200, 900, 0}, 1568, {}, 1200},
    };
    for (const auto &c : cases) {
        auto cache = make();
        hold(*cache, p, c.held);
        cache->request(p, c.request, {});
        EXPECT_EQ(decoder.takeCalls(), c.started) << c.what;
        const auto image = cache->lookup(p, c.request, {});
        EXPECT_EQ(image ? image->width : 0, c.lookupWidth) << c.what;
    }
}

TEST_F(PhotoCache, LookupAlsoAnswersSmallEdges) {
    auto cache = make();
    hold(*cache, p, {128});
    EXPECT_EQ(cache->lookup(p, 100, {}), nullptr) << "128 is larger than 100";
    hold(*cache, p, {0});
    ASSERT_NE(cache->lookup(p, 100, {}), nullptr);
    EXPECT_EQ(cache->lookup(p, 100, {})->width, 8);
    EXPECT_EQ(cache->lookup("", 100, {}), nullptr);
}

TEST_F(PhotoCache, AnInFlightDecodeCoversOrQueuesLaterRequests) {
    auto cache = make();
    decoder.hold();
    cache->request(p, 1568, {});
    cache->request(p, 3000, {}); // 1568 >= 1500: covered
    cache->request(p, 1000, {}); // 1568 > 1000: queued
    cache->request(p, 1000, {}); // listed once
    decoder.release();
    EXPECT_EQ(decoder.takeCalls(), (std::vector<int>{1568, 1000}));
    EXPECT_EQ(cache->lookup(p, 1000, {})->width, 1000);
}

TEST_F(PhotoCache, AFailedEdgeIsNotRetriedButOtherEdgesAre) {
    auto cache = make();
    decoder.failOn(p, 1568);
    cache->request(p, 1568, {});
    EXPECT_EQ(decoder.takeCalls(), (std::vector<int>{1568}));
    cache->request(p, 1568, {});
    cache->request(p, 1568, {});
    EXPECT_TRUE(decoder.takeCalls().empty());
    EXPECT_EQ(cache->lookup(p, 1568, {}), nullptr);
    cache->request(p, 0, {});
    EXPECT_EQ(decoder.takeCalls(), (std::vector<int>{0}));
}

TEST_F(PhotoCache, ListenersFireOnceInOrderAfterTheNextDecodeEvenAFailedOne) {
    auto cache = make();
    std::mutex m;
    std::vector<int> fired;
    auto listener = [&](int id) {
        return [&, id] {
            std::lock_guard lock(m);
            fired.push_back(id);
        };
    };
    for (int id : {1, 2, 3}) cache->setReadyCallback(p, listener(id));
    cache->setReadyCallback(p, {}); // ignored
    cache->setReadyCallback("", listener(9));
    decoder.failOn(p, 512);
    cache->request(p, 512, {});
    decoder.takeCalls();
    cache->setReadyCallback(p, listener(4));
    EXPECT_EQ(fired, (std::vector<int>{1, 2, 3}));
    cache->request(p, 1024, {});
    decoder.takeCalls();
    EXPECT_EQ(fired, (std::vector<int>{1, 2, 3, 4}));
}

TEST_F(PhotoCache, SeededFullResolutionServesAndIsNotReplaced) {
    auto cache = make();
    RgbaPremulImage big;
    big.width = 60;
    big.height = 40;
    big.bytes.assign(60 * 40 * 4, 7);
    cache->seedFullRes(p, big);
    ASSERT_NE(cache->lookup(p, 1568, {}), nullptr);
    EXPECT_EQ(cache->lookup(p, 1568, {})->width, 60);
    RgbaPremulImage other = big;
    other.width = 40;
    other.height = 60;
    cache->seedFullRes(p, other);
    EXPECT_EQ(cache->lookup(p, 0, {})->width, 60);
    cache->request(p, 1568, {});
    EXPECT_TRUE(decoder.takeCalls().empty());

    jx::test::LogCapture log;
    cache->seedFullRes("/photos/q.jpg", RgbaPremulImage{});
    EXPECT_TRUE(log.contains("cannot seed '/photos/q.jpg' with an invalid image", spdlog::level::err));
    EXPECT_EQ(cache->lookup("/photos/q.jpg", 0, {}), nullptr);
}

TEST_F(PhotoCache, ColourVariantDropsRemoveOnlyRequestedVariants) {
    auto cache = make();
    const SvgColorMap green{{"FF0000", "00FF00"}};
    hold(*cache, p, {1568});
    cache->request(p, 1568, green);
    EXPECT_EQ(decoder.takeCalls(), (std::vector<int>{1568})) << "a colour variant decodes on its own";
    ASSERT_NE(cache->lookup(p, 1568, green), nullptr);

    const uint64_t before = cache->generation();
    cache->queueColorVariantDrop(p, {});        // plain photo: nothing queued
    cache->queueColorVariantDrop(p, {{"A", "B"}}); // never requested: skipped
    cache->queueColorVariantDrop(p, green);
    cache->queueColorVariantDrop(p, green);     // queued once
    jx::test::LogCapture log;
    cache->applyPendingColorVariantDrops();
    EXPECT_EQ(cache->lookup(p, 1568, green), nullptr);
    EXPECT_NE(cache->lookup(p, 1568, {}), nullptr) << "the plain photo stays";
    EXPECT_EQ(cache->generation(), before + 1);
    EXPECT_TRUE(log.contains("dropped 1 of 2 queued colour variant(s)"));

    cache->queueColorVariantDrop(p, {{"A", "B"}});
    cache->applyPendingColorVariantDrops();
    EXPECT_EQ(cache->generation(), before + 1) << "nothing dropped, nothing changed";
}

TEST_F(PhotoCache, ADroppedVariantsRunningDecodeIsDiscardedWithoutListeners) {
    auto cache = make();
    const SvgColorMap green{{"FF0000", "00FF00"}};
    bool called = false;
    cache->setReadyCallback(p, [&] { called = true; });
    decoder.hold();
    cache->request(p, 1568, green);
    cache->queueColorVariantDrop(p, green);
    cache->applyPendingColorVariantDrops();
    decoder.release();
    decoder.takeCalls();
    EXPECT_FALSE(called);
    EXPECT_EQ(cache->lookup(p, 1568, green), nullptr);
}

TEST_F(PhotoCache, ScrubbingDefersNewDecodesForAShortWhile) {
    using namespace std::chrono_literals;
    const std::string q = "/photos/q.jpg";
    const std::string r = "/photos/r.jpg";
    auto cache = make();
    cache->setInteractiveScrub(true);
    now += 100ms;
    cache->request(p, 1568, {});
    EXPECT_TRUE(decoder.takeCalls().empty());
    now += 300ms;
    cache->request(q, 1568, {}); // after the deferral: at once
    EXPECT_EQ(decoder.takeCalls(), (std::vector<int>{1568}));
    // A deferred photo starts once the deferral is over and it is asked for
    // again, without waiting for the scrub to end.
    cache->request(p, 1568, {});
    EXPECT_EQ(decoder.takeCalls(), (std::vector<int>{1568}));

    cache->setInteractiveScrub(true);
    now += 10ms;
    cache->request(r, 1568, {});
    EXPECT_TRUE(decoder.takeCalls().empty());
    cache->setInteractiveScrub(false);
    EXPECT_EQ(decoder.takeCalls(), (std::vector<int>{1568}));
    EXPECT_NE(cache->lookup(r, 1568, {}), nullptr);
}

TEST_F(PhotoCache, ClearForgetsEverythingAndCountsAGeneration) {
    auto cache = make();
    cache->clear();
    EXPECT_EQ(cache->generation(), 0u) << "nothing held, nothing thrown away";
    hold(*cache, p, {1568});
    cache->clear();
    EXPECT_EQ(cache->generation(), 1u);
    EXPECT_EQ(cache->lookup(p, 1568, {}), nullptr);
}

TEST_F(PhotoCache, ImagesOutliveAClearWhileACallerHoldsThem) {
    auto cache = make();
    hold(*cache, p, {512});
    const PhotoPreviewCache::Image image = cache->lookup(p, 512, {});
    ASSERT_NE(image, nullptr);
    cache->clear();
    EXPECT_TRUE(image->isValid());
    EXPECT_EQ(image->bytes.front(), uint8_t(512 & 0xFF));
}

TEST_F(PhotoCache, ADecodeFromBeforeAClearIsNotStoredAndDoesNotBlockANewOne) {
    auto cache = make();
    decoder.hold();
    cache->request(p, 1568, {});
    cache->clear();
    cache->request(p, 1568, {}); // the project reopened: its own decode starts
    decoder.release();
    EXPECT_EQ(decoder.takeCalls(), (std::vector<int>{1568, 1568}));
    EXPECT_EQ(cache->generation(), 0u);
    EXPECT_NE(cache->lookup(p, 1568, {}), nullptr);
    cache->clear();
    EXPECT_EQ(cache->generation(), 1u);
}

TEST(PhotoKeys, VariantAndCacheKeys) {
    EXPECT_EQ(jx::photoVariantPath("/a.svg", {}), "/a.svg");
    EXPECT_EQ(jx::photoVariantPath("/a.svg", {{"FF0000", "00FF00"}, {"000000", "FFFFFF"}}),
              "/a.svg#000000>FFFFFF;FF0000>00FF00;");
    EXPECT_EQ(jx::photoCacheKey("/a.jpg", 1568, ""), "/a.jpg|1568");
    EXPECT_EQ(jx::photoCacheKey("/a.jpg", -4, ""), "/a.jpg|0");
    EXPECT_EQ(jx::photoCacheKey("/a.jpg", 0, "x"), "/a.jpg|0|x");
}

} // namespace

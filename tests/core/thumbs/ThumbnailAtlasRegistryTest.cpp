// The registry's states, signal sequences, queue order and shutdown, with real
// builds of small generated clips.

#include <gtest/gtest.h>

#include <QTest>

#include <QCoreApplication>

#include <atomic>
#include <chrono>
#include <stdexcept>
#include <filesystem>
#include <mutex>
#include <string>
#include <thread>
#include <vector>


#include "core/thumbs/ThumbnailAtlas.h"
#include "core/thumbs/ThumbnailAtlasBuilder.h"
#include "core/thumbs/ThumbnailAtlasRegistry.h"
#include "platform/ThreadPriority.h"
#include "support/LogCapture.h"
#include "support/MediaFixtures.h"
#include "support/TestEnvironment.h"
#include "support/ThreadCensus.h"
#include "utils/TestFailureHook.h"
#include "utils/ThreadReaper.h"

namespace jx {
namespace {

using Registry = ThumbnailAtlasRegistry;

std::string clip(const std::string &name, double seconds) {
    test::VideoFixtureOptions o;
    o.seconds = seconds;
    o.width = 160;
    o.height = 120;
    o.fps = 10;
    o.withAudio = false;
    return test::makeVideoFixture(name, o).string();
}

// Every signal of one registry as text, in emission order, from any thread.
class Recorder {
public:
    explicit Recorder(Registry &r) {
        auto add = [this](std::string e) {
            std::lock_guard lock(mutex_);
            events_.push_back(std::move(e));
        };
        const auto direct = Qt::DirectConnection;
        QObject::connect(&r, &Registry::atlasReady, &r, [add](QString h) { add("ready:" + h.toStdString()); }, direct);
        QObject::connect(&r, &Registry::atlasBroken, &r, [add](QString h) { add("broken:" + h.toStdString()); },
                         direct);
        QObject::connect(
            &r, &Registry::atlasStateChanged, &r,
            [add](QString h, int s) { add("state:" + h.toStdString() + "=" + std::to_string(s)); }, direct);
        QObject::connect(&r, &Registry::firstFrameReady, &r, [add](QString h, QImage) { add("hero:" + h.toStdString()); },
                         direct);
        QObject::connect(&r, &Registry::atlasProgressiveStarted, &r,
                         [add](QString h) { add("progressive:" + h.toStdString()); }, direct);
        QObject::connect(&r, &Registry::atlasSlotReady, &r, [add](QString h, uint) { add("slot:" + h.toStdString()); },
                         direct);
        QObject::connect(&r, &Registry::atlasRefreshRequested, &r, [add] { add("refresh"); }, direct);
    }
    std::vector<std::string> events() const {
        std::lock_guard lock(mutex_);
        return events_;
    }
    // The events without the per-cell ones, which vary with the clip.
    std::vector<std::string> withoutSlots() const {
        std::vector<std::string> out;
        for (auto &e : events())
            if (e.rfind("slot:", 0) != 0) out.push_back(e);
        return out;
    }
    void clear() {
        std::lock_guard lock(mutex_);
        events_.clear();
    }
    bool waitFor(const std::string &event, int seconds = 60) const {
        return QTest::qWaitFor(
            [&] {
                const auto seen = events();
                return std::find(seen.begin(), seen.end(), event) != seen.end();
            },
            seconds * 1000);
    }

private:
    mutable std::mutex mutex_;
    std::vector<std::string> events_;
};

TEST(ThumbnailAtlasRegistry, WorkerCountFollowsHardwareThreads) {
    const int expected[] = {1, 1, 1, 1, 2, 3, 3, 3};
    for (int h = 0; h < 8; ++h) EXPECT_EQ(Registry::workerCountFor(h), expected[h]) << h;
    Registry r(nullptr, 4);
    EXPECT_EQ(r.workerCount(), 2);
    EXPECT_EQ(r.generation(), 1u);
}

TEST(ThumbnailAtlasRegistry, BuildPublishesStagesThenReadyAndTheSidecarLoadsNextTime) {
    const std::string src = clip("reg_build.mp4", 3.0);
    ASSERT_FALSE(src.empty());
    test::TempDir dir;
    const auto thumbs = dir / "Asset" / "_thumbs";
    {
        Registry r(nullptr, 3);
        Recorder rec(r);
        r.ensureBuilt("h1", QString::fromStdString(src), thumbs, Registry::Sparse, 0, 0, 0);
        r.ensureBuilt("h1", QString::fromStdString(src), thumbs, Registry::Sparse, 0, 0, 0);  // no-op while Building
        ASSERT_TRUE(rec.waitFor("ready:h1"));
        const std::vector<std::string> expected = {"state:h1=1", "progressive:h1", "hero:h1", "state:h1=2",
                                                   "ready:h1"};
        EXPECT_EQ(rec.withoutSlots(), expected);
        EXPECT_EQ(r.lookupState("h1"), Registry::Ready);
        auto atlas = r.atlasFor("h1");
        ASSERT_TRUE(atlas);
        EXPECT_FALSE(atlas->isMutable());  // the mapped sidecar replaced the progressive atlas
        EXPECT_FALSE(r.heroImageFor("h1").isNull());
        EXPECT_TRUE(std::filesystem::exists(thumbs / "h1.atlas"));

        rec.clear();
        r.ensureBuilt("h1", QString::fromStdString(src), thumbs, Registry::Sparse, 0, 0, 4);  // same step: no-op
        EXPECT_TRUE(rec.events().empty());
    }
    Registry again(nullptr, 1);
    Recorder rec(again);
    EXPECT_TRUE(again.tryLoadFromDisk("h1", thumbs, 3000000, 0));
    const std::vector<std::string> expected = {"state:h1=2", "ready:h1", "hero:h1"};
    EXPECT_EQ(rec.events(), expected);
    EXPECT_TRUE(again.isReady("h1"));
}

TEST(ThumbnailAtlasRegistry, StaleOrWronglyTurnedSidecarsAreRejectedButKept) {
    test::TempDir dir;
    // Dense atlas: 10 anchors a second apart. Sparse atlas: anchors at 0, 4 and 9 s.
    auto write = [&](const std::string &hash, std::vector<int64_t> anchors, uint32_t flags) {
        const uint32_t n = uint32_t(anchors.size());
        const uint32_t side = ThumbnailAtlasBuilder::gridSideFor(n);
        auto a = ThumbnailAtlas::fromInMemory(8, 8, side, side, n, std::move(anchors),
                                              std::vector<uint8_t>(std::size_t(8) * 8 * side * side * 4, 0xFF),
                                              1000000, flags);
        ASSERT_TRUE(ThumbnailAtlasBuilder::writeSidecar(*a, Registry::sidecarPathFor(dir.path(), QString::fromStdString(hash))));
    };
    std::vector<int64_t> dense;
    for (int i = 0; i < 10; ++i) dense.push_back(i * 1000000ll);
    write("dense", dense, 0);
    write("sparse", {0, 4000000, 9000000}, 1);
    write("turned", dense, 3u << 1);

    struct Case {
        const char *hash;
        int64_t durUs;
        int rotation;
        bool accepted;
    };
    const Case cases[] = {
        {"dense", 11000001, 0, false}, {"dense", 11000000, 0, true},  {"dense", 0, 0, true},
        {"sparse", 9500000, 0, false}, {"sparse", 10000000, 0, true}, {"turned", 0, 0, false},
        {"turned", 0, -1, true},       {"turned", 0, 7, true},        {"missing", 0, 0, false},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(std::string(c.hash) + " " + std::to_string(c.durUs) + " " + std::to_string(c.rotation));
        Registry r(nullptr, 1);
        EXPECT_EQ(r.tryLoadFromDisk(c.hash, dir.path(), c.durUs, c.rotation), c.accepted);
        EXPECT_EQ(r.lookupState(c.hash), c.accepted ? Registry::Ready : Registry::Missing);
    }
    EXPECT_TRUE(std::filesystem::exists(dir / "dense.atlas"));
    EXPECT_TRUE(std::filesystem::exists(dir / "sparse.atlas"));
}

TEST(ThumbnailAtlasRegistry, QueuedJobsRunInTimelineOrderAfterResume) {
    test::TempDir dir;
    Registry r(nullptr, 1);
    Recorder rec(r);
    r.setPaused(true);
    // Missing sources fail fast, so each job's end shows when it ran.
    r.ensureBuilt("a", (dir / "a.mp4").string().c_str(), dir.path(), Registry::Sparse, 0, 30000000, 0);
    r.ensureBuilt("b", (dir / "b.mp4").string().c_str(), dir.path(), Registry::Sparse, 0, 10000000, 0);
    r.ensureBuilt("c", (dir / "c.mp4").string().c_str(), dir.path(), Registry::Sparse, 0, 10000000, 0);
    // Nothing runs while paused; the run order below (b, c, then a, which was
    // queued first) shows the worker only picked jobs after the resume.
    EXPECT_EQ(r.lookupState("a"), Registry::Building);
    r.setPaused(false);
    r.setPaused(false);  // not paused any more: no second refresh
    ASSERT_TRUE(rec.waitFor("broken:a"));
    // The resume's one refresh comes from this thread while the worker already
    // runs, so only the jobs' own order is fixed.
    std::vector<std::string> jobs = rec.events();
    EXPECT_EQ(std::erase(jobs, std::string("refresh")), 1u);
    const std::vector<std::string> expected = {"state:a=1", "state:b=1", "state:c=1", "state:b=3", "broken:b",
                                               "state:c=3", "broken:c",  "state:a=3", "broken:a"};
    EXPECT_EQ(jobs, expected);
    EXPECT_FALSE(r.atlasFor("a"));
}

TEST(ThumbnailAtlasRegistry, InvalidateAndRekeyFollowTheirRules) {
    const std::string src = clip("reg_rekey.mp4", 2.0);
    ASSERT_FALSE(src.empty());
    test::TempDir dir;
    Registry r(nullptr, 2);
    Recorder rec(r);
    r.invalidate("unknown");
    EXPECT_EQ(rec.events(), std::vector<std::string>{"state:unknown=0"});

    r.ensureBuilt("prov", QString::fromStdString(src), dir.path(), Registry::Sparse, 0, 0, 0);
    r.rekey("prov", "final");  // not Ready yet: refused
    ASSERT_TRUE(rec.waitFor("ready:prov"));
    EXPECT_EQ(r.lookupState("final"), Registry::Missing);

    r.setPaused(true);
    r.ensureBuilt("busy", QString::fromStdString(src), dir.path(), Registry::Sparse, 0, 0, 0);
    rec.clear();
    r.rekey("prov", "busy");  // new key Building: refused
    r.rekey("prov", "prov");  // same key: nothing
    EXPECT_TRUE(rec.events().empty());
    r.rekey("prov", "final");
    const std::vector<std::string> expected = {"state:prov=0", "state:final=2", "ready:final"};
    EXPECT_EQ(rec.events(), expected);
    EXPECT_TRUE(r.atlasFor("final"));
    EXPECT_FALSE(r.heroImageFor("final").isNull());
    EXPECT_EQ(r.lookupState("prov"), Registry::Missing);
}

TEST(ThumbnailAtlasRegistry, InvalidatedBuildDoesNotComeBack) {
    const std::string src = clip("reg_invalidate.mp4", 20.0);
    ASSERT_FALSE(src.empty());
    test::TempDir dir;
    Registry r(nullptr, 1);
    Recorder rec(r);
    r.ensureBuilt("gone", QString::fromStdString(src), dir.path(), Registry::Dense, 0, 0, 0);
    ASSERT_TRUE(rec.waitFor("progressive:gone"));
    r.invalidate("gone");
    // The build still finishes its sidecar, but the forgotten hash stays Missing.
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (!std::filesystem::exists(dir / "gone.atlas") && std::chrono::steady_clock::now() < end)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    r.shutdown();
    EXPECT_EQ(r.lookupState("gone"), Registry::Missing);
    for (auto &e : rec.events()) EXPECT_NE(e, "ready:gone");
}

TEST(ThumbnailAtlasRegistry, ShutdownCancelsRunningBuildsAndANewPoolStartsAfterIt) {
    const std::string src = clip("reg_shutdown.mp4", 60.0);
    ASSERT_FALSE(src.empty());
    test::TempDir dir;
    Registry r(nullptr, 5);  // three workers
    Recorder rec(r);
    for (int i = 0; i < 3; ++i)
        r.ensureBuilt(QString("s%1").arg(i), QString::fromStdString(src), dir.path(), Registry::Dense, 0, i, 0);
    ASSERT_TRUE(rec.waitFor("progressive:s0"));
    ASSERT_TRUE(rec.waitFor("progressive:s2"));
    test::LogCapture log;
    r.shutdown();
    // Every worker was joined or, past the shared budget (the workers run at
    // the lowest priority, so a loaded machine may starve them), handed to
    // the reaper;
    // the time itself is measured in bench/. The registry forgot everything
    // without a signal.
    EXPECT_EQ(log.count("joined cleanly") + log.count("handing it to the reaper"), 3);
    EXPECT_TRUE(log.contains("ThumbnailAtlasRegistry: shutdown complete"));
    EXPECT_EQ(r.lookupState("s0"), Registry::Missing);
    EXPECT_FALSE(r.atlasFor("s0"));
    EXPECT_FALSE(std::filesystem::exists(dir / "s0.atlas"));
    r.shutdown();  // second one does nothing
    EXPECT_EQ(log.count("shutdown complete"), 1);

    rec.clear();
    const std::string small = clip("reg_after.mp4", 1.0);
    r.ensureBuilt("after", QString::fromStdString(small), dir.path(), Registry::Sparse, 0, 0, 0);
    EXPECT_EQ(r.generation(), 2u);
    EXPECT_TRUE(rec.waitFor("ready:after"));
}

TEST(ThumbnailAtlasRegistry, DestroyedMidBuildWithoutCrashing) {
    const std::string src = clip("reg_destroy.mp4", 60.0);
    ASSERT_FALSE(src.empty());
    test::TempDir dir;
    const auto threadsBefore = test::liveThreadNames();
    auto r = std::make_unique<Registry>(nullptr, 2);
    Recorder rec(*r);
    r->ensureBuilt("d", QString::fromStdString(src), dir.path(), Registry::Dense, 0, 0, 0);
    ASSERT_TRUE(rec.waitFor("progressive:d"));
    r.reset();
    // A worker past its budget went to the reaper and ends on its next abort
    // check; joining it lets the sanitizer builds see whatever it touched on
    // its way out.
    ThreadReaper::instance().joinAll();
    EXPECT_TRUE(test::threadsAddedSince(threadsBefore).empty());
    EXPECT_FALSE(std::filesystem::exists(dir / "d.atlas")) << "a cancelled build leaves no sidecar";
}

// What the decode of the next build does: throw as a failing decoder would,
// or hold (like a decode stuck in a slow file) until released.
std::atomic<int> g_decodeMode{0}; // 0 normal, 1 throw, 2 hold
std::atomic<bool> g_decodeHeld{false};
std::atomic<bool> g_releaseDecode{false};

void decodeSeam(std::string_view site) {
    if (site != "atlas.decode") return;
    if (g_decodeMode == 1) throw std::runtime_error("decoder failed");
    if (g_decodeMode == 2) {
        g_decodeHeld = true;
        g_decodeHeld.notify_all();
        g_releaseDecode.wait(false);
    }
}

TEST(ThumbnailAtlasRegistry, AThrowingDecodeBreaksOnlyItsOwnAtlas) {
    const std::string src = clip("reg_throw.mp4", 1.0);
    ASSERT_FALSE(src.empty());
    test::TempDir dir;
    Registry r(nullptr, 1);
    Recorder rec(r);
    setTestFailureHook(&decodeSeam);
    g_decodeMode = 1;
    r.ensureBuilt("bad", QString::fromStdString(src), dir.path(), Registry::Dense, 0, 0, 0);
    EXPECT_TRUE(rec.waitFor("broken:bad"));
    g_decodeMode = 0;
    EXPECT_EQ(r.lookupState("bad"), Registry::Broken);
    // The same worker goes on with the next build.
    r.ensureBuilt("good", QString::fromStdString(src), dir.path(), Registry::Dense, 0, 0, 0);
    EXPECT_TRUE(rec.waitFor("ready:good"));
    setTestFailureHook(nullptr);
}

TEST(ThumbnailAtlasRegistry, ABuildStuckPastTheShutdownBudgetIsJoinedByTheReaper) {
    const std::string src = clip("reg_stuck.mp4", 1.0);
    ASSERT_FALSE(src.empty());
    test::TempDir dir;
    const auto threadsBefore = test::liveThreadNames();
    setTestFailureHook(&decodeSeam);
    g_releaseDecode = false;
    g_decodeHeld = false;
    g_decodeMode = 2;
    {
        test::LogCapture log;
        Registry r(nullptr, 1);
        r.ensureBuilt("stuck", QString::fromStdString(src), dir.path(), Registry::Dense, 0, 0, 0);
        g_decodeHeld.wait(false);
        r.shutdown(); // returns after its budget, not when the decode does
        EXPECT_TRUE(log.contains("handing it to the reaper", spdlog::level::info));
        EXPECT_EQ(ThreadReaper::instance().pending(), 1u);
    }
    // The registry is gone; the worker still holds what it shares with it.
    g_decodeMode = 0;
    g_releaseDecode = true;
    g_releaseDecode.notify_all();
    ThreadReaper::instance().joinAll();
    setTestFailureHook(nullptr);
    EXPECT_EQ(ThreadReaper::instance().pending(), 0u);
    EXPECT_TRUE(test::threadsAddedSince(threadsBefore).empty());
}

TEST(ThumbnailAtlasRegistry, WorkersRunAtTheLowestPriority) {
    int nice = -100;
    std::thread t([&] {
        setCurrentThreadLowestPriority();
        nice = currentThreadNiceValue();
    });
    t.join();
    EXPECT_EQ(nice, 19);
    EXPECT_NE(currentThreadNiceValue(), 19);  // only the calling thread changed
}

} // namespace
} // namespace jx

// The render cache's chunk bookkeeping and its idle policy.

#include <gtest/gtest.h>

#include "export/RenderCacheManager.h"
#include "support/LogCapture.h"

using jx::RenderCacheChunkState;
using jx::RenderCacheManager;
using jx::RenderCacheTickAction;

TEST(RenderCacheManager, LookupPlacesTimesInTwoSecondChunks) {
    RenderCacheManager m(true);
    struct Case {
        int64_t t, chunk, offset;
    } cases[] = {{-5, 0, 0}, {0, 0, 0}, {1999999, 0, 1999999}, {2000000, 1, 0}, {4500000, 2, 500000}};
    for (const Case &c : cases) {
        const auto r = m.lookupChunk(c.t);
        EXPECT_EQ(r.chunk, c.chunk) << c.t;
        EXPECT_EQ(r.offsetUs, c.offset) << c.t;
        EXPECT_EQ(r.state, static_cast<uint8_t>(RenderCacheChunkState::Absent));
        EXPECT_EQ(r.pageId, 1u);
    }
}

TEST(RenderCacheManager, BuildsOncePerPageAndAcceptsOnlyCurrentResults) {
    RenderCacheManager m(true);
    std::vector<RenderCacheManager::BuildRequest> requests;
    m.setBuildCallback([&](const RenderCacheManager::BuildRequest &r) { requests.push_back(r); });

    EXPECT_EQ(m.requestBuild(4500000), 2);
    EXPECT_EQ(m.requestBuild(4000001), 2);
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_EQ(requests[0].startUs, 4000000);
    EXPECT_EQ(requests[0].endUs, 6000000);
    EXPECT_EQ(requests[0].pageId, 1u);
    EXPECT_EQ(m.lookupChunk(4500000).state, static_cast<uint8_t>(RenderCacheChunkState::Building));

    EXPECT_EQ(m.markAllDirty(), 2u);
    EXPECT_EQ(m.lookupChunk(4500000).state, static_cast<uint8_t>(RenderCacheChunkState::Absent));
    m.requestBuild(4500000);
    ASSERT_EQ(requests.size(), 2u);
    EXPECT_EQ(requests[1].pageId, 2u);

    jx::test::LogCapture log;
    EXPECT_FALSE(m.notifyChunkReady(2, 1, "old.mp4"));
    EXPECT_TRUE(log.contains("[RENDER-CACHE] notifyChunkReady chunk=2 page=1 dropped (stale; current page advanced)"));
    EXPECT_TRUE(m.notifyChunkReady(2, 2, "chunk_2_2.mp4"));
    const auto ready = m.lookupChunk(5000000);
    EXPECT_EQ(ready.state, static_cast<uint8_t>(RenderCacheChunkState::Ready));
    EXPECT_EQ(ready.streamPath, "chunk_2_2.mp4");

    m.clear();
    EXPECT_EQ(m.lookupChunk(5000000).state, static_cast<uint8_t>(RenderCacheChunkState::Absent));
    EXPECT_EQ(m.lookupChunk(0).pageId, 1u);
}

TEST(RenderCacheManager, DisabledManagerNeverBuildsNorAdvances) {
    RenderCacheManager m(false);
    int calls = 0;
    m.setBuildCallback([&](const RenderCacheManager::BuildRequest &) { ++calls; });
    EXPECT_EQ(m.requestBuild(3000000), 1);
    EXPECT_EQ(calls, 0);
    EXPECT_EQ(m.markAllDirty(), 1u);
    EXPECT_EQ(m.markAllDirty(), 1u);
    EXPECT_EQ(m.lookupChunk(3000000).state, static_cast<uint8_t>(RenderCacheChunkState::Absent));
}

TEST(RenderCacheTick, PolicyTable) {
    struct Step {
        bool heavy;
        int64_t idleMs;
        bool playing, editing;
        RenderCacheTickAction expected;
    } steps[] = {
        {true, 5000, false, true, RenderCacheTickAction::InvalidateAndPause},
        {true, 5000, false, true, RenderCacheTickAction::Pause},
        {true, 5000, true, false, RenderCacheTickAction::Pause},
        {true, 1999, false, false, RenderCacheTickAction::Idle},
        {true, 2000, false, false, RenderCacheTickAction::Build},
        {false, 9000, false, false, RenderCacheTickAction::Idle},
        {false, 0, false, true, RenderCacheTickAction::InvalidateAndPause},
    };
    bool previousEditing = false;
    for (const Step &s : steps) {
        const auto action = jx::decideRenderCacheTick(previousEditing, {s.heavy, s.idleMs, s.playing, s.editing});
        EXPECT_EQ(action, s.expected) << jx::renderCacheActionName(action);
    }
    jx::resetRenderCacheTickState(previousEditing);
    EXPECT_FALSE(previousEditing);
    EXPECT_STREQ(jx::renderCacheActionName(static_cast<RenderCacheTickAction>(9)), "Unknown");
}

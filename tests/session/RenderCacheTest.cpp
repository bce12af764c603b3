// The render cache's worker and chunk renderer, and the session's switched-off
// render cache.

#include <gtest/gtest.h>

#include <new>

#include <QSignalSpy>

#include <mutex>

#include "export/RenderCacheManager.h"
#include "project/ProjectModelFixtures.h"
#include "session/EditorSession.h"
#include "session/RenderCacheChunkRenderer.h"
#include "session/RenderCacheWorker.h"
#include "support/LogCapture.h"

namespace {

jx::RenderCacheJob job(int64_t chunk, uint64_t pageId) {
    jx::RenderCacheJob j;
    j.chunk = chunk;
    j.pageId = pageId;
    j.startUs = chunk * 2000000;
    j.endUs = j.startUs + 2000000;
    j.outputPath = "chunk_" + std::to_string(chunk) + "_" + std::to_string(pageId) + ".mp4";
    return j;
}

} // namespace

TEST(RenderCacheWorker, RendersQueuedChunksInOrderOnceEachAndHonoursPause) {
    std::mutex m;
    std::vector<int64_t> rendered;
    jx::RenderCacheWorker worker([&](const jx::RenderCacheChunkSpec &spec) {
        std::lock_guard lock(m);
        rendered.push_back(spec.startUs / 2000000);
        if (spec.startUs == 10000000) throw std::bad_alloc(); // chunk 5: no memory for a frame
        return jx::RenderCacheChunkResult{spec.startUs != 2000000, 60, spec.outputPath};
    });
    QSignalSpy ready(&worker, &jx::RenderCacheWorker::chunkReady);
    QSignalSpy failed(&worker, &jx::RenderCacheWorker::chunkFailed);
    worker.pause();
    worker.start();
    worker.enqueue(job(0, 1));
    worker.enqueue(job(0, 1)); // same chunk and page: dropped
    worker.enqueue(job(1, 1)); // fails: no chunkReady
    worker.enqueue(job(5, 1)); // throws: reported, the worker goes on
    worker.enqueue(job(3, 1));
    EXPECT_EQ(worker.pendingCount(), 4);
    QThread::msleep(50);
    EXPECT_TRUE(rendered.empty()) << "paused";

    jx::test::LogCapture log;
    worker.resume();
    while (ready.size() < 2) ASSERT_TRUE(ready.wait(5000));
    EXPECT_EQ(rendered, (std::vector<int64_t>{0, 1, 5, 3}));
    ASSERT_EQ(failed.size(), 2);
    EXPECT_EQ(failed[0].at(0).toLongLong(), 1);
    EXPECT_EQ(failed[1].at(0).toLongLong(), 5);
    EXPECT_EQ(failed[1].at(2).toString(), QStringLiteral("out of memory"));
    EXPECT_EQ(ready[0].at(0).toLongLong(), 0);
    EXPECT_EQ(ready[1].at(0).toLongLong(), 3);
    EXPECT_EQ(ready[1].at(2).toString(), QStringLiteral("chunk_3_1.mp4"));
    EXPECT_TRUE(log.contains("RenderCacheWorker: chunk 1 render failed (fail-open)"));

    worker.pause();
    worker.enqueue(job(4, 2));
    worker.clearPending();
    EXPECT_EQ(worker.pendingCount(), 0);
    worker.stop();
}

TEST(RenderCacheChunk, SizeScalesTheCanvasDownIntoTheTarget) {
    EXPECT_EQ(jx::renderCacheChunkSize(1080, 1920, 1920, 1080), std::make_pair(608, 1080));
    EXPECT_EQ(jx::renderCacheChunkSize(1280, 720, 1920, 1080), std::make_pair(1280, 720));
    EXPECT_EQ(jx::renderCacheChunkSize(3840, 2160, 1920, 1080), std::make_pair(1920, 1080));
    EXPECT_EQ(jx::renderCacheChunkSize(0, 720, 1920, 1080), std::make_pair(1920, 1080));
}

TEST(RenderCacheChunk, SegmentsAreShiftedToTheChunkAndCutAtItsEnd) {
    jx::PageState page;
    page.videoTracks.resize(1);
    for (auto [uuid, start, dur] : {std::tuple{"a", 1000000, 3000000}, std::tuple{"b", 4000000, 3000000}}) {
        jx::VideoSlice s = jx::test::makeSlice(uuid, start, dur);
        s.mediaInfo.imagePath = std::string("/media/") + uuid + ".mp4";
        page.videoTracks[0].items.push_back(s);
    }
    // The main track starts at 1 s; the chunk [2 s, 4 s) of the export's time.
    const auto segments = jx::renderCacheChunkSegments(page, 2000000, 4000000);
    ASSERT_EQ(segments.size(), 2u);
    EXPECT_EQ(segments[0].sliceUuid, "a");
    EXPECT_EQ(segments[0].startUs, -2000000) << "a cut segment keeps its own start";
    EXPECT_EQ(segments[0].endUs, 1000000);
    EXPECT_EQ(segments[1].sliceUuid, "b");
    EXPECT_EQ(segments[1].startUs, 1000000);
    EXPECT_EQ(segments[1].endUs, 2000000);

    jx::test::LogCapture log;
    jx::RenderCacheChunkSpec spec;
    spec.page = page;
    spec.startUs = 5;
    spec.endUs = 5;
    EXPECT_FALSE(jx::renderRenderCacheChunk(spec).ok);
    EXPECT_TRUE(log.contains("renderRenderCacheChunk: empty window [5, 5)"));
    spec.startUs = 60000000;
    spec.endUs = 62000000;
    EXPECT_FALSE(jx::renderRenderCacheChunk(spec).ok);
    EXPECT_TRUE(log.contains("has no segments"));
}

TEST(RenderCacheChunk, SessionKeepsTheRenderCacheSwitchedOff) {
    jx::test::LogCapture log;
    jx::EditorSession session(nullptr);
    EXPECT_EQ(session.renderCacheManager(), nullptr);
    EXPECT_TRUE(log.contains("EditorSession: render-cache compile-time DISABLED (JX_RENDER_CACHE not set or 0)"));
}

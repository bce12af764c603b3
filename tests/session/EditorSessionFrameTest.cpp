// The composition frame the session answers for one time, from its snapshot.

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

#include "project/CompositionLayer.h"
#include "session/SessionTestUtil.h"
#include "support/LogCapture.h"

namespace jx::test {
namespace {

VideoSlice sourcedSlice(const std::string &uuid, int64_t startUs, int64_t durationUs, int type = kMediaTypeVideo) {
    VideoSlice slice = makeSlice(uuid, startUs, durationUs);
    slice.mediaInfo.type = type;
    slice.mediaInfo.imagePath = "/media/" + uuid + (type == kMediaTypeVideo ? ".mp4" : ".jpg");
    return slice;
}

std::vector<std::string> uuidsOf(const CompositionFrame &frame) {
    std::vector<std::string> out;
    for (const CompositionLayer &layer : frame.layers)
        out.push_back(layer.sliceUuid);
    return out;
}

// Main track: "a" [0, 4 s) and "b" [4 s, 8 s) with a 1 s cut transition into
// "b"; one caption [1 s, 7 s).
struct FrameSession {
    TempDir dir;
    EditorSession session{nullptr};
    FrameSession() {
        session.newProject(QString::fromStdString((dir / "P").string()));
        PageState &page = session.project().page();
        page.videoTracks.front().items = {sourcedSlice("a", 0, 4'000'000), sourcedSlice("b", 4'000'000, 4'000'000)};
        page.videoTracks.front().items[1].transition.type = 3;
        page.videoTracks.front().items[1].transition.intervalUs = 1'000'000;
        page.subtitleTracks.front().items = {makeText("caption", 1'000'000, 7'000'000)};
        page.subtitleTracks.front().items[0].content = "Hello";
        session.rebuildCompositionSnapshot();
    }
};

TEST(EditorSessionFrame, ClosedSessionGivesAnEmptyFrame) {
    EditorSession session(nullptr);
    const CompositionFrame frame = session.compositionFrameAtUs(1234);
    EXPECT_EQ(frame.timeUs, 1234);
    EXPECT_TRUE(frame.layers.empty());
    EXPECT_FALSE(frame.transition.active);
    EXPECT_EQ(frame.transition.type, kTransitionTypeNone);
    EXPECT_FALSE(frame.upcomingTransition.active);
}

TEST(EditorSessionFrame, LayersAreInFromStartUntilEnd) {
    FrameSession s;
    EXPECT_EQ(uuidsOf(s.session.compositionFrameAtUs(0)), (std::vector<std::string>{"a"}));
    EXPECT_EQ(uuidsOf(s.session.compositionFrameAtUs(2'000'000)), (std::vector<std::string>{"a", "caption"}));
    EXPECT_EQ(uuidsOf(s.session.compositionFrameAtUs(4'000'000)), (std::vector<std::string>{"b", "caption"}));
    EXPECT_EQ(uuidsOf(s.session.compositionFrameAtUs(7'000'000)), (std::vector<std::string>{"b"}));
    EXPECT_EQ(s.session.compositionSnapshot().canvasWidth, 1080);
}

TEST(EditorSessionFrame, CutTransitionIsActiveInsideItsWindowAndUpcomingBefore) {
    FrameSession s;
    const CompositionFrame inside = s.session.compositionFrameAtUs(3'500'000);
    ASSERT_TRUE(inside.transition.active);
    EXPECT_EQ(inside.transition.kind, 0);
    EXPECT_DOUBLE_EQ(inside.transition.progress, 0.0);
    EXPECT_EQ(inside.transition.fromLayer.sliceUuid, "a");
    EXPECT_EQ(inside.transition.toLayer.sliceUuid, "b");
    EXPECT_FALSE(inside.upcomingTransition.active);
    EXPECT_TRUE(inside.upcomingTransition.fromSliceUuid.empty());

    // Exactly 1.5 s before the window it is upcoming; a microsecond earlier not.
    EXPECT_EQ(s.session.compositionFrameAtUs(2'000'000).upcomingTransition.toSliceUuid, "b");
    EXPECT_TRUE(s.session.compositionFrameAtUs(1'999'999).upcomingTransition.toSliceUuid.empty());

    s.session.setPreviewTransitionsSuppressed(true);
    EXPECT_FALSE(s.session.compositionFrameAtUs(3'500'000).transition.active);
}

TEST(EditorSessionFrame, RepeatedQueriesAgreeAndRebuildsAreSeen) {
    FrameSession s;
    const CompositionFrame first = s.session.compositionFrameAtUs(1'000'000);
    EXPECT_EQ(uuidsOf(s.session.compositionFrameAtUs(1'000'000)), uuidsOf(first));
    s.session.project().page().subtitleTracks.front().items.clear();
    s.session.rebuildCompositionSnapshot();
    EXPECT_EQ(uuidsOf(s.session.compositionFrameAtUs(1'000'000)), (std::vector<std::string>{"a"}));
}

TEST(EditorSessionFrame, ForeignPreviewShowsOnlyTheAsset) {
    FrameSession s;
    s.session.setForeignPreview(QStringLiteral("/lib/photo.jpg"), 0, 3'000'000);
    const CompositionFrame frame = s.session.compositionFrameAtUs(2'000'000);
    ASSERT_EQ(frame.layers.size(), 1u);
    EXPECT_EQ(frame.layers[0].kind, kLayerKindPhoto);
    EXPECT_EQ(frame.layers[0].scaleMode, 1000);
    EXPECT_EQ(frame.layers[0].sourcePath, "/lib/photo.jpg");
    s.session.clearForeignPreview();
    EXPECT_EQ(s.session.compositionFrameAtUs(2'000'000).layers.size(), 2u);
}

TEST(EditorSessionFrame, SoloPlaysOneClipWhileTheRestStandsStill) {
    FrameSession s;
    PageState &page = s.session.project().page();
    const std::string lane = s.session.project().addVideoTrack();
    VideoSlice overlay = sourcedSlice("overlay", 0, 8'000'000);
    overlay.mSpeed = 2.0;
    overlay.durationUsWithSpeed = 4'000'000;
    ASSERT_TRUE(s.session.project().addVideoSliceToTrack(lane, overlay));
    (void)page;
    s.session.rebuildCompositionSnapshot();
    const CompositionFrame still = s.session.compositionFrameAtUs(1'000'000);

    s.session.setPreviewSolo("a", 1'000'000);
    const CompositionFrame frame = s.session.compositionFrameAtUs(1'500'000);
    s.session.clearPreviewSolo();
    const auto find = [](const CompositionFrame &f, const std::string &uuid) -> const CompositionLayer * {
        for (const CompositionLayer &layer : f.layers)
            if (layer.sliceUuid == uuid)
                return &layer;
        return nullptr;
    };
    ASSERT_NE(find(frame, "a"), nullptr);
    const CompositionLayer *moved = find(frame, "overlay");
    const CompositionLayer *before = find(still, "overlay");
    ASSERT_NE(moved, nullptr);
    ASSERT_NE(before, nullptr);
    const int64_t shift = static_cast<int64_t>(500'000 * (before->speed > 0 ? before->speed : 1.0));
    EXPECT_EQ(moved->sourceBeginUs, before->sourceBeginUs - shift);
    EXPECT_FALSE(frame.transition.active);
}

TEST(EditorSessionFrame, LiveFadePatchRepublishesTheLayers) {
    FrameSession s;
    const auto before = s.session.compositionLayers();
    s.session.patchSnapshotLayerFades("a", true, 300'000, 200'000);
    const auto after = s.session.compositionLayers();
    EXPECT_NE(before.get(), after.get());
    for (const CompositionLayer &layer : *after)
        if (layer.sliceUuid == "a") {
            EXPECT_EQ(layer.fadeInUs, 300'000);
            EXPECT_EQ(layer.fadeOutUs, 200'000);
        }
    EXPECT_EQ(s.session.compositionFrameAtUs(0).layers.front().fadeInUs, 300'000);
}

TEST(EditorSessionFrame, ReversedClipPlaysItsBakedFileForwards) {
    FrameSession s;
    VideoSlice &slice = s.session.project().page().videoTracks.front().items[0];
    slice.mediaInfo.durationUs = 10'000'000;
    slice.beginUs = 2'000'000;
    slice.endUs = 5'000'000;
    slice.isReverse = true;
    slice.reverseInfo = ReverseInfo{};
    slice.reverseInfo->mediaInfo.imagePath = (s.dir / "a.reversed.mp4").string();
    slice.reverseInfo->mediaInfo.durationUs = 10'000'000;
    s.session.rebuildUuidIndex();

    LogCapture capture;
    s.session.rebuildCompositionSnapshot(); // the baked file is not there yet
    EXPECT_TRUE(capture.contains("baked reversed asset", spdlog::level::warn));
    EXPECT_TRUE(s.session.compositionFrameAtUs(0).layers.front().isReverse);

    writeFile(s.dir / "a.reversed.mp4", "x");
    s.session.rebuildCompositionSnapshot();
    const CompositionLayer layer = s.session.compositionFrameAtUs(0).layers.front();
    EXPECT_FALSE(layer.isReverse);
    EXPECT_EQ(layer.sourcePath, (s.dir / "a.reversed.mp4").string());
    EXPECT_EQ(layer.sourceBeginUs, 5'000'000);
    EXPECT_EQ(layer.sourceEndUs, 8'000'000);
}

TEST(EditorSessionFrame, ReadersOnOtherThreadsSeeWholeSnapshotsWhileTheGuiRebuilds) {
    FrameSession s;
    std::atomic<bool> stop{false};
    std::atomic<int> badFrames{0};
    std::thread reader([&] {
        int64_t t = 0;
        while (!stop.load()) {
            const CompositionFrame frame = s.session.compositionFrameAtUs(t);
            // Each published page has "a" or "b" on the main track at any time below 8 s.
            if (frame.layers.empty())
                ++badFrames;
            (void)s.session.effectivePreviewUs();
            t = (t + 137'000) % 8'000'000;
        }
    });
    for (int i = 0; i < 200; ++i) {
        s.session.setPlayheadUs(i * 1000);
        s.session.setPreviewTransitionsSuppressed(i % 2 == 0);
        s.session.rebuildCompositionSnapshot();
    }
    stop = true;
    reader.join();
    EXPECT_EQ(badFrames.load(), 0);
}

} // namespace
} // namespace jx::test

// Drop geometry of lane-aware rows and of the main track: the lane and zone
// under the pointer, where a dragged clip fits on a lane, the overlap
// queries, card order and insertion times, and the drag forwarding.

#include <gtest/gtest.h>

#include <QSignalSpy>
#include <QTest>

#include "session/TimelineEditFixture.h"
#include "ui/editor/timeline/viewmodel/TimelineDropGeometry.h"
#include "ui/editor/timeline/viewmodel/TimelineRuler.h"
#include "ui/editor/timeline/viewmodel/TimelineViewModel.h"

namespace jx::test {
namespace {

TEST(TimelineDropGeometry, LaneAndZoneTable) {
    // 22 px per lane, current lane 0, three items, two lanes.
    struct Case {
        double dy;
        int landing;
        bool gap;
        int gapLower;
    };
    const std::vector<Case> cases = {
        {0, 0, false, 0},   {-11, 1, true, 0},  {-16, 1, false, 0}, {-22, 1, false, 0},
        {-33, 2, true, 1},  {-55, 2, false, 0}, {11, 0, true, -1},  {22, 0, false, 0},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.dy);
        const LaneZone z = resolveLaneAndZone(0, 3, 2, 22, c.dy);
        EXPECT_EQ(z.landing, c.landing);
        EXPECT_EQ(z.gap, c.gap);
        if (c.gap)
            EXPECT_EQ(z.gapLower, c.gapLower);
    }
    for (double dy : {-60.0, -11.0, 0.0, 30.0})
        EXPECT_EQ(resolveLaneAndZone(0, 1, 2, 22, dy).landing, 0) << "a lone clip keeps its lane";
    EXPECT_DOUBLE_EQ(resolveLaneAndZone(0, 3, 2, 8, 0).edge, 0.25) << "capped at a quarter lane";
    EXPECT_DOUBLE_EQ(resolveLaneAndZone(0, 3, 2, 40, 0).edge, 0.1) << "4 px of 40";
}

TEST(TimelineDropGeometry, FitIntoLaneGapTable) {
    using Spans = std::vector<std::pair<int64_t, int64_t>>;
    struct Case {
        Spans spans;
        int64_t s, d;
        int64_t start, length;
        std::string kind;
    };
    constexpr int64_t ms = 1000;
    const std::vector<Case> cases = {
        {{}, -300 * ms, 500 * ms, 0, 500 * ms, "clear"},
        {{{1000 * ms, 3000 * ms}}, 2500 * ms, 1000 * ms, 3000 * ms, 1000 * ms, "fitInside"},
        {{{1000 * ms, 3000 * ms}}, 500 * ms, 1000 * ms, 0, 1000 * ms, "fitInside"},
        {{{1600 * ms, 3000 * ms}, {0, 1000 * ms}}, 900 * ms, 500 * ms, 1000 * ms, 500 * ms, "fitInside"},
        {{{0, 1000 * ms}, {1200 * ms, 3000 * ms}}, 900 * ms, 500 * ms, 1000 * ms, 200 * ms, "shrink"},
        {{{0, 1000 * ms}, {1030 * ms, 3000 * ms}}, 900 * ms, 500 * ms, 900 * ms, 500 * ms, "overlap"},
        {{{0, 1000 * ms}, {4000 * ms, 5000 * ms}}, 1200 * ms, 1000 * ms, 1200 * ms, 1000 * ms, "fitInside"},
        {{{0, 1000 * ms}, {1500 * ms, 3000 * ms}}, 900 * ms, 500 * ms, 1000 * ms, 500 * ms, "fitInside"},
        {{{0, 1000 * ms}, {1050 * ms, 3000 * ms}}, 900 * ms, 500 * ms, 1000 * ms, 50 * ms, "shrink"},
        {{{0, 1000 * ms}, {1049999, 3000 * ms}}, 900 * ms, 500 * ms, 900 * ms, 500 * ms, "overlap"},
    };
    for (size_t i = 0; i < cases.size(); ++i) {
        SCOPED_TRACE(i);
        const Case &c = cases[i];
        const LaneFit f = fitIntoLaneGap(c.s, c.d, c.spans, 50 * ms);
        EXPECT_EQ(f.startUs, c.start);
        EXPECT_EQ(f.lengthUs, c.length);
        EXPECT_EQ(f.kind, c.kind);
    }
}

TEST(TimelineRulerEdges, EmptyProjectOriginAndTinyScale) {
    const QVariantList ticks = rulerTicks({0.041, 1000, 0, 0, 0});
    ASSERT_EQ(ticks.size(), 16) << "every 200 ms from 0 to the assumed 3 s";
    QStringList labels;
    for (const QVariant &t : ticks)
        if (t.toMap()["isMajor"].toBool())
            labels << t.toMap()["label"].toString();
    EXPECT_EQ(labels, (QStringList{"0", "00:01", "00:02", "00:03"}));
    const QVariantList shifted = rulerTicks({0.041, 1000, 0, 5000, 20000});
    ASSERT_FALSE(shifted.isEmpty());
    EXPECT_EQ(shifted.front().toMap()["ms"].toDouble(), 5000);
    EXPECT_EQ(shifted.front().toMap()["label"].toString(), "0");
    const QVariantList tiny = rulerTicks({0.000001, 1000, 0, 0, 3'600'000'000.0});
    ASSERT_GE(tiny.size(), 2);
    QVariantList majors;
    for (const QVariant &t : tiny)
        if (t.toMap()["isMajor"].toBool())
            majors << t;
    ASSERT_GE(majors.size(), 2);
    EXPECT_EQ(majors[1].toMap()["ms"].toDouble() - majors[0].toMap()["ms"].toDouble(), 65536.0 * 1000);
    EXPECT_TRUE(rulerTicks({0.041, 0, 0, 0, 0}).isEmpty());
}

class TimelineDropVm : public ::testing::Test, public TimelineEditFixture {
protected:
    TimelineViewModel vm{&session};
};

TEST_F(TimelineDropVm, PreviewDropFitAndOverlapQueriesOnAnOverlayTrack) {
    // video-1: o1 [1,3) s on lane 0, o2 [2,5) s on lane 1.
    const QVariantMap fit = vm.previewDropFit("video-1", "o2", 2500, 1000, 0);
    EXPECT_EQ(fit.value("startMs").toDouble(), 3000);
    EXPECT_EQ(fit.value("kind").toString(), "fitInside");
    EXPECT_EQ(vm.previewDropFit("video-1", "o2", -300, 500, 3).value("startMs").toDouble(), 0) << "empty lane";
    const QVariantMap none = vm.previewDropFit("video-1", "o2", -300, 0, 0);
    EXPECT_EQ(none.value("startMs").toDouble(), -300);
    EXPECT_EQ(none.value("kind").toString(), "clear");
    EXPECT_EQ(vm.previewDropFit("nowhere", "o2", -300, 500, 0).value("startMs").toDouble(), -300);

    EXPECT_FALSE(vm.wouldOverlapAt("video-1", "o2", 2000, 3000, 1)) << "its own span is no obstacle";
    EXPECT_FALSE(vm.wouldOverlapAt("video-1", "o2", 3000, 1000, 0)) << "touching is no overlap";
    EXPECT_TRUE(vm.wouldOverlapAt("video-1", "o2", 2999, 1000, 0));
    EXPECT_FALSE(vm.sliceCenterOnSibling("video-1", "o2", 2000, 2000, 0)) << "centre on o1's end";
    EXPECT_TRUE(vm.sliceCenterOnSibling("video-1", "o2", 500, 1000, 0)) << "centre on o1's start";
    EXPECT_EQ(vm.concurrentCountAt("video-1", "x", 2000, 0), 1);
    EXPECT_EQ(vm.concurrentCountAt("video-1", "x", 2500, 100), 2);
    EXPECT_EQ(vm.concurrentCountAt("video-1", "x", 9000, 100, 3), 4);

    // The cache follows the session's change signals.
    page().videoTracks[1].items[0].startTimeUs = 6'000'000;
    Q_EMIT session.clipChanged(session.currentPageId(), 0, -2, "video-1");
    EXPECT_FALSE(vm.wouldOverlapAt("video-1", "o2", 2999, 1000, 0));
}

TEST_F(TimelineDropVm, MainTrackCardsAndInsertionTimes) {
    page().videoTracks[0].items[1].mediaInfo.type = kMediaTypeBlank;
    EXPECT_EQ(vm.mainLaneCardIndex("m1"), 0);
    EXPECT_EQ(vm.mainLaneCardIndex("m2"), -1) << "blanks are no cards";
    EXPECT_EQ(vm.mainLaneCardIndex("m3"), 1);
    EXPECT_EQ(vm.mainLaneCardIndex("o1"), -1);
    vm.setPxPerMs(0.05); // 4 s = 200 px
    EXPECT_EQ(vm.mainLaneInsertionMsForX(-30), 0);
    EXPECT_EQ(vm.mainLaneInsertionMsForX(150), 8000) << "right of m1's middle: the next card's start";
    EXPECT_EQ(vm.mainLaneInsertionMsForX(5000), 12000) << "after the last clip";
    EXPECT_EQ(vm.trackInsertionMsForX("video-1", 0), 1000);
    EXPECT_EQ(vm.trackInsertionMsForX("audio-0", 0), 0) << "only video tracks";
    session.setTrimClipId("m3");
    EXPECT_TRUE(vm.isInsertionAtMainTrimEdge(12000));
    EXPECT_FALSE(vm.isInsertionAtMainTrimEdge(11000));
}

TEST_F(TimelineDropVm, MoveForwardingDragStateAndAutoScroll) {
    EXPECT_EQ(vm.resolveDragTargetLane("video-1", "o1", 0, 1000, 2, 2, 0), -1);
    EXPECT_EQ(vm.resolveDragDropMode("video-1", "o1", 0, 1000, 2, 2, 22), "gapFit");
    EXPECT_EQ(vm.absorbGuideMs(), -1);
    QSignalSpy state(&vm, &TimelineViewModel::dragStateChanged);
    QSignalSpy pulses(&vm, &TimelineViewModel::autoScrollPulsed);
    vm.beginMoveSlice("o1", 0);
    ASSERT_EQ(vm.draggingSliceId(), "o1");
    EXPECT_EQ(vm.draggingKind(), "photo");
    EXPECT_EQ(vm.draggingTrackUuid(), "video-1");
    EXPECT_EQ(vm.draggingStartMs(), 1000);
    EXPECT_GT(state.count(), 0);
    EXPECT_FALSE(vm.videoTrackRowMatchesActiveDrag(""));
    vm.updateMoveSlice(0, -11); // half a lane up at 22 px per lane: the gap above lane 0
    EXPECT_EQ(vm.resolveDragTargetLane("video-1", "o1", 0, 2000, 2, 2, 22), 1);
    EXPECT_EQ(vm.resolveDragDropMode("video-1", "o1", 0, 2000, 2, 2, 22), "insert");
    vm.setDragViewport(10, 1000); // 50 px deep in the left zone: -5 px per tick
    ASSERT_TRUE(QTest::qWaitFor([&] { return pulses.count() >= 2; }, 2000));
    EXPECT_DOUBLE_EQ(pulses.front().front().toDouble(), -5.0);
    vm.setDragViewport(500, 1000);
    QTest::qWait(40);
    const int stopped = pulses.count();
    QTest::qWait(40);
    EXPECT_EQ(pulses.count(), stopped) << "out of both zones the timer stops";
    vm.endMoveSlice(false);
    EXPECT_TRUE(vm.draggingSliceId().isEmpty());
    EXPECT_EQ(session.findVideoSlice("o1")->startTimeUs, 1'000'000) << "a cancel leaves the clip";
}

TEST_F(TimelineDropVm, LeftTrimFreezesTheOriginUntilTheTrimEnds) {
    QSignalSpy offset(&vm, &TimelineViewModel::activeLeftTrimVisualOffsetPxChanged);
    vm.beginTrim("m1");
    vm.trimSliceLeft(0);
    EXPECT_EQ(vm.activeLeftTrimVisualOffsetPx(), 0);
    EXPECT_GE(offset.count(), 2);
    const int before = offset.count();
    vm.endTrim(false, true);
    EXPECT_EQ(vm.activeLeftTrimVisualOffsetPx(), 0);
    EXPECT_GT(offset.count(), before) << "the follow switches off with a signal";
}

} // namespace
} // namespace jx::test

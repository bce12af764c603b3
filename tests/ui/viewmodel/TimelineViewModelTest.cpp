// The timeline view model: scale and its guards, the time/pixel mapping, the
// ruler, the per-track model caches, expansion, track removal and the split
// at the playhead, against a real session on the small edit fixture.

#include <cmath>
#include <limits>

#include <gtest/gtest.h>

#include <QSignalSpy>

#include "session/TimelineEditFixture.h"
#include "ui/editor/timeline/model/ClipListModel.h"
#include "ui/editor/timeline/viewmodel/TimelineRuler.h"
#include "ui/editor/timeline/viewmodel/TimelineViewModel.h"

namespace jx::test {
namespace {

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kInf = std::numeric_limits<double>::infinity();

TEST(TimelineScale, ClampsAndRefusesNonFiniteScales) {
    TimelineViewModel vm;
    QSignalSpy scale(&vm, &TimelineViewModel::scaleChanged);
    struct Case {
        double in, expected;
    };
    for (const Case &c : std::vector<Case>{{0, 0.000001}, {1000, 50}, {0.5, 0.5}, {kNaN, 0.5}, {kInf, 0.5},
                                           {-kInf, 0.5}}) {
        vm.setPxPerMs(c.in);
        EXPECT_EQ(vm.pxPerMs(), c.expected) << c.in;
    }
    EXPECT_EQ(scale.count(), 3);
    vm.zoom(kNaN, 2);
    vm.zoom(10, kNaN);
    vm.animateToPxPerMs(kNaN, 0);
    EXPECT_EQ(vm.pxPerMs(), 0.5);
    // Non-finite inputs map to 0 instead of an undefined integer conversion.
    EXPECT_EQ(vm.pxToMs(kNaN), 0);
    EXPECT_EQ(vm.msToPx(kInf), 0);
    vm.setViewportStartMs(kNaN);
    EXPECT_EQ(vm.viewportStartMs(), 0);
}

TEST(TimelineScale, ZoomingFlagFallsOnTheNextTurnAndSettlingOnlyInsideTheSignal) {
    TimelineViewModel vm;
    QSignalSpy zooming(&vm, &TimelineViewModel::zoomingChanged);
    bool settlingInside = false;
    QObject::connect(&vm, &TimelineViewModel::scaleChanged, [&] { settlingInside = vm.isScaleSettling(); });
    vm.setPxPerMs(0.1);
    vm.setPxPerMs(0.2);
    EXPECT_TRUE(settlingInside);
    EXPECT_FALSE(vm.isScaleSettling());
    EXPECT_EQ(zooming.count(), 1);
    EXPECT_TRUE(vm.zooming());
    QCoreApplication::processEvents();
    EXPECT_EQ(zooming.count(), 2);
    EXPECT_FALSE(vm.zooming());
}

TEST(TimelineScale, ZoomKeepsTheAnchorTimeAndContentXIgnoresSubPixelMoves) {
    TimelineViewModel vm;
    vm.setViewportStartMs(1234);
    const qlonglong anchorMs = vm.pxToMs(300);
    vm.zoom(300, 3.7);
    EXPECT_EQ(vm.pxToMs(300), anchorMs);
    QSignalSpy viewport(&vm, &TimelineViewModel::viewportChanged);
    vm.setViewportContentX(10.0);
    vm.setViewportContentX(10.4);
    EXPECT_EQ(vm.viewportContentX(), 10.0);
    vm.setViewportContentX(10.5);
    EXPECT_EQ(viewport.count(), 2);
    EXPECT_EQ(vm.desiredContentXForPlayhead(5000, 0), 0);
    EXPECT_EQ(vm.desiredContentXForPlayhead(kNaN, 800), 0);
}

TEST(TimelineRuler, StepsAndLabelsFollowTheScale) {
    struct Case {
        double pxPerMs;
        double firstMajorAfterZero; // the second major tick's time
        QString label;              // that tick's label
    };
    const std::vector<Case> cases = {
        {1.0, 2000.0 / 30, "2f"}, {0.1, 500, "15f"}, {0.041, 1000, "00:01"}, {0.02, 4000, "00:04"}};
    for (const Case &c : cases) {
        RulerInput in{c.pxPerMs, 1000, 0, 0, 3'600'000};
        const QVariantList ticks = rulerTicks(in);
        ASSERT_FALSE(ticks.isEmpty()) << c.pxPerMs;
        EXPECT_EQ(ticks.front().toMap()["label"].toString(), "0");
        QVariantMap second;
        for (int i = 1; i < ticks.size() && second.isEmpty(); ++i)
            if (ticks[i].toMap()["isMajor"].toBool())
                second = ticks[i].toMap();
        EXPECT_NEAR(second["ms"].toDouble(), c.firstMajorAfterZero, 1e-6) << c.pxPerMs;
        EXPECT_EQ(second["label"].toString(), c.label) << c.pxPerMs;
    }
    EXPECT_EQ(formatRulerTime(65000), "01:05");
    EXPECT_EQ(formatRulerTime(3723000), "1:02:03");
    EXPECT_TRUE(rulerTicks({0.041, 1000, 0, kNaN, 1000}).isEmpty());
}

class TimelineVmTest : public ::testing::Test, public TimelineEditFixture {
protected:
    TimelineViewModel vm{&session};
};

TEST_F(TimelineVmTest, ModelsAreCachedPerTrackAndOutOfRangeFallsBackToTheFirst) {
    EXPECT_EQ(vm.videoTrackCount(), 2);
    EXPECT_EQ(vm.photoTrackCount(), 1);
    EXPECT_EQ(vm.clipModelForVideoTrack(-1), vm.clipModelForVideoTrack(0));
    EXPECT_NE(vm.clipModelForVideoTrack(1), vm.clipModelForVideoTrack(0));
    EXPECT_EQ(vm.musicModelForAudioTrack(0), vm.musicModelForAudioTrack(0));
    EXPECT_EQ(vm.subtitleModelForTrack(7), vm.subtitleModelForTrack(0));
    EXPECT_EQ(qobject_cast<QAbstractItemModel *>(vm.clipModelForVideoTrack(1))->rowCount(), 2);
    EXPECT_EQ(vm.laneCountFor("video-1"), 2);
    EXPECT_EQ(vm.laneCountFor("nowhere"), 1);
    EXPECT_EQ(vm.subtitleTrackIndexForClip("t2"), 0);
}

TEST_F(TimelineVmTest, ExpansionFollowsFoldableTracksOnly) {
    QSignalSpy changed(&vm, &TimelineViewModel::trackExpandedChanged);
    vm.expandTrackForInsertedClip("o1");
    EXPECT_EQ(vm.expandedTrackUuid(), "video-1");
    EXPECT_TRUE(vm.anyTextOrPipExpanded());
    vm.expandTrackForInsertedClip("m1"); // main-track clips never fold or unfold
    EXPECT_EQ(vm.expandedTrackUuid(), "video-1");
    vm.setExpandedTrack(vm.foldableTrackUuidForClip("a1"));
    EXPECT_FALSE(vm.anyTextOrPipExpanded());
    vm.setTracksExpanded(true);
    vm.setExpandedTrack("text-0");
    EXPECT_EQ(vm.expandedTrackUuid(), "audio-0");
    vm.setTracksExpanded(false);
    EXPECT_TRUE(vm.expandedTrackUuid().isEmpty());
    EXPECT_EQ(changed.count(), 4);
}

TEST_F(TimelineVmTest, SplitClipSelectsTheLeftHalfAndUndoRestoresThePage) {
    auto *clips = qobject_cast<ClipListModel *>(vm.clipModelForVideoTrack(0));
    const std::string before = pageJson();
    session.setPlayheadUs(6 * kSec);
    ASSERT_TRUE(vm.splitClip());
    ASSERT_EQ(clips->rowCount(), 4);
    EXPECT_TRUE(clips->index(1, 0).data(ClipListModel::SelectedRole).toBool());
    EXPECT_EQ(session.selectedClipId(), clips->uuidAt(1));
    session.undo();
    EXPECT_EQ(pageJson(), before);
    EXPECT_EQ(clips->rowCount(), 3);
    // On a junction nothing covers the playhead strictly: refused, no entry.
    session.setSelectedClipId({});
    session.setPlayheadUs(8 * kSec);
    const size_t entries = session.commandStack().undoCount();
    EXPECT_FALSE(vm.splitClip());
    EXPECT_EQ(session.commandStack().undoCount(), entries);
}

TEST_F(TimelineVmTest, TrackRemovalIsOneUndoEntryAndRespectsLocks) {
    expectRoundTrip("remove overlay", [&] { ASSERT_TRUE(vm.removeVideoTrack("video-1")); });
    auto *music = vm.musicModelForAudioTrack(0);
    edit().setClipLocked("o2", true);
    EXPECT_FALSE(vm.removeVideoTrack("video-1"));
    EXPECT_EQ(vm.videoTrackCount(), 2);
    EXPECT_FALSE(vm.removeVideoTrack("video-0")); // the main track stays
    EXPECT_EQ(vm.musicModelForAudioTrack(0), music);
}

} // namespace
} // namespace jx::test

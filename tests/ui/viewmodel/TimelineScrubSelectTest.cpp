// The timeline view model's pointer side against a real session: scrubs
// coalesced into seeks (through a recording transport), the click model,
// junction queries and the clips under the playhead with the selection that
// follows them.

#include <deque>
#include <vector>

#include <gtest/gtest.h>

#include <QSignalSpy>
#include <QTest>

#include "session/TimelineEditFixture.h"
#include "ui/editor/timeline/viewmodel/TimelinePlaybackPort.h"
#include "ui/editor/timeline/viewmodel/TimelineViewModel.h"

namespace jx::test {
namespace {

// Records every transport call. A seek moves the session's playhead and
// reports completion at once, or, when `deferred`, only when the test calls
// completeSeek().
class RecordingTransport : public TimelinePlaybackPort {
public:
    explicit RecordingTransport(EditorSession &session) : session_(session) {}
    void pause() override {
        ++pauses;
        session_.setPlaying(false);
    }
    void seek(qlonglong ms) override {
        seeks.push_back(ms);
        session_.setPlayheadUs(ms * 1000);
        if (deferred)
            pending.push_back(ms);
        else
            Q_EMIT session_.seekCompleted(ms);
    }
    void setDisplayPositionMs(qlonglong ms) override {
        displays.push_back(ms);
        session_.setPlayheadUs(ms * 1000);
    }
    void setInteractiveScrub(bool on) override { scrubModes.push_back(on); }
    void completeSeek() {
        ASSERT_FALSE(pending.empty());
        const qlonglong ms = pending.front();
        pending.pop_front();
        Q_EMIT session_.seekCompleted(ms);
    }

    bool deferred = false;
    int pauses = 0;
    std::vector<qlonglong> seeks, displays;
    std::vector<bool> scrubModes;
    std::deque<qlonglong> pending;

private:
    EditorSession &session_;
};

class TimelineScrubSelect : public ::testing::Test, public TimelineEditFixture {
protected:
    TimelineScrubSelect() { vm.setPlaybackPort(&transport); }
    ~TimelineScrubSelect() override { vm.setPlaybackPort(nullptr); }
    void settle() { QTest::qWait(TimelineViewModel::kScrubSettleMs + 50); }

    RecordingTransport transport{session};
    TimelineViewModel vm{&session};
};

TEST_F(TimelineScrubSelect, ForwardScrubOfAThousandPositionsSeeksOnlyAtTheClipBoundaryAndOnSettle) {
    // m1 ends at 4000 ms. Positions 3500..4499: the first seeks, 4000 enters
    // m2 and seeks, every other step is under a second inside one clip.
    vm.beginScrub();
    for (int i = 0; i < 1000; ++i)
        vm.scrubTo(3500 + i);
    EXPECT_EQ(transport.displays.size(), 1000u) << "the shown position follows every step";
    EXPECT_EQ(transport.seeks, (std::vector<qlonglong>{3500, 4000}));
    vm.endScrub();
    EXPECT_EQ(transport.seeks.size(), 2u) << "the final seek waits for the settle";
    settle();
    EXPECT_EQ(transport.seeks, (std::vector<qlonglong>{3500, 4000, 4499}));
    EXPECT_EQ(transport.pauses, 1);
    EXPECT_EQ(transport.scrubModes, (std::vector<bool>{true, false}));
}

TEST_F(TimelineScrubSelect, BackwardScrubKeepsOneSeekInFlight) {
    // 1000 backward positions, the transport completes one seek per ten
    // positions: the first position seeks, each completion issues the newest
    // pending position, the settle adds the last one.
    transport.deferred = true;
    vm.beginScrub();
    for (int i = 0; i < 1000; ++i) {
        vm.scrubTo(999 - i);
        EXPECT_LE(transport.pending.size(), 1u);
        if (i % 10 == 9)
            transport.completeSeek();
    }
    EXPECT_EQ(transport.seeks.size(), 101u);
    EXPECT_EQ(transport.seeks.back(), 0);
    vm.endScrub();
    settle();
    EXPECT_EQ(transport.seeks.size(), 102u) << "the settle seeks even behind a seek in flight";
}

TEST_F(TimelineScrubSelect, ScrubClampsAndAResumedGestureStaysOne) {
    vm.scrubTo(-50);
    EXPECT_EQ(transport.displays.back(), 0);
    vm.scrubTo(999'999);
    EXPECT_EQ(transport.displays.back(), session.durationMs());
    transport.seeks.clear();
    vm.endScrub(); // without a gesture: nothing
    settle();
    EXPECT_TRUE(transport.seeks.empty());
    vm.beginScrub();
    vm.endScrub();
    QTest::qWait(50);
    vm.beginScrub(); // within the settle delay: the same scrub
    vm.endScrub();
    settle();
    EXPECT_EQ(transport.pauses, 1);
    EXPECT_EQ(transport.scrubModes, (std::vector<bool>{true, false}));
    EXPECT_EQ(transport.seeks.size(), 1u);
}

TEST_F(TimelineScrubSelect, AGestureWithoutPositionsDoesNotSeekToAnEarlierScrub) {
    vm.beginScrub();
    vm.scrubTo(2000);
    vm.endScrub();
    settle();
    session.setPlayheadUs(7'000'000); // playback or a click moved on
    transport.seeks.clear();
    vm.beginScrub();
    vm.endScrub();
    settle();
    EXPECT_TRUE(transport.seeks.empty());
    EXPECT_EQ(session.playheadMs(), 7000);
}

TEST_F(TimelineScrubSelect, ClickModelTable) {
    session.setPlayheadUs(10'000'000); // over m3, which the occupancy selects
    ASSERT_EQ(session.selectedClipId(), "m3");
    QSignalSpy armed(&vm, &TimelineViewModel::clickSeekArmed);
    struct Step {
        const char *name;
        QString id;
        double clickMs;
        QString selected, trim;
        qlonglong seek; // -1: none
    };
    const std::vector<Step> steps = {
        {"first click selects and seeks", "m1", 1234.9, "m1", "", 1234},
        {"second click enters edit mode", "m1", 2000, "m1", "m1", -1},
        {"click in edit mode only seeks", "m1", 2000, "m1", "m1", 2000},
        {"music goes to edit mode and seeks", "a1", 3000, "a1", "a1", 3000},
        {"overlay clip likewise", "o2", 4500, "o2", "o2", 4500},
        {"seek clamps to the project end", "m3", 90000, "m3", "", 12000},
        {"selectClip never seeks", "t1", -1, "t1", "t1", -1},
    };
    for (const Step &s : steps) {
        SCOPED_TRACE(s.name);
        transport.seeks.clear();
        vm.selectClipAt(s.id, s.clickMs);
        EXPECT_EQ(session.selectedClipId(), s.selected);
        EXPECT_EQ(session.trimClipId(), s.trim);
        if (s.seek < 0)
            EXPECT_TRUE(transport.seeks.empty());
        else
            EXPECT_EQ(transport.seeks, std::vector<qlonglong>{s.seek});
    }
    EXPECT_GE(armed.count(), 4);
    vm.selectClipAt({}, 100);
    EXPECT_TRUE(session.selectedClipId().isEmpty());
}

TEST_F(TimelineScrubSelect, ClickOnTheClipUnderThePlayheadWhilePlayingPausesWithoutSeeking) {
    session.setPlayheadUs(5'000'000); // m2 and o2 occupy it
    ASSERT_TRUE(vm.isVideoClipUnderPlayhead("m2"));
    session.setPlaying(true);
    vm.selectClipAt("m2", 6000);
    EXPECT_FALSE(session.playing());
    EXPECT_EQ(transport.pauses, 1);
    EXPECT_TRUE(transport.seeks.empty());
    EXPECT_EQ(session.trimClipId(), "m2") << "under the playhead counts as selected already";
}

TEST_F(TimelineScrubSelect, JunctionsAndTransitionRequests) {
    EXPECT_EQ(vm.junctionRightSliceUuid("m1", true), "");
    EXPECT_EQ(vm.junctionRightSliceUuid("m1", false), "m2");
    EXPECT_EQ(vm.junctionRightSliceUuid("m2", true), "m2");
    EXPECT_EQ(vm.junctionRightSliceUuid("m3", false), "");
    EXPECT_EQ(vm.junctionRightSliceUuid("o1", false), "");
    EXPECT_FALSE(vm.hasLeftNeighborMain("o1"));
    EXPECT_TRUE(vm.hasRightNeighborMain("m2"));
    EXPECT_TRUE(vm.isLastMainTrackSlice("m3"));
    EXPECT_EQ(vm.mainTrackHandleIconBasename("m1", false), "") << "a junction without a transition";
    page().videoTracks[0].items[1].transition.type = 3;
    EXPECT_EQ(vm.mainTrackHandleIconBasename("m1", false), "small_dissolve.svg");
    EXPECT_EQ(vm.mainTrackHandleIconBasename("m2", true), "small_dissolve.svg");
    EXPECT_EQ(vm.mainLaneClipCount(), 3);

    QSignalSpy junction(&vm, &TimelineViewModel::transitionRequested);
    QSignalSpy head(&vm, &TimelineViewModel::headTransitionRequested);
    vm.requestTransitionAt("m1"); // the first slice is no junction
    vm.requestTransitionAt("o1");
    EXPECT_EQ(junction.count(), 0);
    vm.requestTransitionAt("m2");
    vm.requestHeadTransition();
    EXPECT_EQ(junction.count(), 1);
    EXPECT_EQ(head.count(), 1);

    const QVariantMap range = vm.clipTimeRangeMs("t2");
    EXPECT_EQ(range.value("startMs").toDouble(), 3000);
    EXPECT_EQ(range.value("durationMs").toDouble(), 2000);
    EXPECT_TRUE(vm.clipTimeRangeMs("nowhere").isEmpty());
}

TEST_F(TimelineScrubSelect, OccupancyTableAndTheSelectionThatFollows) {
    // Main m1 [0,4) m2 [4,8) m3 [8,12) s; overlays o1 [1,3) and o2 [2,5) s.
    struct Case {
        qlonglong ph;
        QStringList ids;
        bool onMain;
    };
    const std::vector<Case> cases = {
        {3999, {"m1", "o2"}, true}, {4000, {"m2", "o2"}, true}, {5000, {"m2"}, true},
        {12000, {"m3"}, true} /* the main track's end is inclusive */, {12001, {}, false}, {-5, {"m1"}, true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.ph);
        session.setPlayheadUs(c.ph * 1000);
        EXPECT_EQ(vm.playheadOccupyingVideoClipIds(), c.ids);
        EXPECT_EQ(vm.playheadOnMainLaneClip(), c.onMain);
    }
    session.setPlayheadUs(1'500'000);
    EXPECT_EQ(session.selectedClipId(), "m1") << "an empty selection takes the main clip";
    session.setPlayheadUs(6'000'000);
    EXPECT_EQ(session.selectedClipId(), "m2") << "a main-track selection follows";
    session.setPlayheadUs(8'000'000);
    EXPECT_EQ(session.selectedClipId(), "m2") << "parked on the selected clip's end it stays";
    session.setSelectedClipId("o1");
    session.setPlayheadUs(10'000'000);
    EXPECT_EQ(session.selectedClipId(), "o1") << "an overlay selection is not moved";
    session.setSelectedClipId("m1");
    session.setTrimClipId("m1");
    session.setPlayheadUs(5'000'000);
    EXPECT_EQ(session.selectedClipId(), "m1") << "no change while a clip is in edit mode";
    session.setTrimClipId({});
    session.setPlayheadUs(13'000'000);
    EXPECT_TRUE(session.selectedClipId().isEmpty()) << "past the main track the selection clears";
}

TEST_F(TimelineScrubSelect, TenStructuralSignalsCauseOneRefresh) {
    session.setPlayheadUs(500'000); // only m1; o1 starts at 1 s
    QSignalSpy changed(&vm, &TimelineViewModel::playheadOccupancyChanged);
    // Nine moves of o1 between 0 and 1 s and one more signal: refreshed one by
    // one the list would change nine times; coalesced it changes once.
    for (int i = 0; i < 9; ++i) {
        page().videoTracks[1].items[0].startTimeUs = i % 2 == 0 ? 0 : 1'000'000;
        Q_EMIT session.clipChanged(session.currentPageId(), 0, -2, "video-1");
    }
    Q_EMIT session.subtitleTrackBatchChanged("text-0");
    EXPECT_EQ(changed.count(), 0) << "nothing runs before the event loop turns";
    QCoreApplication::processEvents();
    EXPECT_EQ(changed.count(), 1);
    EXPECT_EQ(vm.playheadOccupyingVideoClipIds(), (QStringList{"m1", "o1"}));
    QCoreApplication::processEvents();
    EXPECT_EQ(changed.count(), 1);
}

} // namespace
} // namespace jx::test

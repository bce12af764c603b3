// Moves, trims and lane compaction of the drag controller on a small page,
// each checked for its result and for an exact undo and redo.

#include <functional>

#include <gtest/gtest.h>

#include "session/TimelineEditFixture.h"
#include "support/LogCapture.h"

using namespace jx;
using namespace jx::test;

namespace {

constexpr double kZoom = 0.1; // px per ms: one pixel is 10 ms

class DragTest : public ::testing::Test, public TimelineEditFixture {
public:
    void SetUp() override {
        // o2 is a photo, so its head can grow past its source.
        videoTrack(1).items[1].mediaInfo.type = kMediaTypePhoto;
    }
    void move(const char *id, double dxPx, double dyPx, int targetLane, const char *mode = "insert",
              int rowHint = -1) {
        drag().beginMoveSlice(id, -1);
        drag().updateMoveSlice(dxPx, dyPx, kZoom);
        drag().endMoveSlice(true, rowHint, targetLane, mode);
    }
    const VideoSlice &slice(const char *id) { return *session.findVideoSlice(id); }
    const MusicItem &music(const char *id) { return *session.findMusicItem(id); }
    const SubtitleItem &text(const char *id) { return *session.findSubtitleItem(id); }
};

TEST_F(DragTest, MovesLandWhereTheRulesSayAndUndoExactly) {
    struct Case {
        const char *name;
        std::function<void(DragTest &)> gesture;
        std::function<void(DragTest &)> check;
    };
    const std::vector<Case> cases = {
        {"overlay right by 3 s snaps its end onto the music end",
         [](DragTest &t) { t.move("o1", 297, 0, -1); },
         [](DragTest &t) {
             EXPECT_EQ(t.slice("o1").startTimeUs, 4 * kSec);
             EXPECT_EQ(t.slice("o1").laneIndex, 0);
             EXPECT_TRUE(t.slice("o1").lanePinned);
             EXPECT_EQ(t.session.undoText(), "Trim Clip") << "no bumps: no macro";
         }},
        {"overlay near 0 snaps to exactly 0",
         [](DragTest &t) { t.move("o1", -95, 0, -1); },
         [](DragTest &t) { EXPECT_EQ(t.slice("o1").startTimeUs, 0); }},
        {"overlay dropped onto lane 1 bumps the item there up",
         [](DragTest &t) { t.move("o1", 0.5, 30, 1); },
         [](DragTest &t) {
             EXPECT_EQ(t.slice("o1").laneIndex, 1);
             EXPECT_EQ(t.slice("o2").laneIndex, 2);
             EXPECT_EQ(t.session.undoText(), "Insert slice with cascade");
         }},
        {"music keeps its source in-point and snaps onto a main edge",
         [](DragTest &t) { t.move("a1", 203, 0, -1); },
         [](DragTest &t) {
             EXPECT_EQ(t.music("a1").startTimeUs, 2 * kSec);
             EXPECT_EQ(t.music("a1").beginUs, 0);
             EXPECT_EQ(t.music("a1").sliceDurationUs, 6 * kSec);
         }},
        {"subtitle changes lane at 11 px of vertical travel",
         [](DragTest &t) { t.move("t2", 0.5, 11, 1); },
         [](DragTest &t) { EXPECT_EQ(t.text("t2").laneIndex, 1); }},
        {"main card drag to slot 2 reorders the track end to end",
         [](DragTest &t) { t.move("m1", 0, 0, -1, "insert", 2); },
         [](DragTest &t) {
             EXPECT_EQ(t.slice("m2").startTimeUs, 0);
             EXPECT_EQ(t.slice("m3").startTimeUs, 4 * kSec);
             EXPECT_EQ(t.slice("m1").startTimeUs, 8 * kSec);
         }},
        {"a slot hint past the end is capped at the last slot",
         [](DragTest &t) { t.move("m1", 0, 0, -1, "insert", 9); },
         [](DragTest &t) { EXPECT_EQ(t.slice("m1").startTimeUs, 8 * kSec); }},
        {"main drag without a hint moves one row past one centre",
         [](DragTest &t) { t.move("m1", 450, 0, -1); },
         [](DragTest &t) { EXPECT_EQ(t.page().videoTracks[0].items[1].uuid, "m1"); }},
    };
    for (const Case &c : cases) {
        expectRoundTrip(c.name, [&] {
            c.gesture(*this);
            EXPECT_FALSE(drag().isMoving());
            c.check(*this);
        });
        session.commandStack().clear();
    }
}

TEST_F(DragTest, MovesThatChangeNothingPushNothing) {
    const std::string before = pageJson();
    move("t2", 0, 10.9, 1); // below 11 px the subtitle keeps its lane
    move("m1", 0, 0, -1, "insert", 0);
    move("o1", 0, 0, -1);
    drag().beginMoveSlice("o1", -1);
    drag().endMoveSlice(true, -1, -1, "insert"); // never updated: cancels
    EXPECT_EQ(session.commandStack().undoCount(), 0u);
    EXPECT_EQ(pageJson(), before);
}

TEST_F(DragTest, SnapGuideFollowsTheDragAndClearsOnCancel) {
    QSignalSpy guide(&session, &EditorSession::absorbGuideChanged);
    drag().beginMoveSlice("o1", -1);
    drag().updateMoveSlice(-95, 0, kZoom);
    EXPECT_DOUBLE_EQ(session.absorbGuideMs(), 0.0);
    EXPECT_DOUBLE_EQ(session.movingSliceDxPx(), -100.0);
    EXPECT_EQ(session.movingSliceKind(), "photo");
    drag().endMoveSlice(false, -1, -1, "insert");
    EXPECT_DOUBLE_EQ(session.absorbGuideMs(), -1.0);
    EXPECT_EQ(guide.size(), 2);

    drag().beginMoveSlice("m2", -1); // main-track moves never snap
    drag().updateMoveSlice(-395, 0, kZoom);
    EXPECT_DOUBLE_EQ(session.absorbGuideMs(), -1.0);
    EXPECT_DOUBLE_EQ(session.movingSliceDxPx(), -395.0);
}

TEST_F(DragTest, LockedAndBlankItemsDoNotMove) {
    page().videoTracks[1].items[0].lockedInEditor = true;
    LogCapture log;
    drag().beginMoveSlice("o1", -1);
    EXPECT_FALSE(drag().isMoving());
    EXPECT_TRUE(log.contains("beginMoveSlice: clip 'o1' is locked"));
    page().videoTracks[0].items[0].mediaInfo.type = kMediaTypeBlank;
    drag().beginMoveSlice("m1", -1);
    EXPECT_FALSE(drag().isMoving());
}

TEST_F(DragTest, LaneHintsAboveOneHundredAreIgnored) {
    drag().beginMoveSlice("o2", 100);
    EXPECT_EQ(drag().movingSliceLane(), 100);
    drag().beginMoveSlice("o2", 101);
    EXPECT_EQ(drag().movingSliceLane(), 1);
    drag().beginMoveSlice("o2", -1);
    EXPECT_EQ(drag().movingSliceLane(), 1);
}

TEST_F(DragTest, CancelReopensTheBubbleOfANonMainItem) {
    session.setTrimClipId("o1");
    drag().beginMoveSlice("o1", -1);
    EXPECT_TRUE(session.trimClipId().isEmpty());
    drag().endMoveSlice(false, -1, -1, "insert");
    EXPECT_EQ(session.trimClipId(), "o1");
}

TEST_F(DragTest, PlayheadPastTheNewContentEndIsPulledBack) {
    page().audioTracks[0].items[0].startTimeUs = 10 * kSec; // a1 ends last, at 16 s
    reindex();
    session.setPlayheadUs(15 * kSec);
    move("a1", -800, 0, -1); // to 2 s: the content now ends at 12 s
    EXPECT_EQ(session.playheadUs(), 12 * kSec);
}

TEST_F(DragTest, TrimsGiveTheRuleLengthsAndUndoExactly) {
    struct Case {
        const char *name;
        const char *id;
        bool left;
        qlonglong dxMs;
        std::function<void(DragTest &)> check;
    };
    const std::vector<Case> cases = {
        {"main tail shrink ripples the later slices", "m2", false, -1000,
         [](DragTest &t) {
             EXPECT_EQ(t.slice("m2").displayDurationUs, 3 * kSec);
             EXPECT_EQ(t.slice("m3").startTimeUs, 7 * kSec);
         }},
        {"main head shrink moves the slice and those before it right", "m2", true, 1000,
         [](DragTest &t) {
             EXPECT_EQ(t.slice("m1").startTimeUs, 1 * kSec);
             EXPECT_EQ(t.slice("m2").startTimeUs, 5 * kSec);
             EXPECT_EQ(t.slice("m2").beginUs, 1 * kSec);
             EXPECT_EQ(t.slice("m3").startTimeUs, 8 * kSec);
         }},
        {"photo head extension stops at time 0", "o2", true, -3000,
         [](DragTest &t) {
             EXPECT_EQ(t.slice("o2").startTimeUs, 0);
             EXPECT_EQ(t.slice("o2").displayDurationUs, 5 * kSec);
         }},
        {"music tail grows within its source", "a1", false, 2000,
         [](DragTest &t) { EXPECT_EQ(t.music("a1").sliceDurationUs, 8 * kSec); }},
        {"subtitle tail stops at the next caption of its lane", "t1", false, 2000,
         [](DragTest &t) { EXPECT_EQ(t.text("t1").endTimeUs, 3 * kSec); }},
        {"subtitle head keeps 50 ms", "t2", true, 5000,
         [](DragTest &t) { EXPECT_EQ(t.text("t2").startTimeUs, 5 * kSec - 50'000); }},
    };
    for (const Case &c : cases) {
        expectRoundTrip(c.name, [&] {
            drag().beginTrim(c.id);
            c.left ? drag().trimSliceLeft(c.dxMs / 2, 0.0) : drag().trimSliceRight(c.dxMs / 2, 0.0);
            c.left ? drag().trimSliceLeft(c.dxMs, 0.0) : drag().trimSliceRight(c.dxMs, 0.0);
            drag().endTrim(false, c.left);
            EXPECT_FALSE(drag().isTrimming());
            c.check(*this);
        });
        session.commandStack().clear();
    }
}

TEST_F(DragTest, TrimEndingWhereItBeganPushesNothing) {
    const std::string before = pageJson();
    drag().beginTrim("o1");
    drag().trimSliceRight(500, 0.0);
    drag().trimSliceRight(0, 0.0);
    drag().endTrim(false, false);
    EXPECT_EQ(session.commandStack().undoCount(), 0u);
    EXPECT_EQ(pageJson(), before);
}

TEST_F(DragTest, TrimWhoseItemVanishedPutsTheRippledTrackBack) {
    drag().beginTrim("m2");
    drag().trimSliceRight(-1000, 0.0);
    ASSERT_EQ(slice("m3").startTimeUs, 7 * kSec);
    auto &main = page().videoTracks[0].items;
    main.erase(main.begin() + 1); // something else removed the slice mid-drag
    reindex();
    drag().endTrim(false, false);
    EXPECT_EQ(slice("m3").startTimeUs, 8 * kSec);
    EXPECT_EQ(session.commandStack().undoCount(), 0u);
    EXPECT_FALSE(drag().isTrimming());
}

TEST_F(DragTest, CompactionFoldsIntoTheLastEditOrStandsAlone) {
    // Spread the overlay items over lanes 0 and 3 with no overlap.
    auto spread = [this] {
        auto &items = page().videoTracks[1].items;
        items[1].startTimeUs = 6 * kSec;
        items[1].laneIndex = 3;
        items[1].lanePinned = false;
        reindex();
    };
    spread();
    session.drag()->compactNonMainTrack("video-1");
    EXPECT_EQ(slice("o2").laneIndex, 0);
    EXPECT_TRUE(slice("o2").lanePinned);
    EXPECT_EQ(session.undoText(), "Compact track lanes") << "an empty stack gives it its own entry";
    session.undo();
    EXPECT_EQ(slice("o2").laneIndex, 3);
    EXPECT_FALSE(slice("o2").lanePinned);

    // Folded into the edit on top: one undo reverts both.
    session.commandStack().clear();
    ASSERT_TRUE(edit().removeSubtitleClip("t2"));
    session.drag()->compactNonMainTrack("video-1");
    EXPECT_EQ(session.commandStack().undoCount(), 1u);
    session.undo();
    EXPECT_EQ(slice("o2").laneIndex, 3);
    EXPECT_NE(session.findSubtitleItem("t2"), nullptr);

    // With a redo entry waiting, folding would let that redo replay against
    // another state: the compaction stands alone and the redo goes.
    ASSERT_TRUE(session.commandStack().canRedo());
    const size_t entries = session.commandStack().undoCount();
    session.drag()->compactNonMainTrack("video-1");
    EXPECT_EQ(session.commandStack().undoCount(), entries + 1);
    EXPECT_FALSE(session.commandStack().canRedo());

    // Already packed and pinned: nothing more.
    session.drag()->compactNonMainTrack("video-1");
    EXPECT_EQ(session.commandStack().undoCount(), entries + 1);
}

} // namespace

namespace {

TEST_F(DragTest, LinkedTailTrimDeletesAnOverlayLeftTooShortInTheSameEntry) {
    VideoSlice still = makeSlice("p", 3 * kSec, 500'000, 2, true);
    still.mediaInfo.type = kMediaTypePhoto;
    page().videoTracks[1].items.push_back(still);
    reindex();
    ASSERT_TRUE(session.linkLayersEnabled());
    expectRoundTrip("m1 tail -1 s", [&] {
        drag().beginTrim("m1");
        drag().trimSliceRight(-1000, 0.0);
        drag().endTrim(false, false);
        EXPECT_EQ(session.findVideoSlice("p"), nullptr) << "50 ms left of it: deleted";
        EXPECT_EQ(session.findVideoSlice("m2")->startTimeUs, 3 * kSec);
        EXPECT_EQ(text("t2").startTimeUs, 2'950'000) << "the caption follows its section";
        EXPECT_EQ(session.undoText(), "Trim Slice");
    });
}

} // namespace

namespace {

TEST_F(DragTest, PreviewTrimAppliesLiveWithoutAnEntry) {
    EXPECT_FALSE(drag().previewSliceTrim("m2", 0, 4 * kSec, 4 * kSec)) << "unchanged values apply nothing";
    EXPECT_FALSE(drag().previewSliceTrim("nope", 0, 1, 1));
    EXPECT_TRUE(drag().previewSliceTrim("m2", 0, 3 * kSec, 3 * kSec));
    EXPECT_EQ(slice("m2").displayDurationUs, 3 * kSec);
    EXPECT_EQ(slice("m3").startTimeUs, 7 * kSec);
    EXPECT_EQ(session.commandStack().undoCount(), 0u);
}

} // namespace

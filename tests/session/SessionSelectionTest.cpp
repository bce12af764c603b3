// Selection, edit mode and keyboard navigation of the editing session.

#include <gtest/gtest.h>

#include "session/SessionqFixture.h"

using namespace jx;
using namespace jx::test;

namespace {

// Main track m1 [0,3) m2 [3,7) m3 [7,10); overlay 1: o1a [0,2); overlay 2: o2a [4,6);
// audio: a1 [1,5) (source longer than its span); text: t1 [0,1) t2 [5,8).
class SelectionTest : public ::testing::Test, public OpenSessionFixture {
protected:
    void SetUp() override {
        videoTrack(0).items = {makeSlice("m1", 0, 3 * kSec), makeSlice("m2", 3 * kSec, 4 * kSec),
                               makeSlice("m3", 7 * kSec, 3 * kSec)};
        videoTrack(1).items = {makeSlice("o1a", 0, 2 * kSec)};
        videoTrack(2).items = {makeSlice("o2a", 4 * kSec, 2 * kSec)};
        auto music = makeMusic("a1", 1 * kSec, 4 * kSec);
        music.durationUs = 60 * kSec;
        audioTrack(0).items = {music};
        subtitleTrack(0).items = {makeText("t2", 5 * kSec, 8 * kSec), makeText("t1", 0, 1 * kSec)};
        reindex();
        session.setSelectedClipIdFromUserClick(QString());
        session.setTrimClipId(QString());
    }
    std::string sel() const { return session.selectedClipId().toStdString(); }
    std::string trim() const { return session.trimClipId().toStdString(); }
};

TEST_F(SelectionTest, SelectionSettersAndSignals) {
    SignalLog log(session);
    session.applySelection("m2", false);
    EXPECT_EQ(sel(), "m2");
    EXPECT_FALSE(session.previewSelectionFrameVisible()); // not a gesture
    session.setTrimClipId("a1");
    EXPECT_EQ(sel(), "a1");
    EXPECT_EQ(trim(), "a1");
    session.applySelection("m1", true); // a gesture elsewhere ends edit mode
    EXPECT_EQ(trim(), "");
    EXPECT_TRUE(session.previewSelectionFrameVisible());
    session.setTrimClipId("m1");
    session.setTrimClipId(QString()); // ends edit mode, keeps the selection
    EXPECT_EQ(sel(), "m1");
    EXPECT_EQ(trim(), "");
    session.setSelectedClipId("m1"); // unchanged: no signal
    EXPECT_EQ(log.count("selectedClipIdChanged"), 3);
    EXPECT_EQ(log.count("trimClipIdChanged"), 4);
    EXPECT_EQ(log.count("previewSelectionFrameVisibleChanged"), 1);

    QSignalSpy clicks(&session, &EditorSession::clipSelectedByUserClick);
    session.setSelectedClipIdFromUserClick("m1"); // same id: still reported as a click
    EXPECT_EQ(clicks.size(), 1);
}

TEST_F(SelectionTest, EmptyAreaAndChromeClicks) {
    struct Case {
        const char *name;
        const char *selected;
        const char *inEditMode;
        int64_t playheadUs;
        bool chrome; // clearSelectionFromChrome instead of onEmptyAreaClicked
        const char *expectSelected;
        const char *expectTrim;
        bool expectFrame;
    };
    const std::vector<Case> cases = {
        {"nothing in edit mode: nothing changes", "a1", "", 4 * kSec, false, "a1", "", true},
        {"music in edit mode: main clip under playhead", "a1", "a1", 4 * kSec, false, "m2", "", true},
        {"main clip in edit mode: only leaves edit mode", "m1", "m1", 4 * kSec, false, "m1", "", true},
        {"text in edit mode, playhead past the main end", "t2", "t2", 11 * kSec, false, "", "", false},
        {"chrome tap snaps to the main track", "t1", "", 8 * kSec, true, "m3", "", true},
        {"chrome tap in a gap empties the selection", "m1", "m1", 12 * kSec, true, "", "", false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        session.setPlayheadUs(c.playheadUs);
        session.setSelectedClipIdFromUserClick(c.selected);
        if (*c.inEditMode)
            session.setTrimClipId(c.inEditMode);
        if (c.chrome)
            session.clearSelectionFromChrome();
        else
            session.onEmptyAreaClicked();
        EXPECT_EQ(sel(), c.expectSelected);
        EXPECT_EQ(trim(), c.expectTrim);
        EXPECT_EQ(session.previewSelectionFrameVisible(), c.expectFrame);
        session.setTrimClipId(QString());
    }
}

TEST_F(SelectionTest, RemapFollowsTheReplacedItem) {
    session.setTrimClipId("m2");
    session.remapSelectionUuid("m2", "m2b");
    EXPECT_EQ(sel(), "m2b");
    EXPECT_EQ(trim(), "m2b");
    QSignalSpy clicks(&session, &EditorSession::clipSelectedByUserClick);
    session.remapSelectionUuid("m2b", QString());
    EXPECT_EQ(sel(), "");
    EXPECT_EQ(trim(), "");
    EXPECT_EQ(clicks.size(), 1);
    session.remapSelectionUuid(QString(), "x"); // nothing
    EXPECT_EQ(sel(), "");
}

TEST_F(SelectionTest, AdjacentAndEdgeNavigation) {
    struct Case {
        const char *name;
        const char *from;
        int row;
        int track;
        bool music, text, photo;
        int64_t playheadUs;
        bool moved;
        const char *expectSelected;
        int64_t expectPlayheadUs;
    };
    const std::vector<Case> cases = {
        {"next on the main track seeks to it", "m1", 1, 0, false, false, false, 0, true, "m2", 3 * kSec},
        {"previous on the main track", "m3", -1, 0, false, false, false, 9 * kSec, true, "m2", 3 * kSec},
        {"past the last clip", "m3", 1, 0, false, false, false, 8 * kSec, false, "", 8 * kSec},
        {"music hidden: not navigable", "a1", 1, 0, false, false, false, 0, false, "", 0},
        {"text rows follow start order", "t1", 1, 0, false, true, false, 0, true, "t2", 5 * kSec},
        {"up from main skips an overlay gap", "m2", 0, -1, false, false, true, 5 * kSec, true, "o2a", 5 * kSec},
        {"up from main to the first overlay", "m1", 0, -1, false, false, true, 1 * kSec, true, "o1a", 1 * kSec},
        {"up with nothing under the playhead", "m3", 0, -1, false, false, true, 8 * kSec, false, "", 8 * kSec},
        {"music counts only inside its timeline span", "t2", 0, -1, true, true, false, 5500000, false, "",
         5500000},
        {"music under the playhead", "t1", 0, -1, true, true, false, 2 * kSec, true, "a1", 2 * kSec},
        {"down from text to main", "t2", 0, 1, true, true, true, 6 * kSec, true, "m2", 6 * kSec},
        {"no delta", "m1", 0, 0, true, true, true, 0, false, "", 0},
        {"unknown uuid", "nope", 1, 0, true, true, true, 0, false, "", 0},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        session.setSelectedClipId(QString());
        session.setPlayheadUs(c.playheadUs);
        EXPECT_EQ(session.selectAdjacentSlice(c.from, c.row, c.track, c.music, c.text, c.photo), c.moved);
        EXPECT_EQ(sel(), c.expectSelected);
        EXPECT_EQ(session.playheadUs(), c.expectPlayheadUs);
    }

    // Edit mode follows a moved selection; the preview frame is not touched.
    session.setTrimClipId("m1");
    const bool frame = session.previewSelectionFrameVisible();
    EXPECT_TRUE(session.selectAdjacentSlice("m1", 1, 0, false, false, false));
    EXPECT_EQ(trim(), "m2");
    EXPECT_EQ(session.previewSelectionFrameVisible(), frame);

    EXPECT_TRUE(session.selectTrackEdgeSlice("m2", true));
    EXPECT_EQ(trim(), "m3");
    EXPECT_FALSE(session.selectTrackEdgeSlice("m3", true)); // already the last
    session.setTrimClipId(QString());
    EXPECT_TRUE(session.selectTrackEdgeSlice("t2", false));
    EXPECT_EQ(sel(), "t1");
    EXPECT_EQ(trim(), "");
    EXPECT_FALSE(session.selectTrackEdgeSlice("t1", false));
}

TEST_F(SelectionTest, EditPointJumpsAndSelectedEnd) {
    struct Case {
        int64_t playheadUs;
        bool prev;
        bool next;
    };
    const std::vector<Case> cases = {
        {0, false, true}, {2999500, false, true}, {3 * kSec, true, true}, {6999999, true, true}, {7 * kSec, true, false},
    };
    for (const Case &c : cases) {
        session.setPlayheadUs(c.playheadUs);
        EXPECT_EQ(session.canJumpToPrevEdit(), c.prev) << c.playheadUs;
        EXPECT_EQ(session.canJumpToNextEdit(), c.next) << c.playheadUs;
    }
    videoTrack(0).items = {makeSlice("only", 2 * kSec, 3 * kSec)};
    reindex();
    for (int64_t t : std::vector<int64_t>{0, 1999000, 2 * kSec, 4 * kSec}) {
        session.setPlayheadUs(t);
        EXPECT_FALSE(session.canJumpToPrevEdit());
        EXPECT_EQ(session.canJumpToNextEdit(), t < 2 * kSec) << t;
    }
    session.setSelectedClipId("only");
    EXPECT_EQ(session.selectedMainTrackSliceEndMs(), 5000);
    session.setSelectedClipId("a1");
    EXPECT_EQ(session.selectedMainTrackSliceEndMs(), -1);
}

TEST_F(SelectionTest, TrimSelectionSeeksOnlyWhenOutside) {
    QSignalSpy clicks(&session, &EditorSession::clipSelectedByUserClick);
    session.setPlayheadUs(4 * kSec);
    session.selectClipForTrim("m2", 3 * kSec, 4 * kSec);
    EXPECT_EQ(trim(), "m2");
    EXPECT_TRUE(session.previewSelectionFrameVisible());
    EXPECT_EQ(session.playheadUs(), 4 * kSec);
    session.selectClipForTrim("m3", 7 * kSec, 3 * kSec);
    EXPECT_EQ(session.playheadUs(), 7 * kSec);
    session.selectClipForTrimAtMs("o1a", 1500);
    EXPECT_EQ(trim(), "o1a");
    EXPECT_EQ(session.playheadUs(), 1500 * 1000);
    EXPECT_EQ(clicks.size(), 3);
}

} // namespace

// Project canvas size with overlay fit, following the first clip, and the
// panel trim of a slice.

#include <gtest/gtest.h>

#include "editor/LambdaCommand.h"
#include "session/SessionqFixture.h"
#include "support/LogCapture.h"

using namespace jx;
using namespace jx::test;

namespace {

class CanvasTest : public ::testing::Test, public OpenSessionFixture {
protected:
    void SetUp() override {
        page().renderRatioWidth = 1920;
        page().renderRatioHeight = 1080;
        page().mFrameType = 2000;
        reindex();
    }
    QSize canvas() const { return session.projectCanvasSize(); }
};

TEST_F(CanvasTest, PresetsAreUndoable) {
    LogCapture log;
    EXPECT_FALSE(session.setProjectCanvasSize(0, 1080));
    EXPECT_TRUE(log.contains("setProjectCanvasSize: bad dimensions 0x1080"));

    EXPECT_TRUE(session.setProjectCanvasSize(1920, 1080));       // unchanged
    EXPECT_TRUE(session.setProjectCanvasSize(1920, 1080, 2000)); // unchanged
    EXPECT_EQ(session.commandStack().undoCount(), 0u);

    EXPECT_TRUE(session.setProjectCanvasSize(1920, 1080, 2001));
    EXPECT_EQ(session.projectFrameType(), 2001);
    EXPECT_EQ(session.commandStack().undoCount(), 1u);
    session.undo();
    EXPECT_EQ(session.projectFrameType(), 2000);

    // Without a preset the size decides it.
    const std::vector<std::tuple<int, int, int>> sizes = {
        {1080, 1350, 2011}, {1080, 1920, 2004}, {1080, 1080, 2002}, {1440, 1080, 2005}, {1080, 1440, 2006},
        {1080, 1620, 2012}, {1620, 1080, 2013}, {1920, 1080, 2001}, {2520, 1080, 2000},
    };
    for (auto [w, h, type] : sizes) {
        EXPECT_TRUE(session.setProjectCanvasSize(w, h));
        EXPECT_EQ(session.projectFrameType(), type) << w << "x" << h;
        EXPECT_EQ(canvas(), QSize(w, h));
    }
}

TEST_F(CanvasTest, OverlayCutOffByTheNewCanvasIsFittedInTheSameEntry) {
    auto wide = makeSlice("wide", 0, kSec);
    wide.transform.posXNorm = 0.9; // its right half leaves a portrait canvas
    wide.transform.rotationDeg = 30;
    wide.transform.scale = 0.5;
    wide.scaleMode = kScaleModeFill;
    auto inside = makeSlice("inside", 0, kSec);
    inside.transform.scale = 0.3;
    auto oldBase = makeSlice("v1", 0, kSec); // version 1: measured against the whole canvas
    oldBase.transform.pipBaseRectVersion = 1;
    oldBase.mediaInfo.imageWidth = 100;
    oldBase.mediaInfo.imageHeight = 100;
    videoTrack(1).items = {wide, inside, oldBase};
    reindex();
    const TransformModel before = wide.transform;

    ASSERT_TRUE(session.setProjectCanvasSize(1080, 1920, -1));
    EXPECT_EQ(session.commandStack().undoCount(), 1u);
    const VideoSlice *w = session.findVideoSlice("wide");
    EXPECT_EQ(w->scaleMode, kScaleModeFit);
    EXPECT_EQ(w->transform.posXNorm, 0.5);
    EXPECT_EQ(w->transform.scale, 1.0);
    EXPECT_EQ(w->transform.rotationDeg, 30);
    EXPECT_EQ(w->transform.pipBaseRectVersion, 2);
    EXPECT_EQ(session.findVideoSlice("inside")->transform.scale, 0.3);
    EXPECT_EQ(session.findVideoSlice("v1")->transform.pipBaseRectVersion, 1); // the whole canvas fits

    session.undo();
    EXPECT_EQ(canvas(), QSize(1920, 1080));
    EXPECT_EQ(session.findVideoSlice("wide")->transform, before);
    EXPECT_EQ(session.findVideoSlice("wide")->scaleMode, kScaleModeFill);
}

TEST_F(CanvasTest, JoinsAnOpenMacroWithoutClosingIt) {
    session.commandStack().beginMacro("Panel");
    ASSERT_TRUE(session.setProjectCanvasSize(1080, 1080, -1));
    EXPECT_TRUE(session.commandStack().isMacroOpen());
    session.commandStack().endMacro();
    EXPECT_EQ(session.commandStack().undoText(), "Panel");
}

TEST_F(CanvasTest, FollowsTheFirstMainClipWhileOriginal) {
    struct Case {
        int w, h;
        const char *name;
        QSize expect;
    };
    const std::vector<Case> cases = {
        {640, 360, "", QSize(960, 540)},        {300, 200, "", QSize(810, 540)},
        {1081, 1921, "", QSize(1082, 1922)},    {1920, 1080, "", QSize(1920, 1080)},
        {500, 500, "white.png", QSize(1000, 1000)}, {0, 0, "", QSize(1080, 1080)},
    };
    for (const Case &c : cases) {
        auto first = makeSlice("first", 0, kSec);
        first.mediaInfo.imageWidth = c.w;
        first.mediaInfo.imageHeight = c.h;
        first.mediaInfo.originalFileName = c.name;
        videoTrack(0).items = {first};
        session.syncCanvasToFirstMainClip();
        EXPECT_EQ(canvas(), c.expect) << c.w << "x" << c.h;
    }
    QSignalSpy original(&session, &EditorSession::originalProjectCanvasSizeChanged);
    page().mFrameType = 2004;
    videoTrack(0).items[0].mediaInfo.imageWidth = 640;
    videoTrack(0).items[0].mediaInfo.imageHeight = 360;
    session.syncCanvasToFirstMainClip();
    EXPECT_EQ(original.size(), 1);
    EXPECT_EQ(canvas(), QSize(1080, 1080)); // not following
    EXPECT_EQ(session.originalProjectCanvasSize(), QSize(640, 360));
}

class TrimTest : public ::testing::Test, public OpenSessionFixture {
protected:
    void SetUp() override {
        videoTrack(0).items = {makeSlice("m1", 0, 4 * kSec), makeSlice("m2", 4 * kSec, 4 * kSec)};
        videoTrack(0).items[1].beginUs = 2 * kSec;
        videoTrack(0).items[1].endUs = 6 * kSec;
        videoTrack(1).items = {makeSlice("o1", 0, 2 * kSec), makeSlice("o2", 3 * kSec, 2 * kSec)};
        videoTrack(1).items[1].beginUs = 5 * kSec;
        videoTrack(1).items[1].endUs = 7 * kSec;
        reindex();
    }
    const VideoSlice &s(const char *uuid) { return *session.findVideoSlice(uuid); }
};

TEST_F(TrimTest, InfoMap) {
    const QVariantMap main = session.sliceTrimInfo("m2");
    EXPECT_EQ(main.value("beginUs").toLongLong(), 2 * kSec);
    EXPECT_EQ(main.value("endUs").toLongLong(), 6 * kSec);
    EXPECT_FALSE(main.contains("pipMaxDisplayDurationUs"));
    EXPECT_EQ(session.sliceTrimInfo("o1").value("pipMaxDisplayDurationUs").toLongLong(), 3 * kSec);
    EXPECT_EQ(session.sliceTrimInfo("o2").value("pipMaxDisplayDurationUs").toLongLong(), 5 * kSec);

    videoTrack(1).items[0].beginUs = 5 * kSec; // inverted stored times
    videoTrack(1).items[0].endUs = 2 * kSec;
    videoTrack(1).items[0].mediaInfo.durationUs = 10 * kSec;
    EXPECT_EQ(session.sliceTrimInfo("o1").value("endUs").toLongLong(), 10 * kSec);
    EXPECT_TRUE(session.sliceTrimInfo("nope").isEmpty());
}

TEST_F(TrimTest, CommitPlacesTheSliceAndMergesRepeatedCommits) {
    LogCapture log;
    EXPECT_FALSE(session.commitPanelTrim("nope", 0, 1, 1));
    EXPECT_TRUE(log.contains("commitPanelTrim: slice nope not found"));
    EXPECT_FALSE(session.commitPanelTrim("m2", 2 * kSec, 6 * kSec, 4 * kSec)); // unchanged

    // Out-point only: the start stays.
    ASSERT_TRUE(session.commitPanelTrim("m2", 2 * kSec, 5 * kSec, 3 * kSec));
    EXPECT_EQ(s("m2").startTimeUs, 4 * kSec);
    EXPECT_EQ(s("m2").displayDurationUs, 3 * kSec);
    // Then the in-point moves 1 s later: merged into the same entry; on the
    // main track the slice keeps its start and the track stays gapless.
    ASSERT_TRUE(session.commitPanelTrim("m2", 3 * kSec, 5 * kSec, 2 * kSec));
    EXPECT_EQ(s("m2").startTimeUs, 4 * kSec);
    EXPECT_EQ(s("m1").startTimeUs, 0);
    EXPECT_EQ(session.commandStack().undoCount(), 1u);
    EXPECT_EQ(session.commandStack().undoText(), "Set Slice Trim");

    session.undo();
    EXPECT_EQ(s("m2").beginUs, 2 * kSec);
    EXPECT_EQ(s("m2").displayDurationUs, 4 * kSec);
    EXPECT_EQ(s("m2").startTimeUs, 4 * kSec);
    // Redo after the merge re-applies the latest placement, start included.
    session.redo();
    EXPECT_EQ(s("m2").beginUs, 3 * kSec);
    EXPECT_EQ(s("m2").startTimeUs, 4 * kSec);
    EXPECT_EQ(s("m2").displayDurationUs, 2 * kSec);
}

TEST_F(TrimTest, MainHeadTrimOfTheFirstSliceLeavesNoGap) {
    // Without a gap at the head, the next open has nothing to re-anchor and
    // the page reads back as it was saved.
    ASSERT_TRUE(session.commitPanelTrim("m1", 1 * kSec, 4 * kSec, 3 * kSec));
    EXPECT_EQ(s("m1").startTimeUs, 0);
    EXPECT_EQ(s("m1").beginUs, 1 * kSec);
    EXPECT_EQ(s("m2").startTimeUs, 3 * kSec) << "the later slice closes up";
    EXPECT_EQ(s("o2").startTimeUs, 3 * kSec) << "other tracks stay";
    EXPECT_EQ(session.mainTrackLeadingOffsetMs(), 0);
    EXPECT_FALSE(session.project().normalizeMainTrackLeadingGap());
    session.undo();
    EXPECT_EQ(s("m1").beginUs, 0);
    EXPECT_EQ(s("m1").displayDurationUs, 4 * kSec);
    EXPECT_EQ(s("m2").startTimeUs, 4 * kSec);
    session.redo();
    EXPECT_EQ(s("m2").startTimeUs, 3 * kSec);
}

TEST_F(TrimTest, OverlayHeadStopsAtThePreviousSliceOfItsLane) {
    // o2 sits 1 s after o1; extending its head by 3 s moves it only 1 s.
    ASSERT_TRUE(session.commitPanelTrim("o2", 2 * kSec, 7 * kSec, 5 * kSec));
    EXPECT_EQ(s("o2").startTimeUs, 2 * kSec);
    EXPECT_EQ(s("o2").beginUs, 4 * kSec);
    EXPECT_EQ(s("o2").displayDurationUs, 3 * kSec);
}

TEST_F(TrimTest, MainHeadExtensionAtTheTrackStartIsCutBack) {
    videoTrack(0).items[0].beginUs = 2 * kSec;
    videoTrack(0).items[0].endUs = 6 * kSec;
    ASSERT_TRUE(session.commitPanelTrim("m1", 1 * kSec, 6 * kSec, 5 * kSec));
    EXPECT_EQ(s("m1").beginUs, 2 * kSec);
    EXPECT_EQ(s("m1").startTimeUs, 0);
    EXPECT_EQ(s("m1").displayDurationUs, 4 * kSec);
}

TEST_F(TrimTest, EffectsGroupTheTrimInOwnMacroOnly) {
    videoTrack(0).items[1].fxParametersArray.resize(1);
    reindex();
    ASSERT_TRUE(session.commitPanelTrim("m2", 2 * kSec, 5 * kSec, 3 * kSec));
    EXPECT_FALSE(session.commandStack().isMacroOpen());
    EXPECT_EQ(session.commandStack().undoText(), "Set Slice Trim");
    session.beginMacro("Gesture");
    ASSERT_TRUE(session.commitPanelTrim("m2", 2 * kSec, 4 * kSec, 2 * kSec));
    EXPECT_TRUE(session.commandStack().isMacroOpen()); // the caller's macro stays open
    session.endMacro();
    EXPECT_EQ(session.commandStack().undoText(), "Gesture");
}

} // namespace

// Read-only timeline queries of the editing session.

#include <gtest/gtest.h>

#include "session/SessionqFixture.h"

using namespace jx;
using namespace jx::test;

namespace {

VideoSlice sliceOfType(const std::string &uuid, int64_t start, int64_t dur, int type, int lane = 0) {
    VideoSlice s = makeSlice(uuid, start, dur, lane);
    s.mediaInfo.type = type;
    s.mediaInfo.imagePath = "/media/" + uuid;
    return s;
}

class QueriesTest : public ::testing::Test, public OpenSessionFixture {
protected:
    void SetUp() override {
        auto m1 = sliceOfType("m1", 1500000, 2 * kSec, kMediaTypeVideo);
        auto m2 = sliceOfType("m2", 3500000, 2 * kSec, kMediaTypePhoto);
        m2.transition = makeTransition(3, 500000); // a dissolve into m2
        auto m3 = sliceOfType("m3", 5500000, 2 * kSec, kMediaTypeVideo);
        m3.transition = makeTransition(kTransitionTypeNone, 500000);
        m3.mediaInfo.creationDateMs = 1234;
        videoTrack(0).items = {m1, m2, m3};
        videoTrack(1).items = {sliceOfType("blank", 0, kSec, kMediaTypeBlank),
                               sliceOfType("mosaic", kSec, kSec, kMediaTypeMosaic),
                               sliceOfType("magnifier", 2 * kSec, kSec, kMediaTypeMagnifier),
                               sliceOfType("late", 2 * kSec, 3 * kSec, kMediaTypeVideo),
                               sliceOfType("early", 0, 3 * kSec, kMediaTypeVideo)};
        auto sfx = makeMusic("sfx", 0, 20 * kSec);
        sfx.mType = static_cast<int>(AudioType::SoundEffect);
        auto voice = makeMusic("voice", 0, kSec);
        voice.mType = static_cast<int>(AudioType::Voice);
        audioTrack(0).items = {sfx, voice};
        auto caption = makeText("cap", 2 * kSec, 9 * kSec);
        caption.srtImported = true;
        caption.titleTemplateMd5 = "md5x";
        caption.titleTemplateTexts = {"A", "B"};
        subtitleTrack(0).items = {caption, makeText("plain", 0, kSec)};
        page().headTransition = makeTransition(9, 300000);
        page().tailTransition = makeTransition(111, 700000);
        reindex();
    }
};

TEST_F(QueriesTest, KindsAndFlags) {
    struct Case {
        const char *uuid;
        int kind;
    };
    for (const Case c : std::vector<Case>{{"m1", 1},
                                          {"m2", 2},
                                          {"blank", 1},
                                          {"mosaic", 5},
                                          {"magnifier", 6},
                                          {"sfx", 3},
                                          {"cap", 4},
                                          {"", 0},
                                          {"unknown", 0}})
        EXPECT_EQ(session.kindOfClip(c.uuid), c.kind) << c.uuid;
    // A subtitle item is found by walking the tracks, even before the index has it.
    subtitleTrack(0).items.push_back(makeText("fresh", 0, kSec));
    EXPECT_EQ(session.kindOfClip("fresh"), 4);

    EXPECT_TRUE(session.isSoundFxClip("sfx"));
    EXPECT_FALSE(session.isSoundFxClip("voice"));
    EXPECT_TRUE(session.isVoiceClip("voice"));
    EXPECT_TRUE(session.isSubtitleAutoCaption("cap"));
    EXPECT_FALSE(session.isSubtitleAutoCaption("plain"));
    EXPECT_TRUE(session.sliceOnPipTrack("late"));
    EXPECT_FALSE(session.sliceOnPipTrack("m1"));
    EXPECT_TRUE(session.sliceOnMainTrack("m1"));
    EXPECT_FALSE(session.canConvertToFloatOver("m2")); // a dissolve leads into it
    EXPECT_TRUE(session.canConvertToFloatOver("m3"));  // type 1000: no transition, whatever its interval
    EXPECT_TRUE(session.canConvertToFloatOver("m1"));
    EXPECT_FALSE(session.canConvertToFloatOver("late"));
    page().videoTracks[0].items[0].lockedInEditor = true;
    EXPECT_FALSE(session.canConvertToFloatOver("m1"));
}

TEST_F(QueriesTest, TimesAndEnds) {
    EXPECT_EQ(session.mainTrackEndUs(), 7500000);
    EXPECT_EQ(session.allTracksEndUs(), 20 * kSec);
    EXPECT_EQ(session.mainTrackLeadingOffsetMs(), 1500);
    EXPECT_EQ(session.mainTrackVideoSliceUuids(), (QStringList{"m1", "m2", "m3"}));
    EXPECT_EQ(session.sliceStartMsByUuid("m2"), 3500);
    EXPECT_EQ(session.sliceEndMsByUuid("m2"), 5500);
    EXPECT_EQ(session.sliceEndMsByUuid("cap"), 9000);
    EXPECT_EQ(session.sliceEndMsByUuid("sfx"), -1);
    EXPECT_EQ(session.sliceStartMsByUuid(""), -1);

    session.setPlayheadUs(1 * kSec);
    EXPECT_EQ(session.mainTrackSliceStartAtPlayheadMs(), -1);
    EXPECT_EQ(session.videoClipAtPlayhead(), "early"); // no main-track picture yet
    EXPECT_EQ(session.playingVideoSliceUuid(), "early");
    session.setPlayheadUs(4 * kSec);
    EXPECT_EQ(session.mainTrackSliceStartAtPlayheadMs(), 3500);
    EXPECT_EQ(session.mainTrackSliceUuidAtPlayhead(), "m2");
    EXPECT_EQ(session.playingVideoSliceUuid(), "late"); // photos never count
    session.setPlayheadUs(6 * kSec);
    EXPECT_EQ(session.videoClipAtPlayhead(), "m3");
    EXPECT_EQ(session.mainClipCreationDateMsAt(6 * kSec), 1234);
    EXPECT_EQ(session.mainClipCreationDateMsAt(20 * kSec), 0);
}

TEST_F(QueriesTest, TrackListsAndStacking) {
    EXPECT_EQ(session.videoSlicesOfTrack("", kMediaTypeVideo).size(), 2u);
    EXPECT_EQ(session.videoSlicesOfTrack("", kMediaTypePhoto).size(), 1u);
    EXPECT_EQ(session.videoSlicesOfTrack("video-1", kMediaTypeVideo).size(), 5u); // placeholders and items too
    EXPECT_TRUE(session.videoSlicesOfTrack("nope", kMediaTypeVideo).empty());
    EXPECT_EQ(session.musicItemsOfTrack("").size(), 2u);
    EXPECT_EQ(session.subtitleItemsOfTrack("text-0").size(), 2u);
    // "early" [0,3) and "late" [2,5) overlap: early on lane 0, late on lane 1;
    // mosaic, magnifier and blank never appear.
    EXPECT_EQ(session.stackedPipVideoSliceUuids(), (QStringList{"early", "late"}));

    const auto src = session.sliceSourcePathAndBeginUs("m1");
    EXPECT_TRUE(src.found);
    EXPECT_EQ(src.path, "/media/m1");
    EXPECT_FALSE(session.sliceSourcePathAndBeginUs("sfx").found);
    EXPECT_EQ(session.subtitleTitleTemplateTexts("cap"), (QStringList{"A", "B"}));
    EXPECT_EQ(session.subtitleTitleTemplateMd5("cap"), "md5x");
    EXPECT_EQ(session.subtitleTitleTemplateJson("nope"), "");
}

TEST_F(QueriesTest, TransitionSlotsAndPreviewWindow) {
    EXPECT_EQ(session.transitionSlotCount(), 4);
    const std::vector<std::tuple<int, int, qlonglong>> slots = {
        {-1, 1000, 0}, {0, 9, 300000}, {1, 3, 500000}, {2, 1000, 500000}, {3, 111, 700000}, {4, 1000, 0}};
    for (auto [index, type, interval] : slots) {
        EXPECT_EQ(session.transitionTypeAtIndex(index), type) << index;
        EXPECT_EQ(session.transitionIntervalUsAtIndex(index), interval) << index;
    }
    EXPECT_EQ(session.headTransitionType(), 9);
    EXPECT_EQ(session.transitionPanelIconBasename(3), "dissolve");
    EXPECT_EQ(session.transitionPanelIconBasename(1000), "none");
    EXPECT_EQ(session.transitionPanelIconBasename(9, 1), "vertical_open");
    EXPECT_EQ(session.transitionPanelIconBasename(9, 0), "vertical_close");
    EXPECT_EQ(session.transitionTrackIconBasename(3), "small_dissolve");
    EXPECT_EQ(session.tailTransitionIntervalUs(), 700000);

    // Head window: first slice at 1.5 s, 1000 ms long, default 400 ms pad.
    int64_t start = -1, end = -1, anchor = -1;
    ASSERT_TRUE(session.transitionPreviewWindowMs(1, "", &start, &end, &anchor, 1000, 0));
    EXPECT_EQ(start, 1100);
    EXPECT_EQ(end, 2900);
    EXPECT_EQ(anchor, 1500);
    EXPECT_FALSE(session.transitionPreviewWindowMs(5, "", &start, &end, &anchor, 1000, 0));

    videoTrack(0).items.clear();
    reindex();
    EXPECT_EQ(session.transitionSlotCount(), 0);
    EXPECT_EQ(session.transitionTypeAtIndex(0), 1000);
}

TEST_F(QueriesTest, PreviewOverrideAndTrimClip) {
    EXPECT_FALSE(session.hasPreviewOverride());
    session.setTrimClipId("m2"); // [3.5, 5.5)
    EXPECT_TRUE(session.trimClipIsPip() == false && !session.trimClipIsMusic() && !session.trimClipIsText());
    session.setPreviewOverrideUs(5500000);
    EXPECT_TRUE(session.hasPreviewOverride());
    EXPECT_FALSE(session.previewOverrideIsOnTrimClip()); // the end is outside
    session.setPreviewOverrideUs(3500000);
    EXPECT_TRUE(session.previewOverrideIsOnTrimClip());
    EXPECT_EQ(session.effectivePlayheadMs(), 3500);
    session.setTrimClipId("sfx");
    EXPECT_TRUE(session.trimClipIsMusic());
    EXPECT_FALSE(session.previewOverrideIsOnTrimClip()); // music never
    session.setTrimClipId("cap");
    EXPECT_TRUE(session.trimClipIsText());
    EXPECT_TRUE(session.previewOverrideIsOnTrimClip());
    session.setTrimClipId("late");
    EXPECT_TRUE(session.trimClipIsPip());
    session.setPreviewOverrideUs(-1);
    EXPECT_FALSE(session.previewOverrideIsOnTrimClip());
    EXPECT_FALSE(session.previewOverrideIsMotionSelfPreview());
    session.setPreviewSolo("m1", 0);
    EXPECT_TRUE(session.previewOverrideIsMotionSelfPreview());
    session.clearPreviewSolo();
}

TEST(QueriesWithoutProject, AnswerNothing) {
    EditorSession session(nullptr);
    EXPECT_EQ(session.kindOfClip("x"), 0);
    EXPECT_EQ(session.mainTrackEndUs(), 0);
    EXPECT_EQ(session.mainTrackSliceStartAtPlayheadMs(), -1);
    EXPECT_EQ(session.transitionTypeAtIndex(0), 1000);
    EXPECT_EQ(session.headTransitionType(), 1000);
    EXPECT_EQ(session.videoClipAtPlayhead(), "");
    EXPECT_FALSE(session.canJumpToNextEdit());
    EXPECT_FALSE(session.selectAdjacentSlice("x", 1, 0, true, true, true));
    EXPECT_FALSE(session.originalProjectCanvasSize().isValid());
    EXPECT_TRUE(session.sliceTrimInfo("x").isEmpty());
}

} // namespace

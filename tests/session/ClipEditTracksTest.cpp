// The clip edit controller's own small members: track creation, the lane pin
// of an overlay slice, the predicates QML greys buttons with, the clip lock
// and its revision, the "clip_split" usage event, the caption style snapshot
// for keyframes and the timeline's sentence split.

#include <string>
#include <vector>

#include <QSignalSpy>

#include <gtest/gtest.h>

#include "session/TimelineEditFixture.h"

using namespace jx;
using namespace jx::test;

namespace {

class ClipEditTracks : public ::testing::Test, public TimelineEditFixture {
protected:
    // The session's track signals in the order they came.
    std::vector<std::string> trackSignals;
    void recordTrackSignals() {
        QObject::connect(&session, &EditorSession::videoTracksChanged, [this] { trackSignals.push_back("video"); });
        QObject::connect(&session, &EditorSession::photoTracksChanged, [this] { trackSignals.push_back("photo"); });
        QObject::connect(&session, &EditorSession::subtitleTracksChanged,
                         [this] { trackSignals.push_back("subtitle"); });
    }
};

TEST_F(ClipEditTracks, NewTracksAreAnnouncedAndLeaveTheUndoStacksAlone) {
    recordTrackSignals();
    const size_t videoTracks = page().videoTracks.size();
    const QString video = edit().addVideoTrack();
    const QString photo = edit().addPhotoTrack();
    const QString text = edit().addSubtitleTrack();
    for (const QString &uuid : {video, photo, text}) {
        EXPECT_EQ(uuid.size(), 36) << "a fresh uuid without braces";
        EXPECT_FALSE(uuid.startsWith('{'));
    }
    EXPECT_EQ(trackSignals, (std::vector<std::string>{"video", "video", "photo", "subtitle"}))
        << "a photo track is a video track announced to the photo rows as well";
    ASSERT_EQ(page().videoTracks.size(), videoTracks + 2);
    EXPECT_EQ(page().videoTracks.back().uuid, photo.toStdString());
    EXPECT_EQ(page().subtitleTracks.back().uuid, text.toStdString());
    EXPECT_FALSE(session.canUndo());
    EXPECT_FALSE(session.canRedo());

    session.closeProject();
    EXPECT_TRUE(edit().addVideoTrack().isEmpty());
    EXPECT_TRUE(edit().addPhotoTrack().isEmpty());
    EXPECT_TRUE(edit().addSubtitleTrack().isEmpty());
}

TEST_F(ClipEditTracks, LanePinClampsBelowAndRefusesMainLanesAndStrangers) {
    QSignalSpy changed(&session, &EditorSession::clipChanged);
    struct Case {
        const char *uuid;
        int lane;
        bool accepted;
        int laneAfter;
    };
    const std::vector<Case> cases = {
        {"o1", 3, true, 3},   {"o2", -2, true, 0}, {"m2", 0, true, 0},
        {"m2", 2, false, 0},  {"nobody", 1, false, -1}, {"", 1, false, -1},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(std::string(c.uuid) + " lane " + std::to_string(c.lane));
        changed.clear();
        EXPECT_EQ(edit().pinVideoSliceLane(c.uuid, c.lane), c.accepted);
        ASSERT_EQ(changed.count(), c.accepted ? 1 : 0);
        if (c.laneAfter < 0)
            continue;
        const VideoSlice *s = session.findVideoSlice(c.uuid);
        EXPECT_EQ(s->laneIndex, c.laneAfter);
        if (c.accepted) {
            EXPECT_TRUE(s->lanePinned);
            // Row -1: the lanes of the whole track may move.
            EXPECT_EQ(changed[0][1].toInt(), -1);
            EXPECT_EQ(changed[0][2].toInt(), -1);
            EXPECT_EQ(changed[0][3].toString().toStdString(), c.uuid[0] == 'o' ? "video-1" : "video-0");
        }
    }
    EXPECT_FALSE(session.canUndo()) << "a pin completes the placement that made the slice";
}

TEST_F(ClipEditTracks, PredicatesForTheGreyedButtons) {
    EXPECT_FALSE(edit().isOnlyMainSlice("m1")) << "three main slices";
    EXPECT_FALSE(edit().isOnlyMainSlice("o1"));
    page().videoTracks[0].items.resize(1);
    reindex();
    EXPECT_TRUE(edit().isOnlyMainSlice("m1"));
    EXPECT_FALSE(edit().isOnlyMainSlice("o1")) << "an overlay slice is never the only main slice";
    EXPECT_FALSE(edit().isOnlyMainSlice(""));
    page().videoTracks[0].items.clear();
    reindex();
    EXPECT_FALSE(edit().isOnlyMainSlice("m1")) << "an empty main track";

    for (int type = 0; type <= 7; ++type) {
        page().subtitleTracks[0].items[0].titleType = type;
        EXPECT_EQ(edit().isSubtitleTextLocked("t1"), type >= 1 && type <= 4) << "titleType " << type;
    }
    EXPECT_FALSE(edit().isSubtitleTextLocked("o1")) << "a video slice has no text";

    page().videoTracks[1].items[0].mediaInfo.type = kMediaTypeBlank;
    EXPECT_TRUE(edit().isBlankSlice("o1")) << "blank placeholders are found on overlay tracks too";
    EXPECT_FALSE(edit().isBlankSlice("o2"));
}

TEST_F(ClipEditTracks, LockRevisionStepsOnlyWhenAFlagChanges) {
    QSignalSpy locks(&session, &EditorSession::clipLockChanged);
    QSignalSpy music(&session, &EditorSession::musicChanged);
    QSignalSpy captions(&session, &EditorSession::subtitleChanged);
    QSignalSpy clips(&session, &EditorSession::clipChanged);
    const qulonglong start = session.clipLockRevision();

    ASSERT_TRUE(edit().setClipLocked("a1", true));
    ASSERT_TRUE(edit().setClipLocked("t2", true));
    ASSERT_TRUE(edit().setClipLocked("o2", true));
    EXPECT_EQ(session.clipLockRevision(), start + 3);
    EXPECT_EQ(locks.count(), 3);
    EXPECT_EQ(music.count(), 1);
    EXPECT_EQ(captions.count(), 1);
    ASSERT_EQ(clips.count(), 1);
    EXPECT_EQ(clips[0][1].toInt(), 1) << "o2's row";
    EXPECT_EQ(clips[0][3].toString(), "video-1");

    // Already locked, or no item at all: no entry, no step.
    EXPECT_FALSE(edit().setClipLocked("a1", true));
    EXPECT_FALSE(edit().setClipLocked("video-1", true)) << "a track uuid is not an item";
    EXPECT_FALSE(edit().isClipLocked("video-1"));
    EXPECT_EQ(session.clipLockRevision(), start + 3);
    EXPECT_EQ(session.commandStack().undoCount(), 3u);

    // Undo steps the revision again, so bindings re-read the lock.
    session.undo();
    EXPECT_FALSE(edit().isClipLocked("o2"));
    EXPECT_EQ(session.clipLockRevision(), start + 4);
    // An applier call with the flag already so is found but changes nothing.
    EXPECT_TRUE(edit().applyClipLocked("a1", true));
    EXPECT_EQ(session.clipLockRevision(), start + 4);
    EXPECT_FALSE(edit().applyClipLocked("nobody", true));
}

TEST_F(ClipEditTracks, SplitUsageIsCountedForTheClipUnderThePlayheadOnly) {
    std::vector<std::string> events;
    edit().setUsageEventSink([&](const std::string &name) { events.push_back(name); });
    session.setPlayheadUs(6 * kSec);
    session.setSelectedClipId(QString());
    ASSERT_TRUE(edit().splitAtPlayhead());
    EXPECT_EQ(events, std::vector<std::string>{"clip_split"});

    session.setPlayheadUs(5 * kSec);
    session.setSelectedClipId("a1");
    ASSERT_TRUE(edit().splitAtPlayhead()) << "the selected music item";
    EXPECT_EQ(events.size(), 1u) << "a split of the selection is not counted";
    session.setSelectedClipId(QString());
    session.setPlayheadUs(30 * kSec);
    EXPECT_FALSE(edit().splitAtPlayhead());
    EXPECT_EQ(events.size(), 1u);
}

TEST(CaptionStyleSnapshot, TakesTheAnimatableFieldsAndKeepsLayoutDefaults) {
    SubtitleItem item;
    item.fontFamily = "Serif";
    item.bold = true;
    item.alignment = 2;
    item.widthNorm = 0.5;
    item.fillColor = 0xFF112233;
    item.strokeColor = 0xFF445566;
    item.strokeWidth = 3.5;
    item.borderEnabled = true;
    item.shadowBlur = 12;
    item.backgroundPaddingX = 1.1;
    item.letterSpacing = 4;
    item.lineHeight = 150;
    item.fontPointSize = 48;
    const SubtitleStyleData style = subtitleStyleDataFromItem(item);
    const SubtitleStyleData defaults;
    EXPECT_EQ(style.fontFamily, defaults.fontFamily);
    EXPECT_EQ(style.bold, defaults.bold);
    EXPECT_EQ(style.alignment, defaults.alignment);
    EXPECT_EQ(style.widthNorm, defaults.widthNorm);
    EXPECT_EQ(style.fillColor, 0xFF112233u);
    EXPECT_EQ(style.strokeColor, 0xFF445566u);
    EXPECT_EQ(style.strokeWidth, 3.5);
    EXPECT_TRUE(style.borderEnabled);
    EXPECT_EQ(style.shadowBlur, 12);
    EXPECT_EQ(style.backgroundPaddingX, 1.1);
    EXPECT_EQ(style.letterSpacing, 4);
    EXPECT_EQ(style.lineHeight, 150);
    EXPECT_EQ(style.fontPointSize, 48);
}

TEST(CaptionStyleSnapshot, KeyframeGroupsFollowTheirSwitches) {
    const auto marked = [] {
        Keyframe k;
        k.strokeWidth = 99;
        k.backgroundRadius = 99;
        k.backgroundPaddingH = 99;
        k.shadowRadius = 99;
        k.shadowOffsetY = 99;
        return k;
    };
    SubtitleStyleData style;
    style.fillColor = 0xFF0000FF;
    style.strokeWidth = 2;
    style.backgroundRadius = 5;
    style.backgroundPaddingX = 0.25;
    style.shadowBlur = 7;
    style.shadowOffsetY = 3;
    style.letterSpacing = 2;
    style.lineHeight = 50;
    style.fontPointSize = 40;
    struct Case {
        const char *name;
        bool border, background, shadow;
    };
    for (const Case &c : std::vector<Case>{{"all off", false, false, false},
                                           {"outline", true, false, false},
                                           {"background", false, true, false},
                                           {"shadow", false, false, true}}) {
        SCOPED_TRACE(c.name);
        style.borderEnabled = c.border;
        style.backgroundEnabled = c.background;
        style.shadowEnabled = c.shadow;
        Keyframe k = marked();
        applySubtitleStyleToKeyframe(k, style);
        EXPECT_EQ(static_cast<uint32_t>(k.color), 0xFF0000FFu) << "the fill always";
        EXPECT_EQ(k.kern, 2);
        EXPECT_DOUBLE_EQ(k.lineSpacingScale, 0.5);
        EXPECT_EQ(k.fontPointSize, 40);
        EXPECT_EQ(k.strokeWidth, c.border ? 2 : 99);
        EXPECT_EQ(k.backgroundRadius, c.background ? 5 : 99);
        EXPECT_EQ(k.backgroundPaddingH, c.background ? 0.25 : 99);
        EXPECT_EQ(k.shadowRadius, c.shadow ? 7 : 99);
        EXPECT_EQ(k.shadowOffsetY, c.shadow ? 3 : 99);
    }
}

TEST(SentenceCut, NearestWordStartToTheShare) {
    struct Case {
        const char *text;
        double share;
        int cut;
    };
    const std::vector<Case> cases = {
        {"Hello brave new world", 0.5, 12},  // "Hello brave " | "new world"
        {"Hello brave new world", 0.1, 6},   // the first word start
        {"Hello brave new world", 0.95, 16}, // the last word start
        {"Unbreakable", 0.5, 6},             // no space: the share itself
        {"Unbreakable", 0.0, 1},             // never an empty half
        {"Unbreakable", 1.0, 10},
        {"x", 0.5, 0},                       // too short to cut
        {"", 0.5, 0},
    };
    for (const Case &c : cases)
        EXPECT_EQ(sentenceCutNear(QString::fromUtf8(c.text), c.share), c.cut) << c.text << " at " << c.share;
}

TEST_F(ClipEditTracks, TimelineSentenceSplitCutsAtThePlayheadAndItsWord) {
    page().subtitleTracks[0].items[1].content = "Hello brave new world"; // t2: 3 s to 5 s
    session.setPlayheadUs(4 * kSec);
    expectRoundTrip("sentence split at the playhead", [&] {
        ASSERT_TRUE(edit().splitSubtitleSentenceAtPlayhead("t2"));
        const auto &items = page().subtitleTracks[0].items;
        ASSERT_EQ(items.size(), 3u);
        EXPECT_EQ(items[1].content, "Hello brave ");
        EXPECT_EQ(items[1].endTimeUs, 4 * kSec);
        EXPECT_EQ(items[2].content, "new world");
        EXPECT_EQ(items[2].startTimeUs, 4 * kSec);
        EXPECT_EQ(session.selectedClipId().toStdString(), items[1].uuid) << "the left half is selected";
    });

    const std::string before = pageJson();
    session.setPlayheadUs(3 * kSec);
    EXPECT_FALSE(edit().splitSubtitleSentenceAtPlayhead("t2")) << "the playhead on the caption's start";
    session.setPlayheadUs(4 * kSec);
    page().subtitleTracks[0].items[1].titleType = 2;
    EXPECT_FALSE(edit().splitSubtitleSentenceAtPlayhead("t2")) << "a date preset keeps its text";
    EXPECT_FALSE(edit().splitSubtitleSentence("t2", 3, 10)) << "also from the caption list";
    page().subtitleTracks[0].items[1].titleType = 7;
    EXPECT_EQ(pageJson(), before);
}

TEST_F(ClipEditTracks, MergeRefusesTextLockedNeighbours) {
    for (SubtitleItem &t : page().subtitleTracks[0].items) {
        t.srtImported = true;
        t.srtImportId = "import-1";
    }
    QSignalSpy refused(&edit(), &ClipEditController::subtitleMergeRefused);
    page().subtitleTracks[0].items[1].titleType = 3;
    EXPECT_TRUE(edit().canMergeSubtitleDown("t1")) << "locks are not asked by the query";
    EXPECT_FALSE(edit().mergeSubtitleDown("t1"));
    EXPECT_EQ(refused.count(), 1);
    EXPECT_FALSE(edit().mergeSubtitleUp("t2")) << "the text-locked caption itself";
    page().subtitleTracks[0].items[1].titleType = 7;
    EXPECT_TRUE(edit().mergeSubtitleDown("t1"));
}

} // namespace

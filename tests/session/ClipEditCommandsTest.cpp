// The clip edit controller's commands: every kind round-trips do, undo and
// redo to the same page, and the delete commands keep the page sound when
// their item or track has gone.

#include <filesystem>
#include <fstream>
#include <functional>

#include <gtest/gtest.h>

#include "session/TimelineEditFixture.h"

using namespace jx;
using namespace jx::test;

namespace {

class ClipEditTest : public ::testing::Test, public TimelineEditFixture {};

TEST_F(ClipEditTest, EveryCommandKindRoundTrips) {
    struct Case {
        const char *name;
        int64_t playheadUs;
        std::function<bool(ClipEditController &)> edit;
    };
    const std::vector<Case> cases = {
        {"delete main slice", 5 * kSec, [](ClipEditController &e) { return e.removeClipUnlinked("m2"); }},
        {"delete overlay slice", 0, [](ClipEditController &e) { return e.removeClipUnlinked("o1"); }},
        {"delete music", 0, [](ClipEditController &e) { return e.removeMusicClip("a1"); }},
        {"delete subtitle", 0, [](ClipEditController &e) { return e.removeSubtitleClip("t2"); }},
        {"duplicate main slice", 0, [](ClipEditController &e) { return !e.duplicateVideoSlice("m1").isEmpty(); }},
        {"duplicate overlay slice", 0,
         [](ClipEditController &e) { return !e.duplicateVideoSlice("o1").isEmpty(); }},
        {"duplicate music", 0, [](ClipEditController &e) { return !e.duplicateMusicClip("a1").isEmpty(); }},
        {"duplicate subtitle", 0, [](ClipEditController &e) { return !e.duplicateSubtitleClip("t1").isEmpty(); }},
        {"split main slice", 5 * kSec, [](ClipEditController &e) { return e.splitSingleSlice("m2"); }},
        {"split music", 5 * kSec, [](ClipEditController &e) { return e.splitSingleMusicItem("a1"); }},
        {"split subtitle", 0, [](ClipEditController &e) { return e.splitSubtitleItemAt("t2", 4 * kSec); }},
        {"extract audio", 0, [](ClipEditController &e) { return !e.extractAudio("m1").isEmpty(); }},
        {"merge captions", 0, [](ClipEditController &e) { return e.mergeAdjacentSubtitleItems("t1", true); }},
        {"lock clip", 0, [](ClipEditController &e) { return e.setClipLocked("o1", true); }},
        {"overlay to main", 0, [](ClipEditController &e) { return e.convertSliceToMain("o2"); }},
        {"main to overlay", 0, [](ClipEditController &e) { return e.convertSliceToPip("m2"); }},
        {"last main slice to overlay", 0, [](ClipEditController &e) { return e.convertSliceToPip("m3"); }},
    };
    page().videoTracks[0].items[0].mediaInfo.hasAudio = true; // m1 has sound to extract
    for (SubtitleItem &t : page().subtitleTracks[0].items) { // one subtitle-file import: mergeable
        t.srtImported = true;
        t.srtImportId = "srt-1";
    }
    for (const Case &c : cases) {
        session.setPlayheadUs(c.playheadUs);
        expectRoundTrip(c.name, [&] { EXPECT_TRUE(c.edit(edit())); });
        session.commandStack().clear();
    }
}

TEST_F(ClipEditTest, MainDeleteClosesTheGapAndMovesThePlayhead) {
    struct Case {
        const char *name;
        int64_t playheadUs;
        int64_t afterDelete;
        int64_t afterUndo; // at or after the start: forward by the length
    };
    const std::vector<Case> cases = {
        {"inside the slice lands on its old start", 5 * kSec, 4 * kSec, 8 * kSec},
        {"after the slice moves back by its length", 10 * kSec, 6 * kSec, 10 * kSec},
        {"before the slice stays", 1 * kSec, 1 * kSec, 1 * kSec},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        session.setPlayheadUs(c.playheadUs);
        ASSERT_TRUE(edit().removeClipUnlinked("m2"));
        EXPECT_EQ(session.findVideoSlice("m3")->startTimeUs, 4 * kSec);
        EXPECT_EQ(session.playheadUs(), c.afterDelete);
        session.undo();
        EXPECT_EQ(session.playheadUs(), c.afterUndo);
        session.commandStack().clear();
    }
}

TEST_F(ClipEditTest, SplitHalvesKeepTheirUuidsOnRedoAndSelectionReturnsOnUndo) {
    session.setPlayheadUs(5 * kSec);
    session.setSelectedClipId("m2");
    ASSERT_TRUE(edit().splitSingleSlice("m2"));
    const auto &main = page().videoTracks[0].items;
    ASSERT_EQ(main.size(), 4u);
    const std::string left = main[1].uuid, right = main[2].uuid;
    EXPECT_EQ(main[1].endUs, 1 * kSec);
    EXPECT_EQ(main[2].beginUs, 1 * kSec);
    EXPECT_EQ(session.selectedClipId().toStdString(), left);
    session.undo();
    EXPECT_EQ(session.selectedClipId(), "m2");
    session.redo();
    EXPECT_EQ(main[1].uuid, left);
    EXPECT_EQ(main[2].uuid, right);

    session.setPlayheadUs(4 * kSec); // exactly on an edge: refused
    EXPECT_FALSE(edit().splitSingleSlice("m3"));
}

TEST_F(ClipEditTest, DeletingTheSelectedItemSelectsItsNeighbour) {
    session.setSelectedClipId("t1");
    ASSERT_TRUE(edit().removeSubtitleClip("t1"));
    EXPECT_EQ(session.selectedClipId(), "t2");
    session.setSelectedClipId("t2");
    ASSERT_TRUE(edit().removeSubtitleClip("t2"));
    EXPECT_TRUE(session.selectedClipId().isEmpty()) << "the last item leaves no selection";
}

TEST_F(ClipEditTest, RedoOfADeleteWhoseSliceWentAwayShiftsNothing) {
    ASSERT_TRUE(edit().removeClipUnlinked("m2"));
    session.undo();
    auto &main = page().videoTracks[0].items;
    main.erase(main.begin() + 1); // removed behind the history's back
    reindex();
    session.redo();
    EXPECT_EQ(session.findVideoSlice("m3")->startTimeUs, 8 * kSec) << "no gap closed for a slice that is absent";
    expectConsistent("after the refused redo");
}

TEST_F(ClipEditTest, AnEntryWhoseUndoFailsIsDropped) {
    ASSERT_TRUE(edit().removeMusicClip("a1"));
    page().audioTracks.clear(); // the track the item would go back to is gone
    session.undo();
    EXPECT_FALSE(session.canUndo());
    EXPECT_FALSE(session.canRedo()) << "a redo would apply the never-undone delete twice";
}

TEST_F(ClipEditTest, MusicDeleteThatShortensThePageAnnouncesThePlayhead) {
    page().audioTracks[0].items[0].startTimeUs = 10 * kSec; // ends at 16 s, after the main track
    session.project().recalculateDuration();
    reindex();
    session.setPlayheadUs(15 * kSec);
    QSignalSpy playhead(&session, &EditorSession::playheadMsChanged);
    ASSERT_TRUE(edit().removeMusicClip("a1"));
    EXPECT_EQ(session.playheadUs(), 12 * kSec);
    EXPECT_EQ(playhead.size(), 1);
    // The command itself puts the playhead back (the session's undo then
    // keeps it within the main track, which is its own rule).
    session.commandStack().undo();
    EXPECT_EQ(session.playheadUs(), 15 * kSec);
    EXPECT_EQ(playhead.size(), 2);
}

TEST_F(ClipEditTest, LockedItemsRefuseDeleteAndLockIsOneEntry) {
    ASSERT_TRUE(edit().setClipLocked("a1", true));
    EXPECT_TRUE(edit().isClipLocked("a1"));
    EXPECT_FALSE(edit().setClipLocked("a1", true)) << "no entry for an unchanged lock";
    EXPECT_FALSE(edit().removeMusicClip("a1"));
    EXPECT_EQ(session.commandStack().undoCount(), 1u);
    session.undo();
    EXPECT_FALSE(edit().isClipLocked("a1"));
}

} // namespace

namespace {

TEST_F(ClipEditTest, ConversionsPlaceTheSliceWhereItsStartLies) {
    struct Case {
        const char *name;
        int64_t overlayStart;
        int expectedRow; // the new slice's row on the main track
    };
    const std::vector<Case> cases = {
        {"exactly in the middle goes before", 6 * kSec, 1},
        {"just past the middle goes after", 6 * kSec + 1, 2},
        {"after the main track's end goes last", 20 * kSec, 3},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        page().videoTracks[1].items[0].startTimeUs = c.overlayStart;
        reindex();
        ASSERT_TRUE(edit().convertSliceToMain("o1"));
        const auto &main = page().videoTracks[0].items;
        ASSERT_EQ(main.size(), 4u);
        EXPECT_TRUE(session.findVideoSlice("o1") == nullptr);
        EXPECT_EQ(main[static_cast<size_t>(c.expectedRow)].displayDurationUs, 2 * kSec);
        expectConsistent(c.name);
        session.undo();
        session.commandStack().clear();
    }
}

TEST_F(ClipEditTest, LiftWithoutAnOverlayTrackMakesOneAndRedoKeepsItsUuid) {
    page().videoTracks.resize(1);
    reindex();
    expectRoundTrip("lift to a new track", [&] { EXPECT_TRUE(edit().convertSliceToPip("m1")); });
    EXPECT_EQ(page().videoTracks.size(), 1u) << "undo removes the track it made";
}

TEST_F(ClipEditTest, LiftClosesExactlyTheGapToTheNextSlice) {
    page().videoTracks[0].items[2].startTimeUs = 9 * kSec; // a 1 s gap after m2
    session.project().recalculateDuration();
    reindex();
    ASSERT_TRUE(edit().convertSliceToPip("m2"));
    EXPECT_EQ(session.findVideoSlice("m3")->startTimeUs, 4 * kSec);
    EXPECT_EQ(session.findMusicItem("a1")->startTimeUs, 0) << "items before the source's end stay";
}

} // namespace

namespace {

VideoSlice stillPhoto() {
    VideoSlice photo = makeSlice("still", 0, 1'500'000);
    photo.mediaInfo.type = kMediaTypePhoto;
    return photo;
}

TEST_F(ClipEditTest, FreezeFrameSplitsAndInsertsOneAndAHalfSecondsAsOneEntry) {
    session.setPlayheadUs(5 * kSec);
    expectRoundTrip("freeze inside m2", [&] {
        ASSERT_TRUE(edit().pushFreezeCommand(stillPhoto(), "video-0", "m2", "", 5 * kSec, true));
        const auto &main = page().videoTracks[0].items;
        ASSERT_EQ(main.size(), 5u);
        EXPECT_EQ(main[2].uuid, "still");
        EXPECT_EQ(main[2].startTimeUs, 5 * kSec);
        EXPECT_EQ(main[3].startTimeUs, 6'500'000);
        EXPECT_EQ(session.findVideoSlice("m3")->startTimeUs, 9'500'000);
        EXPECT_EQ(session.undoText(), "Freeze frame");
    });
}

TEST_F(ClipEditTest, RefusedFreezeSplitLeavesNoEntryAndNoFile) {
    TempDir dir;
    const std::filesystem::path png = dir / "still.png";
    { std::ofstream(png) << "png"; }
    session.setPlayheadUs(4 * kSec); // on the edge of m2: no split
    EXPECT_FALSE(edit().pushFreezeCommand(stillPhoto(), "video-0", "m2", png.string(), 4 * kSec, true));
    EXPECT_EQ(session.commandStack().undoCount(), 0u);
    EXPECT_FALSE(std::filesystem::exists(png));
}

TEST_F(ClipEditTest, ReplaceWithShorterMediaClosesTheGapAndUndoReopensIt) {
    SliceMediaReplacement shorter;
    shorter.mediaInfo.type = kMediaTypeVideo;
    shorter.mediaInfo.durationUs = 3 * kSec;
    shorter.endUs = 3 * kSec;
    shorter.durationUs = 3 * kSec;
    expectRoundTrip("replace m2, ripple on shrink", [&] {
        ASSERT_TRUE(edit().replaceSliceMedia("m2", shorter, true));
        EXPECT_EQ(session.findVideoSlice("m2")->displayDurationUs, 3 * kSec);
        EXPECT_EQ(session.findVideoSlice("m3")->startTimeUs, 7 * kSec);
    });
    expectRoundTrip("replace m2 without ripple", [&] {
        ASSERT_TRUE(edit().replaceSliceMedia("m2", shorter, false));
        EXPECT_EQ(session.findVideoSlice("m3")->startTimeUs, 8 * kSec);
    });
}

} // namespace

namespace {

TEST_F(ClipEditTest, LinkedDeleteTakesMovesAndShrinksThePinnedItemsAsOneEntry) {
    VideoSlice onM2 = makeSlice("p2", 5 * kSec, 1 * kSec, 2, true);
    VideoSlice span = makeSlice("span", 3 * kSec, 6 * kSec, 3, true);
    onM2.mediaInfo.type = span.mediaInfo.type = kMediaTypePhoto;
    page().videoTracks[1].items.push_back(onM2);
    page().videoTracks[1].items.push_back(span);
    page().subtitleTracks[0].items.push_back(makeText("t3", 9 * kSec, 10 * kSec));
    session.project().recalculateDuration();
    reindex();
    ASSERT_TRUE(session.linkLayersEnabled());
    expectRoundTrip("linked delete of m2", [&] {
        ASSERT_TRUE(edit().removeClip("m2"));
        EXPECT_EQ(session.undoText(), "Delete (linked)");
        EXPECT_EQ(session.findVideoSlice("p2"), nullptr) << "anchored to m2: deleted";
        EXPECT_EQ(session.findSubtitleItem("t3")->startTimeUs, 5 * kSec) << "after m2: moved left by its length";
        EXPECT_EQ(session.findVideoSlice("span")->displayDurationUs, 2 * kSec) << "spans m2: shortened";
        EXPECT_EQ(session.findVideoSlice("m3")->startTimeUs, 4 * kSec);
        EXPECT_EQ(session.findVideoSlice("o2")->startTimeUs, 2 * kSec) << "before m2: untouched";
    });
}

TEST_F(ClipEditTest, LinkedDeleteWithNothingPinnedFallsBackToThePlainDelete) {
    ASSERT_TRUE(edit().removeClip("m3")); // nothing sits over m3
    EXPECT_EQ(session.undoText(), "Delete Clip");
}

} // namespace

namespace {

TEST_F(ClipEditTest, ExtractAudioRefusesWhatWouldNotSoundLikeTheClip) {
    struct Case {
        const char *name;
        std::function<void(VideoSlice &)> change;
        bool speedSignal;
    };
    const std::vector<Case> cases = {
        {"speed 2", [](VideoSlice &s) { s.mSpeed = 2.0; }, true},
        {"speed curve", [](VideoSlice &s) { s.speedPoints.resize(2); }, true},
        {"no audio stream", [](VideoSlice &s) { s.mediaInfo.hasAudio = false; }, false},
        {"reversed", [](VideoSlice &s) { s.isReverse = true; }, false},
        {"locked", [](VideoSlice &s) { s.lockedInEditor = true; }, false},
        {"already muted", [](VideoSlice &s) { s.audioMuted = true; }, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        VideoSlice &m1 = page().videoTracks[0].items[0];
        const VideoSlice saved = m1;
        m1.mediaInfo.hasAudio = true;
        c.change(m1);
        const std::string before = pageJson();
        QSignalSpy blocked(&edit(), &ClipEditController::extractAudioBlockedBySpeed);
        EXPECT_TRUE(edit().extractAudio("m1").isEmpty());
        EXPECT_EQ(blocked.size(), c.speedSignal ? 1 : 0);
        EXPECT_EQ(pageJson(), before);
        EXPECT_EQ(session.commandStack().undoCount(), 0u);
        page().videoTracks[0].items[0] = saved;
    }
    page().videoTracks[0].items[0].mediaInfo.hasAudio = true;
    page().audioTracks.clear();
    reindex();
    EXPECT_TRUE(edit().extractAudio("m1").isEmpty()) << "no audio track is made";
    EXPECT_TRUE(page().audioTracks.empty());
}

TEST_F(ClipEditTest, ExtractedItemIsASoundEffectAndRestoreUnmutesAsItsOwnEntry) {
    VideoSlice &m2 = page().videoTracks[0].items[1];
    m2.mediaInfo.hasAudio = true;
    m2.mediaInfo.originalFileName = "take.mp4";
    m2.beginUs = 1 * kSec;
    const QString music = edit().extractAudio("m2");
    ASSERT_FALSE(music.isEmpty());
    const MusicItem *item = session.findMusicItem(music.toStdString());
    ASSERT_NE(item, nullptr);
    EXPECT_EQ(item->mType, static_cast<int>(AudioType::SoundEffect));
    EXPECT_EQ(item->startTimeUs, 4 * kSec);
    EXPECT_EQ(item->beginUs, 1 * kSec);
    EXPECT_EQ(item->name, "take.mp4");
    EXPECT_TRUE(session.findVideoSlice("m2")->audioMuted);
    EXPECT_TRUE(edit().extractAudio("m2").isEmpty()) << "a muted clip is not extracted twice";

    const size_t entries = session.commandStack().undoCount();
    ASSERT_TRUE(edit().restoreAudio("m2"));
    EXPECT_EQ(session.commandStack().undoCount(), entries + 1);
    EXPECT_FALSE(session.findVideoSlice("m2")->audioMuted);
    EXPECT_NE(session.findMusicItem(music.toStdString()), nullptr) << "the extracted item stays";
    EXPECT_FALSE(edit().restoreAudio("m2")) << "nothing to restore";
    session.undo();
    EXPECT_TRUE(session.findVideoSlice("m2")->audioMuted);
}

} // namespace

namespace {

TEST_F(ClipEditTest, CaptionsMergeOnlyWithinTheirGroupAndJoinWithOneSpace) {
    EXPECT_EQ(joinCaptionTexts("Hello", "world"), "Hello world");
    EXPECT_EQ(joinCaptionTexts("Hi ", "there."), "Hi there.");
    EXPECT_EQ(joinCaptionTexts("", "x"), "x");

    auto &items = page().subtitleTracks[0].items;
    items[0].content = "Hello";
    items[0].startTimeUs = 1 * kSec;
    items[1].content = "world";
    items[1].startTimeUs = 3 * kSec;
    items[1].endTimeUs = 4 * kSec;
    reindex();
    QSignalSpy refused(&edit(), &ClipEditController::subtitleMergeRefused);
    EXPECT_FALSE(edit().canMergeSubtitleDown("t1")) << "manual captions never merge";
    EXPECT_FALSE(edit().mergeSubtitleDown("t1"));
    EXPECT_EQ(refused.size(), 1);

    items[0].autoCaptionGenerated = true; // an auto caption and an SRT caption
    items[1].srtImported = true;
    EXPECT_FALSE(edit().canMergeSubtitleDown("t1"));
    items[0].autoCaptionGenerated = false;
    items[0].srtImported = true;
    items[1].locked = true;
    EXPECT_TRUE(edit().canMergeSubtitleDown("t1")) << "locks are not asked";
    EXPECT_FALSE(edit().mergeSubtitleDown("t1"));
    EXPECT_EQ(refused.size(), 2);
    items[1].locked = false;
    EXPECT_FALSE(edit().canMergeSubtitleUp("t1")) << "the first of its group";

    expectRoundTrip("merge down", [&] { ASSERT_TRUE(edit().mergeSubtitleDown("t1")); });
    session.redo();
    ASSERT_EQ(items.size(), 1u);
    EXPECT_EQ(items[0].uuid, "t2");
    EXPECT_EQ(items[0].content, "Hello world");
    EXPECT_EQ(items[0].startTimeUs, 1 * kSec);
    EXPECT_EQ(items[0].endTimeUs, 4 * kSec);
}

TEST_F(ClipEditTest, SentenceSplitSharesTheTimeByTheCursor) {
    auto &items = page().subtitleTracks[0].items;
    items[0].content = "abcdefghij";
    items[0].startTimeUs = 0;
    items[0].endTimeUs = 1 * kSec;
    items[1].startTimeUs = 3 * kSec;
    items[1].endTimeUs = 3 * kSec + 2; // 2 us long
    reindex();
    EXPECT_FALSE(edit().splitSubtitleSentence("t1", 0, 10));
    EXPECT_FALSE(edit().splitSubtitleSentence("t1", 10, 10));
    expectRoundTrip("split at 3 of 10", [&] { ASSERT_TRUE(edit().splitSubtitleSentence("t1", 3, 10)); });
    session.redo();
    ASSERT_EQ(items.size(), 3u);
    EXPECT_EQ(items[0].endTimeUs, 300'000);
    EXPECT_EQ(items[0].content, "abc");
    EXPECT_EQ(items[1].startTimeUs, 300'000);
    EXPECT_EQ(items[1].content, "defghij");
    ASSERT_TRUE(edit().splitSubtitleSentence("t2", 1, 100));
    EXPECT_EQ(items[2].endTimeUs, 3 * kSec + 1) << "clamped to start + 1";
}

} // namespace

namespace {

TEST_F(ClipEditTest, DuplicateRefusesLockedClipsAndBlankPlaceholders) {
    ASSERT_TRUE(edit().setClipLocked("a1", true));
    session.commandStack().clear();
    EXPECT_FALSE(edit().duplicateClip("a1"));
    page().videoTracks[0].items[2].mediaInfo.type = kMediaTypeBlank;
    EXPECT_FALSE(edit().duplicateClip("m3"));
    EXPECT_EQ(session.commandStack().undoCount(), 0u);
    expectRoundTrip("duplicate caption by id", [&] { EXPECT_TRUE(edit().duplicateClip("t2")); });
}

} // namespace

// Deletes as the timeline's Delete key drives them: repeated deletes walk a
// lane (selection, edit mode, playhead), the last main-track slice stays,
// main-track deletes leave the selection to the playhead, music deletes do
// not enter edit mode, the direct music removal is undoable, linked deletes
// undo in one step, and atlases go only with their last slice.

#include <gtest/gtest.h>

#include <QSignalSpy>

#include "core/thumbs/ThumbnailAtlasRegistry.h"
#include "session/ThumbnailServices.h"
#include "session/TimelineEditFixture.h"

namespace jx::test {
namespace {

class ClipEditDelete : public ::testing::Test, public TimelineEditFixture {
protected:
    // Deletes what is selected, as the Delete key does.
    bool pressDelete() { return edit().removeClip(session.selectedClipId()); }
};

TEST_F(ClipEditDelete, RepeatedDeleteWalksALane) {
    videoTrack(2).items = {makeSlice("q1", 1 * kSec, 1 * kSec, 0, true), makeSlice("q2", 3 * kSec, 1 * kSec, 0, true),
                           makeSlice("q3", 5 * kSec, 1 * kSec, 0, true)};
    reindex();
    const std::string before = pageJson();
    session.setPlayheadUs(1'500'000);
    session.setTrimClipId("q1");
    struct Step {
        QString selected;
        int64_t playheadUs;
    };
    const std::vector<Step> walk = {{"q2", 3 * kSec}, {"q3", 5 * kSec}, {"", 5 * kSec}};
    for (const Step &s : walk) {
        SCOPED_TRACE(s.selected.toStdString());
        ASSERT_TRUE(pressDelete());
        EXPECT_EQ(session.selectedClipId(), s.selected);
        EXPECT_EQ(session.trimClipId(), s.selected) << "the next clip is in edit mode for the next press";
        EXPECT_EQ(session.playheadUs(), s.playheadUs) << "the playhead jumps onto the next clip";
        expectConsistent("after a delete");
    }
    EXPECT_TRUE(videoTrack(2).items.empty());
    EXPECT_FALSE(pressDelete()) << "nothing selected: nothing to delete";
    for (int i = 0; i < 3; ++i)
        session.undo();
    EXPECT_EQ(pageJson(), before);
}

TEST_F(ClipEditDelete, TheLastMainSliceStaysAndMainDeletesPickNoNeighbour) {
    session.setSelectedClipId("m2");
    ASSERT_TRUE(edit().removeClip("m2"));
    EXPECT_EQ(session.undoText(), "Delete Clip");
    EXPECT_TRUE(session.selectedClipId().isEmpty()) << "the playhead occupancy picks the next selection";
    ASSERT_TRUE(edit().removeClip("m3"));
    const size_t entries = session.commandStack().undoCount();
    EXPECT_FALSE(edit().removeClip("m1"));
    EXPECT_EQ(session.commandStack().undoCount(), entries);
    EXPECT_NE(session.findVideoSlice("m1"), nullptr);
}

TEST_F(ClipEditDelete, MusicDeleteSelectsTheNeighbourWithoutEditModeOrSeek) {
    audioTrack(0).items.push_back(makeMusic("a2", 7 * kSec, 2 * kSec));
    reindex();
    session.setPlayheadUs(1 * kSec);
    session.setSelectedClipId("a1");
    ASSERT_TRUE(edit().removeClip("a1"));
    EXPECT_EQ(session.selectedClipId(), "a2");
    EXPECT_TRUE(session.trimClipId().isEmpty());
    EXPECT_EQ(session.playheadUs(), 1 * kSec);
}

TEST_F(ClipEditDelete, DirectMusicRemovalIsOneUndoEntryTestsLocksAndClearsTheSelection) {
    expectRoundTrip("removeMusicItem", [&] {
        session.setTrimClipId("a1");
        ASSERT_TRUE(edit().removeMusicItem("a1"));
        EXPECT_TRUE(session.selectedClipId().isEmpty());
        EXPECT_TRUE(session.trimClipId().isEmpty());
    });
    ASSERT_TRUE(edit().setClipLocked("a1", true));
    const size_t entries = session.commandStack().undoCount();
    EXPECT_FALSE(edit().removeMusicItem("a1"));
    EXPECT_EQ(session.commandStack().undoCount(), entries);
    EXPECT_FALSE(edit().removeMusicItem("nowhere"));
}

TEST_F(ClipEditDelete, LinkedDeleteUndoesInOneStepWithThePlayhead) {
    VideoSlice onM2 = makeSlice("p2", 5 * kSec, 1 * kSec, 2, true);
    onM2.mediaInfo.type = kMediaTypePhoto;
    page().videoTracks[1].items.push_back(onM2);
    page().subtitleTracks[0].items.push_back(makeText("t3", 9 * kSec, 10 * kSec));
    reindex();
    ASSERT_TRUE(session.linkLayersEnabled());
    session.setPlayheadUs(6 * kSec);
    const std::string before = pageJson();
    const size_t entries = session.commandStack().undoCount();
    ASSERT_TRUE(edit().removeClip("m2"));
    EXPECT_EQ(session.commandStack().undoCount(), entries + 1);
    EXPECT_EQ(session.undoText(), "Delete (linked)");
    EXPECT_EQ(session.playheadUs(), 4 * kSec);
    session.undo();
    EXPECT_EQ(pageJson(), before);
    EXPECT_EQ(session.playheadUs(), 6 * kSec);
}

TEST_F(ClipEditDelete, AnAtlasGoesWithTheLastSliceOfItsSource) {
    for (const char *id : {"m1", "m2"})
        session.findVideoSlice(id)->mediaInfo.imagePath = "/media/abcd1234.mp4";
    QSignalSpy states(session.thumbnailServices()->atlasRegistry(), &ThumbnailAtlasRegistry::atlasStateChanged);
    const auto invalidations = [&] {
        int n = 0;
        for (const QList<QVariant> &args : states)
            n += args[0].toString() == "abcd1234" && args[1].toInt() == ThumbnailAtlasRegistry::Missing;
        return n;
    };
    session.setLinkLayersEnabled(false);
    ASSERT_TRUE(edit().removeClip("m1"));
    EXPECT_EQ(invalidations(), 0) << "m2 still uses the source";
    ASSERT_TRUE(edit().removeClip("m2"));
    EXPECT_EQ(invalidations(), 1);
}

} // namespace
} // namespace jx::test

// Tracks, lane reservation and text items of the editing session.

#include <gtest/gtest.h>

#include "render/TitleTemplateRegistry.h"
#include "session/SessionqFixture.h"
#include "support/LogCapture.h"

using namespace jx;
using namespace jx::test;

namespace {

class TracksTest : public ::testing::Test, public OpenSessionFixture {
protected:
    void SetUp() override {
        page().subtitleTracks.clear();
        subtitleTrack(0);
        reindex();
    }
    const SubtitleItem *text(const QString &uuid) { return session.findSubtitleItem(uuid.toStdString()); }
};

TEST_F(TracksTest, AddInsertAndRemoveTracks) {
    QSignalSpy audio(&session, &EditorSession::audioTracksChanged);
    const size_t audioBefore = page().audioTracks.size();
    const QString a = session.addAudioTrack();
    ASSERT_FALSE(a.isEmpty());
    EXPECT_EQ(page().audioTracks.size(), audioBefore + 1);
    EXPECT_EQ(audio.size(), 1);
    EXPECT_TRUE(session.removeAudioTrack(a));
    EXPECT_FALSE(session.removeAudioTrack(QString::fromStdString(page().audioTracks.front().uuid))); // main
    EXPECT_FALSE(session.removeAudioTrack("nope"));

    const std::string main = page().videoTracks.front().uuid;
    const QString v = session.insertVideoTrackAdjacent(QString::fromStdString(main), false);
    ASSERT_FALSE(v.isEmpty());
    EXPECT_EQ(page().videoTracks[1].uuid, v.toStdString()); // directly above the main track
    EXPECT_TRUE(session.removePhotoTrack(v));
    EXPECT_FALSE(session.removePhotoTrack(QString::fromStdString(main)));
    EXPECT_EQ(page().videoTracks.size(), 1u);
    EXPECT_EQ(session.commandStack().undoCount(), 0u); // track edits are not undoable
}

TEST_F(TracksTest, ReservePipNewLane) {
    auto &overlay = videoTrack(1);
    overlay.items = {makeSlice("c", 2 * kSec, kSec), makeSlice("b", 0, 3 * kSec), makeSlice("a", 0, 3 * kSec)};
    reindex();
    auto lanesOf = [&] {
        std::map<std::string, int> lanes;
        for (const auto &s : page().videoTracks[1].items) {
            EXPECT_TRUE(s.lanePinned);
            lanes[s.uuid] = s.laneIndex;
        }
        return lanes;
    };
    // Packed by start: b lane 0, a lane 1 (overlaps b), c lane 2 (overlaps both).
    EXPECT_EQ(session.reservePipNewLane("video-1", true), 3);
    EXPECT_EQ(lanesOf(), (std::map<std::string, int>{{"b", 0}, {"a", 1}, {"c", 2}}));
    EXPECT_EQ(session.reservePipNewLane("video-1", false), 0);
    EXPECT_EQ(lanesOf(), (std::map<std::string, int>{{"b", 1}, {"a", 2}, {"c", 3}}));

    videoTrack(2);
    EXPECT_EQ(session.reservePipNewLane("video-2", true), 0);
    LogCapture log;
    EXPECT_EQ(session.reservePipNewLane(QString::fromStdString(page().videoTracks[0].uuid), true), -1);
    EXPECT_TRUE(log.contains("reservePipNewLane: refused on main track"));
    EXPECT_EQ(session.reservePipNewLane("missing-track", true), -1);
    EXPECT_TRUE(log.contains("reservePipNewLane: track missing- not found"));
}

TEST_F(TracksTest, DefaultTextIsOneUndoableSelectedEntry) {
    session.setPlayheadUs(7500000);
    QSignalSpy inserted(&session, &EditorSession::subtitleInserted);
    QSignalSpy removed(&session, &EditorSession::subtitleRemoved);
    const QString uuid = session.addDefaultTextItemToTrack(QString());
    ASSERT_EQ(uuid.size(), 36);
    const SubtitleItem *item = text(uuid);
    ASSERT_TRUE(item);
    EXPECT_EQ(item->startTimeUs, 7500000);
    EXPECT_EQ(item->endTimeUs, 10500000);
    EXPECT_EQ(item->content, "Text");
    EXPECT_EQ(item->fontPointSize, 24.0);
    EXPECT_FALSE(item->lanePinned);
    EXPECT_EQ(session.selectedClipId(), uuid);
    EXPECT_EQ(session.trimClipId(), uuid);
    EXPECT_TRUE(session.previewSelectionFrameVisible());
    EXPECT_EQ(session.playheadUs(), 7500000);
    EXPECT_EQ(inserted.size(), 1);
    EXPECT_EQ(session.commandStack().undoText(), "Add Subtitle Item");

    session.undo();
    EXPECT_FALSE(text(uuid));
    ASSERT_EQ(removed.size(), 1);
    EXPECT_EQ(removed[0][1].toInt(), 0);
    session.redo();
    EXPECT_TRUE(text(uuid));
}

TEST_F(TracksTest, DefaultTextOverAnotherItemIsPinnedToItsOwnLane) {
    subtitleTrack(0).items = {makeText("existing", 1 * kSec, 4 * kSec)};
    reindex();
    session.setPlayheadUs(2 * kSec);
    const QString uuid = session.addDefaultTextItemToTrack("text-0");
    const SubtitleItem *item = text(uuid);
    ASSERT_TRUE(item);
    EXPECT_TRUE(item->lanePinned);
    EXPECT_EQ(item->laneIndex, 1);
}

TEST_F(TracksTest, StyledTextStartsWhereAskedAndSeeks) {
    session.setPlayheadUs(5 * kSec);
    StyledTextSpec spec;
    spec.content = "Hi";
    spec.fontFamily = "Sans";
    spec.fillColor = 0xFF112233u;
    spec.titleType = 7;
    spec.widthBehavior = 1;
    spec.widthNorm = 0.5;
    const QString uuid = session.addStyledTextItemToTrack(QString(), spec, 20 * kSec);
    const SubtitleItem *item = text(uuid);
    ASSERT_TRUE(item);
    EXPECT_EQ(item->startTimeUs, 20 * kSec);
    EXPECT_EQ(item->endTimeUs, 23 * kSec);
    EXPECT_EQ(item->content, "Hi");
    EXPECT_EQ(item->fillColor, 0xFF112233u);
    EXPECT_EQ(item->widthNorm, 0.5);
    EXPECT_EQ(session.playheadUs(), 20 * kSec);
    EXPECT_TRUE(session.addStyledTextItemToTrack("no-such-track", spec, 0).isEmpty());
}

TEST_F(TracksTest, TitleTemplateReadsItsMetaFile) {
    TempDir templates;
    std::filesystem::create_directories(templates / "abc");
    writeFile(templates / "abc" / "meta.json", R"({"titles":[{"text":"A"},{"text":"B"}]})");
    tpl::setBuiltinTitleTemplateDir(templates.path());

    const QString uuid = session.addTitleTemplateItemToTrack(QString(), "abc", QString(), 0.2, 0.3, -1);
    const SubtitleItem *item = text(uuid);
    ASSERT_TRUE(item);
    EXPECT_EQ(item->content, "A\nB");
    EXPECT_EQ(item->titleType, 99999);
    EXPECT_EQ(item->posXNorm, 0.2);
    EXPECT_NE(item->titleTemplateJSON.find("titles"), std::string::npos);

    LogCapture log;
    const QString missing = session.addTitleTemplateItemToTrack(QString(), "zzz", "T", 0.5, 0.5, 0);
    ASSERT_TRUE(text(missing));
    EXPECT_TRUE(text(missing)->titleTemplateJSON.empty());
    EXPECT_TRUE(log.contains("addTitleTemplateItemToTrack: no payload dir for md5 'zzz'"));
    EXPECT_TRUE(session.addTitleTemplateItemToTrack(QString(), "../abc", "T", 0.5, 0.5, 0).size() == 36);
    EXPECT_TRUE(session.addTitleTemplateItemToTrack(QString(), "", "T", 0.5, 0.5, 0).isEmpty());
    tpl::setBuiltinTitleTemplateDir({});
}

TEST_F(TracksTest, ResolvingTheSubtitleTrack) {
    LogCapture log;
    EXPECT_EQ(session.resolveSubtitleTrackId(QString()), "text-0");
    EXPECT_EQ(session.resolveSubtitleTrackId("nope"), std::nullopt);
    EXPECT_TRUE(log.contains("resolveSubtitleTrackId: track 'nope' not found"));
    page().subtitleTracks.front().uuid.clear();
    EXPECT_EQ(session.resolveSubtitleTrackId(QString()), std::nullopt);
    page().subtitleTracks.clear();
    EXPECT_EQ(session.resolveSubtitleTrackId(QString()), std::nullopt);
    EXPECT_TRUE(log.contains("resolveSubtitleTrackId: subtitleTracks empty"));
}

TEST_F(TracksTest, RemoveAndEditRequests) {
    auto locked = makeText("locked", 0, kSec);
    locked.titleType = 3;
    auto free = makeText("free", kSec, 2 * kSec);
    free.titleType = 7;
    subtitleTrack(0).items = {locked, free};
    reindex();
    QSignalSpy edits(&session, &EditorSession::editTextRequested);
    session.requestEditText("locked");
    session.requestEditText("free");
    session.requestEditText(QString());
    ASSERT_EQ(edits.size(), 1);
    EXPECT_EQ(edits[0][0].toString(), "free");

    QSignalSpy removed(&session, &EditorSession::subtitleRemoved);
    session.removeSubtitleItem("nobody");
    EXPECT_EQ(removed.size(), 0);
    session.removeSubtitleItem("free");
    ASSERT_EQ(removed.size(), 1);
    EXPECT_EQ(removed[0][1].toInt(), 1);
    EXPECT_EQ(page().subtitleTracks[0].items.size(), 1u);
}

} // namespace

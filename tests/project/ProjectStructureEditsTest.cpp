#include <gtest/gtest.h>

#include "project/Project.h"
#include "support/LogCapture.h"

#include "ProjectModelFixtures.h"

namespace jx {
namespace {

using test::LogCapture;
using test::makeMusic;
using test::makeSlice;
using test::makeText;
using test::makeTransition;

std::vector<std::string> uuidsOf(const std::vector<VideoSlice> &items) {
    std::vector<std::string> out;
    for (const auto &s : items)
        out.push_back(s.uuid);
    return out;
}

std::vector<int64_t> startsOf(const std::vector<VideoSlice> &items) {
    std::vector<int64_t> out;
    for (const auto &s : items)
        out.push_back(s.startTimeUs);
    return out;
}

class StructureEdits : public ::testing::Test {
protected:
    StructureEdits() {
        QObject::connect(&project, &Project::stateChanged, [this] { ++signals; });
    }
    std::vector<VideoSlice> &main() { return project.page().videoTracks.at(0).items; }

    Project project;
    int signals = 0;
};

TEST_F(StructureEdits, EnsuredTracksGetUuidsAtOnce) {
    project.addMusicItem(makeMusic("m", 0, 1'000'000));
    ASSERT_EQ(project.page().audioTracks.size(), 1u);
    EXPECT_EQ(project.page().audioTracks[0].items.size(), 1u);
    for (const auto *uuid : {&project.page().videoTracks[0].uuid, &project.page().audioTracks[0].uuid,
                             &project.page().subtitleTracks[0].uuid})
        EXPECT_EQ(uuid->size(), 36u);
    EXPECT_EQ(project.page().mDurationMs, 1000);
    EXPECT_TRUE(project.isModified());
    EXPECT_EQ(signals, 1);
}

TEST_F(StructureEdits, AudioAndSubtitleTracksStackOnTop) {
    struct Case {
        std::vector<int> zOrders;
        int expected;
    };
    const Case cases[] = {{{0, 0}, 1}, {{3, 5}, 6}, {{-4, -2}, 1}, {{}, 1}};
    for (const Case &c : cases) {
        Project p;
        for (int z : c.zOrders)
            p.page().audioTracks.push_back(AudioTrack{"a" + std::to_string(z), z, false, false, {}});
        const std::string uuid = p.addAudioTrack();
        EXPECT_EQ(p.page().audioTracks.back().uuid, uuid);
        EXPECT_EQ(p.page().audioTracks.back().zOrder, c.expected);
        EXPECT_TRUE(p.page().audioTracks.back().items.empty());
    }
    project.page().subtitleTracks.push_back(SubtitleTrack{"s", 4, false, false, {}});
    project.addSubtitleTrack();
    EXPECT_EQ(project.page().subtitleTracks.back().zOrder, 5);
}

TEST_F(StructureEdits, SlicesGoInStartOrderOnLaneZero) {
    LogCapture log;
    project.addVideoSlice(makeSlice("b", 1000, 100, 3));
    EXPECT_TRUE(log.contains("addVideoSlice: main video laneIndex 3 -> 0 (uuid b)", spdlog::level::warn));
    EXPECT_EQ(main()[0].laneIndex, 0);
    project.addVideoSlice(makeSlice("c", 1000, 100));  // same start: after b
    project.addVideoSlice(makeSlice("a", 0, 100));     // before all
    EXPECT_EQ(uuidsOf(main()), (std::vector<std::string>{"a", "b", "c"}));

    const std::string mainUuid = project.page().videoTracks[0].uuid;
    EXPECT_TRUE(project.addVideoSliceToTrack(mainUuid, makeSlice("d", 5000, 100, 3)));
    EXPECT_EQ(main().back().laneIndex, 3); // kept on this path
    EXPECT_FALSE(project.addVideoSliceToTrack("nope", makeSlice("e", 0, 1)));
    EXPECT_TRUE(log.contains("addVideoSliceToTrack: track uuid 'nope' not found"));

    const std::string pip = project.addVideoTrack();
    EXPECT_TRUE(project.addPhotoSliceToTrack(pip, makeSlice("photo-1234567", 0, 100, 1)));
    EXPECT_EQ(project.page().videoTracks[1].items.size(), 1u);
    EXPECT_TRUE(log.contains("[PIP-IMPORT] Project::addPhotoSliceToTrack ok matched track=" + pip.substr(0, 8) +
                             "... slice=photo-12..."));
    EXPECT_FALSE(project.addPhotoSliceToTrack("missing", makeSlice("x", 0, 1)));
    EXPECT_TRUE(project.addPhotoSliceToTrack("", makeSlice("y", 9000, 1)));
    EXPECT_EQ(main().back().uuid, "y");
}

TEST_F(StructureEdits, SubtitleLanesAndRanges) {
    const std::string track = project.addSubtitleTrack();
    project.page().subtitleTracks[1].items = {makeText("l0", 0, 1'500'000, 0), makeText("l1", 1'800'000, 3'000'000, 1)};
    EXPECT_TRUE(project.addSubtitleItemToTrack(track, makeText("n1", 1'000'000, 2'000'000, 7)));
    EXPECT_EQ(project.page().subtitleTracks[1].items.back().laneIndex, 2);
    EXPECT_TRUE(project.addSubtitleItemToTrack(track, makeText("n2", 1'500'000, 1'800'000, 7)));
    EXPECT_EQ(project.page().subtitleTracks[1].items.back().laneIndex, 0); // touching ends do not overlap

    const int64_t durationBefore = project.page().mDurationMs;
    EXPECT_TRUE(project.insertSubtitleItem("", makeText("neg", -5, -7, 4)));
    const SubtitleItem *neg = project.findSubtitleItem("neg");
    ASSERT_NE(neg, nullptr);
    EXPECT_EQ(neg->startTimeUs, 0);
    EXPECT_EQ(neg->endTimeUs, 1);
    EXPECT_EQ(neg->laneIndex, 4);
    EXPECT_EQ(project.page().mDurationMs, durationBefore); // insert does not recalculate

    LogCapture log;
    EXPECT_FALSE(project.addSubtitleItemToTrack("zzz", makeText("q", 0, 1)));
    EXPECT_FALSE(project.insertSubtitleItem("zzz", makeText("q", 0, 1)));
    EXPECT_TRUE(log.contains("addSubtitleItemToTrack: track uuid 'zzz' not found"));
    EXPECT_TRUE(log.contains("insertSubtitleItem: track uuid 'zzz' not found"));

    project.page().subtitleTracks[1].items.back().opacity = 0.25;
    EXPECT_DOUBLE_EQ(project.subtitleOpacity("n2"), 0.25);
    EXPECT_DOUBLE_EQ(project.subtitleOpacity("nobody"), 1.0);
    EXPECT_EQ(project.findSubtitleItem(""), nullptr);
}

TEST_F(StructureEdits, VideoTracksInsertAndRenumber) {
    project.addVideoSlice(makeSlice("a", 0, 10));
    const std::string mainUuid = project.page().videoTracks[0].uuid;
    const std::string t1 = project.insertVideoTrackAdjacent(mainUuid, false);
    auto &tracks = project.page().videoTracks;
    EXPECT_EQ(tracks[1].uuid, t1); // never below the main track
    const std::string t2 = project.addVideoTrack();
    ASSERT_EQ(tracks[2].uuid, t2);
    const std::string t3 = project.insertVideoTrackAdjacent(t2, false);
    EXPECT_EQ(tracks[2].uuid, t3);
    EXPECT_EQ(tracks[3].uuid, t2);
    const std::string t4 = project.insertVideoTrackAdjacent(t1, true);
    EXPECT_EQ(tracks[2].uuid, t4);
    LogCapture log;
    const std::string t5 = project.insertVideoTrackAdjacent("unknown", true);
    EXPECT_EQ(tracks.back().uuid, t5);
    EXPECT_TRUE(log.contains("insertVideoTrackAdjacent: unknown ref 'unknown', falling back to append"));
    for (size_t i = 0; i < tracks.size(); ++i)
        EXPECT_EQ(tracks[i].zOrder, static_cast<int>(i));

    EXPECT_FALSE(project.removeVideoTrack(mainUuid));
    EXPECT_TRUE(log.contains("removeVideoTrack: refusing to remove main track '" + mainUuid + "'"));
    EXPECT_FALSE(project.removeVideoTrack("unknown"));
    EXPECT_TRUE(project.removeVideoTrack(t4));
    for (size_t i = 0; i < tracks.size(); ++i)
        EXPECT_EQ(tracks[i].zOrder, static_cast<int>(i));

    const std::string audio = project.addAudioTrack();
    EXPECT_FALSE(project.removeAudioTrack(project.page().audioTracks[0].uuid));
    EXPECT_TRUE(project.removeAudioTrack(audio));
    const std::string text = project.addSubtitleTrack();
    EXPECT_FALSE(project.removeSubtitleTrack(project.page().subtitleTracks[0].uuid));
    EXPECT_TRUE(project.removeSubtitleTrack(text));
    Project bare;
    EXPECT_FALSE(bare.removeAudioTrack("x"));
}

TEST_F(StructureEdits, RemoveRestoreLeavesGapsAndCompactsLanes) {
    project.addVideoSlice(makeSlice("a", 0, 1'000'000));
    project.addVideoSlice(makeSlice("b", 1'000'000, 1'000'000));
    project.addVideoSlice(makeSlice("c", 2'000'000, 1'000'000));
    const std::string pip = project.addVideoTrack();
    for (auto [uuid, lane, pinned] : {std::tuple{"p0", 0, true}, {"p1", 1, true}, {"p2", 2, true}, {"u4", 4, false}})
        project.addVideoSliceToTrack(pip, makeSlice(uuid, 0, 500'000, lane, pinned));

    const VideoSlice b = main()[1];
    project.removeVideoSlice("b");
    EXPECT_EQ(startsOf(main()), (std::vector<int64_t>{0, 2'000'000})); // gap stays
    EXPECT_EQ(project.page().mDurationMs, 3000);

    project.removeVideoSlice("p1");
    const auto &pipItems = project.page().videoTracks[1].items;
    EXPECT_EQ(pipItems[1].uuid, "p2");
    EXPECT_EQ(pipItems[1].laneIndex, 1);
    EXPECT_EQ(pipItems[2].laneIndex, 4);

    LogCapture log;
    EXPECT_FALSE(project.restoreVideoSliceAt("", b, 3));
    EXPECT_TRUE(log.contains("restoreVideoSliceAt: row 3 out of range (size=2, trackUuid='')"));
    EXPECT_TRUE(project.restoreVideoSliceAt("", b, 1));
    EXPECT_EQ(uuidsOf(main()), (std::vector<std::string>{"a", "b", "c"}));
    EXPECT_EQ(main()[1], b);
    EXPECT_TRUE(project.restoreVideoSliceAt("", makeSlice("d", 3'000'000, 1), 3)); // row == count appends
    EXPECT_FALSE(project.restoreVideoSliceAt("nope", b, 0));

    project.addMusicItem(makeMusic("m1", 0, 10));
    const MusicItem m1 = project.page().audioTracks[0].items[0];
    project.removeMusicItem("m1");
    EXPECT_TRUE(project.page().audioTracks[0].items.empty());
    EXPECT_TRUE(project.restoreMusicItemAt("", m1, 0));
    EXPECT_FALSE(project.restoreMusicItemAt("", m1, 5));

    project.addSubtitleItemToTrack("", makeText("t1", 0, 10'000'000));
    project.removeSubtitleItem("t1");
    EXPECT_EQ(project.page().mDurationMs, 3000);
    EXPECT_TRUE(project.restoreSubtitleItemAt("", makeText("t1", -3, -9), 0));
    EXPECT_EQ(project.page().subtitleTracks[0].items[0].endTimeUs, 1);
    const int before = signals;
    project.eraseSubtitleItem("t1");
    EXPECT_EQ(signals, before + 1);
    project.removeVideoSlice("no-such-uuid"); // still finishes its bookkeeping
    EXPECT_EQ(signals, before + 2);
}

TEST_F(StructureEdits, MoveAndReorderRepackTheTrack) {
    for (auto start : {int64_t{0}, int64_t{500'000}}) {
        Project p;
        p.addVideoSlice(makeSlice("A", start, 2'000'000));
        p.addVideoSlice(makeSlice("B", start + 2'000'000, 1'000'000));
        p.addVideoSlice(makeSlice("C", start + 3'000'000, 3'000'000));
        EXPECT_TRUE(p.moveVideoSlice("", 0, 2));
        auto &items = p.page().videoTracks[0].items;
        EXPECT_EQ(uuidsOf(items), (std::vector<std::string>{"B", "C", "A"}));
        EXPECT_EQ(startsOf(items), (std::vector<int64_t>{start, start + 1'000'000, start + 4'000'000}));
    }
    project.addVideoSlice(makeSlice("A", 0, 2'000'000));
    project.addVideoSlice(makeSlice("B", 2'000'000, 1'000'000));
    project.addVideoSlice(makeSlice("C", 3'000'000, 3'000'000));
    LogCapture log;
    EXPECT_FALSE(project.moveVideoSlice("", 0, 3));
    EXPECT_TRUE(log.contains("moveVideoSlice: row out of range (from=0, to=3, size=3)"));
    EXPECT_FALSE(project.moveVideoSlice("x", 0, 1));
    const int before = signals;
    EXPECT_TRUE(project.moveVideoSlice("", 1, 1));
    EXPECT_EQ(signals, before);

    EXPECT_FALSE(project.reorderVideoTrackByRows("", {0, 0, 1}));
    EXPECT_TRUE(log.contains("reorderVideoTrackByRows: invalid row order"));
    EXPECT_FALSE(project.reorderVideoTrackByRows("", {0, 1}));
    EXPECT_TRUE(log.contains("reorderVideoTrackByRows: order size mismatch (order=2, size=3)"));
    EXPECT_TRUE(project.reorderVideoTrackByRows("", {2, 0, 1}));
    EXPECT_EQ(uuidsOf(main()), (std::vector<std::string>{"C", "A", "B"}));
    EXPECT_EQ(startsOf(main()), (std::vector<int64_t>{0, 3'000'000, 5'000'000}));

    const std::string pip = project.addVideoTrack();
    EXPECT_TRUE(project.reorderVideoTrackByRows(pip, {}));
    project.addVideoSliceToTrack(pip, makeSlice("p", 7'000'000, 100));
    EXPECT_TRUE(project.reorderVideoTrackByRows(pip, {0}));
    EXPECT_TRUE(log.contains("reorderVideoTrackByRows: called on non-main track"));
}

TEST_F(StructureEdits, ReplaceMediaKeepsPlaceAndProperties) {
    VideoSlice s = makeSlice("a", 100, 2'000'000, 0);
    s.volume = 0.3;
    project.addVideoSlice(s);
    project.addVideoSlice(makeSlice("b", 2'000'100, 1'000'000));
    SliceMediaReplacement r;
    r.mediaInfo.type = kMediaTypePhoto;
    r.mediaInfo.imagePath = "/media/new.png";
    r.beginUs = 5;
    r.endUs = 3'000'005;
    r.durationUs = 3'000'000;
    r.rotation = 1;
    EXPECT_TRUE(project.replaceSliceMedia("a", r));
    const VideoSlice &a = main()[0];
    EXPECT_EQ(a.mediaInfo, r.mediaInfo);
    EXPECT_EQ(a.displayDurationUs, 3'000'000);
    EXPECT_EQ(a.durationUsWithSpeed, 3'000'000);
    EXPECT_EQ(a.rotation, 1);
    EXPECT_EQ(a.startTimeUs, 100);
    EXPECT_DOUBLE_EQ(a.volume, 0.3);
    EXPECT_EQ(main()[1].startTimeUs, 2'000'100);
    EXPECT_FALSE(project.replaceSliceMedia("zz", r));
}

TEST_F(StructureEdits, SplitAndMerge) {
    project.addVideoSlice(makeSlice("a", 0, 1'000'000));
    VideoSlice b = makeSlice("b", 1'000'000, 2'000'000);
    b.transition = makeTransition(1, 500'000); // junction a|b
    project.addVideoSlice(b);
    VideoSlice c = makeSlice("c", 3'000'000, 1'000'000);
    c.transition = makeTransition(1, 600'000); // junction b|c
    project.addVideoSlice(c);

    // Split b into 300 ms + 1700 ms: the a|b transition is clamped to 300 ms.
    VideoSlice b1 = makeSlice("b", 1'000'000, 300'000);
    b1.transition = b.transition;
    VideoSlice b2 = makeSlice("b2", 1'300'000, 1'700'000);
    EXPECT_TRUE(project.splitSlice("b", b1, b2));
    EXPECT_EQ(uuidsOf(main()), (std::vector<std::string>{"a", "b", "b2", "c"}));
    EXPECT_EQ(main()[1].transition, makeTransition(1, 300'000));
    EXPECT_EQ(main()[3].transition, makeTransition(1, 600'000));

    // A split leaving a 150 ms neighbour removes the transition.
    VideoSlice c1 = makeSlice("c", 3'000'000, 150'000);
    c1.transition = c.transition;
    EXPECT_TRUE(project.splitSlice("c", c1, makeSlice("c2", 3'150'000, 850'000)));
    EXPECT_EQ(main()[3].transition, TransitionModel{});

    LogCapture log;
    EXPECT_FALSE(project.unsplitSlice("a", "b2", b));
    EXPECT_TRUE(log.contains("unsplitSlice: pair ('a', 'b2') not found as adjacent rows"));
    log.clear();
    EXPECT_FALSE(project.unsplitSlice("", "b2", b));
    EXPECT_TRUE(log.lines().empty());
    EXPECT_FALSE(project.unsplitSlice("zz", "b2", b));
    EXPECT_TRUE(log.contains("unsplitSlice: left uuid 'zz' not found"));
    EXPECT_TRUE(project.unsplitSlice("b", "b2", b));
    EXPECT_EQ(uuidsOf(main()), (std::vector<std::string>{"a", "b", "c", "c2"}));
    EXPECT_EQ(main()[1], b);
    EXPECT_FALSE(project.splitSlice("nope", b1, b2));
    EXPECT_TRUE(log.contains("splitSlice: original uuid 'nope' not found"));

    project.addMusicItem(makeMusic("m", 0, 4'000'000));
    EXPECT_TRUE(project.splitMusicItem("m", makeMusic("m", 0, 1'000'000), makeMusic("m2", 1'000'000, 3'000'000)));
    EXPECT_EQ(project.page().audioTracks[0].items.size(), 2u);
    EXPECT_TRUE(project.unsplitMusicItem("m", "m2", makeMusic("m", 0, 4'000'000)));
    EXPECT_EQ(project.page().audioTracks[0].items, (std::vector<MusicItem>{makeMusic("m", 0, 4'000'000)}));

    project.addSubtitleItemToTrack("", makeText("t", 0, 2'000'000));
    EXPECT_TRUE(project.splitSubtitleItem("t", makeText("t", 0, 1'000'000), makeText("t2", 1'000'000, 900'000)));
    EXPECT_EQ(project.findSubtitleItem("t2")->endTimeUs, 1'000'001); // normalised
    EXPECT_TRUE(project.unsplitSubtitleItem("t", "t2", makeText("t", 0, 2'000'000)));
    EXPECT_EQ(project.page().subtitleTracks[0].items.size(), 1u);
}

TEST(GridCells, AnchorsAndCells) {
    for (int cell = 0; cell < 9; ++cell) {
        const GridAnchor a = gridPositionAnchor(cell);
        EXPECT_EQ(gridCellFromAnchor(a.posXNorm, a.posYNorm, a.anchorPointX01, a.anchorPointY01, a.offsetXBase375,
                                     a.offsetYBase375),
                  cell);
    }
    EXPECT_EQ(gridCellFromAnchor(0.5, 1.0, 0.5, 1.0, 0, 0), 7);
    EXPECT_EQ(gridCellFromAnchor(0.5, 1.0, 0.5, 1.0, 0.001, 0), -1);
    EXPECT_EQ(gridCellFromAnchor(0.5, 1.0, 0.6, 1.0, 0, 0), -1);
    EXPECT_EQ(gridCellFromAnchor(0.3, 1.0, 0.3, 1.0, 0, 0), -1);
    for (int cell : {9, -1}) {
        const GridAnchor a = gridPositionAnchor(cell);
        EXPECT_EQ(a.posXNorm, 0.5);
        EXPECT_EQ(a.anchorPointY01, 0.5);
        EXPECT_EQ(a.offsetXBase375, 0.0);
    }
    EXPECT_EQ(gridPositionAnchor(2).posXNorm, 1.0);
    EXPECT_EQ(gridPositionAnchor(2).posYNorm, 0.0);
}

} // namespace
} // namespace jx

// Lane packing, trim placement and canvas sizing rules.

#include <gtest/gtest.h>

#include "project/CanvasSizing.h"
#include "project/LaneLayout.h"
#include "project/TrimPlacement.h"

namespace {

constexpr int64_t kSec = 1000000;

jx::VideoSlice slice(const std::string &uuid, int64_t startUs, int64_t durUs, int64_t beginUs = 0, int lane = 0) {
    jx::VideoSlice s;
    s.uuid = uuid;
    s.startTimeUs = startUs;
    s.displayDurationUs = durUs;
    s.beginUs = beginUs;
    s.endUs = beginUs + durUs;
    s.laneIndex = lane;
    s.mediaInfo.type = jx::kMediaTypeVideo;
    return s;
}

} // namespace

TEST(LaneLayout, PinnedKeepTheirLaneOthersTakeTheLowestFreeLane) {
    struct Case {
        const char *name;
        std::vector<jx::LaneItem> items;
        std::vector<int> lanes;
        int count;
    };
    const std::vector<Case> cases = {
        {"empty", {}, {}, 1},
        {"disjoint share lane 0", {{0, 10, false, 3, "a", 0}, {10, 20, false, 5, "b", 1}}, {0, 0}, 1},
        {"overlap goes up", {{0, 10, false, 0, "a", 0}, {5, 15, false, 0, "b", 1}, {6, 7, false, 0, "c", 2}},
         {0, 1, 2}, 3},
        {"input order is not start order", {{5, 15, false, 0, "b", 0}, {0, 10, false, 0, "a", 1}}, {1, 0}, 2},
        {"pinned lane is respected and blocks", {{0, 10, true, 2, "p", 0}, {0, 10, false, 0, "a", 1}}, {2, 0}, 3},
        {"loose item avoids a pinned one", {{0, 10, true, 0, "p", 0}, {5, 8, false, 0, "a", 1}}, {0, 1}, 2},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        const auto layout = jx::computeLaneLayout(c.items);
        EXPECT_EQ(layout.lanes, c.lanes);
        EXPECT_EQ(layout.laneCount, c.count);
    }
}

TEST(LaneLayout, StackDepthIsTheHighestOverlappingLanePlusOne) {
    struct Case {
        const char *name;
        std::vector<jx::LaneItem> items;
        std::vector<int> depths;
    };
    const std::vector<Case> cases = {
        {"empty has no depths", {}, {}},
        {"touching items stand alone", {{0, 10, false, 0, "a", 0}, {10, 20, false, 0, "b", 1}}, {1, 1}},
        {"overlap is two deep", {{0, 10, false, 0, "a", 0}, {5, 15, false, 0, "b", 1}}, {2, 2}},
        // Lane 0 overlapped by a pinned item in lane 2: depth 3 although lane 1 is empty.
        {"pinned high lane deepens the low one", {{0, 10, false, 0, "a", 0}, {2, 4, true, 2, "p", 1}}, {3, 3}},
        {"zero length at an edge is free", {{0, 10, false, 0, "a", 0}, {10, 10, false, 0, "z", 1}}, {1, 1}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(jx::computeLaneLayout(c.items).concurrentCounts, c.depths);
    }
}

TEST(LaneLayout, AbsurdPinnedLaneFromAFileIsClamped) {
    const auto layout = jx::computeLaneLayout({{0, 10, true, 2000000000, "p", 0}, {0, 10, true, -3, "n", 1}});
    EXPECT_EQ(layout.lanes, (std::vector<int>{jx::kMaxPinnedLane, 0}));
    EXPECT_EQ(layout.laneCount, jx::kMaxPinnedLane + 1);
}

TEST(TrimPlacement, TableOfPlacements) {
    jx::PageState page;
    page.videoTracks.resize(2);
    page.videoTracks[0].items = {slice("m1", 0, 4 * kSec, 2 * kSec), slice("m2", 4 * kSec, 4 * kSec, 1 * kSec)};
    // Overlay lane 0: o1 ends at 3 s, o2 starts 1 s later; o3 on lane 1 does not limit o2.
    page.videoTracks[1].items = {slice("o1", 0, 3 * kSec, 0, 0), slice("o2", 4 * kSec, 2 * kSec, 5 * kSec, 0),
                                 slice("o3", 3500000, 1 * kSec, 0, 1)};
    jx::VideoSlice loose = slice("nowhere", 1 * kSec, 2 * kSec, 3 * kSec);

    struct Case {
        const char *name;
        const jx::VideoSlice *s;
        int64_t newBegin, newDur;
        jx::TrimPlacement expect;
    };
    const auto &m1 = page.videoTracks[0].items[0];
    const auto &m2 = page.videoTracks[0].items[1];
    const auto &o2 = page.videoTracks[1].items[1];
    const std::vector<Case> cases = {
        {"same in-point: start does not move", &m2, 1 * kSec, 3 * kSec, {1 * kSec, 3 * kSec, 0, false, false}},
        {"main head extension cut back to the track start", &m1, 1 * kSec, 5 * kSec,
         {2 * kSec, 4 * kSec, 0, true, true}},
        {"main head trim keeps the start", &m2, 2 * kSec, 3 * kSec, {2 * kSec, 3 * kSec, 4 * kSec, true, true}},
        {"main head trim of the first slice keeps it at 0", &m1, 3 * kSec, 3 * kSec,
         {3 * kSec, 3 * kSec, 0, true, true}},
        {"overlay head stops at the previous slice of its lane", &o2, 2 * kSec, 5 * kSec,
         {4 * kSec, 3 * kSec, 3 * kSec, true, false}},
        {"slice on no track: start clamped at 0", &loose, 0, 5 * kSec, {2 * kSec, 3 * kSec, 0, true, false}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        const auto p = jx::computeTrimPlacement(page, *c.s, c.newBegin, c.newDur);
        EXPECT_EQ(p.beginUs, c.expect.beginUs);
        EXPECT_EQ(p.displayDurationUs, c.expect.displayDurationUs);
        EXPECT_EQ(p.hasStart, c.expect.hasStart);
        if (c.expect.hasStart) {
            EXPECT_EQ(p.startUs, c.expect.startUs);
        }
        EXPECT_EQ(p.onMainTrack, c.expect.onMainTrack);
    }
}

TEST(TrimPlacement, MainHeadExtensionWhenTheTrackStartsLate) {
    jx::PageState page;
    page.videoTracks.resize(1);
    page.videoTracks[0].items = {slice("m1", 2 * kSec, 4 * kSec, 3 * kSec)};
    // Extending by 3 s with the track starting at 2 s: only 2 s of room.
    const auto p = jx::computeTrimPlacement(page, page.videoTracks[0].items[0], 0, 7 * kSec);
    EXPECT_EQ(p.beginUs, 1 * kSec);
    EXPECT_EQ(p.displayDurationUs, 6 * kSec);
    EXPECT_EQ(p.startUs, 0);
}

TEST(TrimPlacement, OverlayRoomToTheNextSliceOrTheMainEnd) {
    jx::PageState page;
    page.videoTracks.resize(2);
    page.videoTracks[0].items = {slice("m1", 0, 10 * kSec)};
    page.videoTracks[1].items = {slice("a", 1 * kSec, 1 * kSec), slice("b", 4 * kSec, 1 * kSec),
                                 slice("c", 2 * kSec, 1 * kSec, 0, 1), slice("late", 12 * kSec, 1 * kSec)};
    const auto &t = page.videoTracks[1].items;
    EXPECT_EQ(jx::pipMaxDisplayDurationUs(page, t[0]), 3 * kSec);  // next on its lane at 4 s
    EXPECT_EQ(jx::pipMaxDisplayDurationUs(page, t[1]), 6 * kSec);  // then the main end at 10 s
    EXPECT_EQ(jx::pipMaxDisplayDurationUs(page, t[2]), 8 * kSec);  // lane 1 alone: main end
    EXPECT_EQ(jx::pipMaxDisplayDurationUs(page, t[3]), std::nullopt); // after the main end, nothing follows
    EXPECT_EQ(jx::pipMaxDisplayDurationUs(page, page.videoTracks[0].items[0]), std::nullopt);
}

TEST(CanvasSizing, FollowedSizeOfTheFirstClip) {
    const std::vector<std::tuple<int, int, int, int>> cases = {
        {640, 360, 960, 540}, {300, 200, 810, 540}, {1081, 1921, 1082, 1922},
        {1920, 1080, 1920, 1080}, {200, 300, 540, 810}, {1080, 1080, 1080, 1080},
    };
    for (auto [w, h, ew, eh] : cases) {
        EXPECT_EQ(jx::followedCanvasSize(w, h), std::make_pair(ew, eh)) << w << "x" << h;
    }
}

TEST(CanvasSizing, OriginalSizeOfAPage) {
    jx::PageState page;
    EXPECT_EQ(jx::originalCanvasSizeOf(page), std::nullopt);
    page.videoTracks.resize(2);
    auto blank = slice("b", 0, kSec);
    blank.mediaInfo.type = jx::kMediaTypeBlank;
    blank.mediaInfo.imageWidth = 100;
    blank.mediaInfo.imageHeight = 100;
    auto unsized = slice("u", kSec, kSec);
    page.videoTracks[0].items = {blank, unsized};
    auto pip = slice("p", 0, kSec);
    pip.mediaInfo.imageWidth = 640;
    pip.mediaInfo.imageHeight = 480;
    page.videoTracks[1].items = {pip};
    EXPECT_EQ(jx::originalCanvasSizeOf(page), std::nullopt); // overlay clips never count

    auto photo = slice("ph", 2 * kSec, kSec);
    photo.mediaInfo.type = jx::kMediaTypePhoto;
    photo.mediaInfo.imageWidth = 4000;
    photo.mediaInfo.imageHeight = 3000;
    page.videoTracks[0].items.push_back(photo);
    EXPECT_EQ(jx::originalCanvasSizeOf(page), std::make_pair(4000, 3000));
    page.videoTracks[0].items.back().mediaInfo.originalFileName = "white.png";
    EXPECT_EQ(jx::originalCanvasSizeOf(page), std::make_pair(1000, 1000));
}

// Snapping as a drag meets it: the tolerance at the zoom levels the timeline
// uses, the points a move and a main-track trim collect from a page, and the
// rules that pick one point among several.

#include <gtest/gtest.h>

#include "session/TimelineEditFixture.h"
#include "session/TimelineSnap.h"

namespace jx::test {
namespace {

TEST(TimelineSnapTable, ToleranceAtTheTimelinesZoomLevels) {
    struct Case {
        double px, pxPerMs;
        int64_t us;
    };
    const std::vector<Case> cases = {{6, 0.041, 146'341}, {10, 0.041, 243'902}, {6, 0.01, 500'000},
                                     {6, 0, 0},           {-6, 0.041, 0},       {8, 1.0, 8'000}};
    for (const Case &c : cases)
        EXPECT_EQ(snapToleranceUs(c.px, c.pxPerMs), c.us) << c.px << " px at " << c.pxPerMs;
}

TEST(TimelineSnapTable, PickingAPoint) {
    const int64_t tol = 146'341;
    // A start 120 ms after 0 with nothing nearer snaps to exactly 0.
    const SnapTarget toZero = nearestSnapTarget(120'000, std::nullopt, {0, 4'000'000}, tol);
    EXPECT_TRUE(toZero.found);
    EXPECT_EQ(toZero.targetUs, 0);
    EXPECT_EQ(toZero.deltaUs, -120'000);
    // The playhead 100 ms away wins over a clip end 20 ms away.
    const SnapTarget playhead = nearestSnapTarget(1'000'000, 1'100'000, {980'000}, tol);
    EXPECT_EQ(playhead.targetUs, 1'100'000);
    // Equally near: the earlier point.
    EXPECT_EQ(nearestSnapTarget(1'000'000, std::nullopt, {970'000, 1'030'000}, tol).targetUs, 970'000);
    // Toward later times a point 1 ms before is ignored even when nearest.
    const SnapTarget later = nearestDirectionalSnapTarget(1'000'000, true, {999'000, 1'050'000}, tol);
    EXPECT_EQ(later.targetUs, 1'050'000);
    // Moving right: the end 2 ms from a point decides over a start 1 ms from another.
    const SnappedMove moved = snapMovedRange(0, 1'000'000, 3'000'000, true, std::nullopt,
                                            {3'001'000, 4'002'000}, tol);
    EXPECT_TRUE(moved.snapped);
    EXPECT_EQ(moved.targetUs, 4'002'000);
    EXPECT_EQ(moved.dxUs, 3'002'000);
    EXPECT_FALSE(snapMovedRange(0, 1'000'000, 3'000'000, true, 3'000'000, {}, tol).snapped)
        << "a priority point alone does not snap a range";
}

class TimelineSnapPoints : public ::testing::Test, public TimelineEditFixture {};

TEST_F(TimelineSnapPoints, MoveAndTrimPointsOfAPage) {
    page().videoTracks[1].items.push_back(makeSlice("neg", -500'000, 700'000, 2, true));
    // Moving o1: its own edges (1 s, 3 s) are no points; 0, the main edges,
    // the others' edges are; the negative start is dropped.
    const std::vector<int64_t> move = collectMoveSnapPoints(page(), "o1");
    const std::vector<int64_t> expected = {0,        200'000,  2 * kSec, 3 * kSec, 4 * kSec,
                                           5 * kSec, 6 * kSec, 8 * kSec, 12 * kSec};
    EXPECT_EQ(move, expected);
    // A main-track trim: music edges (a1 starts at 0), overlay ends, caption
    // ends; no main-track edge.
    EXPECT_EQ(collectTrimSnapPoints(page(), false),
              (std::vector<int64_t>{0, 200'000, 2 * kSec, 3 * kSec, 5 * kSec, 6 * kSec}));
    EXPECT_EQ(collectTrimSnapPoints(page(), true), (std::vector<int64_t>{0, 200'000, 3 * kSec, 5 * kSec, 6 * kSec}));
}

} // namespace
} // namespace jx::test

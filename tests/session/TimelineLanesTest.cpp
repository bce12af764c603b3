// Pure lane and snap rules of the timeline drags: cascade bumps, longest-path
// packing, move placement and the snap searches.

#include <gtest/gtest.h>

#include "session/TimelineSnap.h"
#include "session/detail/CascadeBump.h"
#include "session/detail/MovePlacement.h"
#include "support/LogCapture.h"

using namespace jx;
using namespace jx::detail;
using jx::test::LogCapture;

namespace {

constexpr int64_t kS = 1'000'000;

LaneItem item(const std::string &uuid, int64_t start, int64_t end, int lane = 0, bool pinned = true) {
    static int row = 0;
    return {start, end, pinned, lane, uuid, row++};
}

std::vector<int> lanesOf(const std::vector<LaneItem> &items) {
    std::vector<int> out;
    for (const LaneItem &i : items)
        out.push_back(i.laneIndex);
    return out;
}

std::string describe(const std::vector<CascadeBump> &bumps) {
    std::string s;
    for (const CascadeBump &b : bumps)
        s += b.uuid + ":" + std::to_string(b.oldLane) + "->" + std::to_string(b.newLane) + " ";
    return s;
}

TEST(CascadeBump, Table) {
    struct Case {
        const char *name;
        std::vector<LaneItem> items;
        int finalLane;
        int64_t start, end;
        bool cascade;
        std::string expected;
    };
    const std::vector<Case> cases = {
        {"stack of two moves up, highest first",
         {item("drag", 10 * kS, 11 * kS, 3), item("a", 0, 2 * kS, 0), item("b", 1 * kS, 3 * kS, 1)},
         0, 0, 1 * kS, true, "b:1->2 a:0->1 "},
        {"touching item stays",
         {item("drag", 10 * kS, 11 * kS, 3), item("a", 0, 2 * kS, 0)}, 0, 2 * kS, 3 * kS, true, ""},
        {"lane above hit only by the drop, not by a bumped item, stays",
         {item("drag", 10 * kS, 11 * kS, 3), item("a", 0, 1 * kS, 0), item("b", 2 * kS, 3 * kS, 1)}, 0, 0,
         3 * kS, true, "a:0->1 "},
        {"lanes below the drop lane are never touched",
         {item("drag", 10 * kS, 11 * kS, 3), item("a", 0, 2 * kS, 0), item("b", 0, 2 * kS, 1)}, 1, 0, 1 * kS,
         true, "b:1->2 "},
        {"gap fit bumps nothing", {item("drag", 10 * kS, 11 * kS, 3), item("a", 0, 2 * kS, 0)}, 0, 0, 1 * kS,
         false, ""},
        {"empty track", {}, 0, 0, 1 * kS, true, ""},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(describe(computeCascadeBumps(c.items, lanesOf(c.items), "drag", c.finalLane, c.start, c.end,
                                               c.cascade)),
                  c.expected);
    }
}

TEST(CascadeBump, TallStackStopsAtThePassCapWithAWarning) {
    std::vector<LaneItem> items;
    for (int i = 0; i < 40; ++i)
        items.push_back(item("s" + std::to_string(i), 0, 1 * kS, i));
    LogCapture log;
    const auto bumps = computeCascadeBumps(items, lanesOf(items), "none", 0, 0, 1 * kS, true);
    EXPECT_EQ(bumps.size(), 32u);
    EXPECT_EQ(bumps.front().newLane, 32);
    EXPECT_TRUE(log.contains("hit 32-round cap"));
}

TEST(PackLanesLongestPath, Table) {
    struct Case {
        const char *name;
        std::vector<LaneItem> items;
        std::vector<int> expected;
    };
    const std::vector<Case> cases = {
        {"disjoint items on several lanes all drop to 0",
         {item("a", 0, 1 * kS, 2), item("b", 2 * kS, 3 * kS, 1), item("c", 4 * kS, 5 * kS, 3)},
         {0, 0, 0}},
        {"a chain keeps its height",
         {item("a", 0, 2 * kS, 0), item("b", 1 * kS, 3 * kS, 2), item("c", 2500000, 4 * kS, 5)},
         {0, 1, 2}},
        {"an item above a gap falls into it",
         {item("a", 0, 1 * kS, 0), item("b", 5 * kS, 6 * kS, 0), item("c", 2 * kS, 3 * kS, 1)},
         {0, 0, 0}},
        {"zero-length items raise nothing",
         {item("z", 1 * kS, 1 * kS, 0), item("y", 1 * kS, 1 * kS, 1), item("a", 0, 2 * kS, 2)},
         {0, 0, 0}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(packLanesLongestPath(c.items), c.expected);
    }
}

TEST(ResolveMovePlacement, Table) {
    // The moving item "m" (3 s on lane 0 at 10 s) and a lane 0 neighbourhood:
    // [0,1) [4,6) on lane 0, and [2,5) on lane 1.
    const std::vector<LaneItem> track = {item("m", 10 * kS, 13 * kS, 0), item("x", 0, 1 * kS, 0),
                                         item("y", 4 * kS, 6 * kS, 0), item("z", 2 * kS, 5 * kS, 1)};
    struct Case {
        const char *name;
        int64_t deltaUs;
        int targetLane;
        bool gapFit;
        bool ok;
        int lane;
        int64_t start, duration;
    };
    const std::vector<Case> cases = {
        {"insert keeps the asked start", -9 * kS, -1, false, true, 0, 1 * kS, 3 * kS},
        {"insert never goes below 0", -12 * kS, -1, false, true, 0, 0, 3 * kS},
        {"gap fit slides into the 3 s gap", -8 * kS, -1, true, true, 0, 1 * kS, 3 * kS},
        {"gap fit past the last item is unbounded", -3 * kS, -1, true, true, 0, 7 * kS, 3 * kS},
        {"gap fit before the first centre fills [0, first start)", -10 * kS, 1, true, true, 1, 0, 2 * kS},
        {"same start, lane and length is no move", 0, -1, false, false, 0, 10 * kS, 3 * kS},
        {"target lane is capped at the lane count", 1 * kS, 7, false, true, 2, 11 * kS, 3 * kS},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const MovePlacement p = resolveMovePlacement(10 * kS, 3 * kS, c.deltaUs, 0, c.targetLane, c.gapFit, track, "m");
        EXPECT_EQ(p.ok, c.ok);
        if (!c.ok)
            continue;
        EXPECT_EQ(p.finalLane, c.lane);
        EXPECT_EQ(p.newStartUs, c.start);
        EXPECT_EQ(p.newDurationUs, c.duration);
    }
}

TEST(ResolveMovePlacement, GapFitShortensOrRefusesSmallGaps) {
    // Lane 1 holds [0,2) and [4,6): a 2 s gap; lane 2 holds [0,2) and [2030000,5).
    const std::vector<LaneItem> track = {item("m", 10 * kS, 13 * kS, 0), item("a", 0, 2 * kS, 1),
                                         item("b", 4 * kS, 6 * kS, 1), item("c", 0, 2 * kS, 2),
                                         item("d", 2'030'000, 5 * kS, 2)};
    const MovePlacement fits = resolveMovePlacement(10 * kS, 3 * kS, -8'500'000, 0, 1, true, track, "m");
    ASSERT_TRUE(fits.ok);
    EXPECT_EQ(fits.newStartUs, 2 * kS);
    EXPECT_EQ(fits.newDurationUs, 2 * kS);
    const MovePlacement tiny = resolveMovePlacement(10 * kS, 3 * kS, -9 * kS, 0, 2, true, track, "m");
    EXPECT_FALSE(tiny.ok) << "a 30 ms gap on another lane refuses the drop";
}

TEST(TimelineSnap, ToleranceAndSearches) {
    EXPECT_EQ(snapToleranceUs(6.0, 0.1), 60'000);
    EXPECT_EQ(snapToleranceUs(6.0, 0.011), 500'000) << "capped at half a second";
    EXPECT_EQ(snapToleranceUs(6.0, 0.0), 0);
    EXPECT_EQ(snapToleranceUs(0.0, 1.0), 0);

    const std::vector<int64_t> points = {0, 1000, 2000, 5000};
    struct Case {
        const char *name;
        SnapTarget got;
        bool snapped;
        int64_t target;
    };
    const std::vector<Case> cases = {
        {"priority within tolerance wins", nearestSnapTarget(1400, 1600, points, 500), true, 1600},
        {"equal distance takes the earlier point", nearestSnapTarget(1500, std::nullopt, points, 500), true, 1000},
        {"outside tolerance", nearestSnapTarget(3500, std::nullopt, points, 500), false, 0},
        {"no tolerance", nearestSnapTarget(1000, std::nullopt, points, 0), false, 0},
        {"forward only looks ahead", nearestDirectionalSnapTarget(1900, true, points, 500), true, 2000},
        {"backward only looks behind", nearestDirectionalSnapTarget(1100, false, points, 500), true, 1000},
        {"forward ignores a nearer point behind", nearestDirectionalSnapTarget(1050, true, points, 500), false, 0},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(c.got.found, c.snapped);
        if (c.snapped) {
            EXPECT_EQ(c.got.targetUs, c.target);
        }
    }
}

TEST(TimelineSnap, MovedRangeTriesTheLeadingEdgeFirst) {
    const std::vector<int64_t> points = {0, 10'000, 20'000};
    // Moving right: the end edge (19,700) decides even though the start
    // (9,900) is nearer to its point.
    const SnappedMove right = snapMovedRange(0, 9'800, 9'900, true, std::nullopt, points, 500);
    EXPECT_TRUE(right.snapped);
    EXPECT_EQ(right.targetUs, 20'000);
    EXPECT_EQ(right.dxUs, 10'200);
    const SnappedMove left = snapMovedRange(0, 9'800, 9'900, false, std::nullopt, points, 500);
    EXPECT_EQ(left.targetUs, 10'000);
    EXPECT_EQ(left.dxUs, 10'000);
    EXPECT_FALSE(snapMovedRange(0, 100, 50'000, true, std::nullopt, points, 500).snapped);
}

} // namespace

// Keyframes of an item cut in two at a split.

#include <gtest/gtest.h>

#include "session/detail/KeyframeSplit.h"

using namespace jx;
using jx::detail::splitKeyframesAt;

namespace {

Keyframe key(int64_t t, double x, int interpolate = 2) {
    Keyframe k;
    k.timeOffsetUs = t;
    k.positionX = x;
    k.interpolateType = k.interpolateTypeRaw = interpolate;
    return k;
}

std::vector<int64_t> times(const std::vector<Keyframe> &list) {
    std::vector<int64_t> out;
    for (const Keyframe &k : list)
        out.push_back(k.timeOffsetUs);
    return out;
}

TEST(KeyframeSplit, Table) {
    struct Case {
        const char *name;
        std::vector<Keyframe> keys;
        std::vector<int64_t> left, right;
    };
    const std::vector<Case> cases = {
        {"both sides get the state at the cut", {key(0, 0), key(2000, 1)}, {0, 1000}, {0, 1000}},
        {"a keyframe on the cut is lost when all others lie on one side", {key(0, 0), key(1000, 1)}, {0}, {}},
        {"a keyframe on the cut with keys on both sides is replaced by the boundary",
         {key(0, 0), key(1000, 1), key(2000, 0)}, {0, 1000}, {0, 1000}},
        {"only after the cut: no boundary", {key(1500, 0), key(2000, 1)}, {}, {500, 1000}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<Keyframe> left, right;
        splitKeyframesAt(c.keys, 1000, left, right);
        EXPECT_EQ(times(left), c.left);
        EXPECT_EQ(times(right), c.right);
        for (const std::vector<Keyframe> *list : {&left, &right})
            if (!list->empty()) {
                EXPECT_EQ(list->front().interpolateType, 0);
                EXPECT_EQ(list->front().interpolateTypeRaw, 0);
            }
    }
}

TEST(KeyframeSplit, BoundaryHoldsTheEasedStateAndTheNextKeysCurve) {
    std::vector<Keyframe> left, right;
    splitKeyframesAt({key(0, 0.0, 0), key(2000, 1.0, 3)}, 1000, left, right);
    ASSERT_EQ(left.size(), 2u);
    EXPECT_DOUBLE_EQ(left.back().positionX, 0.5) << "linear from the earlier keyframe";
    EXPECT_EQ(left.back().interpolateType, 3) << "the curve of the first keyframe after the cut";
    EXPECT_DOUBLE_EQ(right.front().positionX, 0.5);
    EXPECT_DOUBLE_EQ(right.back().positionX, 1.0);
}

} // namespace

// Anchor conversion keeps the box where it is.

#include <cmath>

#include <gtest/gtest.h>

#include "ui/editor/viewmodel/AnchorOffset.h"

namespace jx::test {
namespace {

TEST(AnchorOffset, ConversionTable) {
    struct Case {
        int from, to;
        double value, size, offset, expected;
    };
    const double nan = std::nan("");
    const std::vector<Case> cases = {
        {0, 2, 0.25, 0.5, 0, 0.75},   {2, 0, 0.75, 0.5, 0, 0.25},  {1, 0, 0.5, 0.25, 0, 0.375},
        {1, 0, 0.5, 0.25, 0.125, 0.5}, {1, 1, 0.3, 0.2, 0.9, 0.3},  {7, 0, 0.5, 0.25, 0, 0.375},
        {0, 7, 0.375, 0.25, 0, 0.5},  {1, 0, 0.5, 0.25, nan, 0.375}, {0, 2, 0.2, nan, 0, 0.2},
    };
    for (const Case &c : cases)
        EXPECT_DOUBLE_EQ(convertAnchorOffset(c.from, c.to, c.value, c.size, c.offset), c.expected)
            << c.from << "->" << c.to << " value " << c.value;
    EXPECT_TRUE(std::isnan(convertAnchorOffset(0, 2, nan, 0.5, 0)));
}

} // namespace
} // namespace jx::test

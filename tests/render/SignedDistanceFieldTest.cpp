// Signed distances of small masks against hand-computed values.

#include <gtest/gtest.h>

#include <cmath>

#include "render/SignedDistanceField.h"

namespace {

TEST(SignedDistanceField, DistancesAreNegativeInsideAndPositiveOutside) {
    // A 3 x 3 block inside a 7 x 7 field.
    std::vector<uint8_t> mask(49, 0);
    for (int y = 2; y <= 4; ++y)
        for (int x = 2; x <= 4; ++x) mask[std::size_t(y * 7 + x)] = 255;
    const auto d = jx::buildSignedDistanceField(mask.data(), 7, 7);
    ASSERT_EQ(d.size(), 49u);
    const auto at = [&](int x, int y) { return d[std::size_t(y * 7 + x)]; };
    EXPECT_FLOAT_EQ(at(3, 3), -2.0f);                 // centre: two steps to the outside
    EXPECT_FLOAT_EQ(at(2, 3), -1.0f);                 // edge of the block
    EXPECT_FLOAT_EQ(at(1, 3), 1.0f);                  // just outside
    EXPECT_FLOAT_EQ(at(0, 3), 2.0f);
    EXPECT_NEAR(at(0, 0), 2.0f * std::sqrt(2.0f), 1e-5); // diagonal to the corner
}

TEST(SignedDistanceField, ThresholdIs128AndOneClassAloneIsFar) {
    const uint8_t two[2]{127, 128};
    const auto d = jx::buildSignedDistanceField(two, 2, 1);
    EXPECT_FLOAT_EQ(d[0], 1.0f);
    EXPECT_FLOAT_EQ(d[1], -1.0f);

    const uint8_t none[4]{0, 0, 0, 0};
    const float far = 16384.0f * std::sqrt(2.0f);
    for (float v : jx::buildSignedDistanceField(none, 2, 2)) EXPECT_NEAR(v, far, 0.01f);
    const uint8_t all[4]{255, 255, 255, 255};
    for (float v : jx::buildSignedDistanceField(all, 2, 2)) EXPECT_NEAR(v, -far, 0.01f);

    EXPECT_TRUE(jx::buildSignedDistanceField(all, 0, 2).empty());
    EXPECT_TRUE(jx::buildSignedDistanceField(nullptr, 2, 2).empty());
}

} // namespace

// Placement rules shared by the draws: quarter turns, scale-mode fitting and
// the top-left to GL viewport conversion.

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "render/DrawRecords.h"

namespace {

TEST(QuarterTurn, OnlyAnglesStrictlyBetween45And135ModuloAHalfTurn) {
    const struct {
        float degrees;
        bool expected;
    } cases[] = {
        {90, true}, {-90, true}, {270, true}, {45.1f, true}, {45.5f, true}, {134.9f, true},
        {0, false}, {45, false}, {135, false}, {180, false}, {225, false}, {44.9f, false},
        {std::numeric_limits<float>::quiet_NaN(), false}, {std::numeric_limits<float>::infinity(), false},
        {-std::numeric_limits<float>::infinity(), false},
    };
    for (const auto &c : cases) EXPECT_EQ(jx::isQuarterTurn(c.degrees), c.expected) << c.degrees;
}

TEST(FittedViewport, FitFillAndStretchOfAWideFrameOnAFullHdCanvas) {
    const struct {
        int mode;
        float rotation;
        jx::GlViewport expected;
    } cases[] = {
        {0, 0, {0, 60, 1920, 960}},
        {1, 0, {-120, 0, 2160, 1080}},
        {2, 0, {0, 0, 1920, 1080}},
        {7, 0, {-120, 0, 2160, 1080}},  // unknown modes fill
        {-1, 0, {-120, 0, 2160, 1080}},
        {0, 90, {690, 0, 540, 1080}},   // turned: treated as 500 x 1000
        {0, 45, {0, 60, 1920, 960}},    // 45 is not a quarter turn
        {2, 90, {0, 0, 1920, 1080}},    // stretch ignores the turn
    };
    for (const auto &c : cases) {
        EXPECT_EQ(jx::fittedViewport(1000, 500, 1920, 1080, c.mode, c.rotation), c.expected)
            << "mode " << c.mode << " rotation " << c.rotation;
    }
}

TEST(FittedViewport, NarrowFramesPillarboxWhenFitted) {
    EXPECT_EQ(jx::fittedViewport(1080, 1920, 1920, 1080, 0, 0), (jx::GlViewport{656, 0, 608, 1080}));
    EXPECT_EQ(jx::fittedViewport(1080, 1920, 1920, 1080, 1, 0), (jx::GlViewport{0, -1166, 1920, 3413}));
}

TEST(GlViewportConversion, TopLeftRectanglesFlipIntoTheBottomUpViewport) {
    EXPECT_EQ(jx::toGlViewport(0, 0, 1920, 1080, 1080), (jx::GlViewport{0, 0, 1920, 1080}));
    EXPECT_EQ(jx::toGlViewport(100, 50, 400, 225, 1920), (jx::GlViewport{100, 1645, 400, 225}));
}

TEST(DrawTransform, UnrotatedSizeCountsOnlyWithBothSides) {
    jx::DrawTransform t;
    EXPECT_FALSE(t.hasUnrotatedSize());
    t.unrotatedWidth = 640;
    EXPECT_FALSE(t.hasUnrotatedSize());
    t.unrotatedHeight = 1;
    EXPECT_TRUE(t.hasUnrotatedSize());
}

} // namespace

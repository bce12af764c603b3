// Outline lengths in pixels from the 375-unit reference width.

#include <gtest/gtest.h>

#include "render/GpuRasterPrimitive.h"

namespace {

TEST(CutoutStrokeSizes, ScaleByLayerWidthAndTheStylesFactors) {
    const struct {
        const char *what;
        float got;
        float expected;
    } cases[] = {
        {"size, scale 0.2", jx::cutoutStrokeSizePx(1, 30, 750), 12.0f},
        {"size, scale 0.8", jx::cutoutStrokeSizePx(5, 10, 375), 8.0f},
        {"size, unknown style", jx::cutoutStrokeSizePx(2, 30, 750), 0.0f},
        {"distance with feather and expand", jx::cutoutStrokeDistancePx(3, 20, 375, 1, 0.5f), (20 + 5 + 5) * 0.3f},
        {"reach, style 3", jx::cutoutStrokeReachPx(3, 375), (100 + 15) * 0.3f + 100 * 0.2f},
        {"reach, style 5 (negative limits)", jx::cutoutStrokeReachPx(5, 750), (50 + 15) * 2 * 0.8f + 2 * 50 * 0.8f},
        {"reach, unknown style", jx::cutoutStrokeReachPx(0, 750), 0.0f},
    };
    for (const auto &c : cases) EXPECT_NEAR(c.got, c.expected, 1e-4) << c.what;
}

} // namespace

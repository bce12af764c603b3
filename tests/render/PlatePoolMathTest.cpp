// Preview sizing and the canvas-to-plate conversions (no GL objects are made).

#include <gtest/gtest.h>

#include "render/ClipPlate.h"

namespace jx {
namespace {

TEST(PlatePoolMath, PreviewSizingRefusals) {
    PlatePool pool;
    EXPECT_EQ(pool.initPreview(0, 1080, 960, 540), -1);
    EXPECT_EQ(pool.initPreview(1920, 1080, 4097, 540), -2);
    EXPECT_EQ(pool.initPreview(8192, 4320, 4096, 2160), 0);  // the logical size may exceed the cap
    ClipPlate *out = reinterpret_cast<ClipPlate *>(1);
    pool.releaseAll();
    EXPECT_EQ(pool.acquire(&out), -1);  // unsized
    EXPECT_EQ(out, nullptr);
}

TEST(PlatePoolMath, ConversionsAtQuarterAndHalfScale) {
    PlatePool pool;
    ASSERT_EQ(pool.initPreview(400, 400, 100, 100), 0);
    EXPECT_EQ(pool.toPlateLength(1), 1);  // never 0
    EXPECT_EQ(pool.toPlateLength(0), 0);
    EXPECT_EQ(pool.toPlateLength(10), 3);  // lroundf(2.5) rounds away from zero
    ASSERT_EQ(pool.initPreview(200, 100, 100, 50), 0);
    EXPECT_EQ(pool.toPlateRect({0, 0, 1, 1}), (PixelRect{0, 0, 1, 1}));
    EXPECT_EQ(pool.toPlateRect({3, 3, 3, 3}), (PixelRect{2, 2, 2, 2}));
    EXPECT_EQ(pool.toPlateRect({-5, 7, 40, 20}), (PixelRect{-3, 4, 20, 10}));
    int w = 0, h = 9;
    pool.scaleXYToPlate(&w, &h);
    EXPECT_EQ(w, 0);  // 0 keeps meaning "not set"
    EXPECT_EQ(h, 5);
    pool.scaleXYToPlate(nullptr, &h);
    EXPECT_EQ(h, 5);
    ASSERT_EQ(pool.initPreview(100, 50, 100, 50), 0);
    EXPECT_EQ(pool.toPlateRect({3, 3, 3, 3}), (PixelRect{3, 3, 3, 3}));
}

} // namespace
} // namespace jx

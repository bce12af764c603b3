// Mosaic and magnifier numbers shared by preview, export and the cover.

#include <gtest/gtest.h>

#include "render/BackdropCapture.h"

namespace {

TEST(MosaicCell, SizesPerStyleAtTheDefaultAndAtTheLimits) {
    const struct {
        int style;
        double size;
        int canvasWidth;
        double expected;
    } cases[] = {
        {1, 20, 1080, 21.6},   {2, 20, 1080, 28.8},  {3, 20, 1080, 14.4}, {4, 20, 1080, 17.28},
        {0, 20, 1080, 28.8},   {6, 20, 1080, 28.8},  // unknown styles take factor 1
        {1, 150, 375, 22.5},   {1, 100, 375, 22.5},  // above 100 is 100
        {2, -5, 375, 5},       {1, -5, 375, 3.75}, {3, -5, 375, 2.5}, {4, -5, 375, 0},
        {2, 0, 0, 5.0 / 375},  // width 0 computes with 1
    };
    for (const auto &c : cases) {
        EXPECT_NEAR(jx::mosaicCellSizePx(c.style, c.size, c.canvasWidth), c.expected, 1e-9)
            << "style " << c.style << " size " << c.size << " width " << c.canvasWidth;
    }
    EXPECT_NEAR(jx::mosaicBlurRadiusPx(jx::mosaicCellSizePx(4, 20, 1080)), 12.096, 1e-9);
    EXPECT_EQ(jx::normalizeMosaicStyle(5), 1);
    for (int style : {0, 1, 2, 3, 4, 6}) EXPECT_EQ(jx::normalizeMosaicStyle(style), style);
}

TEST(MosaicCell, CentresOfSquaresTrianglesAndHexagons) {
    const double h = 10 * 1.7320508075688772 / 2; // triangle row height
    const struct {
        const char *what;
        int style;
        double px, py, x, y;
    } cases[] = {
        {"square", 1, 12.3, 7.9, 15, 5},
        {"square left/top edge", 1, 10, 20, 15, 25},
        {"square negative", 1, -0.1, -0.1, -5, -5},
        {"triangle up", 2, 5, h * 0.9, 5, 2 * h / 3},
        {"triangle down right", 2, 9.5, h * 0.1, 10, h / 3},
        {"triangle down left", 2, 0.5, h * 0.1, 0, h / 3},
        {"hexagon origin", 3, 0.2, 0.3, 0, 0},
        {"hexagon next column", 3, 7.5, 4.33, 7.5, 4.330127018922193},
    };
    for (const auto &c : cases) {
        double x = -1, y = -1;
        jx::mosaicCellCenter(c.px, c.py, c.style, 10, &x, &y);
        EXPECT_NEAR(x, c.x, 1e-9) << c.what;
        EXPECT_NEAR(y, c.y, 1e-9) << c.what;
    }
}

TEST(MagnifierBorder, HexColoursRatiosAndStrokes) {
    const struct {
        const char *text;
        std::array<float, 4> rgba;
    } cases[] = {
        {"FF000080", {1, 0, 0, 128 / 255.0f}},
        {"00FF00", {0, 1, 0, 1}},
        {"#FF0000", {1, 1, 1, 1}},
        {"", {1, 1, 1, 1}},
        {"GG0000", {1, 1, 1, 1}},
        {"12ZZZZ", {0, 0, 18 / 255.0f, 1}},
        {"FFFFFFFF", {1, 1, 1, 1}},
    };
    for (const auto &c : cases) {
        const auto got = jx::parseHexColorRgba(c.text);
        for (int i = 0; i < 4; ++i) EXPECT_FLOAT_EQ(got[std::size_t(i)], c.rgba[std::size_t(i)]) << c.text << " " << i;
    }
    EXPECT_DOUBLE_EQ(jx::magnifierBorderScaleRatio(40), 1.0415);
    EXPECT_DOUBLE_EQ(jx::magnifierBorderScaleRatio(0), 1.0);
    EXPECT_DOUBLE_EQ(jx::magnifierBorderScaleRatio(-3), 1.0);
    EXPECT_DOUBLE_EQ(jx::magnifierStrokeHalfWidthPx(40), 16.6);
}

} // namespace

// The cover's CPU chroma key and its non-separable blend modes.

#include <gtest/gtest.h>

#include <QColor>
#include <QImage>

#include "session/CoverBlendCpu.h"
#include "session/CoverChromaCpu.h"

namespace {

QImage row(std::initializer_list<QRgb> pixels) {
    QImage img(static_cast<int>(pixels.size()), 1, QImage::Format_ARGB32);
    int x = 0;
    for (QRgb p : pixels) img.setPixel(x++, 0, p);
    return img;
}

QImage opaqueCanvas(QRgb colour, int w = 4, int h = 4) {
    QImage c(w, h, QImage::Format_ARGB32_Premultiplied);
    c.fill(colour);
    return c;
}

} // namespace

TEST(CoverChromaCpu, GreenKeyClearsGreenAndKeepsOtherColours) {
    jx::CoverChromaParams p{true, 0.0f, 1.0f, 0.0f, 0.5f, 0.0f};
    const QImage out = jx::applyCoverChromaCpu(
        row({qRgb(0, 255, 0), qRgb(255, 0, 0), qRgb(0, 0, 255), qRgba(0, 255, 0, 0), qRgb(20, 240, 20)}), p);
    ASSERT_EQ(out.format(), QImage::Format_ARGB32);
    EXPECT_EQ(qAlpha(out.pixel(0, 0)), 0);
    EXPECT_EQ(qAlpha(out.pixel(1, 0)), 255);
    EXPECT_EQ(qAlpha(out.pixel(2, 0)), 255);
    EXPECT_EQ(qAlpha(out.pixel(3, 0)), 0) << "transparent stays transparent";
    EXPECT_EQ(qAlpha(out.pixel(4, 0)), 0) << "near green is keyed too";
    EXPECT_EQ(out.pixel(1, 0) & 0xFFFFFF, 0xFF0000u) << "no spill: colours unchanged";
}

TEST(CoverChromaCpu, GreyKeyClearsOnlyNearGreyOfThatLevelAndIgnoresSpill) {
    jx::CoverChromaParams p{true, 1.0f, 1.0f, 1.0f, 0.1f, 1.0f};
    const QImage out = jx::applyCoverChromaCpu(row({qRgb(255, 255, 255), qRgb(250, 252, 250), qRgb(128, 128, 128),
                                                    qRgb(255, 200, 255)}),
                                               p);
    EXPECT_EQ(qAlpha(out.pixel(0, 0)), 0);
    EXPECT_EQ(qAlpha(out.pixel(1, 0)), 0);
    EXPECT_EQ(qAlpha(out.pixel(2, 0)), 255);
    EXPECT_EQ(qAlpha(out.pixel(3, 0)), 255);
    EXPECT_EQ(out.pixel(3, 0) & 0xFFFFFF, 0xFFC8FFu);
}

TEST(CoverChromaCpu, SpillGreysTheKeyAnchorAndSparesTheNeighbours) {
    // A narrow tolerance so the tested pixels stay opaque.
    jx::CoverChromaParams p{true, 0.0f, 1.0f, 0.0f, 0.01f, 0.5f};
    const QImage out = jx::applyCoverChromaCpu(
        row({QColor::fromHsvF(1.0 / 3, 0.5, 0.8).rgb(), QColor::fromHsvF(1.0 / 6, 1.0, 1.0).rgb(),
             QColor::fromHsvF(0.5, 1.0, 1.0).rgb()}),
        p);
    const QColor green(out.pixel(0, 0));
    EXPECT_NEAR(green.red(), green.green(), 1);
    EXPECT_NEAR(green.blue(), green.green(), 1);
    EXPECT_EQ(out.pixel(1, 0) & 0xFFFFFF, QColor::fromHsvF(1.0 / 6, 1.0, 1.0).rgb() & 0xFFFFFF);
    EXPECT_EQ(out.pixel(2, 0) & 0xFFFFFF, QColor::fromHsvF(0.5, 1.0, 1.0).rgb() & 0xFFFFFF);
}

TEST(CoverChromaCpu, InactiveKeyReturnsACopy) {
    const QImage src = row({qRgb(0, 255, 0)});
    EXPECT_FALSE(jx::coverChromaIsActive({true, 0, 1, 0, 0.0f, 0}));
    EXPECT_EQ(jx::applyCoverChromaCpu(src, {true, 0, 1, 0, 0.0f, 0}), src);
    EXPECT_EQ(jx::applyCoverChromaCpu(src, {false, 0, 1, 0, 0.9f, 0}), src);
}

TEST(CoverBlendCpu, NonSeparableModesOnOpaqueCanvases) {
    for (int mode = 0; mode <= 16; ++mode) EXPECT_EQ(jx::coverBlendNeedsCpu(mode), mode >= 12 && mode <= 15);

    // Colour mode with opaque grey: grey at the canvas's own luminosity.
    QImage canvas = opaqueCanvas(qRgb(200, 100, 50));
    QImage grey(1, 1, QImage::Format_ARGB32);
    grey.fill(qRgb(128, 128, 128));
    jx::applyCoverBlendCpu(canvas, QRectF(0, 0, 4, 4), grey, 14);
    const int lum = static_cast<int>(std::lround(0.3 * 200 + 0.59 * 100 + 0.11 * 50));
    EXPECT_EQ(canvas.pixel(1, 1), qRgb(lum, lum, lum));

    // Luminosity mode with opaque white: white.
    canvas = opaqueCanvas(qRgb(200, 100, 50));
    QImage white(2, 2, QImage::Format_ARGB32);
    white.fill(qRgb(255, 255, 255));
    jx::applyCoverBlendCpu(canvas, QRectF(0, 0, 4, 4), white, 15);
    EXPECT_EQ(canvas.pixel(3, 3), qRgb(255, 255, 255));

    // Exclusion is the painter's; transparent layer pixels change nothing.
    canvas = opaqueCanvas(qRgb(200, 100, 50));
    const QImage before = canvas;
    jx::applyCoverBlendCpu(canvas, QRectF(0, 0, 4, 4), white, 11);
    QImage clear(2, 2, QImage::Format_ARGB32);
    clear.fill(Qt::transparent);
    jx::applyCoverBlendCpu(canvas, QRectF(0, 0, 4, 4), clear, 12);
    EXPECT_EQ(canvas, before);
}

TEST(CoverBlendCpu, RectangleOverTheEdgeIsClippedAndTheLayerStillSpansIt) {
    QImage canvas = opaqueCanvas(qRgb(10, 20, 30), 4, 4);
    // Left half white, right half black; the rectangle starts 2 px left of the canvas.
    QImage layer(2, 1, QImage::Format_ARGB32);
    layer.setPixel(0, 0, qRgb(255, 255, 255));
    layer.setPixel(1, 0, qRgb(0, 0, 0));
    jx::applyCoverBlendCpu(canvas, QRectF(-2, 0, 4, 4), layer, 15);
    EXPECT_EQ(canvas.pixel(0, 0), qRgb(0, 0, 0)) << "canvas x 0 samples the layer's right half";
    EXPECT_EQ(canvas.pixel(2, 0), qRgb(10, 20, 30)) << "outside the rectangle";
}

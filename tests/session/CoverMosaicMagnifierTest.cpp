// The cover's mosaic and magnifier effect layers on a known canvas.

#include <gtest/gtest.h>

#include <QImage>

#include "session/CoverMagnifierCpu.h"
#include "session/CoverMosaicCpu.h"
#include "support/LogCapture.h"

namespace {

// A 200 x 100 canvas whose every pixel is distinct: red = x, green = y.
QImage gradientCanvas() {
    QImage c(200, 100, QImage::Format_ARGB32_Premultiplied);
    for (int y = 0; y < 100; ++y)
        for (int x = 0; x < 200; ++x) c.setPixel(x, y, qRgb(x, y, 50));
    return c;
}

const std::string kLeftHalfSvg = R"(<svg xmlns="http://www.w3.org/2000/svg" width="100" height="100">
<rect x="0" y="0" width="50" height="100" fill="black"/></svg>)";
const std::string kCircleSvg = R"(<svg xmlns="http://www.w3.org/2000/svg" width="100" height="100">
<circle cx="50" cy="50" r="40" fill="black"/></svg>)";

jx::MosaicModel mosaic(int type, double size, std::string svg = {}) {
    jx::MosaicModel m;
    m.type = type;
    m.size = size;
    m.mask.svgContent = std::move(svg);
    return m;
}

} // namespace

TEST(CoverMosaicCpu, PixelatesInsideTheClippedRectangleOnly) {
    QImage canvas = gradientCanvas();
    jx::applyCoverMosaicCpu(canvas, QRect(150, 50, 100, 100), mosaic(1, 50), 1.0f);
    EXPECT_EQ(canvas.pixel(10, 10), qRgb(10, 10, 50)) << "outside the rectangle";
    // Neighbouring pixels inside one cell now share a colour.
    EXPECT_EQ(canvas.pixel(152, 52), canvas.pixel(153, 53));
    QImage untouched = gradientCanvas();
    jx::applyCoverMosaicCpu(untouched, QRect(300, 300, 20, 20), mosaic(1, 50), 1.0f);
    EXPECT_EQ(untouched, gradientCanvas());
}

TEST(CoverMosaicCpu, GlassIsDrawnAsSquaresAndBlurOfSizeZeroChangesNothing) {
    QImage squares = gradientCanvas(), glass = gradientCanvas();
    jx::applyCoverMosaicCpu(squares, QRect(0, 0, 100, 100), mosaic(1, 40), 1.0f);
    jx::test::LogCapture log;
    jx::applyCoverMosaicCpu(glass, QRect(0, 0, 100, 100), mosaic(5, 40), 1.0f);
    EXPECT_EQ(squares, glass);
    EXPECT_TRUE(log.contains("CoverMosaicCpu: applied style=5 resolvedStyle=1"));

    QImage blurred = gradientCanvas();
    jx::applyCoverMosaicCpu(blurred, QRect(0, 0, 100, 100), mosaic(4, 0), 1.0f);
    EXPECT_EQ(blurred, gradientCanvas());
}

TEST(CoverMosaicCpu, HalfOpacityMixesAndTheMaskLimitsTheEffect) {
    QImage full = gradientCanvas(), half = gradientCanvas();
    jx::applyCoverMosaicCpu(full, QRect(0, 0, 100, 100), mosaic(1, 60), 1.0f);
    jx::applyCoverMosaicCpu(half, QRect(0, 0, 100, 100), mosaic(1, 60), 0.5f);
    const QRgb f = full.pixel(37, 61), h = half.pixel(37, 61);
    EXPECT_NEAR(qRed(h), (qRed(f) + 37) / 2.0, 1);
    EXPECT_NEAR(qGreen(h), (qGreen(f) + 61) / 2.0, 1);

    QImage masked = gradientCanvas();
    jx::applyCoverMosaicCpu(masked, QRect(0, 0, 100, 100), mosaic(1, 60, kLeftHalfSvg), 1.0f);
    EXPECT_EQ(masked.pixel(20, 61), full.pixel(20, 61)) << "inside the shape";
    EXPECT_EQ(masked.pixel(80, 61), qRgb(80, 61, 50)) << "outside the shape";
}

TEST(CoverMagnifierCpu, ZoomBelowOneIsNoZoomAndTwoEnlargesAboutTheCentre) {
    jx::MagnifierModel m;
    m.border.reset();
    m.zoomScale = 0.5;
    QImage canvas = gradientCanvas();
    jx::applyCoverMagnifierCpu(canvas, QRect(0, 0, 100, 100), m, 1.0f, 0.0f);
    EXPECT_EQ(canvas, gradientCanvas());

    m.zoomScale = 2.0;
    jx::applyCoverMagnifierCpu(canvas, QRect(0, 0, 100, 100), m, 1.0f, 0.0f);
    EXPECT_EQ(canvas.pixel(0, 0), qRgb(25, 25, 50)) << "the corner shows a quarter of the way in";
    EXPECT_EQ(canvas.pixel(50, 50), qRgb(50, 50, 50));
    EXPECT_EQ(canvas.pixel(150, 50), qRgb(150, 50, 50));
}

TEST(CoverMagnifierCpu, BorderNeedsALensAndDrawTypeOne) {
    jx::MagnifierModel m;
    m.zoomScale = 1.0;
    m.maskSVGContent = kCircleSvg;
    m.border = jx::BorderModel{"FF0000FF", 200.0, 1};
    QImage ringed = gradientCanvas();
    jx::applyCoverMagnifierCpu(ringed, QRect(0, 0, 100, 100), m, 1.0f, 0.0f);
    // Just outside the lens (radius 40 of 50) the enlarged ring shows red.
    EXPECT_EQ(ringed.pixel(50, 8), qRgb(255, 0, 0));

    m.border->drawType = 2;
    QImage plain = gradientCanvas();
    jx::applyCoverMagnifierCpu(plain, QRect(0, 0, 100, 100), m, 1.0f, 0.0f);
    EXPECT_EQ(plain.pixel(50, 8), qRgb(50, 8, 50));
}

TEST(CoverMagnifierCpu, SmallRotationsAreIgnoredAndLargeOnesRotateTheLens) {
    jx::MagnifierModel m;
    m.border.reset();
    m.zoomScale = 2.0;
    m.maskSVGContent = kLeftHalfSvg;
    QImage straight = gradientCanvas(), slight = gradientCanvas(), turned = gradientCanvas();
    jx::applyCoverMagnifierCpu(straight, QRect(0, 0, 100, 100), m, 1.0f, 0.0f);
    jx::applyCoverMagnifierCpu(slight, QRect(0, 0, 100, 100), m, 1.0f, 0.4f);
    EXPECT_EQ(straight, slight);
    jx::applyCoverMagnifierCpu(turned, QRect(0, 0, 100, 100), m, 1.0f, 180.0f);
    // Turned half way, the lens covers the right half and the left half keeps the canvas.
    EXPECT_EQ(turned.pixel(10, 50), qRgb(10, 50, 50));
    EXPECT_NE(turned.pixel(90, 50), qRgb(90, 50, 50));
}

// The cover's CPU mask: analytic shapes, built-in and custom SVG shapes,
// invert and feather, and the inputs it refuses.

#include <gtest/gtest.h>

#include <QImage>

#include <cmath>

#include "session/CoverMaskCpu.h"
#include "support/LogCapture.h"

namespace {

QImage opaque(int w, int h) {
    QImage img(w, h, QImage::Format_RGB32);
    img.fill(qRgb(10, 200, 30));
    return img;
}

jx::MaskModel maskOf(int type) {
    jx::MaskModel m;
    m.type = type;
    return m;
}

int alphaAt(const QImage &img, int x, int y) { return qAlpha(img.pixel(x, y)); }

} // namespace

TEST(CoverMaskCpu, NoMaskKeepsTheImageAndAnyMaskGivesArgb32) {
    const QImage layer = opaque(40, 20);
    const QImage same = jx::applyCoverMaskCpu(layer, maskOf(0), 40, 20);
    EXPECT_EQ(same.format(), QImage::Format_RGB32);
    EXPECT_EQ(same, layer);
    EXPECT_EQ(jx::applyCoverMaskCpu(layer, maskOf(3), 0, 0).format(), QImage::Format_ARGB32);

    jx::test::LogCapture log;
    EXPECT_EQ(jx::applyCoverMaskCpu(layer, maskOf(25), 40, 20), layer);
    EXPECT_TRUE(log.contains("CoverMaskCpu: unsupported mask type 25, skipping"));
}

TEST(CoverMaskCpu, CircleLineMirrorAndRectangleCoverage) {
    const QImage layer = opaque(100, 100);
    jx::MaskModel circle = maskOf(3); // radius 0.4 of the diagonal / 2: 0.2828 of the side
    QImage out = jx::applyCoverMaskCpu(layer, circle, 0, 0);
    EXPECT_EQ(alphaAt(out, 50, 50), 255);
    EXPECT_EQ(alphaAt(out, 50, 80), 0);
    circle.isForward = true;
    out = jx::applyCoverMaskCpu(layer, circle, 0, 0);
    EXPECT_EQ(alphaAt(out, 50, 50), 0) << "inverted: the inside is cleared";
    EXPECT_EQ(alphaAt(out, 50, 80), 255);

    // A line keeps one side of the centre.
    out = jx::applyCoverMaskCpu(layer, maskOf(1), 0, 0);
    EXPECT_NE(alphaAt(out, 50, 10), alphaAt(out, 50, 90));

    // A mirror band turned a quarter is centred on the vertical through the centre.
    jx::MaskModel mirror = maskOf(2);
    mirror.radius = 0.1;
    mirror.rotation = M_PI / 2;
    out = jx::applyCoverMaskCpu(layer, mirror, 0, 0);
    EXPECT_EQ(alphaAt(out, 50, 5), 255);
    EXPECT_EQ(alphaAt(out, 50, 95), 255);
    EXPECT_EQ(alphaAt(out, 10, 50), 0);

    // A rectangle of half the box, sharp and then feathered.
    jx::MaskModel rect = maskOf(4);
    out = jx::applyCoverMaskCpu(layer, rect, 0, 0);
    EXPECT_EQ(alphaAt(out, 50, 50), 255);
    EXPECT_EQ(alphaAt(out, 30, 50), 255);
    EXPECT_EQ(alphaAt(out, 20, 50), 0);
    rect.spread = 0.2;
    rect.cornerRadius = 1.0;
    out = jx::applyCoverMaskCpu(layer, rect, 0, 0);
    EXPECT_EQ(alphaAt(out, 50, 50), 255);
    EXPECT_GT(alphaAt(out, 20, 50), 0) << "the feather reaches outward";
    EXPECT_LT(alphaAt(out, 20, 50), 255);
}

TEST(CoverMaskCpu, BuiltInShapeAndCustomSvg) {
    const QImage layer = opaque(100, 100);
    jx::MaskModel heart = maskOf(5);
    heart.radius = 0.5;
    QImage out = jx::applyCoverMaskCpu(layer, heart, 0, 0);
    EXPECT_EQ(alphaAt(out, 50, 55), 255) << "the heart's middle";
    EXPECT_EQ(alphaAt(out, 2, 98), 0) << "outside the heart";
    heart.spread = 0.5;
    const QImage soft = jx::applyCoverMaskCpu(layer, heart, 0, 0);
    EXPECT_GT(alphaAt(soft, 50, 55), 0);

    jx::MaskModel custom = maskOf(5001);
    custom.customSVGContent = R"(<svg xmlns="http://www.w3.org/2000/svg" width="10" height="10">
<rect x="0" y="0" width="5" height="10" fill="black"/></svg>)";
    out = jx::applyCoverMaskCpu(layer, custom, 0, 0);
    EXPECT_EQ(alphaAt(out, 20, 50), 255);
    EXPECT_EQ(alphaAt(out, 80, 50), 0);

    jx::test::LogCapture log;
    custom.customSVGContent = "not svg at all";
    EXPECT_EQ(jx::applyCoverMaskCpu(layer, custom, 0, 0), layer);
    EXPECT_EQ(jx::applyCoverMaskCpu(layer, custom, 0, 0), layer);
    EXPECT_EQ(log.count("CoverMaskCpu: failed to parse custom-SVG mask content"), 1) << "failures are cached";
    EXPECT_TRUE(log.contains("CoverMaskCpu: no shape alpha for mask type 5001, leaving layer unmasked"));
}

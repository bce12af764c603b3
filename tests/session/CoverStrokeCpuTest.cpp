// The cover's cutout matte (feather and expand on the layer's scale) and the
// subject's outline styles.

#include <gtest/gtest.h>

#include <QImage>
#include <QPainter>

#include "session/CoverStrokeCpu.h"

namespace {

QImage solid(int w, int h, QRgb c) {
    QImage img(w, h, QImage::Format_ARGB32);
    img.fill(c);
    return img;
}

// A black matte with a white rectangle.
QImage matteWithRect(int w, int h, QRect subject) {
    QImage m(w, h, QImage::Format_Grayscale8);
    m.fill(0);
    QPainter p(&m);
    p.fillRect(subject, Qt::white);
    return m;
}

} // namespace

TEST(CoverCutoutCpu, MatteMultipliesTheLayer) {
    const QImage out = jx::applyCoverCutoutCpu(solid(8, 8, qRgb(255, 0, 0)),
                                               {true, matteWithRect(8, 8, QRect(0, 0, 4, 8)), 0, 0});
    ASSERT_EQ(out.format(), QImage::Format_ARGB32_Premultiplied);
    EXPECT_EQ(out.pixel(1, 3), qRgb(255, 0, 0));
    EXPECT_EQ(qAlpha(out.pixel(6, 3)), 0);
    // Disabled or without a matte: a copy.
    const QImage layer = solid(8, 8, qRgb(1, 2, 3));
    EXPECT_EQ(jx::applyCoverCutoutCpu(layer, {false, matteWithRect(8, 8, QRect(0, 0, 4, 8)), 0, 0}), layer);
    EXPECT_EQ(jx::applyCoverCutoutCpu(layer, {true, QImage(), 0, 0}), layer);
}

TEST(CoverCutoutCpu, FeatherAndExpandFollowTheLayersScale) {
    // A matte twice the layer's size: feather 0.5 is 16 matte pixels, 8 on the layer.
    const QImage layer = solid(96, 48, qRgb(0, 0, 255));
    const QImage feathered =
        jx::applyCoverCutoutCpu(layer, {true, matteWithRect(192, 96, QRect(0, 0, 96, 96)), 0.5, 0});
    EXPECT_GT(qAlpha(feathered.pixel(48 + 7, 24)), 0);
    EXPECT_EQ(qAlpha(feathered.pixel(48 + 9, 24)), 0);
    EXPECT_EQ(qAlpha(feathered.pixel(40, 24)), 255) << "the inside keeps its values";

    const QImage same = solid(64, 64, qRgb(0, 0, 255));
    const QImage matte = matteWithRect(64, 64, QRect(0, 0, 32, 64));
    struct Case {
        double expand;
        int x;
        int alpha;
    } cases[] = {{0.25, 32 + 7, 255}, {0.25, 32 + 8, 0}, {-0.25, 24, 0}, {-0.25, 23, 255},
                 {0.0, 31, 255},      {0.0, 32, 0}};
    for (const Case &c : cases)
        EXPECT_EQ(qAlpha(jx::applyCoverCutoutCpu(same, {true, matte, 0, c.expand}).pixel(c.x, 10)), c.alpha)
            << "expand " << c.expand << " at x " << c.x;
}

TEST(CoverStrokeCpu, ShadowOffsetAndSingleLayerStyles) {
    const QImage matte = matteWithRect(375, 100, QRect(100, 20, 100, 60));
    const QImage layer =
        jx::applyCoverCutoutCpu(solid(375, 100, qRgb(0, 0, 255)), {true, matte, 0, 0});
    jx::CoverStrokeParams p;
    p.color = {1, 0, 0, 1};
    p.canvasWidth = 375;
    p.destWidth = 375;

    // Shadow: the silhouette in the stroke colour, without the subject.
    p.type = 9;
    QImage out = jx::applyCoverStrokeCpu(layer, matte, p);
    EXPECT_EQ(out.pixel(150, 50), qRgb(255, 0, 0));
    EXPECT_EQ(qAlpha(out.pixel(50, 50)), 0);

    // Offset 20 x 10: 16 px right, 8 px down behind the subject.
    p.type = 5;
    p.size = 20;
    p.distance = 10;
    out = jx::applyCoverStrokeCpu(layer, matte, p);
    EXPECT_EQ(out.pixel(150, 50), qRgb(0, 0, 255)) << "the subject stays on top";
    EXPECT_EQ(out.pixel(210, 85), qRgb(255, 0, 0));
    EXPECT_EQ(qAlpha(out.pixel(210, 25)), 0);

    // Single layer of size 50: 50 x 0.2 = 10 px around the subject.
    p.type = 1;
    p.size = 50;
    p.distance = 0;
    out = jx::applyCoverStrokeCpu(layer, matte, p);
    EXPECT_EQ(out.pixel(205, 50), qRgb(255, 0, 0));
    EXPECT_EQ(qAlpha(out.pixel(215, 50)), 0);

    // A transparent colour draws nothing; a missing width changes nothing.
    p.color = {1, 0, 0, 0};
    EXPECT_EQ(qAlpha(jx::applyCoverStrokeCpu(layer, matte, p).pixel(205, 50)), 0);
    p.destWidth = 0;
    EXPECT_EQ(jx::applyCoverStrokeCpu(layer, matte, p), layer);
}

TEST(CoverStrokeCpu, CoverageOfTheGlowingAndSolidStyles) {
    // Solid: a gap of the distance, then the band.
    EXPECT_EQ(jx::coverStrokeCoverage(3, 2, 10, 5, 0, 0).coverage, 0.0f);
    EXPECT_EQ(jx::coverStrokeCoverage(3, 7, 10, 5, 0, 0).coverage, 1.0f);
    EXPECT_EQ(jx::coverStrokeCoverage(3, 16, 10, 5, 0, 0).coverage, 0.0f);
    // Solid glowing (size 10: q 2, n -2, core [2, 4]).
    EXPECT_TRUE(jx::coverStrokeCoverage(6, 3, 10, 0, 0, 0).whiteCore);
    EXPECT_FALSE(jx::coverStrokeCoverage(6, 5, 10, 0, 0, 0).whiteCore);
    EXPECT_GT(jx::coverStrokeCoverage(6, 5, 10, 0, 0, 0).coverage, 0.0f);
    EXPECT_EQ(jx::coverStrokeCoverage(6, 9, 10, 0, 0, 0).coverage, 0.0f);
    // Single layer glowing: core inside a third of the size, fading to the total.
    EXPECT_TRUE(jx::coverStrokeCoverage(7, 2, 9, 3, 0, 0).whiteCore);
    EXPECT_NEAR(jx::coverStrokeCoverage(7, 3, 9, 3, 0, 0).coverage, 0.8f, 1e-6);
    EXPECT_EQ(jx::coverStrokeCoverage(7, 12, 9, 3, 0, 0).coverage, 0.0f);
    // Glowing peaks at the edge and is gone at the total.
    EXPECT_FLOAT_EQ(jx::coverStrokeCoverage(8, 0, 10, 0, 0, 0).coverage, 1.0f) << "0.8 + 0.6^3, clamped";
    EXPECT_EQ(jx::coverStrokeCoverage(8, 10, 10, 0, 0, 0).coverage, 0.0f);
}

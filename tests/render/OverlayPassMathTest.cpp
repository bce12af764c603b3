// Arithmetic of the overlay passes, mask geometry and lookup-table parsing:
// the values that decide what the GL passes draw.

#include <gtest/gtest.h>

#include <cmath>

#include "render/MaskGeometry.h"
#include "render/OverlayPassMath.h"
#include "render/fx/FilterLut.h"
#include "support/LogCapture.h"

namespace {

TEST(OverlayPassMath, BlurParametersAndMargins) {
    const struct {
        int type;
        double amount;
        int w, h;
        bool applies;
        float sigma, size, intensity;
        int padX, padY;
    } cases[] = {
        {1, 10.0, 460, 460, true, 1.0f, 0, 0, 3, 3},
        {1, 60.0, 1920, 1080, true, 25.043478f, 0, 0, 64, 64},
        {2, 10.0, 100, 100, true, 0, 3.0f, 0, 6, 0},
        {3, 10.0, 100, 100, true, 0, 3.0f, 0, 0, 6},
        {4, 250.0, 100, 100, true, 0, 0, 0.25f, 0, 0},
        {1, 0.0, 100, 100, false, 0, 0, 0, 0, 0},
        {1, -3.0, 100, 100, false, 0, 0, 0, 0, 0},
        {1, std::nan(""), 100, 100, false, 0, 0, 0, 0, 0},
        {0, 10.0, 100, 100, false, 0, 0, 0, 0, 0},
        {5, 10.0, 100, 100, false, 0, 0, 0, 0, 0},
        {-1, 10.0, 100, 100, false, 0, 0, 0, 0, 0},
    };
    for (const auto &c : cases) {
        const jx::BlurSetup s = jx::blurSetupFor(c.type, c.amount, c.w, c.h);
        SCOPED_TRACE(testing::Message() << "type " << c.type << " amount " << c.amount);
        EXPECT_EQ(s.applies, c.applies);
        if (!c.applies) continue;
        EXPECT_NEAR(s.sigmaPx, c.sigma, 1e-4);
        EXPECT_NEAR(s.blurSize, c.size, 1e-6);
        EXPECT_NEAR(s.intensity, c.intensity, 1e-6);
        EXPECT_EQ(s.padX, c.padX);
        EXPECT_EQ(s.padY, c.padY);
    }
}

TEST(OverlayPassMath, RegionIsTheVisiblePartGrownByTheMarginInsideTheDestination) {
    // A 100 x 100 layer at (-30, 10) with a 6-pixel horizontal margin.
    EXPECT_EQ(jx::passRegion(-30, 10, 100, 100, 1920, 1080, 6, 0), (jx::PixelRect{-6, 10, 76, 100}));
    // Wholly inside: the destination itself.
    EXPECT_EQ(jx::passRegion(10, 10, 50, 50, 100, 100, 64, 64), (jx::PixelRect{10, 10, 50, 50}));
    // A zoomed layer far larger than the canvas: only canvas plus margin.
    EXPECT_EQ(jx::passRegion(-20000, -20000, 50000, 50000, 1920, 1080, 64, 64), (jx::PixelRect{-64, -64, 2048, 1208}));
    // Off the canvas: nothing.
    EXPECT_TRUE(jx::passRegion(2000, 0, 100, 100, 1920, 1080, 64, 64).empty());
}

TEST(OverlayPassMath, ScratchClampKeepsTheLongerSideAt8192) {
    const struct {
        int w, h, ew, eh;
    } cases[] = {{10000, 3000, 8192, 2457}, {20000, 1, 8192, 1}, {8192, 8192, 8192, 8192}, {640, 360, 640, 360}};
    for (const auto &c : cases) {
        int w = c.w, h = c.h;
        jx::clampScratchSize(w, h);
        EXPECT_EQ(w, c.ew) << c.w << "x" << c.h;
        EXPECT_EQ(h, c.eh) << c.w << "x" << c.h;
    }
}

TEST(OverlayPassMath, CutoutRadiiAndStrokeStyles) {
    EXPECT_EQ(jx::cutoutFeatherPx(0.5f), 16);
    EXPECT_EQ(jx::cutoutFeatherPx(0.016f), 1);
    EXPECT_EQ(jx::cutoutFeatherPx(0.015f), 0);
    EXPECT_EQ(jx::cutoutFeatherPx(2.0f), 32);
    EXPECT_EQ(jx::cutoutFeatherPx(-0.3f), 0);
    EXPECT_EQ(jx::cutoutExpandPx(0.25f), 8);
    EXPECT_EQ(jx::cutoutExpandPx(-0.25f), 8);
    EXPECT_EQ(jx::cutoutExpandPx(-1.5f), 32);
    for (int style : {2, 4, -1, 10}) EXPECT_EQ(jx::normaliseCutoutStrokeStyle(style), 0) << style;
    for (int style : {0, 1, 3, 5, 6, 7, 8, 9}) EXPECT_EQ(jx::normaliseCutoutStrokeStyle(style), style) << style;
}

TEST(OverlayPassMath, DistanceFieldSizeAndStepSequence) {
    const struct {
        int w, h;
        float maxDist;
        int sdfW, sdfH;
        std::vector<int> steps;
    } cases[] = {
        {1920, 1080, 20.0f, 720, 405, {8, 4, 2, 1}},
        {640, 360, 1.0f, 640, 360, {1}},
        {640, 360, 5.0f, 640, 360, {8, 4, 2, 1}},
        {720, 16, 100.0f, 720, 16, {128, 64, 32, 16, 8, 4, 2, 1}},
        {8, 8, 100.0f, 8, 8, {8, 4, 2, 1}}, // never beyond the field's side
    };
    for (const auto &c : cases) {
        const jx::CutoutSdfPlan plan = jx::cutoutSdfPlan(c.w, c.h, c.maxDist);
        EXPECT_EQ(plan.sdfW, c.sdfW) << c.w << "x" << c.h;
        EXPECT_EQ(plan.sdfH, c.sdfH) << c.w << "x" << c.h;
        EXPECT_EQ(plan.steps, c.steps) << c.w << "x" << c.h << " maxDist " << c.maxDist;
    }
    EXPECT_NEAR(jx::cutoutSdfPlan(1920, 1080, 20.0f).pxPerTexel, 2.6666667f, 1e-5);
}

TEST(MaskGeometry, CircleLineAndRectangleParameters) {
    jx::MaskModel circle;
    circle.type = 3;
    jx::MaskShaderParams p;
    ASSERT_TRUE(jx::maskShaderParams(circle, 1920, 1080, 0.0f, 1920, 1080, p));
    EXPECT_NEAR(p.srcW, 1.7777778f, 1e-6);
    EXPECT_FLOAT_EQ(p.srcH, 1.0f);
    EXPECT_NEAR(p.centerX, 0.8888889f, 1e-6);
    EXPECT_NEAR(p.centerY, 0.5f, 1e-6);
    EXPECT_NEAR(p.radius, 0.40794578f, 1e-6);

    jx::MaskModel line;
    line.type = 1;
    ASSERT_TRUE(jx::maskShaderParams(line, 100, 100, 0.0f, 100, 100, p));
    EXPECT_FLOAT_EQ(p.angleDeg, 360.0f);
    EXPECT_NEAR(p.a, 0.0f, 1e-6);
    line.rotation = 3.14159265 / 4;
    ASSERT_TRUE(jx::maskShaderParams(line, 100, 100, 0.0f, 100, 100, p));
    EXPECT_NEAR(p.angleDeg, 315.0f, 1e-3);
    EXPECT_NEAR(p.a, -1.0f, 1e-4);
    line.rotation = 3.14159265 / 2;
    ASSERT_TRUE(jx::maskShaderParams(line, 100, 100, 0.0f, 100, 100, p));
    EXPECT_EQ(p.a, 0.0f);
    EXPECT_EQ(p.b, 0.0f);
    EXPECT_EQ(p.mirrorDenominator, 1.0f);

    // A soft edge wider than the rectangle's smaller side: 1-pixel corners.
    jx::MaskModel rect;
    rect.type = 4;
    rect.cornerRadius = 1.0;
    rect.spread = 1.0;
    ASSERT_TRUE(jx::maskShaderParams(rect, 100, 100, 0.0f, 100, 100, p));
    EXPECT_NEAR(p.cornerRadius * 100.0f, 1.0f, 1e-4);

    for (int type : {0, 25, 4999, -1}) {
        jx::MaskModel m;
        m.type = type;
        EXPECT_FALSE(jx::maskShaderParams(m, 100, 100, 0.0f, 100, 100, p)) << type;
    }
}

TEST(MaskGeometry, UvFixIsIdentityWithoutATurn) {
    for (float deg : {0.0f, 360.0f, -720.0f, 0.0005f})
        EXPECT_EQ(jx::maskUvFixMatrix(deg, 200, 100, 200, 100), jx::kIdentityUv) << deg;
    // A quarter turn maps the destination centre to the layer centre.
    const jx::UvMatrix3 m = jx::maskUvFixMatrix(90.0f, 100, 200, 200, 100);
    EXPECT_NEAR(m[0] * 0.5f + m[1] * 0.5f + m[2], 0.5f, 1e-5);
    EXPECT_NEAR(m[3] * 0.5f + m[4] * 0.5f + m[5], 0.5f, 1e-5);
}

TEST(MaskGeometry, ShapeMatrixPutsTheMaskCentreAtTheShapeCentre) {
    jx::MaskModel heart;
    heart.type = 5;
    heart.centerX = 0.3;
    heart.centerY = 0.25;
    const jx::UvMatrix3 m = jx::buildMaskShapeMatrix(heart, 1.0f, 1.0f, 0.0f, 100, 100, 100, 100);
    // The record's centre (0.3, 0.25 from the top) is uv (0.3, 0.75) with v up.
    EXPECT_NEAR(m[0] * 0.3f + m[1] * 0.75f + m[2], 0.5f, 1e-5);
    EXPECT_NEAR(m[3] * 0.3f + m[4] * 0.75f + m[5], 0.5f, 1e-5);
}

TEST(FilterLutParse, CubeTables) {
    jx::test::LogCapture log;
    jx::ParsedCube cube;
    // Data before the size line does not count; after it, it does.
    std::string two = "TITLE \"x\"\r\n# comment\n0 0 0\nLUT_3D_SIZE 2\n";
    for (int i = 0; i < 8; ++i) two += std::to_string(i & 1) + " " + std::to_string((i >> 1) & 1) + " " +
                                       std::to_string(i >> 2) + "\n";
    ASSERT_TRUE(jx::parseCubeText(two, "a.cube", cube));
    EXPECT_EQ(cube.n, 2);
    EXPECT_EQ(cube.entries.size(), 8u);

    // Halved by the domain, clamped when baked.
    ASSERT_TRUE(jx::parseCubeText("DOMAIN_MAX 2 2 2\n" + two, "b.cube", cube));
    EXPECT_FLOAT_EQ(cube.entries[7][0], 0.5f);

    const struct {
        const char *what;
        std::string text;
        const char *logged;
    } bad[] = {
        {"one short", "LUT_3D_SIZE 2\n0 0 0\n", "size=2 entries=1"},
        {"indented", "LUT_3D_SIZE 2\n" + std::string(8, ' ') + "0 0 0\n", "size=2 entries=0"},
        {"letters", "LUT_3D_SIZE abc\n0 0 0\n", "size=0 entries=0"},
        {"size one", "LUT_3D_SIZE 1\n0 0 0\n", "size=1 entries=1"},
    };
    for (const auto &c : bad) {
        EXPECT_FALSE(jx::parseCubeText(c.text, "bad.cube", cube)) << c.what;
        EXPECT_TRUE(log.contains(c.logged)) << c.what;
    }
}

TEST(FilterLutParse, ThreeDlTables) {
    jx::test::LogCapture log;
    jx::ParsedCube cube;
    std::string text = "0 1023\n";
    for (int i = 0; i < 8; ++i) text += std::to_string((i & 1) * 4095) + " 0 512\n";
    ASSERT_TRUE(jx::parse3dlText(text, "a.3dl", cube));
    EXPECT_EQ(cube.n, 2);
    EXPECT_FLOAT_EQ(cube.entries[1][0], 1.0f); // 4095 / 1023, clamped
    EXPECT_NEAR(cube.entries[0][2], 512.0f / 1023.0f, 1e-6);

    EXPECT_FALSE(jx::parse3dlText("TITLE x\n0 0 0\n", "b.3dl", cube));
    EXPECT_TRUE(log.contains("mesh line invalid"));
    EXPECT_FALSE(jx::parse3dlText("0 1023\n0.5 0.5 0.5\n", "c.3dl", cube));
    EXPECT_TRUE(log.contains("expected 2³=8 entries, got 0"));
}

TEST(FilterLutParse, LookupImageOfAnIdentityTableIsTheIdentityLayout) {
    jx::ParsedCube cube;
    cube.n = 2;
    for (int i = 0; i < 8; ++i) cube.entries.push_back({float(i & 1), float((i >> 1) & 1), float(i >> 2)});
    const auto image = jx::haldImageFromCube(cube);
    ASSERT_EQ(image.size(), 512u * 512u * 4u);
    for (int b : {0, 17, 63})
        for (int g : {0, 40, 63})
            for (int r : {0, 9, 63}) {
                const int x = (b % 8) * 64 + r, y = (b / 8) * 64 + g;
                const uint8_t *px = &image[(std::size_t(y) * 512 + x) * 4];
                auto level = [](int l) { return int(float(l) / 63.0f * 255.0f + 0.5f); };
                EXPECT_NEAR(px[0], level(r), 1);
                EXPECT_NEAR(px[1], level(g), 1);
                EXPECT_NEAR(px[2], level(b), 1);
                EXPECT_EQ(px[3], 255);
            }
}

} // namespace

#include <cmath>
#include <gtest/gtest.h>
#include <limits>

#include "render/LayerStack.h"
#include "render/TransitionShaderRegistry.h"

namespace jx {
namespace {

class TransitionRegistryTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() { registerAllTransitionShaders(); }
};

TEST_F(TransitionRegistryTest, FamiliesOfRegisteredAndUnknownTypes) {
    const auto &r = TransitionShaderRegistry::instance();
    struct Case { int type; int family; };
    const Case cases[] = {{110, 1}, {9, 1}, {10, 1}, {103, 2}, {72, 2}, {3, 3}, {4, 3}, {6, 4}, {7, 5},
                          {61, 6}, {31, 7}, {91, 8}, {43, 9}, {53, 9}, {1, 10}, {8, 10},
                          {1000, 0}, {44, 0}, {0, 0}, {-5, 0}};
    for (const auto &c : cases) {
        EXPECT_EQ(r.familyOf(c.type), c.family) << c.type;
        EXPECT_EQ(r.contains(c.type), c.family != 0) << c.type;
    }
}

TEST_F(TransitionRegistryTest, RegisteringTwiceKeepsTheLastFamily) {
    auto &r = TransitionShaderRegistry::instance();
    r.registerShader(9999, 3);
    r.registerShader(9999, 6);
    EXPECT_EQ(r.familyOf(9999), 6);
}

TEST(TransitionLookups, VariantMissWritesMinusOneAndAcceptsNull) {
    int v = 7;
    EXPECT_TRUE(shakeVariantFor(52, &v));
    EXPECT_EQ(v, 6);
    EXPECT_FALSE(zoomVariantFor(22, &v));
    EXPECT_EQ(v, -1);
    EXPECT_TRUE(overlayVariantFor(5, nullptr));
    float x = 9, y = 9;
    wipeDirectionFor(113, &x, &y);
    EXPECT_EQ(x, 0.0f);
    EXPECT_EQ(y, -1.0f);
    slideDirectionFor(70, &x, nullptr);
    EXPECT_EQ(x, 0.0f);
}

TEST(TransitionEasing, CurvePointsAndEnds) {
    EXPECT_NEAR(cubicBezierEase(0.5f, 0.5f, 0, 1, 0.5f), 0.160f, 0.002f);
    EXPECT_NEAR(cubicBezierEase(0.5f, 0.8f, 0, 0.2f, 1), 0.5f, 1e-4f);
    for (float x : {-1.0f, 0.0f}) EXPECT_EQ(cubicBezierEase(x, 0.3f, 0.9f, 0.1f, 0.2f), 0.0f);
    for (float x : {1.0f, 3.0f}) EXPECT_EQ(cubicBezierEase(x, 0.3f, 0.9f, 0.1f, 0.2f), 1.0f);
    EXPECT_EQ(clampProgress01(std::numeric_limits<float>::quiet_NaN()), 0.0f);
    EXPECT_EQ(clampProgress01(std::numeric_limits<float>::infinity()), 0.0f);
    EXPECT_EQ(clampProgress01(1.5f), 1.0f);
}

PlateTransitionParams fill(uint32_t type, float progress, int family, bool *ok, const ClipPlate *plateA = nullptr) {
    DualClipTransition t;
    t.type = type;
    t.progress = progress;
    t.plateA = plateA;
    PlateTransitionParams p;
    *ok = t.fillPlateParams(family, &p);
    return p;
}

TEST(FillPlateParams, WipeSlidePushAndRefusals) {
    bool ok = false;
    auto p = fill(9, 0.3f, 1, &ok);
    EXPECT_TRUE(ok);
    EXPECT_EQ(p.direction, (std::array<float, 2>{0, 1}));
    EXPECT_FLOAT_EQ(p.softness, 0.02f);
    EXPECT_EQ(p.curtainMode, 1);
    p = fill(72, 0.3f, 2, &ok);
    EXPECT_TRUE(ok);
    EXPECT_EQ(p.direction, (std::array<float, 2>{0, 1}));
    EXPECT_TRUE(p.pushMode);
    p = fill(101, 0.3f, 2, &ok);
    EXPECT_TRUE(ok);
    EXPECT_FALSE(p.pushMode);
    p = fill(3, 0.3f, 2, &ok);
    EXPECT_FALSE(ok);
    EXPECT_EQ(p.direction, (std::array<float, 2>{0, 0}));
    p = fill(3, 0.4f, 11, &ok);
    EXPECT_FALSE(ok);
    EXPECT_EQ(p.family, 11);
    EXPECT_FLOAT_EQ(p.progress, 0.4f);
    p = fill(4, 0.4f, 3, &ok);
    EXPECT_TRUE(ok);
    EXPECT_EQ(p.variant, 1);
    fill(20, 0.4f, 3, &ok);
    EXPECT_FALSE(ok);
}

TEST(FillPlateParams, ZoomUsesPlateDiagonalOrFallbackFactors) {
    bool ok = false;
    // Zoom2_Out just after the midpoint: k = -0.01 * (1 - e), e close to 0.
    ClipPlate plate;
    plate.width = 300;
    plate.height = 400;
    auto withPlate = fill(31, 0.5f, 7, &ok, &plate);
    ASSERT_TRUE(ok);
    auto noPlate = fill(31, 0.5f, 7, &ok);
    ASSERT_TRUE(ok);
    // diag 500: sx = 500/600, sy = 500/800; without a plate both are 0.707.
    EXPECT_NEAR(withPlate.zoom.bSoulShift[0], -0.01f * 500.0f / 600.0f, 1e-6f);
    EXPECT_NEAR(withPlate.zoom.bSoulShift[1], -0.01f * 500.0f / 800.0f, 1e-6f);
    EXPECT_NEAR(noPlate.zoom.bSoulShift[0], -0.01f * 0.707f, 1e-6f);
    EXPECT_NEAR(noPlate.zoom.bSoulShift[1], -0.01f * 0.707f, 1e-6f);
    EXPECT_NEAR(noPlate.zoom.bSlabbyRad, 0.9f * 0.7853982f, 1e-6f);
}

TEST(MovingFamilies, ValuesAtExampleProgress) {
    ZoomTransitionParams z;
    computeZoomParams(0, 0.5f, &z, 1920, 1080);
    EXPECT_FLOAT_EQ(z.bScale, 2.0f);
    EXPECT_NEAR(z.bBlurStep, 0.54f, 1e-6f);
    EXPECT_FLOAT_EQ(z.aScale, 1.0f);
    computeZoomParams(3, std::numeric_limits<float>::quiet_NaN(), &z, 1920, 1080);
    const ZoomTransitionParams defaults;
    EXPECT_EQ(z.aScale, defaults.aScale);
    EXPECT_EQ(z.aBlurStep, 0.0f);
    EXPECT_EQ(z.aRotRadFx, 0.0f);
    EXPECT_EQ(z.bScale, defaults.bScale);
    computeZoomParams(1, 0.25f, &z, 0, 0);  // Zoom1_Out first half
    const float e = cubicBezierEase(0.5f, 0.5f, 0, 1, 0.5f);
    EXPECT_NEAR(z.aScale, 1.0f + e, 1e-6f);
    EXPECT_NEAR(z.aBlurStep, 20.0f * e * 0.018f, 1e-6f);
    EXPECT_EQ(z.aSoulShift[0], 0.0f);

    RotateTransitionParams r;
    computeRotateParams(0, 0.5f, &r);
    EXPECT_NEAR(r.bAngleRad, 3.1415927f, 1e-5f);
    EXPECT_NEAR(r.bScale, 2.8f, 1e-5f);
    computeRotateParams(0, 1.0f, &r);
    EXPECT_NEAR(r.bAngleRad, 6.2831855f, 1e-5f);
    EXPECT_FLOAT_EQ(r.bScale, 1.0f);
    computeRotateParams(3, 0.5f, &r);  // Rotate2_CCW at the midpoint
    EXPECT_FLOAT_EQ(r.rotPivot[1], 1.0f);
    EXPECT_NEAR(r.bAngleRad, -0.5235988f, 1e-5f);
    EXPECT_FLOAT_EQ(r.bScale, 1.0f);

    ShakeTransitionParams s;
    computeShakeParams(0, 0.4999f, &s);
    EXPECT_NEAR(s.translateUV[0], 0.4f, 0.005f);
    EXPECT_NEAR(s.translateUV[1], -0.28f, 0.005f);
    computeShakeParams(0, 0.5001f, &s);
    EXPECT_NEAR(s.translateUV[0], -0.4f, 0.005f);
    EXPECT_NEAR(s.translateUV[1], 0.28f, 0.005f);
    EXPECT_NEAR(std::hypot(s.motionBlurOffsetUV[0], s.motionBlurOffsetUV[1]), 0.125f, 0.002f);
    computeShakeParams(4, 0.0f, &s);
    EXPECT_EQ(s.translateUV[0], 0.0f);
    computeShakeParams(0, 0.3f, nullptr);  // a null out does nothing
}

TEST(LayerStackTests, DefaultsAndDerivedTests) {
    LayerStack stack;
    EXPECT_EQ(stack.transition.type, 1000u);
    EXPECT_TRUE(stack.transition.legacyYuvAllowed);
    EXPECT_EQ(stack.background.type, 2);
    EXPECT_EQ(stack.background.color, 0xFF000000u);
    struct Case { int type; bool masked; };
    for (const Case c : {Case{0, false}, Case{1, true}, Case{24, true}, Case{25, false}, Case{5000, false},
                         Case{5001, true}, Case{-1, false}}) {
        MaskModel m;
        m.type = c.type;
        EXPECT_EQ(isLayerMasked(m), c.masked) << c.type;
    }
    uint8_t px[4] = {};
    TextLayer text;
    text.textureId = 5;
    text.imgW = text.imgH = text.width = text.height = 1;
    EXPECT_FALSE(isDrawable(text));  // a texture id alone is not enough
    text.pixels = px;
    EXPECT_TRUE(isDrawable(text));
    PhotoLayer base;
    base.pixels = px;
    base.imgW = base.imgH = base.width = base.height = 1;
    stack.photos.push_back(base);
    EXPECT_FALSE(hasCanvasBasePhoto(stack));
    stack.photos[0].isCanvasBase = true;
    EXPECT_TRUE(hasCanvasBasePhoto(stack));
}

} // namespace
} // namespace jx

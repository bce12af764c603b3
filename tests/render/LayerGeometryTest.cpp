// Placement of layers on the canvas and the mapping to the preview item.

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "project/CompositionLayer.h"
#include "render/LayerGeometry.h"

namespace jx {
void PrintTo(const PixelRect &r, std::ostream *os) {
    *os << "(" << r.x << ", " << r.y << ", " << r.width << ", " << r.height << ")";
}
} // namespace jx

namespace {

using jx::PixelRect;
using jx::TransformModel;

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

const PixelRect kHd{0, 0, 1920, 1080};

TEST(AspectPlacement, FitFillAndScaleModeByAspect) {
    const struct {
        const char *what;
        PixelRect got, expected;
    } cases[] = {
        {"fit square", jx::fitAspectInRect(kHd, 1.0), {420, 0, 1080, 1080}},
        {"fill square", jx::fillAspectInRect(kHd, 1.0), {0, -420, 1920, 1920}},
        {"fit equal aspect", jx::fitAspectInRect(kHd, 1920.0 / 1080.0), kHd},
        {"fill equal aspect", jx::fillAspectInRect(kHd, 1920.0 / 1080.0), kHd},
        {"fit offset rect", jx::fitAspectInRect({10, 20, 100, 50}, 1.0), {35, 20, 50, 50}},
        {"mode 1000", jx::scaleModeRectForAspect(kHd, 1000, 1.0), {420, 0, 1080, 1080}},
        {"mode 1001", jx::scaleModeRectForAspect(kHd, 1001, 1.0), {0, -420, 1920, 1920}},
        {"mode 1002 untouched", jx::scaleModeRectForAspect(kHd, 1002, 1.0), kHd},
        {"bad aspect", jx::fitAspectInRect(kHd, 0.0), kHd},
        {"NaN aspect", jx::fillAspectInRect(kHd, kNaN), kHd},
        {"empty rect", jx::fitAspectInRect({5, 5, 0, 10}, 1.0), PixelRect{5, 5, 0, 10}},
        // Odd leftovers centre with truncating halves.
        {"fill negative half", jx::fillAspectInRect({0, 0, 5, 5}, 2.0), {-2, 0, 10, 5}},
    };
    for (const auto &c : cases) EXPECT_EQ(c.got, c.expected) << c.what;
}

TEST(SizePlacement, SinglePrecisionFitFillAndCanvasFit) {
    const struct {
        const char *what;
        PixelRect got, expected;
    } cases[] = {
        {"fit into portrait canvas", jx::fitRectInCanvas(1080, 1920, 1920, 1080), {0, 656, 1080, 608}},
        {"canvas fit of nothing", jx::fitRectInCanvas(1080, 1920, 0, 1080), {0, 0, 1080, 1920}},
        {"fit size", jx::fitSizeInRect(kHd, 1000, 1000), {420, 0, 1080, 1080}},
        {"fill size", jx::fillSizeInRect(kHd, 1000, 500), {-120, 0, 2160, 1080}},
        {"fill size bad content", jx::fillSizeInRect(kHd, 0, 5), kHd},
        {"fit content doubles", jx::fitContentInRect({0, 0, 101, 100}, 3, 1), {0, 33, 101, 34}},
        {"fit content thin", jx::fitContentInRect({0, 0, 100, 100}, 1, 1000), {49, 0, 1, 100}},
        {"fit content bad", jx::fitContentInRect(kHd, 0, 10), {}},
        {"scale mode fill", jx::scaleModeRect(kHd, 1000, 500, 1001), {-120, 0, 2160, 1080}},
        {"scale mode 1002 fits", jx::scaleModeRect(kHd, 1000, 1000, 1002), {420, 0, 1080, 1080}},
        {"scale mode fit bad", jx::scaleModeRect(kHd, 0, 0, 1000), {}},
        {"scale mode fill bad", jx::scaleModeRect(kHd, 0, 0, 1001), kHd},
    };
    for (const auto &c : cases) EXPECT_EQ(c.got, c.expected) << c.what;
}

TEST(OverlayPlacement, CornerSquaresAndCascadedDefaults) {
    EXPECT_EQ(jx::cornerSquareRect(kHd, 0), (PixelRect{1646, 4, 270, 270}));
    EXPECT_EQ(jx::cornerSquareRect(kHd, 2), (PixelRect{1580, 70, 270, 270}));
    // A large index is pulled back inside the area.
    EXPECT_EQ(jx::cornerSquareRect(kHd, 100), (PixelRect{0, 810, 270, 270}));
    // An area below 80 px uses its own smaller side.
    EXPECT_EQ(jx::cornerSquareRect({10, 10, 60, 40}, 0), (PixelRect{26, 10, 40, 40}));
    EXPECT_EQ(jx::cornerSquareRect({0, 0, 0, 40}, 0), (PixelRect{}));

    int counter = 0;
    EXPECT_EQ(jx::defaultOverlayRect(false, 1001, 1920, 1080, 1.0, &counter), (PixelRect{825, 405, 270, 270}));
    EXPECT_EQ(counter, 1);
    EXPECT_EQ(jx::defaultOverlayRect(false, 1001, 1920, 1080, 1.0, &counter), (PixelRect{858, 438, 270, 270}));
    // Narrowed to the aspect whatever the mode.
    EXPECT_EQ(jx::defaultOverlayRect(false, 1001, 1920, 1080, 2.0, nullptr), (PixelRect{825, 472, 270, 135}));
    // Covering the canvas: 1002 fills here, and the counter is not touched.
    counter = 5;
    EXPECT_EQ(jx::defaultOverlayRect(true, 1002, 1920, 1080, 1.0, &counter), (PixelRect{0, -420, 1920, 1920}));
    EXPECT_EQ(jx::defaultOverlayRect(true, 1000, 1920, 1080, 1.0, &counter), (PixelRect{420, 0, 1080, 1080}));
    EXPECT_EQ(counter, 5);
}

TEST(ClipBase, IdentityUsesSizesOtherwiseTheCroppedAspect) {
    const TransformModel identity;
    const jx::CropRectF full;
    TransformModel moved;
    moved.posXNorm = 0.25;
    jx::CropRectF leftHalf;
    leftHalf.right = 0.5;
    const struct {
        const char *what;
        PixelRect got, expected;
    } cases[] = {
        {"fit", jx::clipBaseRectPx(1080, 1920, 1920, 1080, 1000, full, identity), {0, 656, 1080, 608}},
        {"1002 fits", jx::clipBaseRectPx(1080, 1920, 1920, 1080, 1002, full, identity), {0, 656, 1080, 608}},
        {"fill", jx::clipBaseRectPx(1920, 1080, 1000, 1000, 1001, full, identity), {0, -420, 1920, 1920}},
        {"no source", jx::clipBaseRectPx(1920, 1080, 0, 0, 1000, full, identity), kHd},
        {"moved fits by aspect", jx::clipBaseRectPx(1920, 1080, 1000, 1000, 1000, full, moved), {420, 0, 1080, 1080}},
        {"cropped half", jx::clipBaseRectPx(1920, 1080, 1920, 1080, 1000, leftHalf, identity), {480, 0, 960, 1080}},
        {"moved without source", jx::clipBaseRectPx(1920, 1080, 0, 0, 1001, full, moved), kHd},
        {"no canvas", jx::clipBaseRectPx(0, 1080, 10, 10, 1000, full, identity), {0, 0, 0, 1080}},
    };
    for (const auto &c : cases) EXPECT_EQ(c.got, c.expected) << c.what;
}

TEST(TransformRect, ScalesAnchorsAndOffsetsInWidthUnits) {
    const PixelRect base{420, 0, 1080, 1080};
    auto with = [](auto set) {
        TransformModel t;
        set(t);
        return t;
    };
    const struct {
        const char *what;
        TransformModel t;
        PixelRect expected;
    } cases[] = {
        {"identity keeps base", {}, base},
        {"rotation alone keeps base", with([](auto &t) { t.rotationDeg = 30; }), base},
        {"offset x 37.5 units", with([](auto &t) { t.offsetXBase375 = 37.5; }), {612, 0, 1080, 1080}},
        {"offset y also by width", with([](auto &t) { t.offsetYBase375 = 37.5; }), {420, 192, 1080, 1080}},
        {"half scale", with([](auto &t) { t.scale = 0.5; }), {690, 270, 540, 540}},
        {"scaleX and panning", with([](auto &t) { t.scaleX = 2; t.panningScaleCommitted = 0.5; }),
         {420, 270, 1080, 540}},
        {"anchor top-left at position", with([](auto &t) { t.anchorPointX01 = 0; t.anchorPointY01 = 0; }),
         {960, 540, 1080, 1080}},
        {"NaN scale is 1", with([](auto &t) { t.scale = kNaN; t.posXNorm = 0.5000001; }), base},
        {"negative scale is 1", with([](auto &t) { t.scale = -2; t.posXNorm = 0.5000001; }), base},
        {"huge scale capped", with([](auto &t) { t.scale = 1e9; t.anchorPointX01 = 0; t.anchorPointY01 = 0; }),
         {960, 540, 1920 * 1080, 1920 * 1080}},
        {"NaN position centred", with([](auto &t) { t.posXNorm = kNaN; t.offsetXBase375 = kNaN; t.scale = 0.5; }),
         {690, 270, 540, 540}},
    };
    for (const auto &c : cases) EXPECT_EQ(jx::applyTransformToRect(kHd, base, c.t), c.expected) << c.what;
    TransformModel t;
    t.scale = 2;
    EXPECT_EQ(jx::applyTransformToRect({0, 0, 0, 1080}, base, t), base) << "no canvas";
}

TEST(LayerBounds, RotationSwapsTheBoxAndReportsTheUnrotatedSize) {
    TransformModel t;
    t.rotationDeg = 90;
    const jx::LayerBounds b = jx::layerBoundsPx(1920, 1080, 1920, 1080, t, {}, false);
    EXPECT_EQ(b.bounds, (PixelRect{420, -420, 1080, 1920}));
    EXPECT_TRUE(b.rotatedOrCropped);
    EXPECT_EQ(b.unrotatedWidth, 1920);
    EXPECT_EQ(b.unrotatedHeight, 1080);

    const jx::LayerBounds plain = jx::layerBoundsPx(1920, 1080, 1000, 1000, {}, {}, true);
    EXPECT_EQ(plain.bounds, (PixelRect{0, -420, 1920, 1920}));
    EXPECT_FALSE(plain.rotatedOrCropped);
    EXPECT_EQ(plain.unrotatedWidth, 0);

    jx::CropRectF crop;
    crop.top = 0.5;
    const jx::LayerBounds cropped = jx::layerBoundsPx(1920, 1080, 1920, 1080, {}, crop, false);
    EXPECT_EQ(cropped.bounds, (PixelRect{0, 270, 1920, 540}));
    EXPECT_TRUE(cropped.rotatedOrCropped);
    EXPECT_EQ(cropped.unrotatedHeight, 540);
}

TEST(ClipPlate, NeededForAnyPlacementCropBorderOrBlur) {
    auto with = [](auto set) {
        TransformModel t;
        set(t);
        return t;
    };
    jx::CropRectF tinyCrop;
    tinyCrop.left = 0.0004; // inside the tolerance
    jx::CropRectF angled;
    angled.angle = 1;
    const struct {
        const char *what;
        TransformModel t;
        jx::CropRectF crop;
        int border, blur;
        bool expected;
    } cases[] = {
        {"plain", {}, {}, 0, 0, false},
        {"tiny crop", {}, tinyCrop, 0, 0, false},
        {"grid and version ignored", with([](auto &t) { t.gridPosition = 3; t.pipBaseRectVersion = 2; }), {}, 0, 0,
         false},
        {"rotation", with([](auto &t) { t.rotationDeg = 1; }), {}, 0, 0, true},
        {"NaN position", with([](auto &t) { t.posYNorm = kNaN; }), {}, 0, 0, true},
        {"crop angle", {}, angled, 0, 0, true},
        {"border", {}, {}, 1, 0, true},
        {"blur", {}, {}, 0, 2, true},
    };
    for (const auto &c : cases) EXPECT_EQ(jx::needsClipPlate(c.t, c.crop, c.border, c.blur), c.expected) << c.what;
}

TEST(PreviewMapping, LetterboxAndConversionsBothWays) {
    EXPECT_EQ(jx::letterboxCanvasRect(1000, 1000, 1920, 1080), QRectF(0, 218.75, 1000, 562.5));
    EXPECT_EQ(jx::letterboxCanvasRect(1000, 500, 1080, 1920), QRectF(359.375, 0, 281.25, 500));
    EXPECT_EQ(jx::letterboxCanvasRect(0, 500, 1080, 1920), QRectF());
    EXPECT_EQ(jx::letterboxCanvasRect(800, 500, 0, 1920), QRectF(0, 0, 800, 500));

    EXPECT_EQ(jx::canvasNormToPreviewPx(0.5, 0.5, 1000, 1000, 1920, 1080), QPointF(500, 500));
    EXPECT_EQ(jx::canvasNormToPreviewPx(0.5, 0.5, 1000, 0, 1920, 1080), QPointF());
    const QPointF bar = jx::previewPxToCanvasNorm(500, 100, 1000, 1000, 1920, 1080);
    EXPECT_DOUBLE_EQ(bar.x(), 0.5);
    EXPECT_LT(bar.y(), 0.0) << "points in the bars map outside 0..1";
    EXPECT_EQ(jx::previewPxToCanvasNorm(5, 5, 1000, 1000, 0, 1080), QPointF(0.5, 0.5));
    const QPointF round = jx::previewPxToCanvasNorm(
        jx::canvasNormToPreviewPx(0.3, 0.7, 777, 555, 1920, 1080).x(),
        jx::canvasNormToPreviewPx(0.3, 0.7, 777, 555, 1920, 1080).y(), 777, 555, 1920, 1080);
    EXPECT_NEAR(round.x(), 0.3, 1e-12);
    EXPECT_NEAR(round.y(), 0.7, 1e-12);
    EXPECT_EQ(jx::canvasRectToPreviewPx({960, 540, 960, 540}, 1000, 1000, 1920, 1080),
              QRectF(500, 500, 500, 281.25));
}

TEST(TextPlacement, AnchorBoxesPutTheReferenceEdgeAtThePosition) {
    jx::TextAnchor top;
    top.anchorBox = 0;
    jx::TextAnchor bottom;
    bottom.anchorBox = 2;
    jx::TextAnchor custom;
    custom.anchorPointX01 = 0;
    custom.anchorPointY01 = 1;
    const struct {
        const char *what;
        PixelRect got, expected;
    } cases[] = {
        {"top edge at 0.85", jx::textLayerRectPx(1920, 1080, 400, 100, top, 0, 0, 0, 0), {760, 918, 400, 100}},
        {"bottom edge at 0.85", jx::textLayerRectPx(1920, 1080, 400, 100, bottom, 0, 0, 0, 0), {760, 818, 400, 100}},
        {"default centre", jx::textLayerRectPx(1920, 1080, 400, 100, {}, 0, 0, 0, 0), {760, 868, 400, 100}},
        // Left of the reference box at the position; its bottom at 0.85.
        {"custom anchor", jx::textLayerRectPx(1920, 1080, 400, 100, custom, 0, 0, 0, 0), {960, 818, 400, 100}},
        // A raster with margins: the 200 x 50 reference box is what anchors.
        {"reference box", jx::textLayerRectPx(1920, 1080, 400, 100, top, 200, 50, 0, 0), {760, 893, 400, 100}},
        {"offsets subtract", jx::textLayerRectPx(1920, 1080, 400, 100, {}, 0, 0, 10, -20), {750, 888, 400, 100}},
        {"empty raster", jx::textLayerRectPx(1920, 1080, 0, 100, {}, 0, 0, 0, 0), {0, 0, 0, 100}},
        {"align bottom", jx::alignSubtitleRectY({7, 1, 400, 100}, 2, 0.85, 1080, 100, 0, 0.5), {7, 818, 400, 100}},
        {"align keeps bad", jx::alignSubtitleRectY({7, 1, 400, 100}, 2, kNaN, 1080, 100, 0, 0.5), {7, 1, 400, 100}},
        {"align no canvas", jx::alignSubtitleRectY({7, 1, 400, 100}, 2, 0.5, 0, 100, 0, 0.5), {7, 1, 400, 100}},
    };
    for (const auto &c : cases) EXPECT_EQ(c.got, c.expected) << c.what;

    // A text layer's own fields anchor it: with anchor box 2 its bottom edge sits at the default 0.85.
    jx::CompositionLayer layer;
    layer.anchorBox = 2;
    EXPECT_EQ(jx::textLayerRectPx(1920, 1080, 400, 100, jx::textAnchorOf(layer), 0, 0, 0, 0),
              (PixelRect{760, 818, 400, 100}));
}

TEST(FullCrop, ToleranceAndNaN) {
    jx::CropRectF c;
    EXPECT_TRUE(jx::isFullCrop(c));
    c.bottom = 0.9996;
    EXPECT_TRUE(jx::isFullCrop(c));
    c.bottom = 0.999;
    EXPECT_FALSE(jx::isFullCrop(c));
    c.bottom = kNaN;
    EXPECT_FALSE(jx::isFullCrop(c));
}

} // namespace

TEST(LayerMotion, TurnedBoxAndMotionScaleAboutTheCentre) {
    const PixelRect r{100, 50, 200, 100};
    // A quarter turn swaps the sides about the same centre; 45° grows both.
    EXPECT_EQ(jx::rotatedBoundingRect(r, 90), (PixelRect{150, 0, 100, 200}));
    EXPECT_EQ(jx::rotatedBoundingRect(r, -270), (PixelRect{150, 0, 100, 200}));
    EXPECT_EQ(jx::rotatedBoundingRect(r, 45), (PixelRect{94, -6, 212, 212}));

    jx::AnimationState still;
    EXPECT_EQ(jx::transformLayerRect(r, still, 1920, 1080), r);
    jx::AnimationState m;
    m.scale = 0.5;
    m.translateX = 0.1;  // a tenth of the canvas to the right
    m.translateY = 0.25; // a quarter of the canvas up
    EXPECT_EQ(jx::transformLayerRect(r, m, 1000, 400), (PixelRect{250, -25, 100, 50}));
    m.scale = -1.0; // a negative scale collapses instead of mirroring
    EXPECT_EQ(jx::transformLayerRect(r, m, 1000, 400), (PixelRect{300, 0, 0, 0}));
}

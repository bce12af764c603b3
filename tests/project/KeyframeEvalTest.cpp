#include <gtest/gtest.h>

#include <cmath>

#include "project/KeyframeCurvePresets.h"
#include "project/KeyframeEval.h"

using namespace jx;

namespace {

Keyframe keyAt(int64_t offsetUs, double alpha, int curve = 0) {
    Keyframe k;
    k.timeOffsetUs = offsetUs;
    k.alpha = alpha;
    k.interpolateTypeRaw = curve;
    k.interpolateType = curve >= 0 && curve <= 3 ? curve : 0;
    return k;
}

CompositionLayer layerSpanning(int64_t startUs, int64_t endUs, std::vector<Keyframe> keys) {
    CompositionLayer l;
    l.startUs = startUs;
    l.endUs = endUs;
    l.keyframeContext.keyframeArray = std::move(keys);
    return l;
}

} // namespace

TEST(KeyframeEval, InterpolatesBetweenBracketingKeyframes) {
    const std::vector<Keyframe> keys = {keyAt(0, 1.0), keyAt(1000000, 0.0)};
    struct Case {
        int64_t t;
        float opacity;
    };
    for (const Case &c : {Case{-5, 1.0f}, Case{0, 1.0f}, Case{250000, 0.75f}, Case{2000000, 0.0f}}) {
        CompositionLayer l;
        l.opacity = 0.3f;
        interpolateKeyframesAt(keys, c.t, l);
        EXPECT_FLOAT_EQ(l.opacity, c.opacity) << c.t;
    }
    // The later keyframe's curve eases; with no preset loaded id 101 is x³.
    CompositionLayer eased;
    interpolateKeyframesAt({keyAt(0, 1.0), keyAt(1000000, 0.0, 101)}, 500000, eased);
    EXPECT_FLOAT_EQ(eased.opacity, 0.875f);
    // Two keyframes at one offset: the earlier one applies alone.
    CompositionLayer tie;
    interpolateKeyframesAt({keyAt(500000, 0.4), keyAt(500000, 0.9)}, 500000, tie);
    EXPECT_FLOAT_EQ(tie.opacity, 0.4f);
}

TEST(KeyframeEval, NegativeOffsetsAreIgnored) {
    CompositionLayer l;
    l.opacity = 0.3f;
    interpolateKeyframesAt({keyAt(-10, 0.0), keyAt(-5, 0.0)}, 0, l);
    EXPECT_FLOAT_EQ(l.opacity, 0.3f);
    EXPECT_EQ(firstNonNegativeKeyframe({keyAt(-10, 0.0), keyAt(-5, 0.0), keyAt(0, 1.0)}), 2u);
    interpolateKeyframesAt({keyAt(-10, 0.0), keyAt(100, 0.6)}, 0, l);
    EXPECT_FLOAT_EQ(l.opacity, 0.6f);
}

TEST(KeyframeEval, TextStyleZeroMeansNotKeyframed) {
    CompositionLayer l;
    l.kind = kLayerKindText;
    l.fillColor = 0xFF00FF00u;
    Keyframe plain = keyAt(0, 1.0);
    Keyframe red = keyAt(1000000, 1.0);
    red.color = static_cast<int>(0xFFFF0000u);
    red.lineSpacingScale = 1.2;
    plain.applyTo(l);
    EXPECT_EQ(l.fillColor, 0xFF00FF00u);
    EXPECT_FALSE(l.borderEnabled);
    red.applyTo(l);
    EXPECT_EQ(l.fillColor, 0xFFFF0000u);
    EXPECT_EQ(l.lineHeight, 120);

    CompositionLayer blend;
    blend.kind = kLayerKindText;
    blend.fillColor = 0xFF000000u;
    interpolateKeyframesAt({plain, red}, 500000, blend);
    EXPECT_EQ(blend.fillColor, 0xFF800000u); // from the layer's black to red
    Keyframe stroked = red;
    stroked.strokeWidth = 3.0;
    CompositionLayer flags;
    flags.kind = kLayerKindText;
    interpolateKeyframesAt({plain, stroked}, 100, flags);
    EXPECT_TRUE(flags.borderEnabled);
    EXPECT_FALSE(flags.shadowEnabled);
}

TEST(KeyframeEval, BorderColourAndTransformOfVisualLayers) {
    CompositionLayer l;
    l.borderColor = 0xFF123456u;
    Keyframe k = keyAt(0, 1.0);
    k.borderModel.hexColor = "FF000080";
    k.borderModel.width = 4.6;
    k.radians = 3.14159265358979323846 / 2;
    k.positionX = 0.25;
    k.applyTo(l);
    EXPECT_EQ(l.borderColor, 0x80FF0000u);
    EXPECT_EQ(l.borderWidth, 5);
    EXPECT_DOUBLE_EQ(l.transform.rotationDeg, 90.0);
    EXPECT_DOUBLE_EQ(l.transform.posXNorm, 0.25);
    EXPECT_DOUBLE_EQ(l.posXNorm, 0.5); // the text position block is for text layers
    k.borderModel.hexColor = "red";
    l.borderColor = 0xFF123456u;
    k.applyTo(l);
    EXPECT_EQ(l.borderColor, 0xFF123456u);
}

TEST(KeyframeEval, MasksBlendOnlyWhenBothKeyframesHaveOne) {
    Keyframe a = keyAt(0, 1.0), b = keyAt(1000000, 1.0);
    a.mask.type = 1;
    a.mask.radius = 0.2;
    b.mask.type = 2;
    b.mask.radius = 0.6;
    CompositionLayer l;
    l.mask.customSVGContent = "<svg/>";
    interpolateKeyframesAt({a, b}, 500000, l);
    EXPECT_EQ(l.mask.type, 2);
    EXPECT_DOUBLE_EQ(l.mask.radius, 0.4);
    EXPECT_EQ(l.mask.customSVGContent, "<svg/>");
    a.mask.type = 0;
    interpolateKeyframesAt({a, b}, 500000, l);
    EXPECT_DOUBLE_EQ(l.mask.radius, 0.6);
}

TEST(KeyframeEval, KeyframesBeyondTheClipAreLeftOut) {
    const std::vector<Keyframe> keys = {keyAt(0, 1.0), keyAt(1500000, 0.5), keyAt(3000000, 0.0)};
    CompositionLayer shortClip = layerSpanning(1000000, 3000000, keys);
    shortClip.applyKeyframesAt(1000000 + 1900000);
    EXPECT_FLOAT_EQ(shortClip.opacity, 0.5f);
    CompositionLayer longClip = layerSpanning(1000000, 4000000, keys);
    longClip.applyKeyframesAt(1000000 + 2250000);
    EXPECT_FLOAT_EQ(longClip.opacity, 0.25f);
    std::vector<Keyframe> storage;
    EXPECT_EQ(&keyframesWithinDuration(keys, 3000000, storage), &keys);
    EXPECT_EQ(keyframesWithinDuration(keys, 2000000, storage).size(), 2u);
    EXPECT_EQ(&keyframesWithinDuration(keys, 0, storage), &keys);
}

TEST(KeyframeEval, ZoomRectangles) {
    const CropRectF unit;
    const CropRectF in0 = zoomRectAt(1002, 1.0, 0.0, unit);
    EXPECT_DOUBLE_EQ(in0.left, 0.0);
    EXPECT_DOUBLE_EQ(in0.right, 1.0);
    const CropRectF in1 = zoomRectAt(1002, 1.0, 1.0, unit);
    EXPECT_NEAR(in1.right - in1.left, 1.0 / 1.2, 1e-12);
    EXPECT_NEAR((in1.left + in1.right) / 2, 0.5, 1e-12);
    const CropRectF out0 = zoomRectAt(1001, 1.0, 0.0, unit);
    EXPECT_NEAR(out0.right - out0.left, 1.0 / 1.2, 1e-12);
    const CropRectF left = zoomRectAt(1003, 1.0, 0.0, unit);
    EXPECT_NEAR((left.left + left.right) / 2, 0.5 + (1 - 1 / 1.2) / 2, 1e-12);
    const CropRectF still = zoomRectAt(1003, -2.0, 0.3, unit);
    EXPECT_DOUBLE_EQ(still.left, 0.0);
    EXPECT_DOUBLE_EQ(still.right, 1.0);
    EXPECT_EQ(zoomRectAt(1000, 1.0, 0.5, CropRectF{0.1, 0.2, 0.3, 0.4, 5}), (CropRectF{0.1, 0.2, 0.3, 0.4, 5}));
}

TEST(KeyframeEval, TranslateZoomFollowsRotationAndMirror) {
    auto directionAtStart = [](int rotation, bool mirror) {
        CompositionLayer l;
        l.startUs = 0;
        l.endUs = 1000000;
        l.zoomType = 1003;
        l.rotation = rotation;
        l.isMirror = mirror;
        l.applyZoomAt(0);
        return l.cropRect;
    };
    const double slack = (1 - 1 / 1.2) / 2;
    const CropRectF turned = directionAtStart(1, false); // evaluates as 1006: starts above the centre
    EXPECT_NEAR((turned.top + turned.bottom) / 2, 0.5 - slack, 1e-12);
    EXPECT_NEAR((turned.left + turned.right) / 2, 0.5, 1e-12);
    const CropRectF mirrored = directionAtStart(0, true); // evaluates as 1004
    EXPECT_NEAR((mirrored.left + mirrored.right) / 2, 0.5 - slack, 1e-12);
}

TEST(KeyframeEval, SvgColourMapReadAndWrite) {
    const auto map = parseSvgColorMap(R"({"#aabbcc": "#112233", "xyz": "#112233", "ddeeff": 5})");
    ASSERT_EQ(map.size(), 1u);
    EXPECT_EQ(map.at("AABBCC"), "112233");
    EXPECT_TRUE(parseSvgColorMap("not json").empty());
    EXPECT_TRUE(parseSvgColorMap("").empty());
    EXPECT_EQ(serializeSvgColorMap({}), "");
    EXPECT_EQ(serializeSvgColorMap(map), R"({"AABBCC":"112233"})");
}

TEST(KeyframeEval, BuiltInEasings) {
    EXPECT_DOUBLE_EQ(easeKeyframeProgress(116, 0, 0.6), 0.5);
    EXPECT_NEAR(easeKeyframeProgress(10024, 0, 1.0), 1.0, 1e-12);
    EXPECT_DOUBLE_EQ(easeKeyframeProgress(42, 3, 0.5), 0.5);
    EXPECT_DOUBLE_EQ(easeKeyframeProgress(101, 0, 0.5), 0.125);
    EXPECT_DOUBLE_EQ(easeKeyframeProgress(0, 0, 1.4), 1.0);
    EXPECT_DOUBLE_EQ(easeProgress(2, -1.0), 0.0);
    EXPECT_DOUBLE_EQ(easeProgress(3, 0.5), 0.5);
}

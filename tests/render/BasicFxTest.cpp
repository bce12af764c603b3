// Basic effects: easing curves, preset curves, the picture state at a
// progress, flash colours, progress remapping and the draw matrices.

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <iterator>

#include "render/fx/BasicFx.h"

using namespace jx;

namespace {

constexpr int32_t kEaseKeys[] = {1, 2, 3, 10007, 10009, 10011, 10024, 10025, 10026};

// Where a matrix sends a device point (x, y, 0, 1).
std::array<float, 2> apply(const Matrix4 &m, float x, float y) {
    return {m[0] * x + m[4] * y + m[12], m[1] * x + m[5] * y + m[13]};
}

void expectNeutral(const BasicFxState &s, const std::string &what) {
    EXPECT_FLOAT_EQ(s.x, 0.5f) << what;
    EXPECT_FLOAT_EQ(s.y, 0.5f) << what;
    EXPECT_FLOAT_EQ(s.scale, 1.0f) << what;
    EXPECT_FLOAT_EQ(s.rotation, 0.0f) << what;
    EXPECT_FLOAT_EQ(s.pivotX, 0.5f) << what;
    EXPECT_FLOAT_EQ(s.pivotY, 0.5f) << what;
    EXPECT_EQ(s.dx, 0.0f) << what;
    EXPECT_EQ(s.dy, 0.0f) << what;
    EXPECT_EQ(s.dScale, 0.0f) << what;
    EXPECT_EQ(s.dRotation, 0.0f) << what;
    EXPECT_EQ(s.blurStrength, 0.0f) << what;
}

} // namespace

TEST(BasicFxEasing, EveryCurveRunsFromZeroToOne) {
    for (int32_t key : kEaseKeys) {
        EXPECT_NEAR(easeCurve(key, 0.0f), 0.0f, 1e-5f) << key;
        EXPECT_NEAR(easeCurve(key, 1.0f), 1.0f, 1e-5f) << key;
        // Out-of-range x is clamped for known keys.
        EXPECT_NEAR(easeCurve(key, -0.5f), 0.0f, 1e-5f) << key;
        EXPECT_NEAR(easeCurve(key, 1.5f), 1.0f, 1e-5f) << key;
    }
}

TEST(BasicFxEasing, KnownValues) {
    const struct {
        int32_t key;
        float x, expected, tolerance;
    } cases[] = {
        {0, 1.5f, 1.5f, 0.0f},      // linear, not clamped
        {99, 0.3f, 0.3f, 0.0f},     // unknown key is linear
        {3, 1.5f, 1.0f, 1e-6f},     // clamped
        {3, 0.5f, 0.5f, 1e-5f},     // symmetric
        {1, 0.5f, 0.755f, 0.002f},  // ease-out
        {10009, 0.5f, 0.115f, 0.002f},
        {10011, 0.1f, 0.846f, 0.002f}, // rises almost at once
        {10024, 0.3f, 1.238f, 0.002f}, // past the first swing, above 1
    };
    for (const auto &c : cases)
        EXPECT_NEAR(easeCurve(c.key, c.x), c.expected, c.tolerance) << "key " << c.key << " x " << c.x;
}

TEST(BasicFxEasing, OvershootCurvesSwingAboveOneAndSettle) {
    for (int32_t key : {10024, 10025, 10026}) {
        float peak = 0.0f;
        int crossings = 0;
        float previous = easeCurve(key, 0.0f);
        for (int i = 1; i <= 200; ++i) {
            const float v = easeCurve(key, float(i) / 200.0f);
            peak = std::max(peak, v);
            if ((previous - 1.0f) * (v - 1.0f) < 0.0f) ++crossings;
            previous = v;
        }
        EXPECT_GT(peak, 1.2f) << key;
        EXPECT_GE(crossings, 2) << key; // over, under, ...
    }
}

// The slope agrees with the curve itself, segment joins included.
TEST(BasicFxEasing, SlopeMatchesTheCurve) {
    const float h = 1e-3f;
    for (int32_t key : kEaseKeys) {
        for (float x : {0.05f, 0.2f, 0.37f, 0.5f, 0.64f, 0.8f, 0.93f}) {
            const float numeric = (easeCurve(key, x + h) - easeCurve(key, x - h)) / (2.0f * h);
            EXPECT_NEAR(easeCurveSlope(key, x), numeric, 0.02f + 0.02f * std::fabs(numeric))
                << "key " << key << " x " << x;
        }
    }
    EXPECT_EQ(easeCurveSlope(0, 0.4f), 1.0f);
    EXPECT_EQ(easeCurveSlope(12345, 0.4f), 1.0f);
    // Key 10011 starts vertical in x: its x derivative is 0 at x 0.
    EXPECT_EQ(easeCurveSlope(10011, 0.0f), 1.0f);
}

TEST(BasicFxEasing, SolverFindsTheParameterOfX) {
    const EaseSegment s{0, 0, 0.5f, 0, 0.65f, 0.1f, 1, 1};
    for (float x : {0.0f, 0.1f, 0.33f, 0.5f, 0.9f, 1.0f}) {
        const float t = cubicBezierSolveT(s, x);
        const float u = 1.0f - t;
        const float bx = 3 * u * u * t * s.p1x + 3 * u * t * t * s.p2x + t * t * t * s.p3x;
        EXPECT_NEAR(bx, x, 1e-5f) << x;
    }
    const EaseSegment degenerate{0.5f, 0, 0.5f, 0, 0.5f, 1, 0.5f, 1};
    EXPECT_EQ(cubicBezierSolveT(degenerate, 0.5f), 0.0f);
}

TEST(BasicFxCurve, ValueAndSlopeAtPointsAndBetween) {
    const BasicFxCurvePoint pts[] = {{0.2f, 1.0f, 0}, {0.6f, 3.0f, 0}, {1.0f, 2.0f, 3}};
    const struct {
        float p, value, slope;
    } cases[] = {
        {0.0f, 1.0f, 0.0f},  // before the first point: its value, no slope
        {0.2f, 1.0f, 5.0f},  // on the first point: the first segment starts
        {0.4f, 2.0f, 5.0f},  // linear segment
        {0.6f, 3.0f, 0.0f},  // eased segment starts flat (key 3)
        {0.8f, 2.5f, -4.3103f}, // middle of the eased segment: -1/0.4 * 1.5/0.87
        {1.0f, 2.0f, 0.0f},  // last point: no slope
        {1.5f, 2.0f, 0.0f},
    };
    for (const auto &c : cases) {
        EXPECT_NEAR(basicFxCurveValue(pts, 3, c.p), c.value, 1e-4f) << c.p;
        EXPECT_NEAR(basicFxCurveSlope(pts, 3, c.p), c.slope, 1e-3f) << c.p;
    }
    EXPECT_EQ(basicFxCurveValue(pts, 0, 0.5f), 0.0f);
    EXPECT_EQ(basicFxCurveValue(pts, 1, 0.9f), 1.0f);
    EXPECT_EQ(basicFxCurveSlope(pts, 1, 0.5f), 0.0f);
}

// The tables are what the draw walks: every channel of every preset starts
// at 0 with increasing times, and only the coded families have curves.
TEST(BasicFxCurve, PresetTablesAreWellFormed) {
    for (int32_t code = 190; code <= 240; ++code) {
        const BasicFxCurves c = basicFxCurvesFor(code);
        const bool hasCurves = (code >= 200 && code <= 205) || (code >= 210 && code <= 233);
        EXPECT_EQ(c.scaleCount > 0, hasCurves) << code;
        if (!hasCurves) {
            EXPECT_EQ(c.xCount + c.yCount + c.rotationCount, 0) << code;
            continue;
        }
        EXPECT_GT(c.xCount, 0) << code;
        EXPECT_GT(c.yCount, 0) << code;
        const std::pair<const BasicFxCurvePoint *, int32_t> channels[] = {
            {c.scale, c.scaleCount}, {c.x, c.xCount}, {c.y, c.yCount}, {c.rotation, c.rotationCount}};
        for (const auto &[pts, n] : channels) {
            if (n == 0) continue;
            EXPECT_EQ(pts[0].t, 0.0f) << code;
            for (int32_t i = 1; i < n; ++i) EXPECT_GT(pts[i].t, pts[i - 1].t) << code << " point " << i;
            EXPECT_LE(pts[n - 1].t, 1.0f) << code;
        }
    }
}

TEST(BasicFxState, MoveScenePansAcross) {
    const struct {
        int32_t code;
        float p, x, y, scale, dx, dy;
    } cases[] = {
        {202, 0.0f, 0.0f, 0.5f, 1.2f, 1.0f, 0.0f},
        {202, 0.5f, 0.5f, 0.5f, 1.2f, 1.0f, 0.0f},
        {202, 1.0f, 1.0f, 0.5f, 1.2f, 0.0f, 0.0f},
        {203, 0.25f, 0.75f, 0.5f, 1.2f, -1.0f, 0.0f},
        {200, 0.5f, 0.5f, 0.5f, 1.2f, 0.0f, -1.0f},
        {201, 0.5f, 0.5f, 0.5f, 1.2f, 0.0f, 1.0f},
        {204, 0.5f, 0.5f, 0.5f, 1.1f, 0.0f, 0.0f},
        {205, 1.0f, 0.5f, 0.5f, 1.0f, 0.0f, 0.0f},
    };
    for (const auto &c : cases) {
        const BasicFxState s = basicFxTransformAt(c.code, c.p);
        const std::string what = std::to_string(c.code) + " at " + std::to_string(c.p);
        EXPECT_NEAR(s.x, c.x, 1e-6f) << what;
        EXPECT_NEAR(s.y, c.y, 1e-6f) << what;
        EXPECT_NEAR(s.scale, c.scale, 1e-6f) << what;
        EXPECT_NEAR(s.dx, c.dx, 1e-6f) << what;
        EXPECT_NEAR(s.dy, c.dy, 1e-6f) << what;
        EXPECT_EQ(s.rotation, 0.0f) << what;
        EXPECT_EQ(s.blurStrength, 0.0f) << what;
    }
}

TEST(BasicFxState, MotionPresetsHitTheirPoints) {
    const struct {
        int32_t code;
        float p, scale, x, y, rotation, blur;
    } cases[] = {
        {210, 0.0f, 1.0f, 0.5f, 0.5f, -0.25f, 0.563025f},
        {210, 1.0f, 1.0f, 0.503584f, 0.958599f, 0.0f, 0.563025f},
        {211, 0.32967f, 1.0f, 0.5f, 0.5f, 0.0f, 0.686275f},
        {211, 1.0f, 1.0f, 0.5f, 0.5f, -0.25f, 0.686275f},
        {214, 0.0f, 1.0f, 1.08915f, 0.503185f, 0.00212309f, 0.72549f},
        {225, 0.888889f, 1.0f, 0.480603f, 0.5f, 0.0f, 0.309589f},
        {227, 0.25641f, 1.1626f, 0.494527f, 0.574553f, -0.0141104f + (0.010634f + 0.0141104f) * (0.25641f - 0.179487f) / (0.358974f - 0.179487f), 0.0f},
        {232, 1.0f, 1.62f, 0.596774f, 0.498208f, 0.0f, 0.226891f},
        {233, 0.5f, 1.1f, 0.355469f + (0.499092f - 0.355469f) * 0.55f, 0.49358f + (0.471245f - 0.49358f) * 0.55f, 0.0f, 0.103641f},
    };
    for (const auto &c : cases) {
        const BasicFxState s = basicFxTransformAt(c.code, c.p);
        const std::string what = std::to_string(c.code) + " at " + std::to_string(c.p);
        EXPECT_NEAR(s.scale, c.scale, 1e-5f) << what;
        EXPECT_NEAR(s.x, c.x, 1e-4f) << what;
        EXPECT_NEAR(s.y, c.y, 1e-4f) << what;
        if (c.code != 233) {
            EXPECT_NEAR(s.rotation, c.rotation, 1e-5f) << what;
        }
        EXPECT_FLOAT_EQ(s.blurStrength, c.blur) << what;
        EXPECT_FLOAT_EQ(s.pivotX, 0.5f) << what;
    }
    // Progress is clamped: past the end is the end.
    const BasicFxState end = basicFxTransformAt(210, 1.0f), past = basicFxTransformAt(210, 2.0f);
    EXPECT_EQ(past.x, end.x);
    EXPECT_EQ(past.y, end.y);
    EXPECT_EQ(past.rotation, end.rotation);
    // Slopes carry the direction of motion: Drop 01 falls in from the right.
    EXPECT_LT(basicFxTransformAt(214, 0.1f).dx, 0.0f);
    EXPECT_GT(basicFxTransformAt(214, 0.9f).dy, 0.0f);
    EXPECT_GT(basicFxTransformAt(210, 0.1f).dRotation, 0.0f);
    EXPECT_LT(basicFxTransformAt(227, 0.1f).dScale, 0.0f);
}

TEST(BasicFxState, HingeSwingsInTwoHalves) {
    const float open = 0.125f - 0.125f * easeCurve(10011, 0.5f);
    const float close = 0.125f * easeCurve(10009, 0.5f);
    const struct {
        int32_t code;
        float p, x, rotation, blur;
        int slopeSign;
    } cases[] = {
        {234, 0.0f, 0.0f, 0.125f, 0.759104f, 0},
        {234, 0.25f, 0.0f, open, 0.759104f, -1},
        {235, 0.25f, 1.0f, open, 0.759104f, -1},
        {234, 0.5f, 1.0f, 0.0f, 0.5f, 0}, // the close eases in: flat at its start
        {234, 0.75f, 1.0f, close, 0.5f, 1},
        {235, 0.75f, 0.0f, close, 0.5f, 1},
        {235, 1.0f, 0.0f, 0.125f, 0.5f, 0},
    };
    for (const auto &c : cases) {
        const BasicFxState s = basicFxTransformAt(c.code, c.p);
        const std::string what = std::to_string(c.code) + " at " + std::to_string(c.p);
        EXPECT_EQ(s.x, c.x) << what;
        EXPECT_EQ(s.pivotX, c.x) << what;
        EXPECT_EQ(s.y, 0.5f) << what;
        EXPECT_EQ(s.pivotY, 0.5f) << what;
        EXPECT_EQ(s.scale, 1.0f) << what;
        EXPECT_NEAR(s.rotation, c.rotation, 1e-5f) << what;
        EXPECT_NEAR(s.blurStrength, c.blur, 1e-6f) << what;
        if (c.slopeSign < 0) {
            EXPECT_LT(s.dRotation, 0.0f) << what;
        }
        if (c.slopeSign > 0) {
            EXPECT_GT(s.dRotation, 0.0f) << what;
        }
        EXPECT_EQ(s.dx, 0.0f) << what;
    }
    EXPECT_GT(open, 0.0f);
    EXPECT_LT(open, 0.03f); // eased open: almost shut at the middle of the half
}

TEST(BasicFxState, CodesWithoutCurvesStayStill) {
    for (int32_t code : {206, 208, 236, 237, 1000, -1})
        for (float p : {0.0f, 0.3f, 1.0f})
            expectNeutral(basicFxTransformAt(code, p), std::to_string(code) + " at " + std::to_string(p));
}

TEST(BasicFxFlash, ColourRisesAndFalls) {
    using C = std::array<float, 4>;
    const float eased = 1.0f - easeCurve(10009, 0.5f);
    const struct {
        int32_t code;
        float p;
        C colour;
    } cases[] = {
        {237, 0.0f, {1, 1, 1, 0}},     {237, 0.5f, {1, 1, 1, 1}},      {237, 1.0f, {1, 1, 1, 0}},
        {237, 0.25f, {1, 1, 1, 0.5f}}, {237, 0.75f, {1, 1, 1, eased}}, {236, 0.5f, {0, 0, 0, 1}},
        {236, 0.25f, {0, 0, 0, 0.5f}}, {236, 1.5f, {0, 0, 0, 0}},      {220, 0.5f, {0, 0, 0, 0}},
        {200, 0.5f, {0, 0, 0, 0}},
    };
    for (const auto &c : cases) {
        const C got = basicFxCurveFor(c.code, c.p);
        for (std::size_t k = 0; k < 4; ++k)
            EXPECT_NEAR(got[k], c.colour[k], 1e-5f) << c.code << " at " << c.p << " component " << k;
    }
    EXPECT_GT(eased, 0.8f); // the fade-out starts slowly
    EXPECT_EQ(interpolateColorKeyframes(nullptr, 0, 0.5f), (C{0, 0, 0, 0}));
    const BasicFxColorPoint one[] = {{0.3f, 0x80FF0040u, 0}};
    const C single = interpolateColorKeyframes(one, 1, 0.9f);
    EXPECT_NEAR(single[0], 128.0f / 255.0f, 1e-6f);
    EXPECT_NEAR(single[1], 1.0f, 1e-6f);
    EXPECT_NEAR(single[2], 0.0f, 1e-6f);
    EXPECT_NEAR(single[3], 64.0f / 255.0f, 1e-6f);
}

TEST(BasicFxTiming, ScaledAndLoopProgress) {
    const struct {
        float p, span, loop, scaled, looped;
    } cases[] = {
        {0.5f, 4, 1, 1.0f, 0.0f},     // scaled: done after the first second; loop: 2 s starts a period
        {0.1f, 4, 1, 0.4f, 0.4f},
        {0.3f, 2.5f, 1, 0.75f, 0.75f},
        {0.9f, 2.5f, 1, 1.0f, 1.0f},  // 2.25 s is past the last whole period: hold
        {0.5f, 2.5f, 1, 1.0f, 0.25f}, // 1.25 s: second loop, a quarter in
        {0.5f, 1, 2, 0.5f, 0.5f},     // period not shorter than the span: unchanged
        {1.5f, 1, 2, 1.5f, 1.5f},     // ... and not clamped
        {0.5f, 4, 0, 0.5f, 0.5f},     // no period
        {0.5f, 0, 1, 0.5f, 0.5f},     // no span
        {-1.0f, 4, 1, 0.0f, 0.0f},    // remapped progress is clamped
    };
    for (const auto &c : cases) {
        EXPECT_NEAR(basicFxScaledProgress(c.p, c.span, c.loop), c.scaled, 1e-5f) << c.p << " " << c.span << " " << c.loop;
        EXPECT_NEAR(basicFxLoopProgress(c.p, c.span, c.loop), c.looped, 1e-5f) << c.p << " " << c.span << " " << c.loop;
    }
    EXPECT_FLOAT_EQ(basicFxIntensityMix(1.2f, 0.5f), 1.1f);
    EXPECT_FLOAT_EQ(basicFxIntensityMix(1.2f, 0.0f), 1.0f);
}

TEST(BasicFxMatrix, ZoomPutsTheEnlargedEdgeOnTheCanvasEdge) {
    // Move Left at its start shows the enlarged picture's left edge at the
    // canvas's left edge, and at its end the right edge at the right edge.
    const Matrix4 start = basicFxZoomMatrix(basicFxTransformAt(202, 0.0f));
    const Matrix4 end = basicFxZoomMatrix(basicFxTransformAt(202, 1.0f));
    EXPECT_NEAR(apply(start, -1, 0)[0], -1.0f, 1e-6f);
    EXPECT_NEAR(apply(end, 1, 0)[0], 1.0f, 1e-6f);
    EXPECT_NEAR(apply(start, 0, 0)[1], 0.0f, 1e-6f);
    // Vertically the pan fractions align the device edges -1 and 1 alike.
    EXPECT_NEAR(apply(basicFxZoomMatrix(basicFxTransformAt(201, 0.0f)), 0, -1)[1], -1.0f, 1e-6f);
    EXPECT_NEAR(apply(basicFxZoomMatrix(basicFxTransformAt(201, 1.0f)), 0, 1)[1], 1.0f, 1e-6f);
    // A scale below 1 shrinks about the centre, without moving.
    BasicFxState small;
    small.scale = 0.8f;
    small.x = 0.0f;
    const Matrix4 m = basicFxZoomMatrix(small);
    EXPECT_EQ(m[12], 0.0f);
    EXPECT_EQ(m[13], 0.0f);
    EXPECT_EQ(m[0], 0.8f);
    EXPECT_EQ(m[10], 1.0f);
    EXPECT_EQ(m[15], 1.0f);
}

TEST(BasicFxMatrix, TransformTurnsAboutThePivotInPixels) {
    const Matrix4 identity = basicFxTransformMatrix(BasicFxState{}, 1920, 1080);
    for (std::size_t i = 0; i < 16; ++i) EXPECT_NEAR(identity[i], (i % 5 == 0) ? 1.0f : 0.0f, 1e-6f) << i;

    // A quarter turn of a 200 x 100 area keeps lengths in pixels: the right
    // edge's centre (100 px right of centre) ends 100 px above or below it,
    // which is 2 device units of a 100 px height.
    BasicFxState quarter;
    quarter.rotation = 0.25f;
    const std::array<float, 2> q = apply(basicFxTransformMatrix(quarter, 200, 100), 1, 0);
    EXPECT_NEAR(q[0], 0.0f, 1e-5f);
    EXPECT_NEAR(std::fabs(q[1]), 2.0f, 1e-5f);

    // The pivot lands on the position, whatever the turn and scale.
    BasicFxState hinge = basicFxTransformAt(234, 0.1f);
    hinge.scale = 0.7f;
    hinge.y = 0.25f;
    const Matrix4 m = basicFxTransformMatrix(hinge, 640, 360);
    const std::array<float, 2> pivot = apply(m, (hinge.pivotX - 0.5f) * 2.0f, (hinge.pivotY - 0.5f) * -2.0f);
    EXPECT_NEAR(pivot[0], (hinge.x - 0.5f) * 2.0f, 1e-5f);
    EXPECT_NEAR(pivot[1], (hinge.y - 0.5f) * -2.0f, 1e-5f);
    // A position off centre moves the picture: x 0.75, y 0.25 is right and up.
    BasicFxState moved;
    moved.x = 0.75f;
    moved.y = 0.25f;
    const std::array<float, 2> c = apply(basicFxTransformMatrix(moved, 0, -5), 0, 0);
    EXPECT_NEAR(c[0], 0.5f, 1e-6f);
    EXPECT_NEAR(c[1], 0.5f, 1e-6f);
}

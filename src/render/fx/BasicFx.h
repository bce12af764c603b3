#pragma once
// Basic effects: built-in clip effects whose whole behaviour is a constant
// table, identified by a numeric code. This file holds what the codes mean
// for the picture: the preset curves and the state of the picture at a
// progress, the flash colours, the progress remapping, the easing curves and
// the matrices the raster primitives draw the layer with. Everything is a
// pure function over constant tables, safe on any thread.
//
// Families of codes:
//  - 200-205 move-scene pans and zooms: x and y are pan fractions (0 and 1
//    put one or the other edge of the enlarged picture at the canvas edge);
//  - 210-233 motion presets: x and y are the picture centre in canvas
//    fractions (y grows downward);
//  - 234, 235 hinge swings about the left or right edge, in two halves;
//  - 236, 237 black and white flashes (colour only, no motion).

#include <array>
#include <cstdint>

namespace jx {

// One point of a preset curve. easeKey shapes the segment that ends at this
// point (0 is linear); the first point's key plays no part.
struct BasicFxCurvePoint {
    float t = 0.0f;
    float value = 0.0f;
    int32_t easeKey = 0;
};

// One point of a flash colour curve; colour is packed 0xRRGGBBAA.
struct BasicFxColorPoint {
    float t = 0.0f;
    uint32_t color = 0;
    int32_t easeKey = 0;
};

// The four channels of a code; codes without curves have all four empty.
struct BasicFxCurves {
    const BasicFxCurvePoint *scale = nullptr;
    int32_t scaleCount = 0;
    const BasicFxCurvePoint *x = nullptr;
    int32_t xCount = 0;
    const BasicFxCurvePoint *y = nullptr;
    int32_t yCount = 0;
    const BasicFxCurvePoint *rotation = nullptr;
    int32_t rotationCount = 0;
};

// The picture at a progress. rotation is in turns; the slopes are per unit of
// progress (the draw divides by the effect length to get velocities).
struct BasicFxState {
    float x = 0.5f, y = 0.5f;
    float scale = 1.0f;
    float rotation = 0.0f;
    float pivotX = 0.5f, pivotY = 0.5f;
    float dx = 0.0f, dy = 0.0f, dScale = 0.0f, dRotation = 0.0f;
    float blurStrength = 0.0f;
};

// One cubic Bezier segment of an easing curve: P0..P3 as (x, y).
struct EaseSegment {
    float p0x, p0y, p1x, p1y, p2x, p2y, p3x, p3y;
};

using Matrix4 = std::array<float, 16>; // column-major, element [4 * column + row]

// Easing: key 0 or an unknown key is the identity (x unchanged, slope 1).
float cubicBezierSolveT(const EaseSegment &segment, float x);
float easeCurve(int32_t key, float x);
float easeCurveSlope(int32_t key, float x);

float basicFxCurveValue(const BasicFxCurvePoint *points, int32_t count, float progress);
float basicFxCurveSlope(const BasicFxCurvePoint *points, int32_t count, float progress);
std::array<float, 4> interpolateColorKeyframes(const BasicFxColorPoint *points, int32_t count, float progress);

BasicFxCurves basicFxCurvesFor(int32_t code);
BasicFxState basicFxTransformAt(int32_t code, float progress);
// Overlay colour (red, green, blue, alpha in 0..1) of the flash codes 236 and
// 237; all 0 for any other code.
std::array<float, 4> basicFxCurveFor(int32_t code, float progress);

inline float basicFxIntensityMix(float scale, float intensity) { return (scale - 1.0f) * intensity + 1.0f; }
// The motion plays once over the first loop period of the span, then holds.
float basicFxScaledProgress(float progress, float spanSeconds, float loopSeconds);
// The motion loops with the period and ends on 1 after its last whole loop.
float basicFxLoopProgress(float progress, float spanSeconds, float loopSeconds);

// Matrices acting on the device coordinates (-1..1) of the layer's quad.
// The zoom matrix enlarges about the pan point (codes 200-205); the transform
// matrix places, turns and scales the picture about its pivot, keeping the
// turn circular in pixels of a width x height area.
Matrix4 basicFxZoomMatrix(const BasicFxState &state);
Matrix4 basicFxTransformMatrix(const BasicFxState &state, int32_t width, int32_t height);

} // namespace jx

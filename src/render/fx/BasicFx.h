#pragma once
// Basic effects: a preset motion or flash by effect kind, evaluated at a
// progress. The preset curves belong to the effect catalogue; until it
// supplies them every kind is evaluated as the still picture (kind 1000),
// while the colour cover of the flash kinds and the timing helpers apply.

#include <array>
#include <cstdint>

namespace jx {

struct BasicFxTransform {
    float x = 0.5f, y = 0.5f;
    float scale = 1.0f;
    float rotationTurns = 0.0f;
    float anchorX = 0.5f, anchorY = 0.5f;
    float dx = 0.0f, dy = 0.0f, dScale = 0.0f, dRotation = 0.0f; // per unit of progress
    float blurStrength = 0.0f;
};

using Matrix4 = std::array<float, 16>; // column-major

BasicFxTransform basicFxTransformAt(int32_t kind, float progress);
Matrix4 basicFxZoomMatrix(const BasicFxTransform &t);
Matrix4 basicFxTransformMatrix(const BasicFxTransform &t, float width, float height);
inline float basicFxIntensityMix(float a, float b) { return (a - 1.0f) * b + 1.0f; }
// The preset plays once at the start of a span of L seconds, then holds.
float basicFxScaledProgress(float p, float spanSeconds, float loopSeconds);
// The preset loops with period P and ends on 1 after its last whole loop.
float basicFxLoopProgress(float p, float spanSeconds, float loopSeconds);
// Colour cover (premultiplied-free red, green, blue, alpha) of the flash
// kinds 236 (black) and 237 (white): transparent, opaque at 0.5, transparent.
std::array<float, 4> basicFxCurveFor(int32_t kind, float progress);

} // namespace jx

// Basic effect transforms, matrices and timing.

#include "render/fx/BasicFx.h"

#include <algorithm>
#include <cmath>

namespace jx {

BasicFxTransform basicFxTransformAt(int32_t /*kind*/, float /*progress*/) {
    return BasicFxTransform{};
}

Matrix4 basicFxZoomMatrix(const BasicFxTransform &t) {
    const float k = std::max((t.scale - 1.0f) / 2.0f, 0.0f);
    Matrix4 m{};
    m[0] = t.scale;
    m[5] = t.scale;
    m[10] = 1.0f;
    m[12] = -2.0f * (2.0f * t.x - 1.0f) * k;
    m[13] = -2.0f * (2.0f * t.y - 1.0f) * k;
    m[15] = 1.0f;
    return m;
}

Matrix4 basicFxTransformMatrix(const BasicFxTransform &t, float width, float height) {
    const float w = width <= 0.0f ? 1.0f : width;
    const float h = height <= 0.0f ? 1.0f : height;
    const float a = -t.rotationTurns * 6.2831855f;
    const float s = t.scale;
    const float r = h / w;
    const float c = std::cos(a), sn = std::sin(a);
    Matrix4 m{};
    m[0] = s * c;
    m[1] = s * sn / r;
    m[4] = -s * sn * r;
    m[5] = s * c;
    m[10] = s;
    m[15] = 1.0f;
    const float ax = 2.0f * (t.anchorX - 0.5f), ay = -2.0f * (t.anchorY - 0.5f);
    m[12] = 2.0f * (t.x - 0.5f) - (m[0] * ax + m[4] * ay);
    m[13] = -2.0f * (t.y - 0.5f) - (m[1] * ax + m[5] * ay);
    return m;
}

float basicFxScaledProgress(float p, float spanSeconds, float loopSeconds) {
    if (loopSeconds <= 0.0f || spanSeconds <= 0.0f || loopSeconds >= spanSeconds) return p;
    return std::clamp(spanSeconds * std::clamp(p, 0.0f, 1.0f) / loopSeconds, 0.0f, 1.0f);
}

float basicFxLoopProgress(float p, float spanSeconds, float loopSeconds) {
    if (loopSeconds <= 0.0f || spanSeconds <= 0.0f || loopSeconds >= spanSeconds) return p;
    const float t = spanSeconds * std::clamp(p, 0.0f, 1.0f);
    if (t >= std::floor(spanSeconds / loopSeconds) * loopSeconds) return 1.0f;
    return std::fmod(t, loopSeconds) / loopSeconds;
}

std::array<float, 4> basicFxCurveFor(int32_t kind, float progress) {
    if (kind != 236 && kind != 237) return {0.0f, 0.0f, 0.0f, 0.0f};
    const float p = std::clamp(progress, 0.0f, 1.0f);
    const float alpha = 1.0f - std::fabs(2.0f * p - 1.0f);
    const float v = kind == 237 ? 1.0f : 0.0f;
    return {v, v, v, alpha};
}

} // namespace jx

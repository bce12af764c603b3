// Mask geometry: the values the mask program receives for a mask record.

#include "render/MaskGeometry.h"

#include <algorithm>
#include <cmath>

namespace jx {

namespace {

void normalisedAspect(float effW, float effH, float &l, float &m) {
    if (effW >= effH) {
        l = effW / effH;
        m = 1.0f;
    } else {
        l = 1.0f;
        m = effH / effW;
    }
}

UvMatrix3 multiply(const UvMatrix3 &a, const UvMatrix3 &b) {
    UvMatrix3 r{};
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j) {
            float sum = 0.0f;
            for (int k = 0; k < 3; ++k) sum += a[std::size_t(3 * i + k)] * b[std::size_t(3 * k + j)];
            r[std::size_t(3 * i + j)] = sum;
        }
    return r;
}

} // namespace

bool isSupportedMaskType(int type) {
    return (type >= 1 && type <= 24) || type == kMaskTypeCustomSvg;
}

bool maskShaderParams(const MaskModel &mask, int effW, int effH, float /*extraRotDeg*/, int dstW, int dstH,
                      MaskShaderParams &p) {
    if (!isSupportedMaskType(mask.type) || effW < 1 || effH < 1) return false;
    p = MaskShaderParams{};
    normalisedAspect(float(effW), float(effH), p.srcW, p.srcH);
    if (mask.type >= 5) return true;

    p.centerX = float(mask.centerX) * p.srcW;
    p.centerY = p.srcH - float(mask.centerY) * p.srcH;
    float rotDeg = float(mask.rotation) * 57.295776f;
    if (rotDeg < 0.0f) rotDeg += 360.0f;
    p.angleDeg = 360.0f - std::fmod(rotDeg, 360.0f);
    const float diag = std::sqrt(p.srcW * p.srcW + p.srcH * p.srcH);
    p.gradualRadius = float(mask.spread) * diag * 0.5f;

    if (mask.type == 4) {
        p.rectHalfW = float(mask.areaWidth) * p.srcW * 0.5f;
        p.rectHalfH = float(mask.areaHight) * p.srcH * 0.5f;
        const float pxX = (p.srcW <= 0.0f || dstW <= 0) ? 1.0f : float(dstW) / p.srcW;
        const float pxY = (p.srcH <= 0.0f || dstH <= 0) ? 1.0f : float(dstH) / p.srcH;
        const float px = (pxX + pxY) * 0.5f;
        const float side = std::min(p.rectHalfH * 2.0f * px, p.rectHalfW * 2.0f * px);
        const float feather = px * p.gradualRadius * 2.0f;
        const float cornerPx =
            feather > side - 2.0f ? 1.0f : float(mask.cornerRadius) * side * 0.5f * (side - feather) / side;
        p.cornerRadius = px > 0.0f ? cornerPx / px : 0.0f;
        return true;
    }
    p.radius = float(mask.radius) * diag * 0.5f;
    if (std::fabs(p.angleDeg - 90.0f) < 1.0f || std::fabs(p.angleDeg - 270.0f) < 1.0f) {
        p.a = 0.0f;
        p.b = 0.0f;
        p.mirrorDenominator = 1.0f;
    } else {
        p.a = std::tan(p.angleDeg * 3.1415927f / 180.0f);
        p.b = p.centerY - p.a * p.centerX;
        p.mirrorDenominator = std::sqrt(p.a * p.a + 1.0f);
    }
    return true;
}

UvMatrix3 maskUvFixMatrix(float rotDeg, int dstW, int dstH, int effW, int effH) {
    if (dstW <= 0 || dstH <= 0 || effW <= 0 || effH <= 0 || !(std::fmod(std::fabs(rotDeg), 360.0f) > 0.001f)) {
        return kIdentityUv;
    }
    const float c = std::cos(rotDeg * 0.017453292f);
    const float s = std::sin(rotDeg * 0.017453292f);
    const float w = float(dstW), h = float(dstH), ew = float(effW), eh = float(effH);
    return {w * c / ew, -h * s / ew, 0.5f - (0.5f * w * c - 0.5f * h * s) / ew,
            w * s / eh, h * c / eh,  0.5f - (0.5f * w * s + 0.5f * h * c) / eh,
            0.0f,       0.0f,        1.0f};
}

UvMatrix3 buildMaskShapeMatrix(const MaskModel &mask, float srcW, float srcH, float extraRotDeg, int dstW, int dstH,
                               int effW, int effH) {
    const float theta = -float(mask.rotation);
    const float co = std::cos(theta), si = std::sin(theta);
    float sx = 1.0f, sy = 1.0f;
    if (mask.type != kMaskTypeCustomSvg) {
        sy = 0.5f / std::max(0.0001f, float(mask.radius));
        sx = (srcH > 0.0f ? srcW / srcH : 1.0f) * sy;
    }
    const float cx = float(mask.centerX), cy = float(mask.centerY);
    const UvMatrix3 a{sx * co,  sy * si, -sx * co * cx - sy * si * (1.0f - cy) + 0.5f,
                      -sx * si, sy * co, sx * si * cx - sy * co * (1.0f - cy) + 0.5f,
                      0.0f,     0.0f,    1.0f};
    return multiply(a, maskUvFixMatrix(extraRotDeg, dstW, dstH, effW, effH));
}

std::array<float, 2> maskHalfExtentPx(const MaskModel &mask, int w, int h, int unrotW, int unrotH) {
    const int ew = unrotW > 0 ? unrotW : w;
    const int eh = unrotH > 0 ? unrotH : h;
    if (ew <= 0 || eh <= 0) return {0.0f, 0.0f};
    float l = 1.0f, m = 1.0f;
    normalisedAspect(float(ew), float(eh), l, m);
    if (mask.type == 4) return {float(mask.areaWidth) * 0.5f, float(mask.areaHight) * 0.5f};
    const float r = std::max(0.0001f, float(mask.radius));
    if (w > 0 && h > 0 && (w != ew || h != eh)) {
        const float px = (float(eh) / m) * r;
        return {px / float(w), px / float(h)};
    }
    return {r * m / l, r};
}

} // namespace jx

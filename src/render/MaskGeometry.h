#pragma once
// A slice's mask record turned into the mask program's parameters: the
// normalised layer space (shorter side 1, y up), the line, circle and
// rectangle values, and the matrices that map a destination uv to the
// unrotated layer and to the shape picture. Pure; any thread.

#include <array>
#include <cstdint>

#include "project/EffectStates.h"

namespace jx {

struct MaskShaderParams {
    float srcW = 1.0f, srcH = 1.0f;
    float centerX = 0.0f, centerY = 0.0f;
    float a = 0.0f, b = 0.0f;
    float radius = 0.0f;
    float gradualRadius = 0.0f;
    float mirrorDenominator = 1.0f;
    float angleDeg = 0.0f;
    float rectHalfW = 0.0f, rectHalfH = 0.0f, cornerRadius = 0.0f;
};

// Row-major 3 x 3 mapping (u, v, 1); the last row is (0, 0, 1).
using UvMatrix3 = std::array<float, 9>;
inline constexpr UvMatrix3 kIdentityUv{1, 0, 0, 0, 1, 0, 0, 0, 1};

// Types 1..24 and 5001 are drawn; false for every other type.
bool isSupportedMaskType(int type);
bool maskShaderParams(const MaskModel &mask, int effW, int effH, float extraRotDeg, int dstW, int dstH,
                      MaskShaderParams &out);
UvMatrix3 maskUvFixMatrix(float rotDeg, int dstW, int dstH, int effW, int effH);
UvMatrix3 buildMaskShapeMatrix(const MaskModel &mask, float srcW, float srcH, float extraRotDeg, int dstW, int dstH,
                               int effW, int effH);
// Half extents of the mask's shape as fractions of the drawn rectangle
// (across, down), for drawing its handles.
std::array<float, 2> maskHalfExtentPx(const MaskModel &mask, int w, int h, int unrotW, int unrotH);

} // namespace jx

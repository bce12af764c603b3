// Pure arithmetic of the overlay passes.

#include "render/OverlayPassMath.h"

#include <algorithm>
#include <cmath>

namespace jx {

void clampScratchSize(int &w, int &h) {
    const int m = std::max(w, h);
    if (m <= kMaxScratchSide) return;
    const double f = double(kMaxScratchSide) / double(m);
    w = std::max(1, int(double(w) * f));
    h = std::max(1, int(double(h) * f));
}

BlurSetup blurSetupFor(int32_t blurType, double blurAmount, int32_t dstW, int32_t dstH) {
    BlurSetup s;
    // "> 0" is false for NaN as well.
    if (!(blurAmount > 0.0)) return s;
    s.blurType = blurType;
    switch (blurType) {
    case 1: {
        s.sigmaPx = float(double(std::max(dstW, dstH)) * blurAmount / 4600.0);
        const int pad = int(std::min(std::ceil(3.0f * s.sigmaPx), 64.0f));
        s.padX = s.padY = pad;
        break;
    }
    case 2:
    case 3: {
        s.blurSize = float(blurAmount * 0.3);
        const int pad = int(std::ceil(2.0f * s.blurSize));
        (blurType == 2 ? s.padX : s.padY) = pad;
        break;
    }
    case 4:
        s.intensity = float(blurAmount / 1000.0);
        s.wholeDestination = true;
        break;
    default: return s;
    }
    s.applies = true;
    return s;
}

PixelRect passRegion(int32_t dstX, int32_t dstY, int32_t dstW, int32_t dstH, int32_t canvasW, int32_t canvasH,
                     int32_t padX, int32_t padY) {
    const int64_t vx0 = std::max<int64_t>(dstX, 0);
    const int64_t vy0 = std::max<int64_t>(dstY, 0);
    const int64_t vx1 = std::min<int64_t>(int64_t(dstX) + dstW, canvasW);
    const int64_t vy1 = std::min<int64_t>(int64_t(dstY) + dstH, canvasH);
    if (vx1 <= vx0 || vy1 <= vy0) return {};
    const int64_t rx0 = std::max<int64_t>(dstX, vx0 - padX);
    const int64_t ry0 = std::max<int64_t>(dstY, vy0 - padY);
    const int64_t rx1 = std::min<int64_t>(int64_t(dstX) + dstW, vx1 + padX);
    const int64_t ry1 = std::min<int64_t>(int64_t(dstY) + dstH, vy1 + padY);
    return {int32_t(rx0), int32_t(ry0), int32_t(rx1 - rx0), int32_t(ry1 - ry0)};
}

int cutoutFeatherPx(float feather) {
    return std::clamp(int(std::lroundf(feather * 32.0f)), 0, 32);
}

int cutoutExpandPx(float expand) {
    return std::clamp(int(std::lroundf(std::fabs(expand) * 32.0f)), 0, 32);
}

int normaliseCutoutStrokeStyle(int style) {
    if (style < 0 || style > 9 || style == 2 || style == 4) return 0;
    return style;
}

CutoutSdfPlan cutoutSdfPlan(int32_t matteW, int32_t matteH, float maxDistPx) {
    CutoutSdfPlan plan;
    const int32_t longer = std::max(matteW, matteH);
    const float scale = longer <= 720 ? 1.0f : 720.0f / float(longer);
    plan.sdfW = std::max(1, int(std::lroundf(float(matteW) * scale)));
    plan.sdfH = std::max(1, int(std::lroundf(float(matteH) * scale)));
    plan.pxPerTexel = float(matteW) / float(plan.sdfW);
    const int maxSteps = int(std::ceil(maxDistPx / std::max(plan.pxPerTexel, 1.0f)));
    int step = 1;
    if (maxSteps > 1) {
        const int side = std::max(plan.sdfW, plan.sdfH);
        while (step < side && step < maxSteps) step *= 2;
    }
    for (; step >= 1; step /= 2) plan.steps.push_back(step);
    return plan;
}

} // namespace jx

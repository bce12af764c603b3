#include "render/DrawRecords.h"

#include <cmath>
#include <utility>

namespace jx {

bool isQuarterTurn(float degrees) {
    if (!std::isfinite(degrees)) return false;
    const float r = std::fmod(std::fabs(degrees), 180.0f);
    return r > 45.0f && r < 135.0f;
}

GlViewport fittedViewport(int32_t frameW, int32_t frameH, int32_t canvasW, int32_t canvasH, int32_t scaleMode,
                          float rotationDeg) {
    if (scaleMode == kScaleStretch) return {0, 0, canvasW, canvasH};
    float srcW = float(frameW);
    float srcH = float(frameH);
    if (isQuarterTurn(rotationDeg)) std::swap(srcW, srcH);
    const float srcAspect = srcW / srcH;
    const float canvasAspect = float(canvasW) / float(canvasH);
    const bool wider = srcAspect > canvasAspect;
    // Fit spans the canvas width when the picture is the wider one; fill spans
    // the width when it is the narrower one, overflowing the height.
    const bool spanWidth = scaleMode == kScaleFit ? wider : !wider;
    int32_t w = canvasW;
    int32_t h = canvasH;
    if (spanWidth) {
        h = int32_t(float(canvasW) / srcAspect + 0.5f);
    } else {
        w = int32_t(srcAspect * float(canvasH) + 0.5f);
    }
    return {(canvasW - w) / 2, (canvasH - h) / 2, w, h};
}

} // namespace jx

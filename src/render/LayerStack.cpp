#include "render/LayerStack.h"

#include <algorithm>

#include "render/TransitionShaderRegistry.h"

namespace jx {

bool buildLayerFxParams(const VideoFrameYuv420 *frame, double /*localTimeSeconds*/, ClipFxParams *fx) {
    if (!fx) return false;
    *fx = ClipFxParams{};
    fx->frame = frame;
    return false;
}

namespace {
void copyArrays(const std::array<float, 12> &adjust, const std::array<float, 24> &hsl, float *adjust12, float *hsl24) {
    if (adjust12) std::copy(adjust.begin(), adjust.end(), adjust12);
    if (hsl24) std::copy(hsl.begin(), hsl.end(), hsl24);
}
} // namespace

void VideoLayer::copyAdjustments(float *adjust12, float *hsl24) const { copyArrays(adjust, hsl, adjust12, hsl24); }
void PhotoLayer::copyAdjustments(float *adjust12, float *hsl24) const { copyArrays(adjust, hsl, adjust12, hsl24); }

bool DualClipTransition::fillPlateParams(int family, PlateTransitionParams *out) const {
    if (!out) return false;
    out->family = family;
    out->progress = progress;
    const int t = static_cast<int>(type);
    switch (family) {
    case kFamilyWipe:
        wipeDirectionFor(t, &out->direction[0], &out->direction[1]);
        out->softness = 0.02f;
        out->curtainMode = t == 9 ? 1 : (t == 10 ? 2 : 0);
        return true;
    case kFamilySlide:
        slideDirectionFor(t, &out->direction[0], &out->direction[1]);
        out->pushMode = false;
        if (out->direction[0] == 0.0f && out->direction[1] == 0.0f) {
            pushDirectionFor(t, &out->direction[0], &out->direction[1]);
            out->pushMode = out->direction[0] != 0.0f || out->direction[1] != 0.0f;
        }
        return out->direction[0] != 0.0f || out->direction[1] != 0.0f;
    case kFamilyDissolve:
        return dissolveVariantFor(t, &out->variant);
    case kFamilyBlur:
        out->blurStrength = 0.01f;
        return true;
    case kFamilyPixelate:
        out->blockMax = 50.0f;
        return true;
    case kFamilyCircle:
        return circleVariantFor(t, &out->variant);
    case kFamilyZoom:
        if (!zoomVariantFor(t, &out->variant)) return false;
        computeZoomParams(out->variant, progress, &out->zoom, plateA ? plateA->width : 0, plateA ? plateA->height : 0);
        return true;
    case kFamilyRotate:
        if (!rotateVariantFor(t, &out->variant)) return false;
        computeRotateParams(out->variant, progress, &out->rotate);
        return true;
    case kFamilyShake:
        if (!shakeVariantFor(t, &out->variant)) return false;
        computeShakeParams(out->variant, progress, &out->shake);
        return true;
    case kFamilyOverlay:
        return overlayVariantFor(t, &out->variant);
    default:
        return false;
    }
}

bool isFrameValid(const VideoFrameYuv420 *frame) { return frame && frame->usable(); }

bool isLayerMasked(const MaskModel &mask) {
    return (mask.type >= 1 && mask.type <= 24) || mask.type == kMaskTypeCustomSvg;
}

bool isPlateUsable(const ClipPlate *plate) { return plate && plate->allocated; }

bool isDrawable(const PhotoLayer &l) { return l.pixels && l.imgW > 0 && l.imgH > 0 && l.width > 0 && l.height > 0; }
bool isDrawable(const TextLayer &l) { return l.pixels && l.imgW > 0 && l.imgH > 0 && l.width > 0 && l.height > 0; }
bool isDrawable(const VideoLayer &l) { return isFrameValid(l.yuv) && l.width > 0 && l.height > 0; }

bool hasCanvasBasePhoto(const LayerStack &stack) {
    return !stack.photos.empty() && isDrawable(stack.photos.front()) && stack.photos.front().isCanvasBase;
}

} // namespace jx

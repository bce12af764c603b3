#include "render/LayerStack.h"

#include <algorithm>
#include <cmath>

#include "project/FxKeyTable.h"
#include "render/fx/FxScriptRegistry.h"

#include "render/TransitionShaderRegistry.h"

namespace jx {

namespace {

// Seconds to whole microseconds; NaN and infinities count as 0 so a damaged
// entry never produces a window.
int64_t secondsToUs(double seconds) {
    if (!std::isfinite(seconds)) return 0;
    return std::llround(std::clamp(seconds, -1e9, 1e9) * 1e6);
}

float intensityOf(const FxParameters &entry) {
    const auto it = entry.params.find("effect_adjust_intensity");
    if (it == entry.params.end() || !std::isfinite(it->second)) return 1.0f;
    return float(it->second);
}

} // namespace

bool hasActiveFx(const ClipFxParams &fx) {
    return fx.frame != nullptr && !(fx.basicKind == 1000 && fx.layers.empty());
}

bool buildLayerFxParams(const std::vector<FxParameters> &fxList, const VideoLayer &layer, int64_t timelineUs,
                        int64_t layerStartUs, ClipFxParams *out) {
    if (!out) return false;
    *out = ClipFxParams{};
    if (fxList.empty() || !isFrameValid(layer.yuv) || layer.width <= 0 || layer.height <= 0) return false;
    const FxParameters &entry = fxList.front();
    const int64_t lengthUs = secondsToUs(entry.length);
    const int64_t windowStartUs = layerStartUs + secondsToUs(entry.localStart);
    if (lengthUs <= 0 || timelineUs < windowStartUs || timelineUs >= windowStartUs + lengthUs) return false;

    const int64_t localUs = timelineUs - windowStartUs;
    const float progress = std::clamp(float(double(localUs) / double(lengthUs)), 0.0f, 1.0f);
    const int64_t loopUs = std::max<int64_t>(0, secondsToUs(entry.loopLength));
    float localSeconds = float(double(localUs) / 1e6);
    ClipFxParams fx;
    fx.basicKind = fxTypeForUniqueKey(entry.uniqueKey);
    if (fx.basicKind == 1000) {
        const FxScript *script = FxScriptRegistry::instance().find(entry.uniqueKey);
        if (!script) return false;
        FxEvalResult evaluated =
            evaluateFxScript(*script, progress, double(lengthUs) / 1e6, double(loopUs) / 1e6, entry.params);
        if (evaluated.layers.empty()) return false;
        fx.layers = std::move(evaluated.layers);
        localSeconds = evaluated.localTimeSeconds;  // within the loop when the script loops
    }
    fx.frame = layer.yuv;
    fx.contentRect = {layer.x, layer.y, layer.width, layer.height};
    fx.rotationDeg = layer.transform.rotationDeg;
    fx.unrotatedWidth = layer.transform.unrotatedWidth;
    fx.unrotatedHeight = layer.transform.unrotatedHeight;
    fx.flipX = layer.transform.flipX;
    fx.flipY = layer.transform.flipY;
    fx.progress = progress;
    fx.lengthUs = lengthUs;
    fx.loopLengthUs = loopUs;
    fx.intensity = intensityOf(entry);
    fx.localTimeSeconds = localSeconds;
    *out = std::move(fx);
    return true;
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

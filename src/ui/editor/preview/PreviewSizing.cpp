#include "ui/editor/preview/PreviewSizing.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "project/CompositionLayer.h"

namespace jx {

namespace {

constexpr int kMaxSide = 4096;
constexpr int64_t kStrongVramBytes = 6'442'450'944;  // 6 GiB

int makeEven(double v) {
    int s = static_cast<int>(std::lround(v));
    s &= ~1;
    return std::max(2, s);
}

} // namespace

void PreviewGpuProbe::probeOnce(const char *glRenderer, int64_t dedicatedVramBytes) {
    if (probed) return;
    probed = true;
    if (forcedStrong >= 0) {
        strongGpu = forcedStrong == 1;
        return;
    }
    const std::string renderer = glRenderer ? glRenderer : "";
    const bool software = renderer.find("llvmpipe") != std::string::npos ||
                          renderer.find("softpipe") != std::string::npos ||
                          renderer.find("Software") != std::string::npos;
    strongGpu = !software && dedicatedVramBytes >= kStrongVramBytes;
}

bool PreviewScale::scales() const {
    return previewWidth > 0 && previewHeight > 0 &&
           (previewWidth < canvasWidth || previewHeight < canvasHeight);
}

PixelRect PreviewScale::scaleRect(PixelRect r) const {
    if (!scales()) return r;
    const double sx = double(previewWidth) / canvasWidth, sy = double(previewHeight) / canvasHeight;
    return {int32_t(std::lround(r.x * sx)), int32_t(std::lround(r.y * sy)),
            std::max<int32_t>(1, int32_t(std::lround(r.width * sx))),
            std::max<int32_t>(1, int32_t(std::lround(r.height * sy)))};
}

int PreviewScale::scaleLength(int length) const {
    if (!scales()) return length;
    return std::max(1, int(std::lround(length * double(previewWidth) / canvasWidth)));
}

float previewOversampleFactor(const PreviewGpuProbe *probe) {
    if (!probe || probe->platePoolFailed || !probe->strongGpu) return 1.5f;
    return 2.0f;
}

int previewResolutionTier(int setting, bool uhd) {
    switch (setting) {
    case 1: return 0;
    case 2: return 1;
    case 3: return 2;
    default: return uhd ? 1 : 2;
    }
}

PreviewScale computePreviewSize(int canvasW, int canvasH, int viewportW, int viewportH, int tier,
                                const PreviewGpuProbe *probe) {
    canvasW = std::max(1, canvasW);
    canvasH = std::max(1, canvasH);
    viewportW = std::max(1, viewportW);
    viewportH = std::max(1, viewportH);
    const int canvasLong = std::max(canvasW, canvasH);
    const int viewportLong = std::max(viewportW, viewportH);
    int cap = canvasLong;
    if (tier == 0) cap = viewportLong;
    else if (tier == 1)
        cap = std::min(canvasLong, int(std::lround(viewportLong * double(previewOversampleFactor(probe)))));
    PreviewScale s{canvasW, canvasH, canvasW, canvasH};
    if (cap < canvasLong) {
        const double k = double(cap) / canvasLong;
        s.previewWidth = makeEven(canvasW * k);
        s.previewHeight = makeEven(canvasH * k);
    }
    if (s.previewWidth > kMaxSide || s.previewHeight > kMaxSide) {
        const double k = double(kMaxSide) / std::max(s.previewWidth, s.previewHeight);
        s.previewWidth = makeEven(s.previewWidth * k);
        s.previewHeight = makeEven(s.previewHeight * k);
    }
    return s;
}

int previewMaxEdgeForViewport(int canvasW, int canvasH, int viewportW, int viewportH, int setting, bool uhd,
                              const PreviewGpuProbe *probe) {
    const int tier = previewResolutionTier(setting, uhd);
    if (tier == 2) return 0;
    const PreviewScale s = computePreviewSize(canvasW, canvasH, viewportW, viewportH, tier, probe);
    return std::max(128, std::max(s.previewWidth, s.previewHeight));
}

bool sizeDiffersBeyond(int w1, int h1, int w2, int h2, int tolerance) {
    if (w1 <= 0 || h1 <= 0 || w2 <= 0 || h2 <= 0) return true;
    return std::abs(w1 - w2) > tolerance || std::abs(h1 - h2) > tolerance;
}

bool isUhdSize(int width, int height) {
    return width > 0 && height > 0 && std::max(width, height) > 3839;
}

bool hasUhdVideoOrPhotoLayer(const CompositionFrame &frame) {
    for (const CompositionLayer *l : frame.visibleLayers()) {
        if (!l || (l->kind != kLayerKindVideo && l->kind != kLayerKindPhoto)) continue;
        if (l->sourceWidth <= 0 || l->sourceHeight <= 0) continue;
        if (std::max(l->sourceWidth, l->sourceHeight) > 3839 || std::min(l->sourceWidth, l->sourceHeight) > 2159)
            return true;
    }
    return false;
}

} // namespace jx

#include "render/PrimitiveCompositorBackend.h"

#include "render/BackdropCapture.h"
#include "render/CanvasBackground.h"
#include "render/gl/GlApi.h"
#include "utils/Log.h"

namespace jx {

namespace {

// Solid colour for type 0, black for everything the full painter handles.
int paintSolidBackground(GpuRasterPrimitive &, const CanvasBackgroundDesc &bg, int, int) {
    const uint32_t c = bg.type == 0 ? bg.color : 0xFF000000u;
    glClearColor(float((c >> 16) & 0xFF) / 255.0f, float((c >> 8) & 0xFF) / 255.0f, float(c & 0xFF) / 255.0f, 1.0f);
    glClear(GL_COLOR_BUFFER_BIT);
    return 0;
}

bool masked(const MaskModel &m) { return isLayerMasked(m); }

} // namespace

PrimitiveCompositorBackend::PrimitiveCompositorBackend(GpuRasterPrimitive &gpu) : gpu_(gpu) {}

void PrimitiveCompositorBackend::setTarget(uint32_t fbo, int width, int height) {
    fbo_ = fbo;
    width_ = width;
    height_ = height;
    targetSet_ = width > 0 && height > 0;
}

bool PrimitiveCompositorBackend::bindTarget() {
    if (!targetSet_) {
        SPDLOG_ERROR("PrimitiveCompositorBackend: no target set");
        return false;
    }
    glBindFramebuffer(GL_FRAMEBUFFER, fbo_);
    glViewport(0, 0, width_, height_);
    return true;
}

PrimitiveCompositorBackend::Held PrimitiveCompositorBackend::take() {
    Held held{opacity_, srcRect_, cropAngle_};
    opacity_ = 1.0f;
    srcRect_ = {0.0f, 0.0f, 1.0f, 1.0f};
    cropAngle_ = 0.0f;
    return held;
}

void PrimitiveCompositorBackend::push(const Held &h) {
    gpu_.setOpacity(h.opacity);
    gpu_.setSourceRect(h.srcRect[0], h.srcRect[1], h.srcRect[2], h.srcRect[3]);
    gpu_.setCropAngle(h.cropAngle);
}

void PrimitiveCompositorBackend::stageFilter(int64_t filterId, float lutIntensity, const float *adjust,
                                             const float *hsl) {
    gpu_.setFilter(filterId, lutIntensity, adjust, hsl);
}

int PrimitiveCompositorBackend::paintBackground() {
    // Neutral state for the background: the clip's held state is pushed only
    // after it, for the clip's own draw.
    push(Held{});
    const int rc = painter_ ? painter_(gpu_, background_, width_, height_)
                            : paintSolidBackground(gpu_, background_, width_, height_);
    push(Held{});
    return rc;
}

int PrimitiveCompositorBackend::renderClear() {
    if (!bindTarget()) return -10;
    take();
    return paintBackground();
}

#define JX_FULL_CANVAS_BEGIN                \
    if (!bindTarget()) return -10;           \
    const Held held = take();                \
    if (int bg = paintBackground(); bg != 0) \
        return bg;                           \
    push(held)

int PrimitiveCompositorBackend::renderFrame(const VideoFrameYuv420 *f, int scaleMode, const DrawTransform &t) {
    JX_FULL_CANVAS_BEGIN;
    if (!frameOk(f)) return -2;
    if (held.opacity <= 0.0f) return 0;  // the background alone
    return gpu_.drawYuvFullscreen(*f, scaleMode, width_, height_, t);
}

int PrimitiveCompositorBackend::renderFrameBlurred(const VideoFrameYuv420 *f, int scaleMode, const DrawTransform &t,
                                                   int blurType, double blurStrength, double cx, double cy) {
    JX_FULL_CANVAS_BEGIN;
    if (!frameOk(f)) return -2;
    if (blurType < 1 || blurStrength <= 0.0) return gpu_.drawYuvFullscreen(*f, scaleMode, width_, height_, t);
    return gpu_.drawYuvFullscreenBlurred(*f, scaleMode, width_, height_, t, blurType, blurStrength, cx, cy);
}

int PrimitiveCompositorBackend::renderFrameFilteredBlurred(const VideoFrameYuv420 *f, int scaleMode,
                                                           const DrawTransform &t, int64_t filterId,
                                                           float lutIntensity, const float *adjust, const float *hsl,
                                                           int blurType, double blurStrength, double cx, double cy,
                                                           const std::string &lutPath) {
    JX_FULL_CANVAS_BEGIN;
    if (!frameOk(f)) return -2;
    const bool blur = blurType >= 1 && blurStrength > 0.0;
    if (filterId >= 0) {
        stageFilter(filterId, lutIntensity, adjust, hsl);
        const int rc = blur ? gpu_.drawYuvFullscreenFilteredBlurred(*f, scaleMode, width_, height_, t, blurType,
                                                                    blurStrength, cx, cy, lutPath)
                            : gpu_.drawYuvFullscreenFiltered(*f, scaleMode, width_, height_, t, lutPath);
        if (rc != -7) return rc;
        push(held);
    }
    return blur ? gpu_.drawYuvFullscreenBlurred(*f, scaleMode, width_, height_, t, blurType, blurStrength, cx, cy)
                : gpu_.drawYuvFullscreen(*f, scaleMode, width_, height_, t);
}

int PrimitiveCompositorBackend::renderFrameMasked(const VideoFrameYuv420 *f, int scaleMode, const DrawTransform &t,
                                                  const MaskModel &mask) {
    JX_FULL_CANVAS_BEGIN;
    if (!frameOk(f)) return -2;
    if (masked(mask)) {
        const int rc = gpu_.drawYuvFullscreenMasked(*f, scaleMode, width_, height_, t, mask);
        if (rc != -7) return rc;
        push(held);
    }
    return gpu_.drawYuvFullscreen(*f, scaleMode, width_, height_, t);
}

int PrimitiveCompositorBackend::renderFrameMaskedFiltered(const VideoFrameYuv420 *f, int scaleMode,
                                                          const DrawTransform &t, const MaskModel &mask,
                                                          int64_t filterId, float lutIntensity, const float *adjust,
                                                          const float *hsl, const std::string &lutPath) {
    JX_FULL_CANVAS_BEGIN;
    if (!frameOk(f)) return -2;
    if (masked(mask)) {
        if (filterId >= 0) stageFilter(filterId, lutIntensity, adjust, hsl);
        const int rc = gpu_.drawYuvFullscreenMaskedFiltered(*f, scaleMode, width_, height_, t, mask, lutPath);
        if (rc != -7) return rc;
        push(held);
    }
    if (filterId >= 0) {
        stageFilter(filterId, lutIntensity, adjust, hsl);
        const int rc = gpu_.drawYuvFullscreenFiltered(*f, scaleMode, width_, height_, t, lutPath);
        if (rc != -7) return rc;
        push(held);
    }
    return gpu_.drawYuvFullscreen(*f, scaleMode, width_, height_, t);
}
#undef JX_FULL_CANVAS_BEGIN

#define JX_OVERLAY_BEGIN             \
    if (!bindTarget()) return -10;   \
    const Held held = take();        \
    push(held)

int PrimitiveCompositorBackend::renderFrameOverlay(const VideoFrameYuv420 *f, int scaleMode, int x, int y, int w,
                                                   int h, const DrawTransform &t) {
    JX_OVERLAY_BEGIN;
    if (!frameOk(f)) return -2;
    return gpu_.drawYuvOverlay(*f, scaleMode, x, y, w, h, width_, height_, t);
}

int PrimitiveCompositorBackend::renderFrameOverlayBlurred(const VideoFrameYuv420 *f, int scaleMode, int x, int y,
                                                          int w, int h, const DrawTransform &t, int blurType,
                                                          double blurStrength, double cx, double cy) {
    JX_OVERLAY_BEGIN;
    if (!frameOk(f)) return -2;
    if (blurType < 1 || blurStrength <= 0.0) return gpu_.drawYuvOverlay(*f, scaleMode, x, y, w, h, width_, height_, t);
    return gpu_.drawYuvOverlayBlurred(*f, scaleMode, x, y, w, h, width_, height_, t, blurType, blurStrength, cx, cy);
}

int PrimitiveCompositorBackend::renderFrameOverlayChromaKey(const VideoFrameYuv420 *f, int scaleMode, int x, int y,
                                                            int w, int h, const DrawTransform &t, float r, float g,
                                                            float b, float intensity, float spill) {
    JX_OVERLAY_BEGIN;
    if (!frameOk(f)) return -2;
    gpu_.setChromaKey(r, g, b, intensity, spill);
    const int rc = gpu_.drawYuvOverlayChromaKey(*f, scaleMode, x, y, w, h, width_, height_, t);
    if (rc != -7) return rc;
    push(held);
    return gpu_.drawYuvOverlay(*f, scaleMode, x, y, w, h, width_, height_, t);
}

int PrimitiveCompositorBackend::renderFrameOverlayFilteredBlurred(const VideoFrameYuv420 *f, int scaleMode, int x,
                                                                  int y, int w, int h, const DrawTransform &t,
                                                                  int64_t filterId, float lutIntensity,
                                                                  const float *adjust, const float *hsl, int blurType,
                                                                  double blurStrength, double cx, double cy,
                                                                  const std::string &lutPath) {
    JX_OVERLAY_BEGIN;
    if (!frameOk(f)) return -2;
    if (filterId >= 0) {
        stageFilter(filterId, lutIntensity, adjust, hsl);
        const int rc = gpu_.drawYuvOverlayFilteredBlurred(*f, scaleMode, x, y, w, h, width_, height_, t, blurType,
                                                          blurStrength, cx, cy, lutPath);
        if (rc != -7) return rc;
        push(held);
    }
    if (blurType < 1 || blurStrength <= 0.0) return gpu_.drawYuvOverlay(*f, scaleMode, x, y, w, h, width_, height_, t);
    return gpu_.drawYuvOverlayBlurred(*f, scaleMode, x, y, w, h, width_, height_, t, blurType, blurStrength, cx, cy);
}

int PrimitiveCompositorBackend::renderFrameOverlayMasked(const VideoFrameYuv420 *f, int scaleMode, int x, int y,
                                                         int w, int h, const DrawTransform &t, const MaskModel &mask) {
    JX_OVERLAY_BEGIN;
    if (!frameOk(f)) return -2;
    if (!masked(mask)) return gpu_.drawYuvOverlay(*f, scaleMode, x, y, w, h, width_, height_, t);
    return gpu_.drawYuvOverlayMasked(*f, scaleMode, x, y, w, h, width_, height_, t, mask);
}

int PrimitiveCompositorBackend::renderFrameOverlayMaskedChromaKey(const VideoFrameYuv420 *f, int scaleMode, int x,
                                                                  int y, int w, int h, const DrawTransform &t,
                                                                  const MaskModel &mask, float r, float g, float b,
                                                                  float intensity, float spill) {
    if (!masked(mask)) return renderFrameOverlayChromaKey(f, scaleMode, x, y, w, h, t, r, g, b, intensity, spill);
    JX_OVERLAY_BEGIN;
    if (!frameOk(f)) return -2;
    gpu_.setChromaKey(r, g, b, intensity, spill);
    return gpu_.drawYuvOverlayMaskedChromaKeyFilteredBlurred(*f, scaleMode, x, y, w, h, width_, height_, t, mask, 0,
                                                             0.0, 0.5, 0.5, std::string());
}

int PrimitiveCompositorBackend::renderFrameOverlayMaskedFiltered(const VideoFrameYuv420 *f, int scaleMode, int x,
                                                                 int y, int w, int h, const DrawTransform &t,
                                                                 const MaskModel &mask, int64_t filterId,
                                                                 float lutIntensity, const float *adjust,
                                                                 const float *hsl, const std::string &lutPath) {
    if (!masked(mask))
        return renderFrameOverlayFilteredBlurred(f, scaleMode, x, y, w, h, t, filterId, lutIntensity, adjust, hsl, 0,
                                                 0.0, 0.5, 0.5, lutPath);
    JX_OVERLAY_BEGIN;
    if (!frameOk(f)) return -2;
    if (filterId >= 0) stageFilter(filterId, lutIntensity, adjust, hsl);
    return gpu_.drawYuvOverlayMaskedFilteredBlurred(*f, scaleMode, x, y, w, h, width_, height_, t, mask, 0, 0.0, 0.5,
                                                    0.5, lutPath);
}

int PrimitiveCompositorBackend::renderImageOverlay(const uint8_t *px, int sw, int sh, int x, int y, int w, int h,
                                                   const DrawTransform &t) {
    JX_OVERLAY_BEGIN;
    return gpu_.drawRgbaPremulOverlay(px, sw, sh, x, y, w, h, width_, height_, t);
}

int PrimitiveCompositorBackend::renderImageOverlayBlurred(const uint8_t *px, int sw, int sh, int x, int y, int w,
                                                          int h, const DrawTransform &t, int blurType,
                                                          double blurStrength, double cx, double cy) {
    JX_OVERLAY_BEGIN;
    if (blurType < 1 || blurStrength <= 0.0)
        return gpu_.drawRgbaPremulOverlay(px, sw, sh, x, y, w, h, width_, height_, t);
    return gpu_.drawRgbaPremulOverlayBlurred(px, sw, sh, x, y, w, h, width_, height_, t, blurType, blurStrength, cx,
                                             cy);
}

int PrimitiveCompositorBackend::renderImageOverlayChromaKey(const uint8_t *px, int sw, int sh, int x, int y, int w,
                                                            int h, const DrawTransform &t, float r, float g, float b,
                                                            float intensity, float spill) {
    JX_OVERLAY_BEGIN;
    gpu_.setChromaKey(r, g, b, intensity, spill);
    const int rc = gpu_.drawRgbaPremulOverlayChromaKey(px, sw, sh, x, y, w, h, width_, height_, t);
    if (rc != -7) return rc;
    push(held);
    return gpu_.drawRgbaPremulOverlay(px, sw, sh, x, y, w, h, width_, height_, t);
}

int PrimitiveCompositorBackend::renderImageOverlayFilteredBlurred(const uint8_t *px, int sw, int sh, int x, int y,
                                                                  int w, int h, const DrawTransform &t,
                                                                  int64_t filterId, float lutIntensity,
                                                                  const float *adjust, const float *hsl, int blurType,
                                                                  double blurStrength, double cx, double cy,
                                                                  const std::string &lutPath) {
    JX_OVERLAY_BEGIN;
    if (filterId >= 0) {
        stageFilter(filterId, lutIntensity, adjust, hsl);
        const int rc = gpu_.drawRgbaPremulOverlayFilteredBlurred(px, sw, sh, x, y, w, h, width_, height_, t, blurType,
                                                                 blurStrength, cx, cy, lutPath);
        if (rc != -7) return rc;
        push(held);
    }
    if (blurType < 1 || blurStrength <= 0.0)
        return gpu_.drawRgbaPremulOverlay(px, sw, sh, x, y, w, h, width_, height_, t);
    return gpu_.drawRgbaPremulOverlayBlurred(px, sw, sh, x, y, w, h, width_, height_, t, blurType, blurStrength, cx,
                                             cy);
}

int PrimitiveCompositorBackend::renderImageOverlayMasked(const uint8_t *px, int sw, int sh, int x, int y, int w,
                                                         int h, const DrawTransform &t, const MaskModel &mask,
                                                         const MaskModel &animMask) {
    JX_OVERLAY_BEGIN;
    if (!masked(mask)) return gpu_.drawRgbaPremulOverlay(px, sw, sh, x, y, w, h, width_, height_, t);
    return gpu_.drawRgbaPremulOverlayMasked(px, sw, sh, x, y, w, h, width_, height_, t, mask, &animMask);
}

int PrimitiveCompositorBackend::renderImageOverlayMaskedChromaKey(const uint8_t *px, int sw, int sh, int x, int y,
                                                                  int w, int h, const DrawTransform &t,
                                                                  const MaskModel &mask, float r, float g, float b,
                                                                  float intensity, float spill) {
    if (!masked(mask)) return renderImageOverlayChromaKey(px, sw, sh, x, y, w, h, t, r, g, b, intensity, spill);
    JX_OVERLAY_BEGIN;
    gpu_.setChromaKey(r, g, b, intensity, spill);
    return gpu_.drawRgbaPremulOverlayMaskedChromaKeyFilteredBlurred(px, sw, sh, x, y, w, h, width_, height_, t, mask,
                                                                    0, 0.0, 0.5, 0.5, std::string());
}

int PrimitiveCompositorBackend::renderImageOverlayMaskedFiltered(const uint8_t *px, int sw, int sh, int x, int y,
                                                                 int w, int h, const DrawTransform &t,
                                                                 const MaskModel &mask, int64_t filterId,
                                                                 float lutIntensity, const float *adjust,
                                                                 const float *hsl, const std::string &lutPath) {
    if (!masked(mask))
        return renderImageOverlayFilteredBlurred(px, sw, sh, x, y, w, h, t, filterId, lutIntensity, adjust, hsl, 0,
                                                 0.0, 0.5, 0.5, lutPath);
    JX_OVERLAY_BEGIN;
    if (filterId >= 0) stageFilter(filterId, lutIntensity, adjust, hsl);
    return gpu_.drawRgbaPremulOverlayMaskedFilteredBlurred(px, sw, sh, x, y, w, h, width_, height_, t, mask, 0, 0.0,
                                                           0.5, 0.5, lutPath);
}
#undef JX_OVERLAY_BEGIN

int PrimitiveCompositorBackend::renderPlateToCanvas(const ClipPlate *plate, int blendMode) {
    if (!bindTarget()) return -10;
    push(take());
    if (!plate) return -7;
    uint32_t backdrop = 0;
    int bw = 0, bh = 0;
    if (blendMode != 0 && !(capture_ && capture_(0, 0, width_, height_, &backdrop, &bw, &bh))) {
        // No backdrop to blend against: the compositor draws the layer directly.
        return -7;
    }
    return gpu_.drawPlateToCanvas(*plate, width_, height_, blendMode, backdrop, bw, bh);
}

int PrimitiveCompositorBackend::renderDualClipFromPlates(const ClipPlate *a, const ClipPlate *b,
                                                         const PlateTransitionParams &params) {
    if (!bindTarget()) return -10;
    push(take());
    if (!a) return -7;
    return gpu_.drawDualClipFromPlates(*a, b, width_, height_, params);
}

int PrimitiveCompositorBackend::dualClip(const VideoFrameYuv420 *a, const VideoFrameYuv420 *b,
                                         const std::function<int()> &draw) {
    if (!bindTarget()) return -10;
    push(take());
    if (!frameOk(a) || (b != nullptr && !frameOk(b))) return -2;
    return draw();
}

int PrimitiveCompositorBackend::renderDualClip(const VideoFrameYuv420 *a, const VideoFrameYuv420 *b, int sm,
                                               const DrawTransform &ta, const DrawTransform &tb, float dx, float dy,
                                               float p, float edge, int mode) {
    return dualClip(a, b ? b : a, [&] { return gpu_.drawWipeDualClip(*a, *b, sm, ta, tb, width_, height_, dx, dy, p, edge, mode); });
}
int PrimitiveCompositorBackend::renderDualClipSlide(const VideoFrameYuv420 *a, const VideoFrameYuv420 *b, int sm,
                                                    const DrawTransform &ta, const DrawTransform &tb, float dx,
                                                    float dy, float p, bool push) {
    return dualClip(a, b ? b : a, [&] { return gpu_.drawSlideDualClip(*a, *b, sm, ta, tb, width_, height_, dx, dy, p, push); });
}
int PrimitiveCompositorBackend::renderDualClipDissolve(const VideoFrameYuv420 *a, const VideoFrameYuv420 *b, int sm,
                                                       const DrawTransform &ta, const DrawTransform &tb, int v,
                                                       float p) {
    return dualClip(a, b ? b : a, [&] { return gpu_.drawDissolveDualClip(*a, *b, sm, ta, tb, width_, height_, v, p); });
}
int PrimitiveCompositorBackend::renderDualClipBlur(const VideoFrameYuv420 *a, const VideoFrameYuv420 *b, int sm,
                                                   const DrawTransform &ta, const DrawTransform &tb, float p) {
    return dualClip(a, b ? b : a, [&] { return gpu_.drawBlurDualClip(*a, *b, sm, ta, tb, width_, height_, p, 0.01f); });
}
int PrimitiveCompositorBackend::renderDualClipPixelate(const VideoFrameYuv420 *a, const VideoFrameYuv420 *b, int sm,
                                                       const DrawTransform &ta, const DrawTransform &tb, float p) {
    return dualClip(a, b ? b : a, [&] { return gpu_.drawPixelateDualClip(*a, *b, sm, ta, tb, width_, height_, p, 50.0f); });
}
int PrimitiveCompositorBackend::renderDualClipCircle(const VideoFrameYuv420 *a, const VideoFrameYuv420 *b, int sm,
                                                     const DrawTransform &ta, const DrawTransform &tb, int v,
                                                     float p) {
    return dualClip(a, b ? b : a, [&] { return gpu_.drawCircleDualClip(*a, *b, sm, ta, tb, width_, height_, v, p); });
}
int PrimitiveCompositorBackend::renderDualClipZoom(const VideoFrameYuv420 *a, const VideoFrameYuv420 *b, int sm,
                                                   const DrawTransform &ta, const DrawTransform &tb, int v, float p) {
    return dualClip(a, b ? b : a, [&] { return gpu_.drawZoomDualClip(*a, *b, sm, ta, tb, width_, height_, v, p); });
}
int PrimitiveCompositorBackend::renderDualClipRotate(const VideoFrameYuv420 *a, const VideoFrameYuv420 *b, int sm,
                                                     const DrawTransform &ta, const DrawTransform &tb, int v,
                                                     float p) {
    return dualClip(a, b ? b : a, [&] { return gpu_.drawRotateDualClip(*a, *b, sm, ta, tb, width_, height_, v, p); });
}
int PrimitiveCompositorBackend::renderDualClipShake(const VideoFrameYuv420 *a, const VideoFrameYuv420 *b, int sm,
                                                    const DrawTransform &ta, const DrawTransform &tb, int v,
                                                    float p) {
    return dualClip(a, b ? b : a, [&] { return gpu_.drawShakeDualClip(*a, *b, sm, ta, tb, width_, height_, v, p); });
}
int PrimitiveCompositorBackend::renderDualClipOverlay(const VideoFrameYuv420 *a, int sm, const DrawTransform &ta,
                                                      int v, float p) {
    return dualClip(a, nullptr, [&] { return gpu_.drawOverlayDualClip(*a, sm, ta, width_, height_, v, p); });
}

std::optional<int> PrimitiveCompositorBackend::beginRegionEffect(const char *op, int x, int y, int w, int h,
                                                                 uint32_t *tex, int *texW, int *texH) {
    if (!bindTarget()) return -10;
    take();  // region effects carry their own opacity
    push(Held{});
    if (!capture_) {
        SPDLOG_WARN("PrimitiveCompositorBackend::{}: no backdrop capture; region ({},{},{}x{}) left as is", op, x, y, w,
                    h);
        return 0;
    }
    if (!capture_(x, y, w, h, tex, texW, texH) || *tex == 0) {
        SPDLOG_ERROR("PrimitiveCompositorBackend::{}: capture failed dst=({},{},{}x{})", op, x, y, w, h);
        return -6;
    }
    return std::nullopt;
}

int PrimitiveCompositorBackend::compositeMosaic(int x, int y, int w, int h, int style, double size, float opacity,
                                                const std::string &shape) {
    uint32_t backdrop = 0;
    int bw = 0, bh = 0;
    if (const auto rc = beginRegionEffect("compositeMosaic", x, y, w, h, &backdrop, &bw, &bh)) return *rc;
    const int s = normalizeMosaicStyle(style);
    const double cell = mosaicCellSizePx(s, size, width_);
    const uint32_t maskTex = gpu_.maskTextureFor(shape);
    const uint32_t backdropFbo = captureFbo_ ? captureFbo_() : 0;
    if (s == 4 && backdropFbo != 0)
        return gpu_.drawMosaicBlur(backdropFbo, x, y, w, h, width_, height_, mosaicBlurRadiusPx(cell), opacity,
                                   maskTex);
    return gpu_.drawMosaicPixelate(backdrop, bw, bh, x, y, w, h, height_, s == 4 ? 1 : s, cell, opacity, maskTex);
}

// The region is captured before any outline is drawn, so the lens shows the
// picture beneath it and never a magnified copy of its own outline; preview
// and export share this order.
int PrimitiveCompositorBackend::compositeMagnifier(int x, int y, int w, int h, const MagnifierModel &magnifier,
                                                   float opacity, const DrawTransform &t) {
    uint32_t backdrop = 0;
    int bw = 0, bh = 0;
    if (const auto rc = beginRegionEffect("compositeMagnifier", x, y, w, h, &backdrop, &bw, &bh)) return *rc;
    const uint32_t maskTex = gpu_.maskTextureFor(magnifier.maskSVGContent);
    bool zoomBorder = false;
    std::array<float, 4> colour{1.0f, 1.0f, 1.0f, 1.0f};
    double ratio = 1.0;
    if (magnifier.border && magnifier.border->width > 0.0) {
        const auto &border = *magnifier.border;
        if (border.drawType == 1) {
            zoomBorder = true;
            colour = parseHexColorRgba(border.hexColor);
            ratio = magnifierBorderScaleRatio(border.width);
        } else if (border.drawType == 0 && maskTex != 0) {
            if (const uint32_t sdf = gpu_.sdfBorderTextureFor(magnifier.maskSVGContent); sdf != 0) {
                const auto c = parseHexColorRgba(border.hexColor);
                const int rc = gpu_.drawMagnifierSdfBorder(sdf, height_, x, y, w, h,
                                                           float(magnifierStrokeHalfWidthPx(border.width)), c[0],
                                                           c[1], c[2], c[3], opacity, t);
                if (rc != 0) SPDLOG_ERROR("PrimitiveCompositorBackend::compositeMagnifier: sdf border pass failed rc={}", rc);
            }
        }
    }
    SPDLOG_TRACE("[{}] captured tex={} capW={} capH={} outH={} zoomScale={:.2f} opacity={:.3f}", "compositeMagnifier",
                 backdrop, bw, bh, height_, magnifier.zoomScale, opacity);
    const int rc = gpu_.drawMagnifier(backdrop, bw, bh, x, y, w, h, height_, magnifier.zoomScale, opacity, maskTex,
                                      zoomBorder, colour[0], colour[1], colour[2], colour[3], ratio, t);
    if (rc != 0 || magnifier.coverSVGContent.empty()) return rc;
    if (const uint32_t cover = gpu_.coverTextureFor(magnifier.coverSVGContent); cover != 0) {
        if (const int coverRc = gpu_.drawMagnifierCover(cover, height_, x, y, w, h, opacity, t); coverRc != 0)
            SPDLOG_ERROR("PrimitiveCompositorBackend::compositeMagnifier: cover pass failed rc={}", coverRc);
    }
    return 0;
}

void connectCompositorInputs(PrimitiveCompositorBackend &backend, BackdropCapture &backdrop) {
    backend.setBackgroundPainter([](GpuRasterPrimitive &gpu, const CanvasBackgroundDesc &bg, int w, int h) {
        return paintCanvasBackground(gpu, w, h, bg);
    });
    backend.setBackdropCapture([&backend, &backdrop](int x, int y, int w, int h, uint32_t *texture, int *texW,
                                                     int *texH) {
        const uint32_t tex = backdrop.capture(x, y, w, h, backend.width(), backend.height());
        if (tex == 0) return false;
        *texture = tex;
        *texW = backdrop.capacityWidth();
        *texH = backdrop.capacityHeight();
        return true;
    });
    backend.setBackdropFramebuffer([&backdrop] { return backdrop.fbo(); });
}

} // namespace jx

#include "render/QuickCompositorBackend.h"

#include "render/Compositor.h"
#include "render/gl/GlApi.h"
#include "utils/Log.h"

namespace jx {

namespace {

// Puts back the draw framebuffer that was bound when the operation began.
class BindingRestore {
public:
    BindingRestore() { glGetIntegerv(GL_DRAW_FRAMEBUFFER_BINDING, &previous_); }
    ~BindingRestore() { glBindFramebuffer(GL_FRAMEBUFFER, static_cast<GLuint>(previous_)); }
    BindingRestore(const BindingRestore &) = delete;
    BindingRestore &operator=(const BindingRestore &) = delete;

private:
    GLint previous_ = 0;
};

} // namespace

QuickCompositorBackend::QuickCompositorBackend() : core_(gpu_) { connectCompositorInputs(core_, backdrop_); }

QuickCompositorBackend::~QuickCompositorBackend() = default;

int QuickCompositorBackend::init(const std::string &shaderDir, const std::filesystem::path &cacheDir) {
    const int rc = gpu_.init(shaderDir, cacheDir);
    if (rc != 0) {
        SPDLOG_ERROR("QuickCompositorBackend: GpuRasterPrimitive init failed (rc={})", rc);
        return rc;
    }
    SPDLOG_INFO("QuickCompositorBackend: initialized (shaderDir={})", shaderDir);
    return 0;
}

void QuickCompositorBackend::setTarget(uint32_t fbo, int width, int height) {
    targetFbo_ = fbo;
    targetWidth_ = width;
    targetHeight_ = height;
    targetValid_ = width > 0 && height > 0;
    core_.setTarget(fbo, width, height);
}

void QuickCompositorBackend::shutdown() {
    gpu_.shutdown();
    backdrop_.release();
    setTarget(0, 0, 0);
}

int QuickCompositorBackend::compose(const LayerStack &stack) { return jx::compose(*this, stack); }

template <typename F>
int QuickCompositorBackend::guarded(const char *op, bool logged, F &&draw) {
    if (!targetValid_) {
        if (logged) SPDLOG_ERROR("QuickCompositorBackend::{}: setTarget not called this frame", op);
        return -10;
    }
    BindingRestore restore;
    return draw();
}

int QuickCompositorBackend::renderImageOverlayFromTexture(uint32_t texture, int x, int y, int w, int h,
                                                          const DrawTransform &t) {
    return guarded("renderImageOverlayFromTexture", true, [&] {
        glBindFramebuffer(GL_FRAMEBUFFER, targetFbo_);
        glViewport(0, 0, targetWidth_, targetHeight_);
        return gpu_.drawRgbaTextureOverlay(texture, x, y, w, h, targetHeight_, t);
    });
}

int QuickCompositorBackend::renderClear() {
    return guarded("renderClear", true, [&] { return core_.renderClear(); });
}

int QuickCompositorBackend::renderFrame(const VideoFrameYuv420 *f, int scaleMode, const DrawTransform &t) {
    return guarded("renderFrame", true, [&] { return core_.renderFrame(f, scaleMode, t); });
}

int QuickCompositorBackend::renderFrameBlurred(const VideoFrameYuv420 *f, int scaleMode, const DrawTransform &t,
                                               int blurType, double blurStrength, double cx, double cy) {
    return guarded("renderFrameBlurred", false, [&] {
        return core_.renderFrameBlurred(f, scaleMode, t, blurType, blurStrength, cx, cy);
    });
}

int QuickCompositorBackend::renderFrameFilteredBlurred(const VideoFrameYuv420 *f, int scaleMode,
                                                       const DrawTransform &t, int64_t filterId, float lutIntensity,
                                                       const float *adjust, const float *hsl, int blurType,
                                                       double blurStrength, double cx, double cy,
                                                       const std::string &lutPath) {
    return guarded("renderFrameFilteredBlurred", false, [&] {
        return core_.renderFrameFilteredBlurred(f, scaleMode, t, filterId, lutIntensity, adjust, hsl, blurType,
                                                blurStrength, cx, cy, lutPath);
    });
}

int QuickCompositorBackend::renderFrameMasked(const VideoFrameYuv420 *f, int scaleMode, const DrawTransform &t,
                                              const MaskModel &mask) {
    return guarded("renderFrameMasked", false, [&] { return core_.renderFrameMasked(f, scaleMode, t, mask); });
}

int QuickCompositorBackend::renderFrameMaskedFiltered(const VideoFrameYuv420 *f, int scaleMode, const DrawTransform &t,
                                                      const MaskModel &mask, int64_t filterId, float lutIntensity,
                                                      const float *adjust, const float *hsl,
                                                      const std::string &lutPath) {
    return guarded("renderFrameMaskedFiltered", false, [&] {
        return core_.renderFrameMaskedFiltered(f, scaleMode, t, mask, filterId, lutIntensity, adjust, hsl, lutPath);
    });
}

int QuickCompositorBackend::renderFrameOverlay(const VideoFrameYuv420 *f, int scaleMode, int x, int y, int w, int h,
                                               const DrawTransform &t) {
    return guarded("renderFrameOverlay", true, [&] { return core_.renderFrameOverlay(f, scaleMode, x, y, w, h, t); });
}

int QuickCompositorBackend::renderFrameOverlayBlurred(const VideoFrameYuv420 *f, int scaleMode, int x, int y, int w,
                                                      int h, const DrawTransform &t, int blurType, double blurStrength,
                                                      double cx, double cy) {
    return guarded("renderFrameOverlayBlurred", false, [&] {
        return core_.renderFrameOverlayBlurred(f, scaleMode, x, y, w, h, t, blurType, blurStrength, cx, cy);
    });
}

int QuickCompositorBackend::renderFrameOverlayChromaKey(const VideoFrameYuv420 *f, int scaleMode, int x, int y, int w,
                                                        int h, const DrawTransform &t, float r, float g, float b,
                                                        float intensity, float spill) {
    return guarded("renderFrameOverlayChromaKey", false, [&] {
        return core_.renderFrameOverlayChromaKey(f, scaleMode, x, y, w, h, t, r, g, b, intensity, spill);
    });
}

int QuickCompositorBackend::renderFrameOverlayFilteredBlurred(const VideoFrameYuv420 *f, int scaleMode, int x, int y,
                                                              int w, int h, const DrawTransform &t, int64_t filterId,
                                                              float lutIntensity, const float *adjust,
                                                              const float *hsl, int blurType, double blurStrength,
                                                              double cx, double cy, const std::string &lutPath) {
    return guarded("renderFrameOverlayFilteredBlurred", false, [&] {
        return core_.renderFrameOverlayFilteredBlurred(f, scaleMode, x, y, w, h, t, filterId, lutIntensity, adjust,
                                                       hsl, blurType, blurStrength, cx, cy, lutPath);
    });
}

int QuickCompositorBackend::renderFrameOverlayMasked(const VideoFrameYuv420 *f, int scaleMode, int x, int y, int w,
                                                     int h, const DrawTransform &t, const MaskModel &mask) {
    return guarded("renderFrameOverlayMasked", false, [&] {
        return core_.renderFrameOverlayMasked(f, scaleMode, x, y, w, h, t, mask);
    });
}

int QuickCompositorBackend::renderFrameOverlayMaskedChromaKey(const VideoFrameYuv420 *f, int scaleMode, int x, int y,
                                                              int w, int h, const DrawTransform &t,
                                                              const MaskModel &mask, float r, float g, float b,
                                                              float intensity, float spill) {
    return guarded("renderFrameOverlayMaskedChromaKey", false, [&] {
        return core_.renderFrameOverlayMaskedChromaKey(f, scaleMode, x, y, w, h, t, mask, r, g, b, intensity, spill);
    });
}

int QuickCompositorBackend::renderFrameOverlayMaskedFiltered(const VideoFrameYuv420 *f, int scaleMode, int x, int y,
                                                             int w, int h, const DrawTransform &t,
                                                             const MaskModel &mask, int64_t filterId,
                                                             float lutIntensity, const float *adjust, const float *hsl,
                                                             const std::string &lutPath) {
    return guarded("renderFrameOverlayMaskedFiltered", false, [&] {
        return core_.renderFrameOverlayMaskedFiltered(f, scaleMode, x, y, w, h, t, mask, filterId, lutIntensity,
                                                      adjust, hsl, lutPath);
    });
}

int QuickCompositorBackend::renderImageOverlay(const uint8_t *px, int sw, int sh, int x, int y, int w, int h,
                                               const DrawTransform &t) {
    return guarded("renderImageOverlay", true, [&] { return core_.renderImageOverlay(px, sw, sh, x, y, w, h, t); });
}

int QuickCompositorBackend::renderImageOverlayBlurred(const uint8_t *px, int sw, int sh, int x, int y, int w, int h,
                                                      const DrawTransform &t, int blurType, double blurStrength,
                                                      double cx, double cy) {
    return guarded("renderImageOverlayBlurred", false, [&] {
        return core_.renderImageOverlayBlurred(px, sw, sh, x, y, w, h, t, blurType, blurStrength, cx, cy);
    });
}

int QuickCompositorBackend::renderImageOverlayChromaKey(const uint8_t *px, int sw, int sh, int x, int y, int w, int h,
                                                        const DrawTransform &t, float r, float g, float b,
                                                        float intensity, float spill) {
    return guarded("renderImageOverlayChromaKey", false, [&] {
        return core_.renderImageOverlayChromaKey(px, sw, sh, x, y, w, h, t, r, g, b, intensity, spill);
    });
}

int QuickCompositorBackend::renderImageOverlayFilteredBlurred(const uint8_t *px, int sw, int sh, int x, int y, int w,
                                                              int h, const DrawTransform &t, int64_t filterId,
                                                              float lutIntensity, const float *adjust,
                                                              const float *hsl, int blurType, double blurStrength,
                                                              double cx, double cy, const std::string &lutPath) {
    return guarded("renderImageOverlayFilteredBlurred", false, [&] {
        return core_.renderImageOverlayFilteredBlurred(px, sw, sh, x, y, w, h, t, filterId, lutIntensity, adjust, hsl,
                                                       blurType, blurStrength, cx, cy, lutPath);
    });
}

int QuickCompositorBackend::renderImageOverlayMasked(const uint8_t *px, int sw, int sh, int x, int y, int w, int h,
                                                     const DrawTransform &t, const MaskModel &mask,
                                                     const MaskModel &animMask) {
    return guarded("renderImageOverlayMasked", false, [&] {
        return core_.renderImageOverlayMasked(px, sw, sh, x, y, w, h, t, mask, animMask);
    });
}

int QuickCompositorBackend::renderImageOverlayMaskedChromaKey(const uint8_t *px, int sw, int sh, int x, int y, int w,
                                                              int h, const DrawTransform &t, const MaskModel &mask,
                                                              float r, float g, float b, float intensity,
                                                              float spill) {
    return guarded("renderImageOverlayMaskedChromaKey", false, [&] {
        return core_.renderImageOverlayMaskedChromaKey(px, sw, sh, x, y, w, h, t, mask, r, g, b, intensity, spill);
    });
}

int QuickCompositorBackend::renderImageOverlayMaskedFiltered(const uint8_t *px, int sw, int sh, int x, int y, int w,
                                                             int h, const DrawTransform &t, const MaskModel &mask,
                                                             int64_t filterId, float lutIntensity, const float *adjust,
                                                             const float *hsl, const std::string &lutPath) {
    return guarded("renderImageOverlayMaskedFiltered", false, [&] {
        return core_.renderImageOverlayMaskedFiltered(px, sw, sh, x, y, w, h, t, mask, filterId, lutIntensity, adjust,
                                                      hsl, lutPath);
    });
}

int QuickCompositorBackend::renderPlateToCanvas(const ClipPlate *plate, int blendMode) {
    return guarded("renderPlateToCanvas", true, [&] { return core_.renderPlateToCanvas(plate, blendMode); });
}

int QuickCompositorBackend::renderDualClipFromPlates(const ClipPlate *a, const ClipPlate *b,
                                                     const PlateTransitionParams &params) {
    return guarded("renderDualClipFromPlates", true, [&] { return core_.renderDualClipFromPlates(a, b, params); });
}

int QuickCompositorBackend::renderDualClip(const VideoFrameYuv420 *a, const VideoFrameYuv420 *b, int scaleMode,
                                           const DrawTransform &ta, const DrawTransform &tb, float dx, float dy,
                                           float progress, float edge, int mode) {
    return guarded("renderDualClip", true, [&] {
        return core_.renderDualClip(a, b, scaleMode, ta, tb, dx, dy, progress, edge, mode);
    });
}

int QuickCompositorBackend::renderDualClipSlide(const VideoFrameYuv420 *a, const VideoFrameYuv420 *b, int scaleMode,
                                                const DrawTransform &ta, const DrawTransform &tb, float dx, float dy,
                                                float progress, bool push) {
    return guarded("renderDualClipSlide", true, [&] {
        return core_.renderDualClipSlide(a, b, scaleMode, ta, tb, dx, dy, progress, push);
    });
}

int QuickCompositorBackend::renderDualClipDissolve(const VideoFrameYuv420 *a, const VideoFrameYuv420 *b, int scaleMode,
                                                   const DrawTransform &ta, const DrawTransform &tb, int variant,
                                                   float progress) {
    return guarded("renderDualClipDissolve", true, [&] {
        return core_.renderDualClipDissolve(a, b, scaleMode, ta, tb, variant, progress);
    });
}

int QuickCompositorBackend::renderDualClipBlur(const VideoFrameYuv420 *a, const VideoFrameYuv420 *b, int scaleMode,
                                               const DrawTransform &ta, const DrawTransform &tb, float progress) {
    return guarded("renderDualClipBlur", true, [&] {
        return core_.renderDualClipBlur(a, b, scaleMode, ta, tb, progress);
    });
}

int QuickCompositorBackend::renderDualClipPixelate(const VideoFrameYuv420 *a, const VideoFrameYuv420 *b, int scaleMode,
                                                   const DrawTransform &ta, const DrawTransform &tb, float progress) {
    return guarded("renderDualClipPixelate", true, [&] {
        return core_.renderDualClipPixelate(a, b, scaleMode, ta, tb, progress);
    });
}

int QuickCompositorBackend::renderDualClipCircle(const VideoFrameYuv420 *a, const VideoFrameYuv420 *b, int scaleMode,
                                                 const DrawTransform &ta, const DrawTransform &tb, int variant,
                                                 float progress) {
    return guarded("renderDualClipCircle", true, [&] {
        return core_.renderDualClipCircle(a, b, scaleMode, ta, tb, variant, progress);
    });
}

int QuickCompositorBackend::renderDualClipZoom(const VideoFrameYuv420 *a, const VideoFrameYuv420 *b, int scaleMode,
                                               const DrawTransform &ta, const DrawTransform &tb, int variant,
                                               float progress) {
    return guarded("renderDualClipZoom", true, [&] {
        return core_.renderDualClipZoom(a, b, scaleMode, ta, tb, variant, progress);
    });
}

int QuickCompositorBackend::renderDualClipRotate(const VideoFrameYuv420 *a, const VideoFrameYuv420 *b, int scaleMode,
                                                 const DrawTransform &ta, const DrawTransform &tb, int variant,
                                                 float progress) {
    return guarded("renderDualClipRotate", true, [&] {
        return core_.renderDualClipRotate(a, b, scaleMode, ta, tb, variant, progress);
    });
}

int QuickCompositorBackend::renderDualClipShake(const VideoFrameYuv420 *a, const VideoFrameYuv420 *b, int scaleMode,
                                                const DrawTransform &ta, const DrawTransform &tb, int variant,
                                                float progress) {
    return guarded("renderDualClipShake", true, [&] {
        return core_.renderDualClipShake(a, b, scaleMode, ta, tb, variant, progress);
    });
}

int QuickCompositorBackend::renderDualClipOverlay(const VideoFrameYuv420 *a, int scaleMode, const DrawTransform &ta,
                                                  int variant, float progress) {
    return guarded("renderDualClipOverlay", true, [&] {
        return core_.renderDualClipOverlay(a, scaleMode, ta, variant, progress);
    });
}

int QuickCompositorBackend::compositeMosaic(int x, int y, int w, int h, int style, double size, float opacity,
                                            const std::string &shape) {
    return guarded("compositeMosaic", true, [&] {
        return core_.compositeMosaic(x, y, w, h, style, size, opacity, shape);
    });
}

int QuickCompositorBackend::compositeMagnifier(int x, int y, int w, int h, const MagnifierModel &magnifier,
                                               float opacity, const DrawTransform &t) {
    return guarded("compositeMagnifier", true, [&] {
        return core_.compositeMagnifier(x, y, w, h, magnifier, opacity, t);
    });
}
} // namespace jx

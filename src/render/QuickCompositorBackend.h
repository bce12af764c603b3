#pragma once
// The compositor backend of the on-screen preview. It draws with its own
// GpuRasterPrimitive into a framebuffer the preview renderer names each frame
// (setTarget), inside the GL context Qt Quick made current for the render
// pass: it never creates, switches or checks a context. Every drawing
// operation puts back the draw-framebuffer binding it found, so the renderer's
// own bindings survive a compose. It reads nothing back.
//
// Threading: the scene-graph render thread only, context current for every
// call (the destructor too, after shutdown); no locks.

#include <cstdint>
#include <filesystem>
#include <string>

#include "render/BackdropCapture.h"
#include "render/CompositorBackend.h"
#include "render/GpuRasterPrimitive.h"
#include "render/PrimitiveCompositorBackend.h"

namespace jx {

class QuickCompositorBackend {
public:
    QuickCompositorBackend();
    ~QuickCompositorBackend();
    QuickCompositorBackend(const QuickCompositorBackend &) = delete;
    QuickCompositorBackend &operator=(const QuickCompositorBackend &) = delete;

    // Builds the primitives' programs; 0 on success, the primitives' code otherwise.
    int init(const std::string &shaderDir, const std::filesystem::path &cacheDir);
    // Stores the target; no GL call. A size of 0 or less leaves no valid target.
    void setTarget(uint32_t fbo, int width, int height);
    // Frees the primitives' and the backdrop's GL objects and forgets the target.
    void shutdown();
    bool targetValid() const { return targetValid_; }

    void setCanvasBackground(const CanvasBackgroundDesc &background) { core_.setCanvasBackground(background); }
    void setOpacity(float opacity) { core_.setOpacity(opacity); }
    void setSourceRect(float l, float t, float r, float b) { core_.setSourceRect(l, t, r, b); }
    void setCropAngle(float radians) { core_.setCropAngle(radians); }
    int width() const { return targetWidth_; }
    int height() const { return targetHeight_; }
    GpuRasterPrimitive &primitive() { return gpu_; }
    // Draws a whole layer stack into the target through the compositor.
    int compose(const LayerStack &stack);

    int renderClear();
    int renderFrame(const VideoFrameYuv420 *f, int scaleMode, const DrawTransform &t);
    int renderFrameBlurred(const VideoFrameYuv420 *f, int scaleMode, const DrawTransform &t, int blurType,
                           double blurStrength, double cx, double cy);
    int renderFrameFilteredBlurred(const VideoFrameYuv420 *f, int scaleMode, const DrawTransform &t, int64_t filterId,
                                   float lutIntensity, const float *adjust, const float *hsl, int blurType,
                                   double blurStrength, double cx, double cy, const std::string &lutPath);
    int renderFrameMasked(const VideoFrameYuv420 *f, int scaleMode, const DrawTransform &t, const MaskModel &mask);
    int renderFrameMaskedFiltered(const VideoFrameYuv420 *f, int scaleMode, const DrawTransform &t,
                                  const MaskModel &mask, int64_t filterId, float lutIntensity, const float *adjust,
                                  const float *hsl, const std::string &lutPath);
    int renderFrameOverlay(const VideoFrameYuv420 *f, int scaleMode, int x, int y, int w, int h,
                           const DrawTransform &t);
    int renderFrameOverlayBlurred(const VideoFrameYuv420 *f, int scaleMode, int x, int y, int w, int h,
                                  const DrawTransform &t, int blurType, double blurStrength, double cx, double cy);
    int renderFrameOverlayChromaKey(const VideoFrameYuv420 *f, int scaleMode, int x, int y, int w, int h,
                                    const DrawTransform &t, float r, float g, float b, float intensity, float spill);
    int renderFrameOverlayFilteredBlurred(const VideoFrameYuv420 *f, int scaleMode, int x, int y, int w, int h,
                                          const DrawTransform &t, int64_t filterId, float lutIntensity,
                                          const float *adjust, const float *hsl, int blurType, double blurStrength,
                                          double cx, double cy, const std::string &lutPath);
    int renderFrameOverlayMasked(const VideoFrameYuv420 *f, int scaleMode, int x, int y, int w, int h,
                                 const DrawTransform &t, const MaskModel &mask);
    int renderFrameOverlayMaskedChromaKey(const VideoFrameYuv420 *f, int scaleMode, int x, int y, int w, int h,
                                          const DrawTransform &t, const MaskModel &mask, float r, float g, float b,
                                          float intensity, float spill);
    int renderFrameOverlayMaskedFiltered(const VideoFrameYuv420 *f, int scaleMode, int x, int y, int w, int h,
                                         const DrawTransform &t, const MaskModel &mask, int64_t filterId,
                                         float lutIntensity, const float *adjust, const float *hsl,
                                         const std::string &lutPath);
    int renderImageOverlay(const uint8_t *px, int sw, int sh, int x, int y, int w, int h, const DrawTransform &t);
    int renderImageOverlayBlurred(const uint8_t *px, int sw, int sh, int x, int y, int w, int h,
                                  const DrawTransform &t, int blurType, double blurStrength, double cx, double cy);
    int renderImageOverlayChromaKey(const uint8_t *px, int sw, int sh, int x, int y, int w, int h,
                                    const DrawTransform &t, float r, float g, float b, float intensity, float spill);
    int renderImageOverlayFilteredBlurred(const uint8_t *px, int sw, int sh, int x, int y, int w, int h,
                                          const DrawTransform &t, int64_t filterId, float lutIntensity,
                                          const float *adjust, const float *hsl, int blurType, double blurStrength,
                                          double cx, double cy, const std::string &lutPath);
    int renderImageOverlayMasked(const uint8_t *px, int sw, int sh, int x, int y, int w, int h, const DrawTransform &t,
                                 const MaskModel &mask, const MaskModel &animMask);
    int renderImageOverlayMaskedChromaKey(const uint8_t *px, int sw, int sh, int x, int y, int w, int h,
                                          const DrawTransform &t, const MaskModel &mask, float r, float g, float b,
                                          float intensity, float spill);
    int renderImageOverlayMaskedFiltered(const uint8_t *px, int sw, int sh, int x, int y, int w, int h,
                                         const DrawTransform &t, const MaskModel &mask, int64_t filterId,
                                         float lutIntensity, const float *adjust, const float *hsl,
                                         const std::string &lutPath);
    int renderPlateToCanvas(const ClipPlate *plate, int blendMode);
    int renderDualClipFromPlates(const ClipPlate *a, const ClipPlate *b, const PlateTransitionParams &params);
    int renderDualClip(const VideoFrameYuv420 *a, const VideoFrameYuv420 *b, int scaleMode, const DrawTransform &ta,
                       const DrawTransform &tb, float dx, float dy, float progress, float edge, int mode);
    int renderDualClipSlide(const VideoFrameYuv420 *a, const VideoFrameYuv420 *b, int scaleMode,
                            const DrawTransform &ta, const DrawTransform &tb, float dx, float dy, float progress,
                            bool push);
    int renderDualClipDissolve(const VideoFrameYuv420 *a, const VideoFrameYuv420 *b, int scaleMode,
                               const DrawTransform &ta, const DrawTransform &tb, int variant, float progress);
    int renderDualClipBlur(const VideoFrameYuv420 *a, const VideoFrameYuv420 *b, int scaleMode,
                           const DrawTransform &ta, const DrawTransform &tb, float progress);
    int renderDualClipPixelate(const VideoFrameYuv420 *a, const VideoFrameYuv420 *b, int scaleMode,
                               const DrawTransform &ta, const DrawTransform &tb, float progress);
    int renderDualClipCircle(const VideoFrameYuv420 *a, const VideoFrameYuv420 *b, int scaleMode,
                             const DrawTransform &ta, const DrawTransform &tb, int variant, float progress);
    int renderDualClipZoom(const VideoFrameYuv420 *a, const VideoFrameYuv420 *b, int scaleMode,
                           const DrawTransform &ta, const DrawTransform &tb, int variant, float progress);
    int renderDualClipRotate(const VideoFrameYuv420 *a, const VideoFrameYuv420 *b, int scaleMode,
                             const DrawTransform &ta, const DrawTransform &tb, int variant, float progress);
    int renderDualClipShake(const VideoFrameYuv420 *a, const VideoFrameYuv420 *b, int scaleMode,
                            const DrawTransform &ta, const DrawTransform &tb, int variant, float progress);
    int renderDualClipOverlay(const VideoFrameYuv420 *a, int scaleMode, const DrawTransform &ta, int variant,
                              float progress);
    int compositeMosaic(int x, int y, int w, int h, int style, double size, float opacity, const std::string &shape);
    int compositeMagnifier(int x, int y, int w, int h, const MagnifierModel &magnifier, float opacity,
                           const DrawTransform &t);
    // A premultiplied RGBA texture that already lives on the GPU (text rasters).
    int renderImageOverlayFromTexture(uint32_t texture, int x, int y, int w, int h, const DrawTransform &t);

private:
    // The target check, then the operation with the target's binding put back
    // on every exit. Logged operations name themselves when there is no target.
    template <typename F>
    int guarded(const char *op, bool logged, F &&draw);

    GpuRasterPrimitive gpu_;
    BackdropCapture backdrop_;
    PrimitiveCompositorBackend core_;
    uint32_t targetFbo_ = 0;
    int targetWidth_ = 0;
    int targetHeight_ = 0;
    bool targetValid_ = false;
};

static_assert(CompositorBackend<QuickCompositorBackend>);
static_assert(DrawsTextureOverlays<QuickCompositorBackend>);

} // namespace jx

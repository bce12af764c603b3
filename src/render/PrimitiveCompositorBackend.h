#pragma once
// A compositor backend that draws with a GpuRasterPrimitive into a target
// framebuffer the caller names: the shared core of the on-screen and offscreen
// backends, and what tests and benchmarks compose through. The caller keeps
// the GL context current for every call.
//
// The per-draw state (opacity, source crop, crop angle) is held here and
// handed to the primitive right before the frame's own draw, after the canvas
// background is painted, so painting the background never consumes the crop
// meant for the clip.

#include <cstdint>
#include <functional>
#include <optional>
#include <string>

#include "render/CompositorBackend.h"
#include "render/GpuRasterPrimitive.h"
#include "render/LayerStack.h"

namespace jx {

class PrimitiveCompositorBackend {
public:
    // Paints the frame's background over the whole bound target (w x h).
    using BackgroundPainter = std::function<int(GpuRasterPrimitive &, const CanvasBackgroundDesc &, int w, int h)>;
    // Copies the region (x, y, w, h) of the bound target into a texture and
    // reports its name and size; false when it cannot.
    using BackdropCapture = std::function<bool(int x, int y, int w, int h, uint32_t *texture, int *texW, int *texH)>;

    explicit PrimitiveCompositorBackend(GpuRasterPrimitive &gpu);

    void setTarget(uint32_t fbo, int width, int height);
    // Until the canvas background painter is wired in, backgrounds are painted
    // as their solid colour (type 0) or black.
    void setBackgroundPainter(BackgroundPainter painter) { painter_ = std::move(painter); }
    // Without a capture, blend modes fall back to normal plate draws and the
    // mosaic and magnifier regions are left as they are.
    void setBackdropCapture(BackdropCapture capture) { capture_ = std::move(capture); }
    // The framebuffer holding the last capture, for the blurred mosaic, which
    // reads the region from it; without one that style is drawn pixelated.
    void setBackdropFramebuffer(std::function<uint32_t()> fbo) { captureFbo_ = std::move(fbo); }

    void setCanvasBackground(const CanvasBackgroundDesc &background) { background_ = background; }
    void setOpacity(float opacity) { opacity_ = opacity; }
    void setSourceRect(float l, float t, float r, float b) { srcRect_ = {l, t, r, b}; }
    void setCropAngle(float radians) { cropAngle_ = radians; }
    int width() const { return width_; }
    int height() const { return height_; }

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
    int renderImageOverlayMasked(const uint8_t *px, int sw, int sh, int x, int y, int w, int h,
                                 const DrawTransform &t, const MaskModel &mask, const MaskModel &animMask);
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

private:
    // Binds the target; false (and -10 to the caller) without one.
    bool bindTarget();
    struct Held {
        float opacity = 1.0f;
        std::array<float, 4> srcRect{0.0f, 0.0f, 1.0f, 1.0f};
        float cropAngle = 0.0f;
    };
    // The held per-draw state, reset here; push hands it to the primitive
    // (again before a fall-back draw, since a refused draw resets it too).
    Held take();
    void push(const Held &held);
    int paintBackground();
    void stageFilter(int64_t filterId, float lutIntensity, const float *adjust, const float *hsl);
    static bool frameOk(const VideoFrameYuv420 *f) { return f && f->usable(); }
    // Binds the target with neutral per-draw state and copies (x, y, w, h)
    // of it for a region effect. Nothing when it may draw; otherwise the code
    // to return: -10 no target, -6 the capture failed (logged), 0 no capture
    // wired (the region is left as it is).
    std::optional<int> beginRegionEffect(const char *op, int x, int y, int w, int h, uint32_t *tex, int *texW,
                                         int *texH);
    // Runs a two-clip draw with the target bound and the held state discarded.
    int dualClip(const VideoFrameYuv420 *a, const VideoFrameYuv420 *b, const std::function<int()> &draw);

    GpuRasterPrimitive &gpu_;
    BackgroundPainter painter_;
    BackdropCapture capture_;
    std::function<uint32_t()> captureFbo_;
    CanvasBackgroundDesc background_;
    uint32_t fbo_ = 0;
    int width_ = 0, height_ = 0;
    bool targetSet_ = false;
    float opacity_ = 1.0f;
    std::array<float, 4> srcRect_{0.0f, 0.0f, 1.0f, 1.0f};
    float cropAngle_ = 0.0f;
};

static_assert(CompositorBackend<PrimitiveCompositorBackend>);

class BackdropCapture;

// The wiring both the on-screen and the offscreen backend use: the canvas
// background painter (colour, gradient, image, blurred live frame) and the
// backdrop copies of mosaic, magnifier and blended plates taken with
// `backdrop`, which must outlive the backend.
void connectCompositorInputs(PrimitiveCompositorBackend &backend, BackdropCapture &backdrop);

} // namespace jx

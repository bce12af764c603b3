#pragma once
// The compositor backend of the export and the cover effects: draws one
// output frame without a window into its own canvas framebuffer, on a private
// OpenGL 3.3 core context that shares objects with the application's global
// share context, and reads the frame back as RGBA or NV12.
//
// Threading and the context: Qt creates an offscreen surface only on the
// application (GUI) thread. prepareContext() does that there, before the
// thread that will render starts, so no rendering thread ever waits for the
// GUI thread (which may itself be waiting for it). init() then adopts the
// context on the calling thread; from there on one thread uses the renderer.
// Every operation makes the context current and leaves none current when it
// returns, so several renderers on several threads never collide.
//
// Draws return 0, -1 when not initialised (or bad arguments), a context code
// when makeCurrent fails (-3, -4 or -5 by operation, as listed below) or the
// primitives' code unchanged. A look that cannot be drawn here falls back to a
// plainer draw inside the same context frame.
//
// Read-back: readRgba()/readNv12() without a frame index return the picture
// just drawn. The export streams through the indexed forms, which overlap the
// GPU copy of one frame with the CPU copy of the previous one (two pixel-pack
// buffers per picture or plane) and report which frame they delivered; the
// drain forms deliver the last one. JX_EXPORT_PBO_SYNC=1 (or any value
// starting with 1) reads synchronously, any other value through the ring;
// unset, software rasterisers (where the ring gains nothing) read
// synchronously and GPUs through the ring.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "render/CanvasBackgroundDesc.h"
#include "render/ClipPlatePainter.h"
#include "render/CompositorBackend.h"
#include "render/DrawRecords.h"

namespace jx {

class GpuRasterPrimitive;

class OffscreenRenderer {
public:
    OffscreenRenderer();
    // Runs shutdown().
    ~OffscreenRenderer();
    OffscreenRenderer(const OffscreenRenderer &) = delete;
    OffscreenRenderer &operator=(const OffscreenRenderer &) = delete;

    // On the application thread: creates the offscreen surface and the context
    // for the thread that will call init(). 0; -2 no QGuiApplication or not its
    // thread; -3 surface invalid; -4 context creation failed. Called again it
    // keeps what exists.
    int prepareContext();
    // Sets up the canvas of width x height and the programs of shaderDir on the
    // calling thread, which becomes the renderer's thread. On the application
    // thread it prepares the context itself; on any other thread the context
    // must have been prepared (else -2, without waiting for anything).
    // 0; -1 bad size; -2 no application / context not prepared; -3 surface;
    // -4 context; -5 makeCurrent; -6 GL 3.3 entry points missing; -7 programs;
    // -8 canvas framebuffer incomplete. A second init starts over (keeping the
    // context); a failure from -5 on releases every GL object.
    int init(int width, int height, const std::string &shaderDir);
    // Releases every GL object, then the context and the surface. Safe to
    // repeat. On a thread other than the application's the surface is handed
    // to the application thread for deletion.
    void shutdown();

    bool isInitialized() const;
    int width() const;
    int height() const;
    // Initialised and the plate pool sized to the canvas.
    bool platesReady() const;
    bool makeCurrent();
    void doneCurrent();

    // Per-frame state; the three per-draw values apply to the next draw only.
    void setCanvasBackground(const CanvasBackgroundDesc &background);
    void setOpacity(float opacity);
    void setSourceRect(float left, float top, float right, float bottom);
    void setCropAngle(float radians);

    // --- the compositor backend contract -----------------------------------------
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


    // --- clip plates ------------------------------------------------------------------
    // Paints a clip into a free plate and returns it (null when plates are not
    // ready, the source is invalid, the pool is exhausted or painting failed).
    // look is in canvas pixels; it is converted to plate pixels here. The
    // plate stays taken until releaseFramePlates().
    const ClipPlate *paintClipPlate(const VideoFrameYuv420 &frame, int scaleMode, const PlateLook &look,
                                    const CanvasBackgroundDesc *background, const ClipFxParams *fx);
    const ClipPlate *paintClipPlateRgba(const uint8_t *pixels, int srcWidth, int srcHeight, const PlateLook &look);
    // Returns every plate handed out since the last call to the pool; once per
    // output frame, after it is composed and read.
    void releaseFramePlates();

    // --- read-back ----------------------------------------------------------------
    // The canvas as premultiplied RGBA, rows top first, width*height*4 bytes:
    // the picture just drawn. 0; -1 not initialised or no output; -2 context.
    int readRgba(std::vector<uint8_t> *out);
    // Streaming form: reads the canvas as frame frameIndex (>= 0) and delivers
    // the oldest frame ready into out; *delivered is its index, or -1 (out
    // untouched) while the first frame is still in flight. Call drainRgba
    // after the last frame. Codes as readRgba, and -5 when a frame in flight
    // was lost to a failing pixel-pack buffer (logged; the caller aborts).
    int readRgba(std::vector<uint8_t> *out, int64_t frameIndex, int64_t *delivered);
    int drainRgba(std::vector<uint8_t> *out, int64_t *delivered);
    // The canvas as NV12 (limited-range BT.709), width*height luma bytes then
    // height/2 rows of width/2 Cb,Cr pairs, rows top first: the picture just
    // drawn. 0; -1; -2 context; -3 the NV12 state is unavailable (odd canvas
    // size, missing programs); the caller then converts readRgba's output.
    int readNv12(std::vector<uint8_t> *out);
    int readNv12(std::vector<uint8_t> *out, int64_t frameIndex, int64_t *delivered);
    int drainNv12(std::vector<uint8_t> *out, int64_t *delivered);
    // A canvas-sized plate as RGBA. 0; -1; -2 plate not allocated; -3 plate
    // size differs from the canvas (out untouched); -4 context.
    int readPlateRgba(const ClipPlate *plate, std::vector<uint8_t> *out);
    // Whether the streaming RGBA read-back currently overlaps through the ring.
    bool rgbaRingEngaged() const;

    struct Impl;

private:
    std::unique_ptr<Impl> impl_;
};

static_assert(CompositorBackend<OffscreenRenderer>);

} // namespace jx

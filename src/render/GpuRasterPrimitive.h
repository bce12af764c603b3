#pragma once
// The OpenGL drawing layer under the frame compositor: one set of GL programs
// built from the shader folder, one full-screen quad, scratch targets and small
// texture caches, and the draws that put pictures onto the bound framebuffer.
//
// Threading: every call runs on the thread whose GL context is current, the
// same context for the object's whole life (the preview's render thread or an
// export thread with its own context). Nothing here is locked. Destroy the
// object with that context current: the destructor releases its GL objects.
//
// Draws return 0 on success; -1 not initialised (or bad input), -2 bad source,
// -3 bad destination or canvas, -4 a required program is missing, -7 the look
// cannot be drawn here so the caller draws a plainer form.
//
// Staged per-draw state (opacity, source rectangle, crop angle, chroma key,
// filter, cutout matte and stroke, alpha frame) is set right before the draw
// that uses it and is back at its defaults when that draw returns, whatever
// the outcome.

#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>

#include "core/VideoFrameYuv420.h"
#include "project/EffectStates.h"
#include "render/DrawRecords.h"

namespace jx {

struct FxEvalResult;

class GpuRasterPrimitive {
public:
    GpuRasterPrimitive();
    ~GpuRasterPrimitive();
    GpuRasterPrimitive(const GpuRasterPrimitive &) = delete;
    GpuRasterPrimitive &operator=(const GpuRasterPrimitive &) = delete;

    // Builds every program from shaderDir (UTF-8), the quad and the samplers.
    // cacheDir holds program binaries; empty turns the cache off. Returns -1
    // only when the YUV 4:2:0 program cannot be built; every other missing
    // program is logged with the feature it degrades. A second call on a
    // working object starts over from a fresh state.
    int init(const std::string &shaderDir, const std::filesystem::path &cacheDir);
    // Releases every GL object; a second call does nothing.
    void shutdown();
    bool isInitialized() const;
    // How many of the program slots hold a program (diagnostics and tests).
    int loadedProgramCount() const;

    // Staged state for the next draw (no GL call).
    void setOpacity(float opacity);                                     // clamped to 0..1
    void setSourceRect(float left, float top, float right, float bottom); // each clamped to 0..1
    void setCropAngle(float radians);
    void setChromaKey(float red, float green, float blue, float intensity, float spill);
    void setFilter(int64_t filterId, float intensity, const float *adjust12, const float *hsl24);
    // The frame is not copied: the caller keeps it alive until the draw returns.
    void setCutoutMatte(const VideoFrameYuv420 *matte, float feather, float expand);
    void setCutoutStroke(int type, float size, float distance, float red, float green, float blue, float alpha);
    void setAlphaFrame(const VideoFrameYuv420 *frame);

    // A premultiplied RGBA picture (rows top first, no padding) into the
    // rectangle (dstX, dstY, dstW, dstH) of the bound canvas, blended "over".
    int drawRgbaPremulOverlay(const uint8_t *pixels, int srcW, int srcH, int dstX, int dstY, int dstW, int dstH,
                              int canvasW, int canvasH, const DrawTransform &transform);
    // The same with a premultiplied RGBA texture that already exists.
    int drawRgbaTextureOverlay(uint32_t texture, int dstX, int dstY, int dstW, int dstH, int canvasH,
                               const DrawTransform &transform);
    // A decoded frame over the whole canvas, fitted, filled or stretched.
    int drawYuvFullscreen(const VideoFrameYuv420 &frame, int scaleMode, int canvasW, int canvasH,
                          const DrawTransform &transform);
    // A clip plate over the whole canvas, normally or in a blend mode against
    // a captured backdrop (which may be larger than the canvas).
    int drawPlateToCanvas(const ClipPlate &plate, int canvasW, int canvasH, int blendMode, uint32_t backdropTex,
                          int backdropW, int backdropH);

    // --- the YUV overlay family -------------------------------------------------
    // A decoded frame into (x, y, w, h) of the bound canvas of canvasW x
    // canvasH, fitted by scaleMode unless the transform carries an unrotated
    // size. The plain draw replaces the pixels of its viewport; the decorated
    // forms wrap it in their passes (pixels pass chroma key, blur, filter,
    // mask; or chroma key, filter, cutout, blur) and composite "over". A pass
    // that cannot run drops out of the chain. Blur arguments: blurType (1
    // gaussian, 2/3 motion along x/y, 4 zoom), blurStrength (<= 0: none) and
    // the zoom centre in 0..1 of the destination. lutPath: the filter's table
    // file (empty: none); the filter id and adjustments are staged.
    int drawYuvOverlay(const VideoFrameYuv420 &frame, int scaleMode, int x, int y, int w, int h, int canvasW,
                       int canvasH, const DrawTransform &transform);
    int drawYuvOverlayBlurred(const VideoFrameYuv420 &frame, int scaleMode, int x, int y, int w, int h, int canvasW,
                              int canvasH, const DrawTransform &transform, int blurType, double blurStrength,
                              double blurCenterX, double blurCenterY);
    int drawYuvOverlayChromaKey(const VideoFrameYuv420 &frame, int scaleMode, int x, int y, int w, int h,
                                int canvasW, int canvasH, const DrawTransform &transform);
    int drawYuvOverlayChromaKeyBlurred(const VideoFrameYuv420 &frame, int scaleMode, int x, int y, int w, int h,
                                       int canvasW, int canvasH, const DrawTransform &transform, int blurType,
                                       double blurStrength, double blurCenterX, double blurCenterY);
    int drawYuvOverlayChromaKeyFilteredBlurred(const VideoFrameYuv420 &frame, int scaleMode, int x, int y, int w,
                                               int h, int canvasW, int canvasH, const DrawTransform &transform,
                                               int blurType, double blurStrength, double blurCenterX,
                                               double blurCenterY, const std::string &lutPath);
    // With the staged cutout matte (and stroke); used for clip plates.
    int drawYuvOverlayCutoutChromaKeyFilteredBlurred(const VideoFrameYuv420 &frame, int scaleMode, int x, int y,
                                                     int w, int h, int canvasW, int canvasH,
                                                     const DrawTransform &transform, int blurType,
                                                     double blurStrength, double blurCenterX, double blurCenterY,
                                                     const std::string &lutPath);
    int drawYuvOverlayFiltered(const VideoFrameYuv420 &frame, int scaleMode, int x, int y, int w, int h, int canvasW,
                               int canvasH, const DrawTransform &transform, const std::string &lutPath);
    int drawYuvOverlayFilteredBlurred(const VideoFrameYuv420 &frame, int scaleMode, int x, int y, int w, int h,
                                      int canvasW, int canvasH, const DrawTransform &transform, int blurType,
                                      double blurStrength, double blurCenterX, double blurCenterY,
                                      const std::string &lutPath);
    int drawYuvOverlayMasked(const VideoFrameYuv420 &frame, int scaleMode, int x, int y, int w, int h, int canvasW,
                             int canvasH, const DrawTransform &transform, const MaskModel &mask);
    int drawYuvOverlayMaskedChromaKeyFilteredBlurred(const VideoFrameYuv420 &frame, int scaleMode, int x, int y,
                                                     int w, int h, int canvasW, int canvasH,
                                                     const DrawTransform &transform, const MaskModel &mask,
                                                     int blurType, double blurStrength, double blurCenterX,
                                                     double blurCenterY, const std::string &lutPath);
    int drawYuvOverlayMaskedFilteredBlurred(const VideoFrameYuv420 &frame, int scaleMode, int x, int y, int w,
                                            int h, int canvasW, int canvasH, const DrawTransform &transform,
                                            const MaskModel &mask, int blurType, double blurStrength,
                                            double blurCenterX, double blurCenterY, const std::string &lutPath);
    // Full-canvas forms: the overlay form at (0, 0, canvasW, canvasH).
    int drawYuvFullscreenBlurred(const VideoFrameYuv420 &frame, int scaleMode, int canvasW, int canvasH,
                                 DrawTransform transform, int blurType, double blurStrength, double blurCenterX,
                                 double blurCenterY);
    int drawYuvFullscreenFiltered(const VideoFrameYuv420 &frame, int scaleMode, int canvasW, int canvasH,
                                  DrawTransform transform, const std::string &lutPath);
    int drawYuvFullscreenFilteredBlurred(const VideoFrameYuv420 &frame, int scaleMode, int canvasW, int canvasH,
                                         DrawTransform transform, int blurType, double blurStrength,
                                         double blurCenterX, double blurCenterY, const std::string &lutPath);
    int drawYuvFullscreenMasked(const VideoFrameYuv420 &frame, int scaleMode, int canvasW, int canvasH,
                                DrawTransform transform, const MaskModel &mask);
    int drawYuvFullscreenMaskedFiltered(const VideoFrameYuv420 &frame, int scaleMode, int canvasW, int canvasH,
                                        DrawTransform transform, const MaskModel &mask, const std::string &lutPath);

    // --- the combined premultiplied RGBA draws ------------------------------------
    // drawRgbaPremulOverlay with the same passes and nesting as the YUV family.
    int drawRgbaPremulOverlayBlurred(const uint8_t *pixels, int srcW, int srcH, int dstX, int dstY, int dstW,
                                     int dstH, int canvasW, int canvasH, const DrawTransform &transform,
                                     int blurType, double blurAmount, double blurCenterX, double blurCenterY);
    int drawRgbaPremulOverlayChromaKey(const uint8_t *pixels, int srcW, int srcH, int dstX, int dstY, int dstW,
                                       int dstH, int canvasW, int canvasH, const DrawTransform &transform);
    int drawRgbaPremulOverlayChromaKeyBlurred(const uint8_t *pixels, int srcW, int srcH, int dstX, int dstY,
                                              int dstW, int dstH, int canvasW, int canvasH,
                                              const DrawTransform &transform, int blurType, double blurAmount,
                                              double blurCenterX, double blurCenterY);
    int drawRgbaPremulOverlayChromaKeyFilteredBlurred(const uint8_t *pixels, int srcW, int srcH, int dstX, int dstY,
                                                      int dstW, int dstH, int canvasW, int canvasH,
                                                      const DrawTransform &transform, int blurType,
                                                      double blurAmount, double blurCenterX, double blurCenterY,
                                                      const std::string &lutPath);
    int drawRgbaPremulOverlayFiltered(const uint8_t *pixels, int srcW, int srcH, int dstX, int dstY, int dstW,
                                      int dstH, int canvasW, int canvasH, const DrawTransform &transform,
                                      const std::string &lutPath);
    int drawRgbaPremulOverlayFilteredBlurred(const uint8_t *pixels, int srcW, int srcH, int dstX, int dstY,
                                             int dstW, int dstH, int canvasW, int canvasH,
                                             const DrawTransform &transform, int blurType, double blurAmount,
                                             double blurCenterX, double blurCenterY, const std::string &lutPath);
    int drawRgbaPremulOverlayMasked(const uint8_t *pixels, int srcW, int srcH, int dstX, int dstY, int dstW,
                                    int dstH, int canvasW, int canvasH, const DrawTransform &transform,
                                    const MaskModel &mask, const MaskModel *animMask = nullptr);
    int drawRgbaPremulOverlayMaskedChromaKeyFilteredBlurred(const uint8_t *pixels, int srcW, int srcH, int dstX,
                                                            int dstY, int dstW, int dstH, int canvasW, int canvasH,
                                                            const DrawTransform &transform, const MaskModel &mask,
                                                            int blurType, double blurAmount, double blurCenterX,
                                                            double blurCenterY, const std::string &lutPath);
    int drawRgbaPremulOverlayMaskedFilteredBlurred(const uint8_t *pixels, int srcW, int srcH, int dstX, int dstY,
                                                   int dstW, int dstH, int canvasW, int canvasH,
                                                   const DrawTransform &transform, const MaskModel &mask,
                                                   int blurType, double blurAmount, double blurCenterX,
                                                   double blurCenterY, const std::string &lutPath);

    // --- in-place passes on a plate -------------------------------------------------
    // The caller binds, for drawing, the framebuffer whose colour attachment
    // is tex (texW x texH, premultiplied). The filter works on the whole
    // texture, the cutout and mask on the part of (dstX, dstY, dstW, dstH)
    // that lies on it; each replaces those pixels with its result, and leaves
    // them untouched when it returns non-zero. 0 done, -1 bad inputs, -2
    // scratch failure, -7 nothing to do or the pass cannot run.
    int applyFilterToRgbaTexture(uint32_t tex, int texW, int texH, const std::string &lutPath);
    int applyCutoutToRgbaTexture(uint32_t tex, int texW, int texH, int dstX, int dstY, int dstW, int dstH,
                                 int scaleMode, const SrcCrop &crop, const DrawTransform &transform);
    int applyMaskToRgbaTexture(uint32_t tex, int texW, int texH, int dstX, int dstY, int dstW, int dstH,
                               const MaskModel &mask, float extraRotDeg, int aspectW, int aspectH);

    // --- effects -----------------------------------------------------------------
    // A frame with a basic effect (preset motion or flash) of kind fxType at
    // progress; kind 1000 is the plain picture. dstW < 1 means the whole
    // canvas (cleared first). out* receive the rectangle drawn (may be null).
    // 0, or -1 not initialised, -2 bad frame, -3 bad canvas, -4 program
    // missing, -5 scratch failure.
    int drawFxBasic(const VideoFrameYuv420 &frame, int fxType, float progress, int scaleMode, int canvasW,
                    int canvasH, int64_t lengthUs, int64_t loopLengthUs, float intensity, int dstX, int dstY,
                    int dstW, int dstH, float rotationDeg, int unrotatedWidth, int unrotatedHeight, bool flipX,
                    bool flipY, const SrcCrop *crop, int blurType, double blurAmount, double blurCenterX,
                    double blurCenterY, int *outX = nullptr, int *outY = nullptr, int *outW = nullptr,
                    int *outH = nullptr);
    // A frame through the evaluated layers of an effect script: each layer's
    // kernels run on the plain picture, the layers meet through their blend
    // modes, and the result lands on the drawn rectangle "over" the target.
    int drawFxV2(const VideoFrameYuv420 &frame, const FxEvalResult &effect, int scaleMode, int canvasW, int canvasH,
                 int dstX, int dstY, int dstW, int dstH, float rotationDeg, int unrotatedWidth, int unrotatedHeight,
                 bool flipX, bool flipY, const SrcCrop &crop, int blurType, double blurAmount, double blurCenterX,
                 double blurCenterY);

    // --- magnifier and mosaic (over a captured backdrop) -------------------------------
    // 0, -1 not initialised, -2 no texture or empty rectangle (or, for the
    // blur mosaic, no scratch), -7 program missing.
    int drawMagnifier(uint32_t backdropTex, int backdropW, int backdropH, int dstX, int dstY, int dstW, int dstH,
                      int canvasH, double zoomScale, float opacity, uint32_t maskTex, bool useZoomBorder,
                      float borderR, float borderG, float borderB, float borderA, double borderScaleRatio,
                      const DrawTransform &transform);
    int drawMagnifierCover(uint32_t coverTex, int canvasH, int dstX, int dstY, int dstW, int dstH, float opacity,
                           const DrawTransform &transform);
    int drawMagnifierSdfBorder(uint32_t sdfTex, int canvasH, int dstX, int dstY, int dstW, int dstH,
                               float strokeHalfWidthPx, float borderR, float borderG, float borderB, float borderA,
                               float opacity, const DrawTransform &transform);
    int drawMosaicPixelate(uint32_t backdropTex, int backdropW, int backdropH, int dstX, int dstY, int dstW,
                           int dstH, int canvasH, int style, double cellPx, float opacity, uint32_t maskTex);
    int drawMosaicBlur(uint32_t backdropFbo, int dstX, int dstY, int dstW, int dstH, int canvasW, int canvasH,
                       double sigmaPx, float opacity, uint32_t maskTex);

    // Textures of SVG text, cached per text until shutdown; 0 when the text is
    // empty or cannot be rendered. shapeTextureFor is mirrored vertically (the
    // custom mask), the others are not (magnifier lens and mosaic mask, cover,
    // and the distance field of the magnifier's border).
    uint32_t shapeTextureFor(const std::string &svg);
    uint32_t maskTextureFor(const std::string &svg);
    uint32_t coverTextureFor(const std::string &svg);
    uint32_t sdfBorderTextureFor(const std::string &svg);
    // The built-in shape picture of a mask type (5..24) from the mask-shape
    // folder, cached per type; 0 for other types or a missing file.
    uint32_t builtinShapeTexture(int maskType);
    // A picture file as a premultiplied mipmapped texture, cached by path, size
    // and modification time; 0 when it cannot be loaded.
    uint32_t resolveOverlayImageTexture(const std::string &path);

    // Logs an unrecognised effect kind once per kind for this primitive (until shutdown).
    void warnFxV2UnknownKindOnce(int kind);

    struct Impl;

private:
    std::unique_ptr<Impl> impl_;
};

// Stem of the built-in shape file of a mask type (4..24), or null.
const char *maskShapeName(int maskType);
// SVG path data of a built-in shape from "mask_shapes" beside the executable,
// for drawing mask handles; "" when there is none.
std::string maskShapePathData(int maskType);
// Same, reading from the given mask-shape folder.
std::string maskShapePathDataIn(const std::filesystem::path &maskShapesDir, int maskType);

// True when any adjustment or HSL value is non-zero (or not a number).
bool hasAdjustments(const float *adjust12, const float *hsl24);

// Stroke sizes of a cutout outline in pixels of a picture layerWidth wide.
float cutoutStrokeSizePx(int type, float size, int layerWidth);
float cutoutStrokeDistancePx(int type, float distance, int layerWidth, float feather, float expand);
float cutoutStrokeReachPx(int type, int layerWidth);

} // namespace jx

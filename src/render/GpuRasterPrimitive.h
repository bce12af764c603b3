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
#include "render/DrawRecords.h"

namespace jx {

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

// Stroke sizes of a cutout outline in pixels of a picture layerWidth wide.
float cutoutStrokeSizePx(int type, float size, int layerWidth);
float cutoutStrokeDistancePx(int type, float distance, int layerWidth, float feather, float expand);
float cutoutStrokeReachPx(int type, int layerWidth);

} // namespace jx

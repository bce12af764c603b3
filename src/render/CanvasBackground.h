#pragma once
// The canvas background of a frame: a solid colour, one of the preset
// vertical gradients, a user image or the clip's own live frame, optionally
// blurred. Blurs run on the CPU on a copy of at most 192 pixels on its long
// edge, which the GPU stretches over the canvas with linear filtering.
//
// Threading: a CanvasBackgroundCache and the descriptions resolved from it
// belong to one renderer and one thread at a time. paintCanvasBackground runs
// with the renderer's GL context current. The other functions keep no state.

#include <array>
#include <cstdint>
#include <string>
#include <unordered_map>
#include <vector>

#include "core/VideoFrameYuv420.h"
#include "render/CanvasBackgroundDesc.h"
#include "render/LayerGeometry.h"
#include "render/PhotoLoader.h"

namespace jx {

class GpuRasterPrimitive;

struct GradientPreset {
    const char *id;
    uint32_t top;    // 0xRRGGBB at position 0
    uint32_t bottom; // 0xRRGGBB at position 1
};
// The 28 preset gradients, "g01" to "g28"; the canvas panel lists the same ids.
extern const std::array<GradientPreset, 28> kGradientPresets;

// Per-renderer state of resolveCanvasBackground: loaded images and gradient
// ramps (kept for the cache's life) and the last blurred pictures.
struct CanvasBackgroundCache {
    std::unordered_map<std::string, RgbaPremulImage> images;
    std::unordered_map<std::string, RgbaPremulImage> gradients;

    // Blurred live picture and what it was made from.
    std::vector<uint8_t> liveBytes;
    int liveWidth = 0;
    int liveHeight = 0;
    std::vector<uint8_t> liveScratch;
    int64_t liveFrameKey = -1;
    std::string liveSourceKey;
    int liveBlur = -1;
    const uint8_t *liveBasePixels = nullptr;
    int liveBaseWidth = 0;
    int liveBaseHeight = 0;

    // Blurred image picture, rebuilt on every resolve that needs it.
    std::vector<uint8_t> imageBytes;
    int imageWidth = 0;
    int imageHeight = 0;
    std::vector<uint8_t> imageScratch;
};

// A picture file, premultiplied RGBA, at most 1920 on either side.
bool loadBackgroundImage(const std::string &path, std::vector<uint8_t> &out, int &width, int &height);
// The 1 x 64 ramp of a preset gradient, top row first; false for an unknown id.
bool rasterizeGradientPreset(const std::string &id, std::vector<uint8_t> &out, int &width, int &height);
// A small blurred copy of an RGBA picture (at most 192 on its long edge when
// blurred, 960 when not; never enlarged).
bool downscaleBlurRgba(const uint8_t *pixels, int width, int height, int blurRadius, std::vector<uint8_t> &out,
                       int &outWidth, int &outHeight, std::vector<uint8_t> &scratch);
// A small blurred RGB copy of a planar 4:2:0 or NV12 frame (192 or 960 on its long edge).
bool yuvFrameToBlurredRgba(const VideoFrameYuv420 &frame, int blurRadius, std::vector<uint8_t> &out, int &outWidth,
                           int &outHeight, std::vector<uint8_t> &scratch);
// Three box passes over R, G and B of an RGBA picture; alpha untouched.
void boxBlurRgb(std::vector<uint8_t> &pixels, int width, int height, int radius, std::vector<uint8_t> &scratch);
// The box radius a blur setting (0..100) gives on a picture capped at edgeCap.
int backgroundBoxRadius(int edgeCap, int blurRadius);

// Fills out from a clip's background; the pictures it points at live in cache.
CanvasBackgroundDesc &resolveCanvasBackground(CanvasBackgroundCache &cache, CanvasBackgroundDesc &out, int type,
                                              uint32_t color, int blurRadius, const std::string &imagePath,
                                              const std::string &gradientId, const VideoFrameYuv420 *liveFrame,
                                              const uint8_t *basePixels, int baseWidth, int baseHeight,
                                              int64_t frameKey, const std::string *sourceKey);

// The rectangle (x, y, w, h, top-left origin) where a picture covers the
// canvas, centred; for quarter turns the transform's unrotated size is set.
PixelRect backgroundCoverRect(int canvasW, int canvasH, int pictureW, int pictureH, DrawTransform &transform);

// Paints desc over the whole bound framebuffer of canvasW x canvasH.
int paintCanvasBackground(GpuRasterPrimitive &primitive, int canvasW, int canvasH, const CanvasBackgroundDesc &desc);

} // namespace jx

#pragma once
// The arithmetic of the overlay passes that needs no GL: blur parameters and
// margins, the part of a destination that can reach the canvas, cutout radii
// and stroke styles, and the plan of the cutout distance field.

#include <cstdint>
#include <vector>

namespace jx {

// Largest side of any scratch target.
inline constexpr int kMaxScratchSide = 8192;

// Reduces w x h so that its longer side is at most 8192 (each side scaled by
// 8192 / longer side, truncated, at least 1).
void clampScratchSize(int &w, int &h);

// What one blur of an overlay does.
struct BlurSetup {
    bool applies = false;     // false: no blur (amount <= 0 or NaN, or an unknown type)
    int32_t blurType = 0;
    float sigmaPx = 0.0f;     // gaussian
    float blurSize = 0.0f;    // motion
    float intensity = 0.0f;   // zoom
    int32_t padX = 0;         // margin around the visible part that the blur reads
    int32_t padY = 0;
    bool wholeDestination = false; // zoom works on the whole destination
};
BlurSetup blurSetupFor(int32_t blurType, double blurAmount, int32_t dstW, int32_t dstH);

// A rectangle in canvas pixels, origin top-left.
struct PixelRect {
    int32_t x = 0;
    int32_t y = 0;
    int32_t w = 0;
    int32_t h = 0;
    bool empty() const { return w <= 0 || h <= 0; }
    bool operator==(const PixelRect &) const = default;
};

// The part of the destination that lies on the canvas, grown by the margin
// on each side but never beyond the destination; empty when nothing of the
// destination is on the canvas.
PixelRect passRegion(int32_t dstX, int32_t dstY, int32_t dstW, int32_t dstH, int32_t canvasW, int32_t canvasH,
                     int32_t padX, int32_t padY);

// Cutout radii in destination pixels (0..32).
int cutoutFeatherPx(float feather);
int cutoutExpandPx(float expand);
// Stroke style with the styles that draw nothing (2, 4, <0, >9) folded to 0.
int normaliseCutoutStrokeStyle(int style);
inline bool strokeUsesDistanceField(int style) {
    return style == 1 || style == 3 || style == 6 || style == 7 || style == 8;
}

// Size and propagation steps of the cutout distance field of a matte.
struct CutoutSdfPlan {
    int32_t sdfW = 0;
    int32_t sdfH = 0;
    float pxPerTexel = 1.0f;
    std::vector<int32_t> steps; // descending powers of two ending in 1
};
CutoutSdfPlan cutoutSdfPlan(int32_t matteW, int32_t matteH, float maxDistPx);

} // namespace jx

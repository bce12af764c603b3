#pragma once
// Paints one clip with its whole look (crop, blur, filter, chroma key, mask,
// cutout, effect script, border, mockup decorations) into a clip plate, so the
// compositor can draw the plate as one picture or blend two plates in a
// transition.
//
// Every rectangle and length here is in plate pixels (callers convert from
// the canvas with the plate pool's conversions), and the plate's size is the
// canvas size of every draw. The painters clear the plate to transparent,
// draw, and put back the framebuffer binding, viewport and scissor state they
// found, whatever the result. They neither acquire nor release the plate.
//
// Threading: the GL thread of the backend owning the plate, context current.

#include <array>
#include <cstdint>

#include "core/VideoFrameYuv420.h"
#include "project/EffectStates.h"
#include "render/CanvasBackgroundDesc.h"
#include "render/DrawRecords.h"
#include "render/LayerStack.h"
#include "render/PixelRect.h"

namespace jx {

class GpuRasterPrimitive;

struct PlateFilterOptions {
    bool enabled = false;
    int64_t filterId = 0;
    float lutIntensity = 1.0f;
    std::array<float, 12> adjust{};
    std::array<float, 24> hsl{};
    const char *lutPath = "";  // the lookup-table file; may be empty
};

struct PlateChromaOptions {
    bool enabled = false;
    float keyRed = 0.0f, keyGreen = 0.0f, keyBlue = 0.0f;
    float intensity = 0.0f, spill = 0.0f;
};

struct PlateCutoutOptions {
    bool enabled = false;
    const VideoFrameYuv420 *matte = nullptr;  // this frame's cutout matte
    float feather = 0.0f, expand = 0.0f;
    int32_t strokeType = 0;
    float strokeSize = 0.0f, strokeDistance = 0.0f;
    float strokeRed = 1.0f, strokeGreen = 1.0f, strokeBlue = 1.0f, strokeAlpha = 1.0f;
};

// The look the painters share. Pointers may be null (the option is off).
struct PlateLook {
    DrawTransform transform;
    SrcCrop crop;
    PixelRect plateRect;  // where the clip lands in the plate
    float opacity = 1.0f;
    int32_t blurType = 0;  // inactive when < 1 or blurStrength <= 0
    double blurStrength = 0.0;
    double blurCenterX = 0.5, blurCenterY = 0.5;
    int32_t borderWidth = 0;  // border value in plate units; 0 none
    uint32_t borderColor = 0; // 0xAARRGGBB
    const PlateFilterOptions *filter = nullptr;
    const PlateChromaOptions *chroma = nullptr;
    const MaskModel *mask = nullptr;      // drawn with the clip
    const MaskModel *animMask = nullptr;  // applied to the finished plate
    const PlateCutoutOptions *cutout = nullptr;
    const char *decorationAbove = nullptr;  // mockup picture files, may be null or empty
    const char *decorationBelow = nullptr;
};

// A decoded frame (video clips, and photos with scripted effects). background
// (may be null) is painted under the clip; fx (may be null) selects the effect
// path. 0; -1 plate not allocated; or the first failing draw's code.
int renderYuvToPlate(GpuRasterPrimitive &gpu, ClipPlate &plate, const VideoFrameYuv420 &frame, int scaleMode,
                     const PlateLook &look, const CanvasBackgroundDesc *background, const ClipFxParams *fx);
// A premultiplied RGBA picture, rows top first (photos, text images).
int renderRgbaToPlate(GpuRasterPrimitive &gpu, ClipPlate &plate, const uint8_t *pixels, int srcWidth,
                      int srcHeight, const PlateLook &look);
// A picture that may already be a texture: drawn directly when nothing in its
// look needs the pixels, else through renderRgbaToPlate (texture 0 included).
int paintClipIntoPlate(GpuRasterPrimitive &gpu, ClipPlate &plate, uint32_t texture, const uint8_t *pixels,
                       int srcWidth, int srcHeight, const PlateLook &look);

} // namespace jx

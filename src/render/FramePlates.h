#pragma once
// The plates a built frame wants painted before it is composed: the two
// sides of its transition, or the layers that need a plate of their own. A
// plain value the frame builder fills and a back-end with a plate pool
// paints; pointers borrow the builder's (or its sources') pictures until the
// next build.

#include <cstdint>
#include <functional>
#include <vector>

#include "render/ClipPlatePainter.h"

namespace jx {

// One clip to paint into a plate: a decoded frame, or a premultiplied RGBA
// picture. look's option pointers are set from the request's own options
// when it is painted.
struct PlateRequest {
    const VideoFrameYuv420 *frame = nullptr;
    const uint8_t *rgba = nullptr;
    int32_t rgbaWidth = 0;
    int32_t rgbaHeight = 0;
    int32_t scaleMode = 0;
    PlateLook look;
    PlateFilterOptions filter;
    PlateChromaOptions chroma;
    MaskModel mask;
    MaskModel animMask;
    ClipFxParams fx; // drawn through the effect when it has one
};

// A layer of the stack drawn from a plate (outside transitions): blend modes,
// masks, borders and placed pictures are painted with the clip's whole look.
struct LayerPlate {
    enum class Layer { Video, Photo, Text } layer = Layer::Video;
    size_t index = 0; // into the stack's list of that layer kind
    PlateRequest request;
};

struct FramePlates {
    bool wanted = false; // the transition's two sides a and b
    PlateRequest a;
    PlateRequest b;
    std::vector<LayerPlate> layers;
};

// The look of a request with its option pointers set from the request's own
// options; valid while the request lives.
PlateLook plateLookOf(const PlateRequest &request);

// A back-end's plate painter: the painted plate of a request, or null.
using PaintPlateFn = std::function<const ClipPlate *(const PlateRequest &request)>;

// Paints the frame's plates and points the stack at them: both sides of a
// transition or neither (a side that needs its own placement then cuts to
// the canvas base, logged under who), and each layer plate that could be
// painted (the others are drawn directly).
void attachFramePlates(LayerStack &stack, const FramePlates &plates, const PaintPlateFn &paint, const char *who);

} // namespace jx

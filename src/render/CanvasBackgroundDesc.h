#pragma once
// What fills the whole canvas before a frame's clip is drawn. Resolved once
// per frame from the clip's background model (resolveCanvasBackground), then
// painted by the backends whenever they clear the canvas or a clip plate.
//
// The description owns nothing: rgba and lutPath borrow the background cache
// and stay valid until the next resolve on that cache; frame borrows the
// caller's live frame for the frame being drawn.

#include <array>
#include <cstdint>

#include "core/VideoFrameYuv420.h"
#include "render/DrawRecords.h"

namespace jx {

struct CanvasBackgroundDesc {
    // 0 solid colour, 1 gradient, 3 image, 4 live frame; anything else
    // (the default 2 included) paints black.
    int32_t type = 2;
    uint32_t color = 0xFF000000u; // 0xAARRGGBB, for type 0; alpha ignored
    const uint8_t *rgba = nullptr; // premultiplied RGBA, rows packed
    int32_t rgbaWidth = 0;
    int32_t rgbaHeight = 0;
    const VideoFrameYuv420 *frame = nullptr; // the live frame drawn unblurred
    int32_t fitMode = 1;                     // 1 covers the canvas
    DrawTransform transform;                 // orientation of the live frame
    bool filterEnabled = false;
    int64_t filterId = 0;
    float filterIntensity = 1.0f;
    std::array<float, 12> adjustValues{};
    std::array<float, 24> hslValues{};
    const char *lutPath = "";
};

} // namespace jx

#pragma once
// The export's drawing surface: an offscreen renderer with its private GL
// context, the compositor drawing a LayerStack into it, and the read-back of
// the composed canvas. A unit of its own so that the compositor's headers stay
// out of the export's project-facing code.
//
// Threading: prepare() on the application thread (or init() on it); then one
// thread calls init, compose, readRgba and shutdown.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "render/ClipPlatePainter.h"

namespace jx {

// One clip to paint into a plate before the frame is composed: a decoded
// frame, or a premultiplied RGBA picture. look's option pointers are set from
// the request's own options when it is painted.
struct ExportPlateRequest {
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
struct ExportLayerPlate {
    enum class Layer { Video, Photo, Text } layer = Layer::Video;
    size_t index = 0; // into the stack's list of that layer kind
    ExportPlateRequest request;
};

// The plates a frame wants painted before it is composed: the two sides of
// its transition, or its layers' own plates.
struct ExportTransitionPlates {
    bool wanted = false;
    ExportPlateRequest a;
    ExportPlateRequest b;
    std::vector<ExportLayerPlate> layers;
};

class ExportRenderTarget {
public:
    ExportRenderTarget();
    ~ExportRenderTarget();
    ExportRenderTarget(const ExportRenderTarget &) = delete;
    ExportRenderTarget &operator=(const ExportRenderTarget &) = delete;

    int prepare();
    int init(int width, int height, const std::string &shaderDir);
    // Paints the transition's plates when wanted (both or neither end up in
    // the stack), draws the stack and returns the frame's plates to the pool;
    // 0 or the compositor's code.
    int compose(LayerStack &stack, const ExportTransitionPlates &plates = {});
    // The picture just composed as RGBA, width * height * 4 bytes, rows top first.
    int readRgba(std::vector<uint8_t> *out);
    // The picture just composed as packed NV12 (limited-range BT.709).
    int readNv12(std::vector<uint8_t> *out);
    void shutdown();

    struct Impl;

private:
    std::unique_ptr<Impl> d_;
};

} // namespace jx

#pragma once
// The whole input of one compositor call: the visible video, photo and text
// layers of one timeline instant, the canvas background and the running
// two-clip transition. A plain value filled fresh per frame by the preview or
// the export pipeline; the compositor only reads it. Frames, pixels and plates
// are borrowed: their owners keep them alive until compose returns.
// Rectangles are canvas pixels, origin top-left, y down.

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "core/VideoFrameYuv420.h"
#include "project/Keyframe.h"
#include "project/EffectStates.h"
#include "render/CanvasBackgroundDesc.h"
#include "render/DrawRecords.h"
#include "render/fx/FxEval.h"

namespace jx {

// Scripted-effect parameters of one layer at its local time, read by the plate
// painter. Rectangles and sizes are in plate pixels once handed to it.
struct ClipFxParams {
    const VideoFrameYuv420 *frame = nullptr;
    const VideoFrameYuv420 *alphaFrame = nullptr;  // luma is the picture's alpha
    int32_t basicKind = 1000;                       // 1000: no basic effect
    std::vector<FxEvalLayer> layers;               // fx_v2 layers, empty: none
    std::array<int32_t, 4> contentRect{0, 0, 0, 0}; // x, y, width, height
    std::array<float, 2> point{0.0f, 0.0f};
    float rotationDeg = 0.0f;
    int32_t unrotatedWidth = 0;
    int32_t unrotatedHeight = 0;
    bool flipX = false;
    bool flipY = false;
    // Passed unchanged to the effect draws: the basic effect's progress,
    // length and loop length and strength, the script's local time.
    float progress = 0.0f;
    int64_t lengthUs = 0;
    int64_t loopLengthUs = 0;
    float intensity = 1.0f;
    float localTimeSeconds = 0.0f;
};

struct VideoLayer {
    const VideoFrameYuv420 *yuv = nullptr;
    int32_t scaleMode = 0;
    int32_t x = 0, y = 0, width = 0, height = 0;
    DrawTransform transform;
    float opacity = 1.0f;
    int32_t blendMode = 0;
    int32_t borderWidth = 0;
    uint32_t borderColor = 0;
    int32_t blurType = 0;
    double blurStrength = 0.0;
    double blurCenterX = 0.5, blurCenterY = 0.5;
    MaskModel mask;
    MaskModel animMask;
    bool filterEnabled = false;
    int64_t filterId = 0;
    float lutIntensity = 1.0f;
    std::string lutPath;
    std::array<float, 12> adjust{};
    std::array<float, 24> hsl{};
    bool chromaEnabled = false;
    std::array<float, 5> chroma{};
    std::array<float, 4> cropRect{0.0f, 0.0f, 1.0f, 1.0f};
    float cropAngleRad = 0.0f;
    const ClipPlate *plate = nullptr;
    ClipFxParams fx;  // for the plate painter only
    int32_t zIndex = 0;

    void copyAdjustments(float *adjust12, float *hsl24) const;
};

// The effect the plate painter draws for a layer at timelineUs. Only the
// first entry of fxList counts. Its window starts at layerStartUs plus the
// entry's localStart and lasts its length (seconds, rounded to microseconds).
// Engaged (true, *out filled) only while timelineUs lies in that window, the
// layer has a valid picture and a rect of positive sides, and the effect is a
// basic one or a script of the registry that gives layers at that time. out
// is reset in every case; its rectangle and sizes are canvas pixels.
bool buildLayerFxParams(const std::vector<FxParameters> &fxList, const VideoLayer &layer, int64_t timelineUs,
                        int64_t layerStartUs, ClipFxParams *out);

// Whether a record asks for an effect draw: a picture with a basic effect, or
// with a script's layers.
bool hasActiveFx(const ClipFxParams &fx);

struct PhotoLayer {
    const uint8_t *pixels = nullptr;
    int32_t imgW = 0, imgH = 0;
    int32_t x = 0, y = 0, width = 0, height = 0;
    DrawTransform transform;
    float opacity = 1.0f;
    int32_t blendMode = 0;
    int32_t borderWidth = 0;
    uint32_t borderColor = 0;
    int32_t blurType = 0;
    double blurStrength = 0.0;
    double blurCenterX = 0.5, blurCenterY = 0.5;
    MaskModel mask;
    MaskModel animMask;
    bool mosaicEnabled = false;
    int32_t mosaicStyle = 1;
    double mosaicSize = 20.0;
    std::string mosaicShape;
    bool magnifierEnabled = false;
    MagnifierModel magnifier;
    bool filterEnabled = false;
    int64_t filterId = 0;
    float lutIntensity = 1.0f;
    std::string lutPath;
    std::array<float, 12> adjust{};
    std::array<float, 24> hsl{};
    bool chromaEnabled = false;
    std::array<float, 5> chroma{};
    std::array<float, 4> cropRect{0.0f, 0.0f, 1.0f, 1.0f};
    float cropAngleRad = 0.0f;
    bool isCanvasBase = false;
    const ClipPlate *plate = nullptr;
    ClipFxParams fx;
    int32_t zIndex = 0;

    void copyAdjustments(float *adjust12, float *hsl24) const;
};

struct TextLayer {
    const uint8_t *pixels = nullptr;
    uint32_t textureId = 0;  // drawn from by the on-screen backend only
    int32_t imgW = 0, imgH = 0;
    int32_t x = 0, y = 0, width = 0, height = 0;
    DrawTransform transform;
    float opacity = 1.0f;
    MaskModel mask;
    MaskModel animMask;
    int32_t blendMode = 0;
    const ClipPlate *plate = nullptr;
};

// The two-clip transition running at this instant. frameA/frameB and
// plateA/plateB belong to the same two clips; for the Overlay family side A
// holds the clip current at the frame time.
struct DualClipTransition {
    bool active = false;
    uint32_t type = 1000;          // wire id; 1000 is None
    float progress = 0.0f;
    // False when a side needs its own placement, which forbids the
    // full-canvas YUV transition draws.
    bool legacyYuvAllowed = true;
    const VideoFrameYuv420 *frameA = nullptr;
    const VideoFrameYuv420 *frameB = nullptr;
    int32_t scaleMode = 0;
    DrawTransform transformA;
    DrawTransform transformB;
    const ClipPlate *plateA = nullptr;
    const ClipPlate *plateB = nullptr;

    // Fills out (constructed with its defaults) for the plate draw of the
    // family from type and progress; false when the family or type gives no
    // usable parameters. family and progress are written in every case.
    bool fillPlateParams(int family, PlateTransitionParams *out) const;
};

struct LayerStack {
    std::vector<VideoLayer> videos;
    std::vector<PhotoLayer> photos;
    std::vector<TextLayer> texts;
    CanvasBackgroundDesc background;
    std::array<uint8_t, 4> transitionColor{0, 0, 0, 0};  // premultiplied R, G, B, A
    DualClipTransition transition;
};

// The tests the compositor makes on the stack's contents.
bool isFrameValid(const VideoFrameYuv420 *frame);
// Shape masks 1..24 and the custom SVG shape 5001; every other type is unmasked.
bool isLayerMasked(const MaskModel &mask);
bool isPlateUsable(const ClipPlate *plate);
bool isDrawable(const PhotoLayer &layer);
bool isDrawable(const TextLayer &layer);
bool isDrawable(const VideoLayer &overlay);
bool hasCanvasBasePhoto(const LayerStack &stack);

} // namespace jx

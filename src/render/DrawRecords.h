#pragma once
// The plain records the raster primitives' draws take: the placement of one
// overlay, the scale modes, the blur arguments and the parameters of the plate
// transition draw. The decoded picture itself is core's VideoFrameYuv420.

#include <array>
#include <cstdint>
#include <limits>

namespace jx {

// Placement of one overlay draw inside its destination rectangle. When both
// unrotated sides are set (>= 1) the destination is the rotated picture's
// bounding box and no scale-mode fitting happens; otherwise the scale mode fits
// the picture into the destination.
struct DrawTransform {
    bool flipX = false;
    bool flipY = false;
    float rotationDeg = 0.0f;
    int32_t unrotatedWidth = 0;   // canvas pixels before rotation
    int32_t unrotatedHeight = 0;
    float rotPivotX = 0.5f;       // normalised over the destination
    float rotPivotY = 0.5f;
    float anchorX = 0.5f;         // where the picture's centre sits, normalised
    float anchorY = 0.5f;
    float reservedX = 0.5f;       // carried for the callers, read by no draw
    float reservedY = 0.5f;

    bool hasUnrotatedSize() const { return unrotatedWidth >= 1 && unrotatedHeight >= 1; }
};

// How a picture fills its destination without an unrotated size. Any other
// value behaves as fill.
enum ScaleMode : int32_t { kScaleFit = 0, kScaleFill = 1, kScaleStretch = 2 };

// Blur arguments of the blurred draws.
enum BlurType : int32_t { kBlurNone = 0, kBlurGaussian = 1, kBlurMotionH = 2, kBlurMotionV = 3, kBlurZoom = 4 };

// Values of one blur pass.
struct BlurPassParams {
    float sigmaPx = 0.0f;    // gaussian sigma in texture pixels
    float blurSize = 0.0f;   // directional blur length
    float intensity = 0.0f;  // zoom blur strength
    float centerX = 0.5f;    // zoom centre, normalised, y from the top
    float centerY = 0.5f;
};

struct ZoomTransitionParams {
    float aScale = 1.0f;
    float aBlurStep = 0.0f;
    float aRotRadFx = 0.0f;
    float aSlabbyRad = 0.0f;
    std::array<float, 2> aSoulShift{0.0f, 0.0f};
    float bScale = 1.0f;
    float bBlurStep = 0.0f;
    float bRotRadFx = 0.0f;
    float bSlabbyRad = 0.0f;
    std::array<float, 2> bSoulShift{0.0f, 0.0f};
    float slabbyRadiusUV = 0.778f;
};

struct RotateTransitionParams {
    float aScale = 1.0f;
    float aAngleRad = 0.0f;
    float aBlurAngleRad = 0.0f;
    float bScale = 1.0f;
    float bAngleRad = 0.0f;
    float bBlurAngleRad = 0.0f;
    std::array<float, 2> rotPivot{0.5f, 0.5f};
    std::array<float, 2> blurCenter{0.5f, 0.5f};
};

struct ShakeTransitionParams {
    std::array<float, 2> translateUV{0.0f, 0.0f};
    std::array<float, 2> motionBlurOffsetUV{0.0f, 0.0f};
};

// Parameters of the plate transition draw; each field feeds the uniform of the
// same name with the prefix "u_".
struct PlateTransitionParams {
    int32_t family = 0;
    float progress = 0.0f;
    std::array<float, 2> direction{0.0f, 0.0f};
    float softness = 0.02f;
    int32_t curtainMode = 0;
    bool pushMode = false;
    int32_t variant = 0;
    float blurStrength = 0.01f;
    float blockMax = 50.0f;
    ZoomTransitionParams zoom;
    RotateTransitionParams rotate;
    ShakeTransitionParams shake;
};

// One canvas-sized layer a clip is painted into before it is composited.
struct ClipPlate {
    uint32_t fbo = 0;
    uint32_t texture = 0;
    int32_t width = 0;
    int32_t height = 0;
    bool allocated = false;
    uint64_t contentKey = 0;
};

// The source crop of a picture: left, top, right, bottom in 0..1 and the
// angle the crop is turned by.
struct SrcCrop {
    std::array<float, 4> srcRect{0.0f, 0.0f, 1.0f, 1.0f};
    float cropAngleRad = 0.0f;
};

// A viewport in GL's bottom-up convention.
struct GlViewport {
    int32_t x = 0;
    int32_t y = 0;
    int32_t width = 0;
    int32_t height = 0;
    bool operator==(const GlViewport &) const = default;
};

// True when |degrees| modulo 180 lies strictly between 45 and 135: the picture
// is turned about a quarter and its sides swap for aspect purposes.
bool isQuarterTurn(float degrees);

// The rectangle a frame of frameW x frameH occupies on a canvas of canvasW x
// canvasH under the scale mode (0 fit, 2 stretch, anything else fill), centred;
// the frame's sides swap for a quarter-turned transform. Fill extends beyond
// the canvas (negative x or y).
GlViewport fittedViewport(int32_t frameW, int32_t frameH, int32_t canvasW, int32_t canvasH, int32_t scaleMode,
                          float rotationDeg);

// A top-left-origin rectangle of a target of height targetH as a GL viewport.
inline GlViewport toGlViewport(int32_t x, int32_t y, int32_t w, int32_t h, int32_t targetH) {
    return {x, targetH - y - h, w, h};
}

} // namespace jx

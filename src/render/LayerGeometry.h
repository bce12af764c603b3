#pragma once
// Where a layer lands on the output canvas, and how canvas coordinates map to
// the preview item on screen. Preview, cover and export place every clip,
// photo and text through these same functions, so they agree to the pixel.
//
// Pure functions: no state, no allocation, no GL; safe on any thread.
//
// Scale modes are the project's: 1000 fit, 1001 fill, 1002 a third mode each
// function treats as it says. Offsets are in a 375-unit reference width: one
// unit is canvas width / 375 pixels on both axes.

#include <cstdint>

#include <QPointF>
#include <QRectF>

#include "project/SliceRecords.h"
#include "render/PixelRect.h"

namespace jx {

struct AnimationState;

// Where a text block is anchored on the canvas. Text items and text layers
// carry these fields; textAnchorOf copies them from either.
struct TextAnchor {
    int anchorBox = 1; // 0 top edge, 2 bottom edge, other: the anchor point
    double posXNorm = 0.5;
    double posYNorm = 0.85;
    double anchorPointX01 = 0.5;
    double anchorPointY01 = 0.5;
};
template <typename Record>
TextAnchor textAnchorOf(const Record &r) {
    return {r.anchorBox, r.posXNorm, r.posYNorm, r.anchorPointX01, r.anchorPointY01};
}

struct LayerBounds {
    PixelRect bounds;             // axis-aligned box of the rotated layer
    bool rotatedOrCropped = false;
    int32_t unrotatedWidth = 0;   // set only when rotatedOrCropped
    int32_t unrotatedHeight = 0;
};

// True when the crop keeps the whole source (every edge within 0.0005).
bool isFullCrop(const CropRectF &crop);
// Content of contentW x contentH fitted into boxW x boxH and centred, in
// doubles; the zero rect for unusable sizes.
QRectF fitRectCentered(double contentW, double contentH, double boxW, double boxH);

PixelRect fitAspectInRect(PixelRect rect, double aspect);
PixelRect fillAspectInRect(PixelRect rect, double aspect);
PixelRect scaleModeRectForAspect(PixelRect rect, int scaleMode, double aspect);
PixelRect fitSizeInRect(PixelRect rect, int contentWidth, int contentHeight);
PixelRect fillSizeInRect(PixelRect rect, int contentWidth, int contentHeight);
PixelRect fitRectInCanvas(int canvasWidth, int canvasHeight, int contentWidth, int contentHeight);
PixelRect fitContentInRect(PixelRect rect, int contentWidth, int contentHeight);
PixelRect scaleModeRect(PixelRect rect, int contentWidth, int contentHeight, int scaleMode);
// The overlay square in the top-right corner of area, one step further in per index.
PixelRect cornerSquareRect(PixelRect area, int index);
// First placement of an inserted overlay; advances *cascadeCounter (may be
// null) when the overlay does not cover the canvas.
PixelRect defaultOverlayRect(bool coversCanvas, int scaleMode, int canvasWidth, int canvasHeight, double aspect,
                             int *cascadeCounter);
PixelRect clipBaseRectPx(int canvasWidth, int canvasHeight, int sourceWidth, int sourceHeight, int scaleMode,
                         const CropRectF &crop, const TransformModel &transform);
// baseRect scaled, anchored and offset by the transform; rotation is not applied.
PixelRect applyTransformToRect(PixelRect canvasRect, PixelRect baseRect, const TransformModel &transform);
// The axis-aligned box of rect turned by degrees about its centre.
PixelRect rotatedBoundingRect(PixelRect rect, double degrees);
// rect scaled about its centre by the motion scale and moved by the motion
// translation (fractions of the canvas; positive y is up).
PixelRect transformLayerRect(PixelRect rect, const AnimationState &motion, int canvasW, int canvasH);
LayerBounds layerBoundsPx(int canvasWidth, int canvasHeight, int sourceWidth, int sourceHeight,
                          const TransformModel &transform, const CropRectF &crop, bool fill);
// True when the clip must be painted through a plate before it is blended.
bool needsClipPlate(const TransformModel &transform, const CropRectF &crop, int borderWidth, int blurType);

QRectF letterboxCanvasRect(int itemWidth, int itemHeight, int canvasWidth, int canvasHeight);
QPointF canvasNormToPreviewPx(double nx, double ny, int itemWidth, int itemHeight, int canvasWidth, int canvasHeight);
QPointF previewPxToCanvasNorm(double px, double py, int itemWidth, int itemHeight, int canvasWidth, int canvasHeight);
QRectF canvasRectToPreviewPx(PixelRect rect, int itemWidth, int itemHeight, int canvasWidth, int canvasHeight);

// A text raster of rectWidth x rectHeight whose anchoring box is refWidth x
// refHeight (0: the raster itself); offsets in canvas pixels.
PixelRect textLayerRectPx(int canvasWidth, int canvasHeight, int rectWidth, int rectHeight, const TextAnchor &style,
                          int refWidth, int refHeight, double offsetXPx, double offsetYPx);
PixelRect alignSubtitleRectY(PixelRect rect, int anchorBox, double posYNorm, int canvasHeight, double refHeight,
                             double offsetYPx, double anchorPointY01);

} // namespace jx

#pragma once
// Where the preview's view model finds a layer on the canvas (selection
// frames, handles, hit tests, in-place text editing): the placement of overlay
// videos, photos, the main video, texts and title templates in canvas pixels.
// The pictures themselves are placed by the shared frame builder. No GL.

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "core/VideoSlotPool.h"
#include "render/LayerStack.h"
#include "render/PhotoLoader.h"
#include "render/PixelRect.h"
#include "ui/editor/preview/PreviewPhotoYuvCache.h"

#include <QPointF>

namespace jx {

struct CompositionLayer;
struct CropRectF;
struct TransformModel;

// Source size w x h reduced by the crop, each side at least 1.
void croppedSize(const CropRectF &crop, int w, int h, int *outW, int *outH);

// Where a layer lands on a W x H canvas. One set of rules serves drawing, hit
// testing and the selection frame, so what is drawn is what is hit.
struct PlacedRect {
    PixelRect rect;         // final box on the canvas (rotated bounds, motion applied)
    PixelRect transformed;  // the transformed rect before rotation and motion
    // The clip's own box with motion applied, before it is turned by
    // `rotation` about its centre: the frame drawn around the clip, and the
    // shape a point must fall in to hit it. Quarter turns are already in its size.
    PixelRect frame;
    double rotation = 0.0;  // degrees besides the quarter turns
    bool ok() const { return rect.width >= 1 && rect.height >= 1; }
};
// An overlay video with a picture of picW x picH (0 x 0: unknown) at cascade index i.
PlacedRect placeOverlayVideo(const CompositionLayer &l, int picW, int picH, int W, int H, int cascadeIndex);
// A photo with an image of imgW x imgH; advances *cascade for cascaded squares.
PlacedRect placePhoto(const CompositionLayer &l, int imgW, int imgH, int W, int H, int *cascade);
// The main-track video: the whole canvas fitted or filled, or its placed bounds.
PlacedRect placeMainVideo(const CompositionLayer &l, int picW, int picH, int W, int H);
// A plain text whose raster is rasterW x rasterH: anchored by its style,
// shifted by its offsets, scaled about its centre and turned by its transform.
PlacedRect placeText(const CompositionLayer &l, int rasterW, int rasterH, int W, int H);
// A composed title template of imageW x imageH: centred on its style's
// normalised position, then moved, scaled and turned by its transform.
PlacedRect placeTemplate(const CompositionLayer &l, int imageW, int imageH, int W, int H);
// True when a text's transform places it (moved or offset) rather than its
// style's anchor; its scale and rotation alone do not.
bool textTransformEngaged(const TransformModel &t);
// The position (normalised canvas) that puts the placed text's centre at
// centre (canvas pixels): the style's, or the transform's when
// transformPosition is set.
QPointF textPositionForCentre(const CompositionLayer &l, int rasterW, int rasterH, int W, int H, QPointF centre,
                              bool transformPosition);

} // namespace jx

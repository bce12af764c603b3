#pragma once
// The overlay steps of the preview's layer assembly: every overlay video of
// the frame becomes a video record of the stack (its decoded picture, placed
// on the canvas), every photo a photo record (its cached RGBA image, placed
// the same way). A layer without a usable picture is left out of this frame,
// never replaced by a placeholder. Render thread; no GL.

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

struct OverlayInputs {
    bool mainIsPhoto = false;
    bool noMainVideo = false;
    int64_t frameUs = 0;
    int canvasWidth = 1920;
    int canvasHeight = 1080;
    VideoSlotPool *slots = nullptr;
    // Takes a new picture into slot for the layer at the frame time.
    std::function<bool(uint64_t slot, const CompositionLayer &)> fetch;
};

// Appends one record per overlay video that has a picture of its own clip.
void appendPipVideos(LayerStack &stack, const std::vector<const CompositionLayer *> &videoLys,
                     const OverlayInputs &in);

struct PhotoInputs {
    bool mainIsPhoto = false;
    int64_t frameUs = 0;
    int canvasWidth = 1920;
    int canvasHeight = 1080;
    // The photo's premultiplied image for this frame, or null while it decodes.
    std::function<std::shared_ptr<const RgbaPremulImage>(const CompositionLayer &)> image;
    // Keeps every image drawn this frame alive until the compose returns.
    std::vector<std::shared_ptr<const RgbaPremulImage>> *held = nullptr;
    // The photo's 4:2:0 frame for its effect, or null while it converts;
    // asked only for photos with effects. Entries used are kept in heldYuv.
    std::function<PreviewPhotoYuvCache::EntryPtr(const CompositionLayer &)> yuv;
    std::vector<PreviewPhotoYuvCache::EntryPtr> *heldYuv = nullptr;
    // The last good image of each recoloured photo, by uuid (pruned here).
    std::map<std::string, std::shared_ptr<const RgbaPremulImage>> *lastGoodVariants = nullptr;
};

void appendPhotos(LayerStack &stack, const std::vector<const CompositionLayer *> &photoLys, const PhotoInputs &in);

} // namespace jx

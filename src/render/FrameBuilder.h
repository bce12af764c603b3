#pragma once
// The one place that decides what a frame shows. From a description of the
// timeline (the composition layers, the transition windows, the canvas) and a
// time it brings the layers' animated values to that time, chooses what is
// drawn, where, in which order, with which plates, transitions, masks, texts,
// effects and canvas background, and hands the result to a back-end as a
// LayerStack plus the plates it wants painted. The export, the preview and the
// cover differ only in their back-end and in how pictures are obtained, which
// sits behind IFrameSources.
//
// Adding a layer field: add it to CompositionLayer (project) and, where it
// changes the picture, read it here; no other record copies layer fields.
//
// Threading: one builder per thread; the sources are called on that thread.
// Pointers inside the stack and the plates borrow this builder's and its
// sources' pictures; they stay valid until the next build.

#include <array>
#include <cstdint>
#include <memory>
#include <vector>

#include "core/VideoFrameYuv420.h"
#include "project/CompositionLayer.h"
#include "render/FramePlates.h"
#include "render/LayerStack.h"
#include "render/PhotoLoader.h"
#include "render/PixelRect.h"

namespace jx {

struct CanvasBackgroundCache;
class TextRasterizer;

// Everything the builder needs to know about a timeline. Layer indexes are
// the identity the sources are asked by.
struct FrameDescription {
    int32_t width = 0;  // the canvas in pixels; 0 builds no pictures
    int32_t height = 0;
    int32_t fitMode = 0; // the black base's fit when no clip is on the main track
    std::vector<CompositionLayer> layers;       // in layer order
    std::vector<TransitionWindow> transitions;  // the first one that holds t counts
};

// Where the builder's pictures come from: the export decodes into a slot pool,
// the preview asks its frame provider, the cover reads single frames.
class IFrameSources {
public:
    virtual ~IFrameSources() = default;
    // The picture of a video layer nearest sourceUs, kept in slot (layer
    // slots count from 0; a transition's hidden side asks the slot after the
    // layers'); null when there is none.
    virtual const VideoFrameYuv420 *videoFrame(size_t slot, const CompositionLayer &layer, int64_t sourceUs) = 0;
    // A photo layer's premultiplied picture at timeline time tUs (animated
    // photos change with it); null when it cannot be loaded.
    virtual const RgbaPremulImage *photoImage(int32_t index, const CompositionLayer &layer, int64_t tUs) = 0;
    // The same picture as a 4:2:0 frame (transitions and effects draw it).
    virtual const VideoFrameYuv420 *photoYuv(int32_t index, const CompositionLayer &layer, int64_t tUs) = 0;
    // Its alpha as the luma of a 4:2:0 frame, for effects; null when opaque.
    virtual const VideoFrameYuv420 *photoAlpha(int32_t index, const CompositionLayer &layer, int64_t tUs) = 0;
    // True when a picture that is not there yet is normal (the preview's
    // decoders catch up while it draws); false when every picture must be
    // there (the export decodes each one before the frame), so a missing one
    // is a fault worth a warning.
    virtual bool picturesMayArriveLate() const { return false; }
};

// The layers of one instant, as indexes into the description's layers.
struct FrameLists {
    std::vector<int32_t> active; // every layer on screen, drawing order
    std::vector<int32_t> videos; // the video side of a cross is the one on screen
    std::vector<int32_t> photos; // photo sides of a cross are drawn by the transition
    std::vector<int32_t> texts;
};

class FrameBuilder {
public:
    FrameBuilder(FrameDescription description, IFrameSources *sources);
    ~FrameBuilder();
    FrameBuilder(const FrameBuilder &) = delete;
    FrameBuilder &operator=(const FrameBuilder &) = delete;

    const FrameDescription &description() const { return d_; }
    // Takes a new description (the preview's next snapshot), keeping the
    // text rasters and background pictures of the earlier ones.
    void describe(FrameDescription description);
    // The layers with their animated values at the time prepared last.
    const std::vector<CompositionLayer> &working() const { return work_; }

    // Animation and lists at t (also for audio-only runs).
    void prepare(int64_t tUs, FrameLists *lists);
    // The whole layer stack of the frame prepared last.
    void build(int64_t tUs, const FrameLists &lists, LayerStack *stack);
    // Both steps in one.
    void buildAt(int64_t tUs, LayerStack *stack);
    // The plates the frame built last wants painted.
    const FramePlates &plates() const { return plates_; }
    const VideoFrameYuv420 &blackFrame() const { return black_; }
    // Drops the text rasters and background pictures.
    void release();

private:
    // Where a clip's picture goes on the canvas; placed false leaves the
    // fitting to the compositor (rect is then the canvas).
    struct ClipPlacement {
        bool placed = false;
        PixelRect rect;
        int32_t unrotatedWidth = 0;
        int32_t unrotatedHeight = 0;
    };
    ClipPlacement placeClip(const CompositionLayer &s, const VideoFrameYuv420 &frame) const;
    void requestPlate(const CompositionLayer &s, int32_t index, const VideoFrameYuv420 &frame, PlateRequest *request);
    void requestLayerPlates(const LayerStack &stack);
    const VideoFrameYuv420 *videoFrame(size_t slot, const CompositionLayer &s, int64_t sourceUs);
    void fillVideoCommon(const CompositionLayer &s, VideoLayer *layer) const;
    DrawTransform geometryOf(const CompositionLayer &s) const;
    void buildVideoLayers(int64_t tUs, const FrameLists &lists, LayerStack *stack);
    void buildPhotoLayers(const FrameLists &lists, LayerStack *stack);
    void buildTextLayers(const FrameLists &lists, LayerStack *stack);
    void buildTransition(int64_t tUs, const FrameLists &lists, LayerStack *stack);
    void buildBackground(int64_t tUs, const FrameLists &lists, LayerStack *stack);
    const RgbaPremulImage *photoImage(int32_t index);
    const VideoFrameYuv420 *photoYuv(int32_t index);
    // The photo's effect at the frame time into l->fx, with its alpha when it has one.
    void resolvePhotoFx(int32_t index, PhotoLayer *l);
    const CompositionLayer *findVisual(const std::string &sliceId, int32_t *index) const;

    FrameDescription d_;
    IFrameSources *sources_;
    std::vector<CompositionLayer> work_;
    VideoFrameYuv420 black_;
    int64_t nowUs_ = 0;
    std::unique_ptr<TextRasterizer> text_;
    std::unique_ptr<CanvasBackgroundCache> backgrounds_;
    std::vector<std::vector<uint8_t>> textPixels_; // this frame's text rasters
    FramePlates plates_;
    std::vector<int32_t> videoLayerIndexes_; // layer of each video record, -1 for black
    std::vector<int32_t> photoLayerIndexes_; // layer of each photo record
    const TransitionWindow *cross_ = nullptr; // the registered cross window at the frame time
    bool photoBase_ = false;
    bool videoOffMain_ = false;
};

// Borders are canvas pixels: a description built at another width than the
// canvas's gets them scaled to its own (at least 1 px where one was set).
void scaleBordersToFrameWidth(FrameDescription &description, int canvasWidth);

// True for a type the transition registry draws, and for its overlay family
// (a colour wash over one clip).
bool frameTransitionKnown(int type);
bool frameTransitionIsOverlay(int type);

// Pure geometry helpers of the layer building, exposed for tests.
namespace detail {
// The crop rectangle (left, top, right, bottom) as seen after step quarter turns.
std::array<float, 4> cropForQuarterTurns(const CropRectF &crop, int step);
// The axis-aligned box of rect rotated by degrees about its centre.
PixelRect rotatedBoundingBox(PixelRect rect, double degrees);
} // namespace detail

} // namespace jx

#pragma once
// Builds one export frame's LayerStack: brings the active segments' animated
// properties to the frame time on the working copy, sorts them into video,
// photo and text lists, decodes the videos into the slots and fills the video,
// photo and text layers, the running transition and the canvas background.
// No GL here: the pipeline composes the stack.
//
// Owned by one export pipeline, used on its thread only. Pointers inside the
// stack borrow this builder's slots, photo images and text rasters; they stay
// valid until the next build.

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "core/VideoSlotPool.h"
#include "export/AnimatedImageFrames.h"
#include "export/ExportRenderTarget.h"
#include "export/ExportConfig.h"
#include "render/LayerStack.h"
#include "render/PhotoLoader.h"
#include "render/PixelRect.h"

namespace jx {

class IMediaSourceCache;
class ExportTextRaster;
struct CanvasBackgroundCache;

struct ExportFrameLists {
    std::vector<int32_t> active;
    std::vector<int32_t> videos;
    std::vector<int32_t> photos;
    std::vector<int32_t> texts;
};

class ExportFrameBuilder {
public:
    ExportFrameBuilder(const ExportConfig &config, IMediaSourceCache *cache);
    ~ExportFrameBuilder();

    // The working copy starts as the configuration's segments.
    const std::vector<ExportSegment> &working() const { return work_; }

    // Animation and lists at t (also for audio-only exports).
    void prepare(int64_t tUs, ExportFrameLists *lists);
    // The whole layer stack of the frame prepared last.
    void build(int64_t frameIndex, int64_t tUs, const ExportFrameLists &lists, LayerStack *stack);
    // The plates the frame built last wants painted for its transition.
    const ExportTransitionPlates &transitionPlates() const { return plates_; }
    // Time spent decoding, nanoseconds.
    int64_t decodeNs() const { return decodeNs_; }
    // Frees the decoded pictures and images.
    void release();

    const VideoFrameYuv420 &blackFrame() const { return black_; }

private:
    // Where a clip's picture goes on the canvas; placed false leaves the
    // fitting to the compositor (rect is then the canvas).
    struct ClipPlacement {
        bool placed = false;
        PixelRect rect;
        int32_t unrotatedWidth = 0;
        int32_t unrotatedHeight = 0;
    };
    ClipPlacement placeClip(const ExportSegment &s, const VideoFrameYuv420 &frame) const;
    void requestPlate(const ExportSegment &s, int32_t index, const VideoFrameYuv420 &frame,
                      ExportPlateRequest *request);
    void requestLayerPlates(const LayerStack &stack);
    void animate(int32_t index, int64_t tUs);
    bool decodeInto(size_t slot, const ExportSegment &s, int64_t sourceUs);
    void fillVideoCommon(const ExportSegment &s, VideoLayer *layer) const;
    DrawTransform geometryOf(const ExportSegment &s) const;
    void buildVideoLayers(int64_t tUs, const ExportFrameLists &lists, LayerStack *stack);
    void buildPhotoLayers(const ExportFrameLists &lists, LayerStack *stack);
    void buildTextLayers(const ExportFrameLists &lists, LayerStack *stack);
    void buildTransition(int64_t tUs, const ExportFrameLists &lists, LayerStack *stack);
    void buildBackground(int64_t tUs, const ExportFrameLists &lists, LayerStack *stack);
    const RgbaPremulImage *photoImage(int32_t index);
    const VideoFrameYuv420 *photoYuv(int32_t index);
    // The photo's effect at the frame time into l->fx, with its alpha when it has one.
    void resolvePhotoFx(int32_t index, PhotoLayer *l);
    const ExportSegment *findVisual(const std::string &sliceId, int32_t *index) const;

    const ExportConfig &config_;
    IMediaSourceCache *cache_;
    std::vector<ExportSegment> work_;
    VideoSlotPool slots_;
    VideoFrameYuv420 black_;
    std::map<int32_t, RgbaPremulImage> stills_;
    std::map<int32_t, VideoFrameYuv420> stillYuv_;
    std::map<int32_t, RgbaPremulImage> animatedNow_; // current frame of each animated photo
    std::map<int32_t, VideoFrameYuv420> animatedYuv_;
    std::map<int32_t, VideoFrameYuv420> photoAlpha_; // luma = alpha, for photo effects
    AnimatedImageFrames animated_;
    int64_t nowUs_ = 0;
    std::unique_ptr<ExportTextRaster> text_;
    std::unique_ptr<CanvasBackgroundCache> backgrounds_;
    std::vector<std::vector<uint8_t>> textPixels_; // this frame's text rasters
    ExportTransitionPlates plates_;
    std::vector<int32_t> videoLayerSegments_; // segment of each video layer, -1 for black
    std::vector<int32_t> photoLayerSegments_; // segment of each photo layer
    const TransitionWindow *cross_ = nullptr;      // active registered cross transition
    bool photoBase_ = false;
    bool videoOffMain_ = false;
    int64_t decodeNs_ = 0;
};

// Pure geometry helpers of the layer building, exposed for tests.
namespace detail {
// The crop rectangle (left, top, right, bottom) as seen after step quarter turns.
std::array<float, 4> cropForQuarterTurns(const CropRectF &crop, int step);
// The axis-aligned box of rect rotated by degrees about its centre.
PixelRect rotatedBoundingBox(PixelRect rect, double degrees);
} // namespace detail

} // namespace jx

#pragma once
// The export's side of the shared frame builder: decodes the videos into a
// slot pool, loads and converts the photos (animated ones frame by frame) and
// hands them to the FrameBuilder, which decides everything the frame shows.
// No GL here: the pipeline composes the stack.
//
// Owned by one export pipeline, used on its thread only. Pointers inside the
// stack borrow this builder's slots and pictures; they stay valid until the
// next build.

#include <cstdint>
#include <map>
#include <memory>
#include <vector>

#include "core/VideoSlotPool.h"
#include "render/AnimatedImageCache.h"
#include "export/ExportConfig.h"
#include "render/FrameBuilder.h"

namespace jx {

class IMediaSourceCache;

// The frame builder's description of an export: its layers, windows and output canvas.
FrameDescription exportFrameDescription(const ExportConfig &config);

class ExportFrameBuilder final : private IFrameSources {
public:
    ExportFrameBuilder(const ExportConfig &config, IMediaSourceCache *cache);
    ~ExportFrameBuilder() override;

    // The layers with their animated values at the time prepared last, in
    // the configuration's segment order.
    const std::vector<CompositionLayer> &working() const { return frames_.working(); }

    // Animation and lists at t (also for audio-only exports).
    void prepare(int64_t tUs, FrameLists *lists) { frames_.prepare(tUs, lists); }
    // The whole layer stack of the frame prepared last.
    void build(int64_t tUs, const FrameLists &lists, LayerStack *stack);
    // The plates the frame built last wants painted.
    const FramePlates &plates() const { return frames_.plates(); }
    // Time spent decoding, nanoseconds.
    int64_t decodeNs() const { return decodeNs_; }
    // Frees the decoded pictures and images.
    void release();

    const VideoFrameYuv420 &blackFrame() const { return frames_.blackFrame(); }

private:
    const VideoFrameYuv420 *videoFrame(size_t slot, const CompositionLayer &layer, int64_t sourceUs) override;
    const RgbaPremulImage *photoImage(int32_t index, const CompositionLayer &layer, int64_t tUs) override;
    const VideoFrameYuv420 *photoYuv(int32_t index, const CompositionLayer &layer, int64_t tUs) override;
    const VideoFrameYuv420 *photoAlpha(int32_t index, const CompositionLayer &layer, int64_t tUs) override;

    const ExportConfig &config_;
    IMediaSourceCache *cache_;
    VideoSlotPool slots_;
    // Still photos by source (path and recolouring), so a photo on several
    // layers is decoded once, with its 4:2:0 and alpha frames made once.
    std::map<std::string, RgbaPremulImage> stills_;
    std::map<std::string, VideoFrameYuv420> stillYuv_;
    std::map<std::string, VideoFrameYuv420> stillAlpha_; // luma = alpha, for photo effects
    std::map<int32_t, RgbaPremulImage> animatedNow_; // current frame of each animated photo
    std::map<int32_t, VideoFrameYuv420> animatedYuv_;
    std::map<int32_t, VideoFrameYuv420> animatedAlpha_;
    AnimatedImageCache animated_; // frames capped at the output's long edge
    int64_t decodeNs_ = 0;
    FrameBuilder frames_;
};

} // namespace jx

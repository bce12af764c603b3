#pragma once
// Hands the on-screen preview the decoded picture of every visible video
// layer. One slot per layer (slot 0: main track; 1 and up: overlays). Pictures
// reach a slot from the provider's own decode workers (a primary worker for
// slot 0 and one to six overlay workers), which decode through media source
// caches, or from playback pipelines pushing into slot 0. The renderer reads
// them back with peekFrameFor.
//
// Callers: the render thread (requestFrames, peekFrameFor, setStill,
// consumeSlotsStale) and the GUI thread (pushes, flushes, callbacks, modes).

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "core/VideoFrameYuv420.h"

namespace jx {

class IMediaSourceCache;

struct PreviewFrameRequest {
    uint64_t slotIdx = 0;
    std::string path;      // source file of the layer
    int64_t sourceUs = 0;  // wanted time on the source's own axis
    int32_t priority = 0;  // overlay queue order, smaller first
    uint32_t intent = 0;   // 0 scrub (one picture), anything else play (a run from here on)
    int32_t targetWidth = 0;  // overlay play decode size; <= 0 means 1920
    int32_t targetHeight = 0; // <= 0 means 1080
};

class PreviewFrameProvider {
public:
    // secondary may be null; the caches must outlive the provider.
    PreviewFrameProvider(IMediaSourceCache *primary, IMediaSourceCache *secondary, int32_t overlayBudgetMin,
                         int32_t overlayBudgetMax, int32_t fps);
    ~PreviewFrameProvider();
    PreviewFrameProvider(const PreviewFrameProvider &) = delete;
    PreviewFrameProvider &operator=(const PreviewFrameProvider &) = delete;

    // Stops and joins every worker; a second call does nothing.
    void shutdown();

    // One request per slot; wakes the workers; retires overlay slots not named.
    void requestFrames(const PreviewFrameRequest *requests, size_t count);
    // Copies the best picture for wantUs out of the slot. outPath and outChosenUs may be null.
    bool peekFrameFor(size_t slotIdx, int64_t wantUs, VideoFrameYuv420 *out, std::string *outPath,
                      int64_t *outChosenUs, const std::string &path);
    // Stores a pipeline picture; cacheOnly puts it into the frame cache only.
    bool pushPipelineFrame(size_t slotIdx, const std::string &path, int64_t sourceUs, const VideoFrameYuv420 &picture,
                           bool cacheOnly);
    // Drops every stored picture of path; the number of slots that changed.
    int flushRingCacheForPath(const std::string &path);
    void flushRingCacheForSlot(size_t slotIdx);

    // One-shot callbacks; each setter replaces (and drops) the previous function.
    void setFrameReadyCallback(std::function<void()> fn);
    void callOnNextFrameFor(const std::string &path, std::function<void()> fn);
    void callOnFrameNear(const std::string &path, int64_t targetUs, int64_t toleranceUs, std::function<void()> fn);

    void setFrameRate(int32_t fps);
    void setInteractive(bool on);
    void setStill(bool still);
    void markSlotsStale();
    bool consumeSlotsStale();

    class Impl;
    // For tests that drive the internals (budget, stores) directly.
    Impl &implForTesting() { return *impl_; }

private:
    std::unique_ptr<Impl> impl_;
};

} // namespace jx

#pragma once
// Which decoded pictures one preview frame needs: a request per video layer
// slot (0 the main track, 1 and up the overlays, 64/65 the sides of a drawn
// transition), the next main clip while a still shows, and the decode size of
// each overlay from its share of the canvas. Pure functions over the copied
// composition frame; the renderer hands the list to the frame provider.

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "core/PreviewFrameProvider.h"

namespace jx {

struct CompositionFrame;
struct CompositionLayer;

inline constexpr uint64_t kSlotMain = 0;
inline constexpr uint64_t kSlotTransitionTo = 64;
inline constexpr uint64_t kSlotTransitionFrom = 65;
inline constexpr uint64_t kSlotMatteFirst = 96;
inline constexpr int kIntentScrub = 0;
inline constexpr int kIntentPlay = 1;
inline constexpr int kIntentTransitionSide = 2;
// The next main clip is asked for when it starts within this of a still.
inline constexpr int64_t kNextMainLookaheadUs = 1'000'000;

struct DecodeSize {
    int width = 0;  // 0, 0: native size
    int height = 0;
    bool operator==(const DecodeSize &) const = default;
};

// An overlay's decode size: the smallest of 360/540/720/1080 lines that covers
// its on-screen height, never above the source.
DecodeSize overlayDecodeSize(int canvasHeight, double scale, int mediaWidth, int mediaHeight);

// The first overlay slot of a frame: 1 when the main track shows a video or a
// still at its time, else 0.
uint64_t firstOverlaySlot(const CompositionFrame &frame);

// The source time a transition side shows at timelineUs: the incoming side
// never before its first frame, the outgoing side frozen on its last frame
// once its clip has run out (the layer's own mapping would loop back).
// *ranOut (may be null) tells the outgoing side is past its end.
int64_t transitionSideSourceUs(const CompositionLayer &side, int64_t timelineUs, bool outgoing, bool *ranOut);

struct FrameRequestInputs {
    int intent = kIntentScrub;          // of this frame (PLAY or SCRUB)
    int canvasHeight = 1080;
    // Whether a transition type has a drawable shader.
    std::function<bool(int type)> transitionDrawable;
    // The session's layers sorted by start, for the next main clip; may be null.
    std::shared_ptr<const std::vector<CompositionLayer>> allLayers;
};

// Slots in frame order: 0 for the main-track video, then 1 and up (from 0 when
// nothing shows on the main track).
std::vector<PreviewFrameRequest> buildFrameRequests(const CompositionFrame &frame, const FrameRequestInputs &in);

} // namespace jx

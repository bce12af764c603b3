#pragma once
// The stretch of the timeline that the preview loops while the user picks or
// adjusts a transition: centred on a cut, at the start of the main track for
// the head transition, or at its end for the tail transition.

#include <cstdint>
#include <string>
#include <vector>

namespace jx {

struct TransitionPreviewWindow {
    bool valid = false;
    std::int64_t start = 0;  // microseconds on the timeline
    std::int64_t end = 0;    // microseconds
    std::int64_t anchor = 0; // the cut or edge the window is built around
};

// One clip of the main track as the window needs it.
struct TransitionPreviewClip {
    std::string uuid;
    std::int64_t startUs = 0;
};

enum TransitionPreviewKind : std::int32_t {
    kTransitionAtSlice = 0,
    kHeadTransition = 1,
    kTailTransition = 2,
};

// mainTrack: the main track's clips in track order; mainTrackEndUs: the largest
// start plus duration over them (0 without clips). sliceUuid is used by
// kTransitionAtSlice (the clip after the cut). An invalid result is all zeros.
TransitionPreviewWindow computeTransitionPreviewWindow(const std::vector<TransitionPreviewClip> &mainTrack,
                                                       std::int64_t mainTrackEndUs, std::int32_t kind,
                                                       const std::string &sliceUuid, std::int64_t durationUs,
                                                       std::int64_t marginUs);

} // namespace jx

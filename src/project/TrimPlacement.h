#pragma once
// Where a video slice lands when its in-point moves. Off the main track the
// timeline start follows the in-point, limited so that the head never reaches
// over the previous slice of its lane or before 0. On the main track a later
// in-point keeps the start (the later slices close up, so the track stays
// gapless from 0); an earlier one moves the start back, never before the
// track's first start.

#include <cstdint>
#include <optional>

#include "project/PageState.h"

namespace jx {

struct TrimPlacement {
    int64_t beginUs = 0;
    int64_t displayDurationUs = 0;
    int64_t startUs = 0;      // valid when hasStart
    bool hasStart = false;    // the start moves with the in-point
    bool onMainTrack = false; // the slice is on the main track and its in-point moved
};

// The placement of slice (which lies on a video track of page, or on none)
// for a new in-point and display duration.
TrimPlacement computeTrimPlacement(const PageState &page, const VideoSlice &slice, int64_t newBeginUs,
                                   int64_t newDisplayDurationUs);

// The longest display duration an overlay slice may take before it reaches
// the next slice of its lane or, when it starts before it, the main track's
// end; nothing for a main-track slice, a slice on no track or when unlimited.
std::optional<int64_t> pipMaxDisplayDurationUs(const PageState &page, const VideoSlice &slice);

// The index of the video track holding a slice with that uuid, or -1.
int videoTrackIndexOfSlice(const PageState &page, const std::string &uuid);

} // namespace jx

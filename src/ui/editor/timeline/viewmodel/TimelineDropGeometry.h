#pragma once
// The arithmetic behind drops on lane-aware rows: which lane (or gap between
// lanes) the pointer is over, where a clip fits on a lane, and the items of a
// track as lane items. Pure functions of their arguments.

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "project/LaneLayout.h"

namespace jx {

struct PageState;

struct LaneZone {
    int landing = 0;
    bool gap = false;
    int gapLower = 0;     // the lane just below the gap (-1: below lane 0)
    double cont = 0;      // continuous lane under the pointer
    double edge = 0;      // half-width of a boundary zone, in lanes
    int maxLane = 0;
};

// Lanes count from 0 at the bottom; a negative dy raises the lane. A track
// with several items may reach one lane above its top; a lone clip stays.
// pxPerLane must be positive.
LaneZone resolveLaneAndZone(int currentSubLane, int itemCount, int laneCount, double pxPerLane, double dyPx);

struct LaneFit {
    int64_t startUs = 0;
    int64_t lengthUs = 0;
    const char *kind = "clear"; // "clear", "fitInside", "shrink" or "overlap"
};

// Fits [s, s + d) into the gap of the spans its centre belongs to: moved
// inside when the gap is long enough, shortened to the gap when that is at
// least minLengthUs, else left where it is (overlapping).
LaneFit fitIntoLaneGap(int64_t startUs, int64_t durationUs, std::vector<std::pair<int64_t, int64_t>> spans,
                       int64_t minLengthUs);

// One lane item per clip of the track with that uuid (subtitle tracks
// searched first, then audio, then video); empty for an unknown track.
std::vector<LaneItem> trackLaneItems(const PageState &page, const std::string &trackUuid);

} // namespace jx

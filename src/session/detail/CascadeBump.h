#pragma once
// Lane bookkeeping of the non-main tracks: which items a drop in insert mode
// pushes up one lane (in waves, lane by lane), and the longest-path packing
// that drops every item of a track as low as it can go.

#include <cstdint>
#include <string>
#include <vector>

#include "project/LaneLayout.h"

namespace jx::detail {

struct CascadeBump {
    std::string uuid;
    int oldLane = 0;
    int newLane = 0; // always oldLane + 1
    bool lanePinned = false;
};

// At most this many lanes, from the drop lane up, take part in one cascade.
inline constexpr int kCascadeMaxPasses = 32;

// `lanes` holds the display lane of each item; the dragged item is skipped.
// Bumps come back highest new lane first, so applying them in order never
// stacks two items on one lane on the way.
std::vector<CascadeBump> computeCascadeBumps(const std::vector<LaneItem> &items, const std::vector<int> &lanes,
                                             const std::string &dragId, int finalLane, int64_t newStartUs,
                                             int64_t newEndUs, bool cascadeEnabled);

// One lane per item: one above the highest overlapping item of a lower
// layout lane, so every item sits at the length of the chain below it.
std::vector<int> packLanesLongestPath(const std::vector<LaneItem> &items);

} // namespace jx::detail

#pragma once
// Packing of the items of one track into lanes (rows) so that no two items of
// a lane overlap in time: pinned items keep their lane, the others, in start
// order, take the lowest lane that is free over their whole span.

#include <cstdint>
#include <string>
#include <vector>

namespace jx {

struct LaneItem {
    int64_t startUs = 0;
    int64_t endUs = 0; // exclusive
    bool lanePinned = false;
    int laneIndex = 0;
    std::string uuid;
    int row = 0; // position in the track
};

struct LaneLayout {
    std::vector<int> lanes; // lane per item, in input order
    int laneCount = 1;      // at least 1
    // Stack depth over each item's span, in input order: one more than the
    // highest lane holding anything that overlaps it. Empty for no items.
    std::vector<int> concurrentCounts;
};

// The highest lane a pinned item may claim. A damaged file can carry any
// number there; honouring it would allocate that many lanes.
inline constexpr int kMaxPinnedLane = 64;

LaneLayout computeLaneLayout(const std::vector<LaneItem> &items);

} // namespace jx

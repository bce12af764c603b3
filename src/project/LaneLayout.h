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
};

LaneLayout computeLaneLayout(const std::vector<LaneItem> &items);

} // namespace jx

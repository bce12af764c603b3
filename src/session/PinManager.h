#pragma once
// With linked layers on, the items above the main track follow the main-track
// slice (section) they start in: each carries a pin, its section and offset
// (and for items whose length follows the main track, the section and offset
// of its end). Pins are anchored before a main-track edit and resolved
// against the new sections after it. Stateless; GUI thread only.

#include <cstdint>
#include <string>
#include <vector>

#include "project/PageState.h"

namespace jx {

struct PinAnchor {
    int startSec = kUnpinnedSection;
    int64_t startFt = 0;
    int endSec = kUnpinnedSection;
    int64_t endFt = 0;
};

struct PinRippleResult {
    std::vector<std::string> deletedSliceUuids;
    std::vector<std::string> deletedSubtitleUuids;
};

// Items of 50 ms or less after a resolution fell below the floor.
inline constexpr int64_t kPinFloorUs = 50'000;

// Photos, blanks, magnifiers and mosaics stretch with the main track; videos keep their length.
bool pinLengthFollows(const VideoSlice &slice);

PinAnchor computePinAnchor(int64_t startUs, int64_t lengthUs, const VideoTrack &mainTrack, bool lengthFollows);

class PinManager {
public:
    static void rebuildAllPins(PageState &page);
    // Section `section` was cut in two, the left part `leftDisplayUs` long.
    static void onMainSplit(PageState &page, int section, int64_t leftDisplayUs);
    // The main track's times changed, its order did not.
    static PinRippleResult onMainRipple(PageState &page);
    // Position i now holds the section that was at order[i].
    static void onMainReorder(PageState &page, const std::vector<int> &order);
};

} // namespace jx

#pragma once
// Where a moved item of an overlay, audio or subtitle track lands: its lane,
// start and (in gap-fit mode) a length shortened to fit the gap.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "project/LaneLayout.h"

namespace jx {
struct PageState;
}

namespace jx::detail {

// The track kinds a non-main move or a compaction works on.
enum class NonMainKind : int { Music = 1, Subtitle = 2, Video = 3 };

struct MovePlacement {
    std::vector<LaneItem> items;
    std::vector<int> lanes;
    int laneCount = 1;
    int finalLane = 0;
    int64_t newStartUs = 0;
    int64_t newDurationUs = 0;
    bool ok = false;
};

// Below this length a gap cannot take a moved item.
inline constexpr int64_t kMinGapFitUs = 50'000;

// `items` are the lane items of the track, the moving one included. A start
// never goes below 0.
MovePlacement resolveMovePlacement(int64_t startUs, int64_t durationUs, int64_t deltaUs, int origLane,
                                   int targetLane, bool gapFit, std::vector<LaneItem> items,
                                   const std::string &movingUuid);

// One lane item per item of the track in storage order; nullopt when the page
// has no such track of that kind. Video searches every video track.
std::optional<std::vector<LaneItem>> laneItemsOfTrack(const PageState &page, NonMainKind kind,
                                                      const std::string &trackUuid);

} // namespace jx::detail

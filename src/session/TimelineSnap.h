#pragma once
// Snapping of the timeline drags: the snap points a move or a trim can land
// on and the searches for the nearest one. Pure functions of their arguments.

#include <cstdint>
#include <limits>
#include <optional>
#include <string>
#include <vector>

namespace jx {

struct PageState;

// "No target" in the results below.
inline constexpr int64_t kNoSnapTargetUs = std::numeric_limits<int64_t>::min();

struct SnapTarget {
    bool found = false;
    int64_t targetUs = kNoSnapTargetUs; // the snap point
    int64_t deltaUs = 0;                // target minus the dragged time
};

struct SnappedMove {
    bool snapped = false;
    int64_t dxUs = 0;                   // the drag offset after snapping
    int64_t targetUs = kNoSnapTargetUs; // the point that was hit
};

// A distance in pixels as time at the given zoom; 0 for a non-positive
// argument, at most half a second so a far zoom-out does not grab everything.
int64_t snapToleranceUs(double pixels, double pxPerMs);

// Every item edge of the page except the moving item's, plus time 0.
std::vector<int64_t> collectMoveSnapPoints(const PageState &page, const std::string &itemUuid);
// Music edges, ends of the non-main slices and (unless excluded) subtitle ends.
std::vector<int64_t> collectTrimSnapPoints(const PageState &page, bool excludeSubtitleEnds);

SnapTarget nearestSnapTarget(int64_t candidate, std::optional<int64_t> priority, const std::vector<int64_t> &points,
                             int64_t toleranceUs);
SnapTarget nearestDirectionalSnapTarget(int64_t candidate, bool forward, const std::vector<int64_t> &points,
                                        int64_t toleranceUs);
// Snaps the leading edge of a moved range first (the end when moving right),
// then the other edge.
SnappedMove snapMovedRange(int64_t startUs, int64_t durationUs, int64_t dxUs, bool movingRight,
                           std::optional<int64_t> priority, const std::vector<int64_t> &points, int64_t toleranceUs);

} // namespace jx

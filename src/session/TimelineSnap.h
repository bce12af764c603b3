#pragma once
// Snapping of the timeline drags: the snap points a move or a trim can land
// on and the searches for the nearest one. Pure functions of their arguments.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace jx {

struct PageState;

struct SnapResult {
    bool snapped = false;
    int64_t target = 0; // the snap point
    int64_t adjust = 0; // target minus candidate
};

struct MovedRangeSnap {
    bool snapped = false;
    int64_t deltaUs = 0;
    int64_t point = 0;
};

// A distance in pixels as time at the given zoom; 0 for a non-positive
// argument, at most half a second so a far zoom-out does not grab everything.
int64_t snapToleranceUs(double pixels, double pxPerMs);

// Every item edge of the page except the moving item's, plus time 0.
std::vector<int64_t> collectMoveSnapPoints(const PageState &page, const std::string &itemUuid);
// Music edges, ends of the non-main slices and (unless excluded) subtitle ends.
std::vector<int64_t> collectTrimSnapPoints(const PageState &page, bool excludeSubtitleEnds);

SnapResult nearestSnapTarget(int64_t candidate, std::optional<int64_t> priority, const std::vector<int64_t> &points,
                             int64_t toleranceUs);
SnapResult nearestDirectionalSnapTarget(int64_t candidate, bool forward, const std::vector<int64_t> &points,
                                        int64_t toleranceUs);
// Snaps the leading edge of a moved range first (the end when moving right),
// then the other edge.
MovedRangeSnap snapMovedRange(int64_t startUs, int64_t durationUs, int64_t deltaUs, bool movingRight,
                              std::optional<int64_t> priority, const std::vector<int64_t> &points,
                              int64_t toleranceUs);

} // namespace jx

#pragma once
// Which of the six preview drop destinations a target clip allows, from its
// place on the timeline alone (the replacement probe is applied on top).

#include <array>
#include <cstdint>
#include <limits>

namespace jx::detail {

// Distance from an edge or a neighbour below which a drop would make a
// sliver nobody can grab on the timeline.
constexpr int64_t kDropMarginUs = 50'000;

// Order of the panel: Before, After, At cursor, Over, Replace, Replace from cursor.
enum DropDestination : int { kDropBefore, kDropAfter, kDropAtCursor, kDropOver, kDropReplace, kDropReplaceFromCursor };
using DropFlags = std::array<bool, 6>;

// Ends of the nearest items on an overlay clip's own lane.
struct DropNeighbours {
    int64_t prevEnd = std::numeric_limits<int64_t>::min();
    int64_t nextStart = std::numeric_limits<int64_t>::max();
};

DropFlags computeDropDestinations(bool onMain, int64_t playheadUs, int64_t startUs, int64_t endUs,
                                  const DropNeighbours &neighbours, int pathCount);

} // namespace jx::detail

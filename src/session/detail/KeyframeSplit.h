#pragma once
// Cutting an item's keyframes in two at a split: each half keeps its own
// keyframes, and both get the animated state at the cut so neither half
// jumps or loses the part of the animation that crosses the cut.

#include <cstdint>
#include <vector>

#include "project/Keyframe.h"

namespace jx::detail {

// A keyframe at `timeUs` holding the list's state there (eased between the
// keyframes around it; the nearest one outside the list's span).
Keyframe keyframeAtTime(const std::vector<Keyframe> &keyframes, int64_t timeUs);

// Left: keyframes before the cut, then the state at the cut; right: the
// state at the cut (at 0), then the keyframes after it, relative to the cut.
// Empty lists stay empty.
void splitKeyframesAt(const std::vector<Keyframe> &keyframes, int64_t cutUs, std::vector<Keyframe> &left,
                      std::vector<Keyframe> &right);

} // namespace jx::detail

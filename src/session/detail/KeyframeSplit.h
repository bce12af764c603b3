#pragma once
// Cutting an item's keyframes in two at a split: each half keeps its own
// keyframes, and when both halves have some, both get the animated state at
// the cut so neither half jumps.

#include <cstdint>
#include <vector>

#include "project/Keyframe.h"

namespace jx::detail {

// A keyframe at `timeUs` holding the list's state there (eased between the
// keyframes around it; the nearest one outside the list's span).
Keyframe keyframeAtTime(const std::vector<Keyframe> &keyframes, int64_t timeUs);

// Left: keyframes before the cut; right: those after it, relative to the cut.
// A keyframe exactly on the cut goes to neither list.
void splitKeyframesAt(const std::vector<Keyframe> &keyframes, int64_t cutUs, std::vector<Keyframe> &left,
                      std::vector<Keyframe> &right);

} // namespace jx::detail

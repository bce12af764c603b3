#pragma once
// Pure pieces of cutting a slice in two: its clip FX windows and its speed
// curve, each re-expressed relative to the half it lands in.

#include <cstdint>
#include <vector>

#include "project/Keyframe.h"
#include "project/SpeedCurve.h"

namespace jx::detail {

// The FX entries that overlap the window [offsetUs, offsetUs + lengthUs) of
// the slice, moved to start relative to the window and cut at its end, in
// whole milliseconds; an entry left shorter than 0.2 s is dropped. Every
// entry is re-windowed, not only the first.
std::vector<FxParameters> windowSliceFx(const std::vector<FxParameters> &fx, int64_t offsetUs, int64_t lengthUs);

// The speed curve cut at normalised source position `xs`: each half keeps its
// points rescaled to 0..1 and both meet at the curve's speed at the cut.
void splitSpeedPoints(const std::vector<SpeedPoint> &points, double xs, std::vector<SpeedPoint> &left,
                      std::vector<SpeedPoint> &right);

} // namespace jx::detail

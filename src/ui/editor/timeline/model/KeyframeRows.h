#pragma once
// The keyframe list that a timeline clip's markers draw: one map per keyframe
// with its offset from the clip's start, its curve kind and whether it sits on
// either end of the clip.

#include <cstdint>

#include <QVariantList>

namespace jx {

struct KeyframeContext;

// Maps with the keys "timeMs" (offset from the clip's start, fractional ms),
// "isCurve" (interpolation other than linear) and "isBoundary" (at offset 0 or
// at `durationUs`), ascending by time.
QVariantList keyframeRows(const KeyframeContext &context, int64_t durationUs);

} // namespace jx

#pragma once
// Keyframe interpolation into composition layers, the zoom-and-pan effect on
// a layer's crop rectangle and the SVG colour map of sticker slices. Pure
// functions: they write only the layer they are given.

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "project/CompositionLayer.h"
#include "project/Keyframe.h"

namespace jx {

// Writes the layer's values at `timeUs` (relative to the clip start); nothing
// when the list has no keyframe at or after offset 0.
void interpolateKeyframesAt(const std::vector<Keyframe> &keyframes, int64_t timeUs, CompositionLayer &layer);

// The list itself when every keyframe lies within the duration (or the
// duration is not positive), else `storage` filled with those that do.
const std::vector<Keyframe> &keyframesWithinDuration(const std::vector<Keyframe> &keyframes, int64_t durationUs,
                                                     std::vector<Keyframe> &storage);
// Index of the first keyframe with a non-negative offset (size when none).
std::size_t firstNonNegativeKeyframe(const std::vector<Keyframe> &keyframes);

CropRectF zoomRectAt(int zoomType, double intensity, double progress, const CropRectF &rect);
// 0 linear, 1 cubic in, 2 cubic out, 3 smoothstep; progress clamped first.
double easeProgress(int type, double progress);

std::map<std::string, std::string> parseSvgColorMap(const std::string &text);
std::string serializeSvgColorMap(const std::map<std::string, std::string> &map);

} // namespace jx

#pragma once
// Signed distances of a coverage mask, for distance-field outlines.

#include <cstdint>
#include <vector>

namespace jx {

// Distance in pixels (between pixel centres) from each pixel of a width x
// height byte mask to the nearest pixel of the other class: negative inside
// (byte >= 128), positive outside. A pixel with no pixel of the other class
// gets 16384 x sqrt(2) in magnitude. Empty for a non-positive size.
std::vector<float> buildSignedDistanceField(const uint8_t *mask, int width, int height);

} // namespace jx

#pragma once
// Camera RAW photos through LibRaw: a full-quality decode, and a fast preview
// decode that prefers the camera's embedded preview. RGB, display orientation.

#include <string>

#include "core/DecodedPhoto.h"

namespace jx {

// True when the path ends (any case) in a camera RAW extension.
bool isCameraRawPath(const std::string &path);
bool decodeRawImage(const std::string &path, DecodedPhoto *out);
// Scaled down so its long edge is at most maxLongEdge (0 or less: no limit).
bool decodeRawImagePreview(const std::string &path, DecodedPhoto *out, int maxLongEdge);

namespace rawdetail {
// Orients a packed RGB image by LibRaw's flip code (1 mirror columns, 2 mirror rows, 4 swap axes first).
void applyRawFlip(DecodedPhoto &out, int flip);
// Shrinks a packed RGB image so its long edge is maxLongEdge (area averaging; never enlarges).
void downscaleRgbToLongEdge(DecodedPhoto &out, int maxLongEdge);
} // namespace rawdetail

} // namespace jx

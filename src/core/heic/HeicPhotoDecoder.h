#pragma once
// HEIC photos (HEVC-coded HEIF items, tiled grids included) decoded through
// FFmpeg's HEVC decoder, and their display size without decoding. Files FFmpeg
// reads as a single still image decode as one image too.

#include <cstdint>
#include <string>

#include "core/DecodedPhoto.h"

namespace jx {

// RGBA in display orientation; true when out holds a valid image.
bool decodeHeicImage(const std::string &path, DecodedPhoto *out);
// Display size (after rotation); false when the file cannot be probed.
bool probeHeicSize(const std::string &path, int32_t *outWidth, int32_t *outHeight);

namespace heic {
// Orients a 4-byte-per-pixel image in place: rotation anticlockwise in degrees, then a left-right mirror.
void rotateMirrorRgba(DecodedPhoto &image, int rotationDegrees, bool mirrorHorizontal);
// Largest canvas decoded, in pixels; bigger display sizes are refused.
inline constexpr int64_t kMaxCanvasPixels = int64_t(1) << 28;
} // namespace heic

} // namespace jx

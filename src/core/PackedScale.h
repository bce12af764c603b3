#pragma once
// swscale into a tightly packed single-plane picture (RGB24, RGBA). swscale's
// vector code writes whole blocks past the end of a row, so it converts into
// a padded scratch picture first and the rows are then copied tight.

#include <cstdint>
#include <vector>

extern "C" {
struct SwsContext;
}

namespace jx {

// Converts srcH source rows with sws into out (dstW x dstH, bytesPerPixel each,
// rows without gaps). False when sws converted nothing.
bool scaleToPacked(SwsContext *sws, const uint8_t *const srcData[], const int srcStride[], int srcH, int dstW, int dstH,
                   int bytesPerPixel, std::vector<uint8_t> &out);

// Resizes a tightly packed picture (pixel format fmt, bytesPerPixel each) into
// out with the given swscale flags; the source is padded first because
// swscale also reads past a row's end. False when no scaler could be made.
bool resizePacked(const std::vector<uint8_t> &src, int srcW, int srcH, int bytesPerPixel, int fmt, int dstW, int dstH,
                  int flags, std::vector<uint8_t> &out);

} // namespace jx

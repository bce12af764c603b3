#include "core/PackedScale.h"

#include <cstring>

extern "C" {
#include <libswscale/swscale.h>
}

namespace jx {

bool scaleToPacked(SwsContext *sws, const uint8_t *const srcData[], const int srcStride[], int srcH, int dstW, int dstH,
                   int bytesPerPixel, std::vector<uint8_t> &out) {
    const size_t row = size_t(dstW) * size_t(bytesPerPixel);
    const size_t padded = (row + 63) & ~size_t(63);
    std::vector<uint8_t> scratch(padded * size_t(dstH) + 64);
    uint8_t *dst[4] = {scratch.data(), nullptr, nullptr, nullptr};
    const int dstStride[4] = {int(padded), 0, 0, 0};
    const int rows = sws_scale(sws, srcData, srcStride, 0, srcH, dst, dstStride);
    if (rows <= 0) return false;
    out.resize(row * size_t(dstH));
    for (int y = 0; y < dstH; ++y) std::memcpy(out.data() + row * size_t(y), scratch.data() + padded * size_t(y), row);
    return true;
}

bool resizePacked(const std::vector<uint8_t> &src, int srcW, int srcH, int bytesPerPixel, int fmt, int dstW, int dstH,
                  int flags, std::vector<uint8_t> &out) {
    const size_t row = size_t(srcW) * size_t(bytesPerPixel);
    const size_t padded = (row + 63) & ~size_t(63);
    std::vector<uint8_t> scratch(padded * size_t(srcH + 1));
    for (int y = 0; y < srcH; ++y) std::memcpy(scratch.data() + padded * size_t(y), src.data() + row * size_t(y), row);
    SwsContext *sws = sws_getContext(srcW, srcH, static_cast<AVPixelFormat>(fmt), dstW, dstH,
                                     static_cast<AVPixelFormat>(fmt), flags, nullptr, nullptr, nullptr);
    if (!sws) return false;
    const uint8_t *srcData[4] = {scratch.data(), nullptr, nullptr, nullptr};
    const int srcStride[4] = {int(padded), 0, 0, 0};
    const bool ok = scaleToPacked(sws, srcData, srcStride, srcH, dstW, dstH, bytesPerPixel, out);
    sws_freeContext(sws);
    return ok;
}

} // namespace jx

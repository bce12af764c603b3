#include "core/VideoFrameYuv420.h"

#include <cstring>

namespace jx {

bool normaliseFrameToYuv420P(const VideoFrameYuv420 &source, VideoFrameYuv420 *out) {
    if (!out || source.width <= 0 || source.height <= 0 || source.planes[0].empty()) return false;
    if ((source.width & 1) != 0 || (source.height & 1) != 0) return false;

    if (!source.isNv12) {
        if (out != &source) {
            out->width = source.width;
            out->height = source.height;
            out->ptsUs = source.ptsUs;
            out->planes = source.planes;
            out->strides = source.strides;
        }
        out->isNv12 = false;
        return true;
    }

    const int64_t w = source.width;
    const int64_t h = source.height;
    const int64_t strideY = source.strides[0];
    const int64_t strideUV = source.strides[1];
    if (strideY < w || strideUV < w) return false;
    if (int64_t(source.planes[0].size()) < h * strideY) return false;
    if (int64_t(source.planes[1].size()) < strideUV * (h / 2)) return false;

    const int64_t cw = w / 2;
    const int64_t ch = h / 2;
    std::vector<uint8_t> y(size_t(w * h));
    std::vector<uint8_t> u(size_t(cw * ch));
    std::vector<uint8_t> v(size_t(cw * ch));
    const uint8_t *srcY = source.planes[0].data();
    for (int64_t row = 0; row < h; ++row) std::memcpy(y.data() + row * w, srcY + row * strideY, size_t(w));
    const uint8_t *srcUV = source.planes[1].data();
    for (int64_t row = 0; row < ch; ++row) {
        const uint8_t *line = srcUV + row * strideUV;
        uint8_t *uRow = u.data() + row * cw;
        uint8_t *vRow = v.data() + row * cw;
        for (int64_t col = 0; col < cw; ++col) {
            uRow[col] = line[2 * col];
            vRow[col] = line[2 * col + 1];
        }
    }

    out->width = source.width;
    out->height = source.height;
    out->ptsUs = source.ptsUs;
    out->isNv12 = false;
    out->planes[0] = std::move(y);
    out->planes[1] = std::move(u);
    out->planes[2] = std::move(v);
    out->strides = {int32_t(w), int32_t(cw), int32_t(cw)};
    return true;
}

} // namespace jx

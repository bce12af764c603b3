#pragma once
// A flat planar 4:2:0 picture for the preview assembly tests.

#include "core/VideoFrameYuv420.h"

namespace jx::test {

inline VideoFrameYuv420 flatPreviewFrame(int w, int h) {
    VideoFrameYuv420 f;
    f.width = w;
    f.height = h;
    f.planes[0].assign(size_t(w * h), 100);
    f.planes[1].assign(size_t(w * h / 4), 128);
    f.planes[2].assign(size_t(w * h / 4), 128);
    f.strides = {w, w / 2, w / 2};
    return f;
}

} // namespace jx::test

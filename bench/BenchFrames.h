#pragma once
// Pictures the render benchmarks compose: decoded-looking frames whose texels
// all differ, and the photo layer they put over them.

#include <cstdint>
#include <vector>

#include "core/VideoFrameYuv420.h"
#include "render/LayerStack.h"

namespace jx::bench {

// A planar 4:2:0 picture with a luma ramp shifted by phase.
inline VideoFrameYuv420 rampFrame(int w, int h, int phase = 0) {
    VideoFrameYuv420 f;
    f.width = w;
    f.height = h;
    f.planes[0].resize(std::size_t(w) * h);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) f.planes[0][std::size_t(y) * w + x] = uint8_t(16 + (x + y + phase) % 219);
    f.planes[1].assign(std::size_t(w / 2) * (h / 2), 100);
    f.planes[2].assign(std::size_t(w / 2) * (h / 2), 150);
    f.strides = {w, w / 2, w / 2};
    return f;
}

// A 400 x 300 photo layer at (760, 600) of a 1080p canvas; pixels must hold 400 * 300 * 4 bytes.
inline PhotoLayer photoLayer(const std::vector<uint8_t> &pixels) {
    PhotoLayer p;
    p.pixels = pixels.data();
    p.imgW = 400;
    p.imgH = 300;
    p.x = 760;
    p.y = 600;
    p.width = 400;
    p.height = 300;
    return p;
}

} // namespace jx::bench

#pragma once
// A rectangle in canvas pixels, origin top-left, y down: shared by layer
// placement and the plate pool.

#include <cstdint>

namespace jx {

struct PixelRect {
    int32_t x = 0;
    int32_t y = 0;
    int32_t width = 0;
    int32_t height = 0;
    bool operator==(const PixelRect &) const = default;
};

} // namespace jx

#include "core/GreenFrameCheck.h"

namespace jx {

bool isGreenNv12Frame(const uint8_t *uv, int pitch, int width, int height) {
    const int chromaHeight = (height + 1) / 2;
    if (!uv || pitch <= 0 || width <= 0 || chromaHeight <= 0) return false;
    bool sampled = false;
    for (int i = 1; i <= 5; ++i) {
        const int row = (i * chromaHeight) / 6;
        if (row >= chromaHeight) continue;
        for (int j = 1; j <= 5; ++j) {
            const int col = ((j * width) / 6) & ~1;
            if (col + 1 >= pitch) continue;
            const uint8_t *p = uv + int64_t(row) * pitch + col;
            if (p[0] > 23 || p[1] > 23) return false;
            sampled = true;
        }
    }
    return sampled;
}

} // namespace jx

#pragma once
// Detects the all-green pictures some hardware decoders emit after a flush:
// an NV12 chroma plane whose samples are all (near) zero.

#include <cstdint>

namespace jx {

// Samples the interleaved UV plane on a 5 x 5 grid; true when every sampled U
// and V byte is at most 23. pitch is the UV plane's row pitch in bytes, width
// and height the picture's luma size. False for planes it cannot sample.
bool isGreenNv12Frame(const uint8_t *uv, int pitch, int width, int height);

} // namespace jx

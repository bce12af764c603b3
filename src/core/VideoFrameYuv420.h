#pragma once
// One decoded picture in planar YUV 4:2:0 or NV12, passed by value between the
// readers, the playback pipelines, the frame provider and the compositor.

#include <array>
#include <cstdint>
#include <vector>

namespace jx {

struct VideoFrameYuv420 {
    int32_t width = 0;   // luma samples per row
    int32_t height = 0;  // luma rows
    int64_t ptsUs = 0;   // on the source file's own time axis, not the timeline
    // false: Y, U, V in planes 0, 1, 2. true: Y in plane 0, interleaved U/V byte
    // pairs in plane 1, plane 2 empty with stride 0.
    bool isNv12 = false;
    std::array<std::vector<uint8_t>, 3> planes;
    // Bytes from one row to the next, per plane; may exceed the row's samples.
    std::array<int32_t, 3> strides{0, 0, 0};

    // The one test consumers make before drawing; a default record is "no picture".
    bool usable() const { return width > 0 && height > 0 && !planes[0].empty(); }
};

// Repacks source into planar 4:2:0 with tight strides (width, width/2, width/2).
// out may be &source. Refuses (false, out untouched) a missing out, an empty or
// odd-sized picture, and an NV12 picture whose strides or planes are too small.
bool normaliseFrameToYuv420P(const VideoFrameYuv420 &source, VideoFrameYuv420 *out);

} // namespace jx

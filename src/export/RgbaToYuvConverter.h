#pragma once
// RGBA to 8-bit YUV 4:2:0 (planar or NV12) with the export's colour settings:
// BT.709 coefficients, full-range source, limited-range destination. Every
// picture that reaches the encoder goes through it, the cover frames included,
// so the cover and the composed frames cannot shift colour against each other.

#include <cstdint>

struct SwsContext;

namespace jx {

class RgbaToYuvConverter {
public:
    enum class Target { Yuv420P, Nv12 };
    enum class Filter { Bilinear, Bicubic };

    RgbaToYuvConverter() = default;
    ~RgbaToYuvConverter();
    RgbaToYuvConverter(const RgbaToYuvConverter &) = delete;
    RgbaToYuvConverter &operator=(const RgbaToYuvConverter &) = delete;

    // Creates the scaler for width x height; false when it cannot be made.
    bool init(int width, int height, Target target, Filter filter);
    bool ready() const { return ctx_ != nullptr; }
    // Converts rgba (rows of rgbaStride bytes) into the destination planes;
    // returns the number of rows written (the height on success), or < 0.
    int convert(const uint8_t *rgba, int rgbaStride, uint8_t *const dst[], const int dstStride[]);
    void reset();

private:
    SwsContext *ctx_ = nullptr;
    int height_ = 0;
};

} // namespace jx

#include "export/RgbaToYuvConverter.h"

extern "C" {
#include <libswscale/swscale.h>
}

namespace jx {

RgbaToYuvConverter::~RgbaToYuvConverter() { reset(); }

void RgbaToYuvConverter::reset()
{
    if (ctx_) sws_freeContext(ctx_);
    ctx_ = nullptr;
    height_ = 0;
}

bool RgbaToYuvConverter::init(int width, int height, Target target, Filter filter)
{
    reset();
    if (width < 1 || height < 1) return false;
    const AVPixelFormat dst = target == Target::Nv12 ? AV_PIX_FMT_NV12 : AV_PIX_FMT_YUV420P;
    const int flags = filter == Filter::Bicubic ? SWS_BICUBIC : SWS_BILINEAR;
    ctx_ = sws_getContext(width, height, AV_PIX_FMT_RGBA, width, height, dst, flags, nullptr, nullptr, nullptr);
    if (!ctx_) return false;
    const int *coeffs = sws_getCoefficients(SWS_CS_ITU709);
    // Source full range, destination limited range; brightness 0, contrast and
    // saturation 1.0 in 16.16 fixed point.
    sws_setColorspaceDetails(ctx_, coeffs, 1, coeffs, 0, 0, 1 << 16, 1 << 16);
    height_ = height;
    return true;
}

int RgbaToYuvConverter::convert(const uint8_t *rgba, int rgbaStride, uint8_t *const dst[], const int dstStride[])
{
    if (!ctx_ || !rgba) return -1;
    const uint8_t *src[4] = {rgba, nullptr, nullptr, nullptr};
    const int srcStride[4] = {rgbaStride, 0, 0, 0};
    return sws_scale(ctx_, src, srcStride, 0, height_, dst, dstStride);
}

} // namespace jx

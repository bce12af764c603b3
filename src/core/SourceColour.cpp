#include "core/SourceColour.h"

extern "C" {
#include <libavutil/frame.h>
#include <libavutil/opt.h>
#include <libavutil/pixdesc.h>
#include <libswscale/swscale.h>
}

#include "utils/Log.h"

namespace jx {

namespace {

bool isJpegRangeFormat(AVPixelFormat format) {
    switch (format) {
    case AV_PIX_FMT_YUVJ420P:
    case AV_PIX_FMT_YUVJ422P:
    case AV_PIX_FMT_YUVJ444P:
    case AV_PIX_FMT_YUVJ440P:
    case AV_PIX_FMT_YUVJ411P:
        return true;
    default:
        return false;
    }
}

int swsMatrixOf(int colorspace, int width, int height) {
    switch (colorspace) {
    case AVCOL_SPC_BT709:
        return SWS_CS_ITU709;
    case AVCOL_SPC_BT470BG:
    case AVCOL_SPC_SMPTE170M:
        return SWS_CS_ITU601;
    case AVCOL_SPC_FCC:
        return SWS_CS_FCC;
    case AVCOL_SPC_SMPTE240M:
        return SWS_CS_SMPTE240M;
    case AVCOL_SPC_BT2020_NCL:
    case AVCOL_SPC_BT2020_CL:
        return SWS_CS_BT2020;
    default:
        // Untagged: standard definition is BT.601, anything larger BT.709.
        return (width >= 1280 || height > 576) ? SWS_CS_ITU709 : SWS_CS_ITU601;
    }
}

} // namespace

SourceColour sourceColourOf(int pixelFormat, int colorspace, int colorRange, int width, int height) {
    SourceColour colour;
    const AVPixFmtDescriptor *desc = av_pix_fmt_desc_get(static_cast<AVPixelFormat>(pixelFormat));
    colour.rgb = desc && (desc->flags & (AV_PIX_FMT_FLAG_RGB | AV_PIX_FMT_FLAG_PAL));
    if (colour.rgb) {
        colour.fullRange = true;
        colour.swsMatrix = SWS_CS_ITU709;
        return colour;
    }
    colour.swsMatrix = swsMatrixOf(colorspace, width, height);
    colour.fullRange = colorRange == AVCOL_RANGE_JPEG ||
                       (colorRange != AVCOL_RANGE_MPEG && isJpegRangeFormat(static_cast<AVPixelFormat>(pixelFormat)));
    return colour;
}

SourceColour sourceColourOf(const AVFrame *frame) {
    if (!frame) return {};
    return sourceColourOf(frame->format, frame->colorspace, frame->color_range, frame->width, frame->height);
}

bool applySourceColour(SwsContext *sws, const SourceColour &source, bool targetIsYuv) {
    if (!sws) return false;
    const int *in = sws_getCoefficients(source.rgb ? SWS_CS_ITU709 : source.swsMatrix);
    const int *out = sws_getCoefficients(SWS_CS_ITU709);
    const int rc = sws_setColorspaceDetails(sws, in, source.fullRange ? 1 : 0, out, targetIsYuv ? 0 : 1, 0, 1 << 16,
                                            1 << 16);
    if (rc < 0) {
        SPDLOG_WARN("SourceColour: sws_setColorspaceDetails rc={} (matrix={} full={} rgb={})", rc, source.swsMatrix,
                    source.fullRange, source.rgb);
        return false;
    }
    return true;
}

SwsContext *makeSourceScaler(int srcW, int srcH, int srcFormat, int dstW, int dstH, int dstFormat, int flags,
                             const SourceColour &source) {
    const AVPixFmtDescriptor *dstDesc = av_pix_fmt_desc_get(static_cast<AVPixelFormat>(dstFormat));
    const bool targetIsYuv = dstDesc && !(dstDesc->flags & (AV_PIX_FMT_FLAG_RGB | AV_PIX_FMT_FLAG_PAL));
    SwsContext *sws = sws_alloc_context();
    if (!sws) return nullptr;
    const bool set = av_opt_set_int(sws, "srcw", srcW, 0) >= 0 && av_opt_set_int(sws, "srch", srcH, 0) >= 0 &&
                     av_opt_set_int(sws, "src_format", srcFormat, 0) >= 0 &&
                     av_opt_set_int(sws, "dstw", dstW, 0) >= 0 && av_opt_set_int(sws, "dsth", dstH, 0) >= 0 &&
                     av_opt_set_int(sws, "dst_format", dstFormat, 0) >= 0 &&
                     av_opt_set_int(sws, "sws_flags", flags, 0) >= 0 &&
                     av_opt_set_int(sws, "src_range", source.fullRange ? 1 : 0, 0) >= 0 &&
                     av_opt_set_int(sws, "dst_range", targetIsYuv ? 0 : 1, 0) >= 0;
    if (!set || sws_init_context(sws, nullptr, nullptr) < 0) {
        sws_freeContext(sws);
        return nullptr;
    }
    applySourceColour(sws, source, targetIsYuv);
    return sws;
}

} // namespace jx

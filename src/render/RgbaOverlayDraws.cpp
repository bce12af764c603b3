// The combined premultiplied RGBA draws: drawRgbaPremulOverlay inside the
// chroma-key, blur, filter and mask passes.

#include "render/GpuRasterPrimitiveImpl.h"

#include "utils/Log.h"

namespace jx {

namespace {

using Impl = GpuRasterPrimitive::Impl;


bool inputsOk(const Impl &d, const uint8_t *pixels, int srcW, int srcH, int dstW, int dstH, const char *name) {
    if (d.initialized && pixels != nullptr && srcW >= 1 && srcH >= 1 && dstW >= 1 && dstH >= 1) return true;
    SPDLOG_ERROR("GpuRasterPrimitive::{}: bad inputs", name);
    return false;
}

bool blurOff(int blurType, double blurAmount) {
    return blurType < 1 || !(blurAmount > 0.0);
}

} // namespace

// The argument list every member shares, and a call of a member with the
// pass's position and canvas in place of the caller's.
#define JX_RGBA_ARGS pixels, srcW, srcH
#define JX_RGBA_AT(ix, iy, cw, ch) JX_RGBA_ARGS, ix, iy, dstW, dstH, cw, ch, transform

int GpuRasterPrimitive::drawRgbaPremulOverlayBlurred(const uint8_t *pixels, int srcW, int srcH, int dstX, int dstY,
                                                     int dstW, int dstH, int canvasW, int canvasH,
                                                     const DrawTransform &transform, int blurType, double blurAmount,
                                                     double blurCenterX, double blurCenterY) {
    if (blurOff(blurType, blurAmount)) return drawRgbaPremulOverlay(JX_RGBA_AT(dstX, dstY, canvasW, canvasH));
    Impl &d = *impl_;
    StagedStateReset reset{d};
    if (!inputsOk(d, pixels, srcW, srcH, dstW, dstH, "drawRgbaPremulOverlayBlurred")) return -1;
    const int rc = d.applyBlurredOverlay(dstX, dstY, dstW, dstH, canvasW, canvasH, blurType, blurAmount, blurCenterX,
                                         blurCenterY, [&](int ix, int iy, int cw, int ch) {
                                             return drawRgbaPremulOverlay(JX_RGBA_AT(ix, iy, cw, ch));
                                         });
    if (rc != -7) return rc;
    SPDLOG_WARN("GpuRasterPrimitive::drawRgbaPremulOverlayBlurred: unsupported blurType={} or shader not loaded, "
                "falling back to plain draw",
                blurType);
    return drawRgbaPremulOverlay(JX_RGBA_AT(dstX, dstY, canvasW, canvasH));
}

int GpuRasterPrimitive::drawRgbaPremulOverlayChromaKey(const uint8_t *pixels, int srcW, int srcH, int dstX, int dstY,
                                                       int dstW, int dstH, int canvasW, int canvasH,
                                                       const DrawTransform &transform) {
    Impl &d = *impl_;
    StagedStateReset reset{d};
    if (!inputsOk(d, pixels, srcW, srcH, dstW, dstH, "drawRgbaPremulOverlayChromaKey")) return -1;
    const int rc = d.applyChromaKeyedOverlay(dstX, dstY, dstW, dstH, canvasW, canvasH,
                                             [&](int ix, int iy, int cw, int ch) {
                                                 return drawRgbaPremulOverlay(JX_RGBA_AT(ix, iy, cw, ch));
                                             });
    return rc != -7 ? rc : drawRgbaPremulOverlay(JX_RGBA_AT(dstX, dstY, canvasW, canvasH));
}

int GpuRasterPrimitive::drawRgbaPremulOverlayChromaKeyBlurred(const uint8_t *pixels, int srcW, int srcH, int dstX,
                                                              int dstY, int dstW, int dstH, int canvasW, int canvasH,
                                                              const DrawTransform &transform, int blurType,
                                                              double blurAmount, double blurCenterX,
                                                              double blurCenterY) {
    Impl &d = *impl_;
    StagedStateReset reset{d};
    if (!inputsOk(d, pixels, srcW, srcH, dstW, dstH, "drawRgbaPremulOverlayChromaKeyBlurred")) return -1;
    auto keyed = [&](int ix, int iy, int cw, int ch) {
        return drawRgbaPremulOverlayChromaKey(JX_RGBA_AT(ix, iy, cw, ch));
    };
    if (blurOff(blurType, blurAmount)) return keyed(dstX, dstY, canvasW, canvasH);
    const int rc = d.applyBlurredOverlay(dstX, dstY, dstW, dstH, canvasW, canvasH, blurType, blurAmount, blurCenterX,
                                         blurCenterY, keyed);
    return rc != -7 ? rc : keyed(dstX, dstY, canvasW, canvasH);
}

int GpuRasterPrimitive::drawRgbaPremulOverlayChromaKeyFilteredBlurred(const uint8_t *pixels, int srcW, int srcH,
                                                                      int dstX, int dstY, int dstW, int dstH,
                                                                      int canvasW, int canvasH,
                                                                      const DrawTransform &transform, int blurType,
                                                                      double blurAmount, double blurCenterX,
                                                                      double blurCenterY, const std::string &lutPath) {
    static Impl::FilterTraceClock trace;
    Impl &d = *impl_;
    StagedStateReset reset{d};
    if (!inputsOk(d, pixels, srcW, srcH, dstW, dstH, "drawRgbaPremulOverlayChromaKeyFilteredBlurred")) return -1;
    auto inner = [&](int ix, int iy, int cw, int ch) {
        return drawRgbaPremulOverlayChromaKeyBlurred(JX_RGBA_AT(ix, iy, cw, ch), blurType, blurAmount, blurCenterX,
                                                     blurCenterY);
    };
    const int rc = d.applyFilteredOverlay(dstX, dstY, dstW, dstH, canvasW, canvasH, lutPath, trace, inner);
    return rc != -7 ? rc : inner(dstX, dstY, canvasW, canvasH);
}

int GpuRasterPrimitive::drawRgbaPremulOverlayFiltered(const uint8_t *pixels, int srcW, int srcH, int dstX, int dstY,
                                                      int dstW, int dstH, int canvasW, int canvasH,
                                                      const DrawTransform &transform, const std::string &lutPath) {
    static Impl::FilterTraceClock trace;
    Impl &d = *impl_;
    StagedStateReset reset{d};
    if (!inputsOk(d, pixels, srcW, srcH, dstW, dstH, "drawRgbaPremulOverlayFiltered")) return -1;
    const int rc = d.applyFilteredOverlay(dstX, dstY, dstW, dstH, canvasW, canvasH, lutPath, trace,
                                          [&](int ix, int iy, int cw, int ch) {
                                              return drawRgbaPremulOverlay(JX_RGBA_AT(ix, iy, cw, ch));
                                          });
    if (rc != -7) return rc;
    SPDLOG_WARN("GpuRasterPrimitive::drawRgbaPremulOverlayFiltered: filter shaders unavailable or no-op, falling "
                "back to plain draw");
    return drawRgbaPremulOverlay(JX_RGBA_AT(dstX, dstY, canvasW, canvasH));
}

int GpuRasterPrimitive::drawRgbaPremulOverlayFilteredBlurred(const uint8_t *pixels, int srcW, int srcH, int dstX,
                                                             int dstY, int dstW, int dstH, int canvasW, int canvasH,
                                                             const DrawTransform &transform, int blurType,
                                                             double blurAmount, double blurCenterX,
                                                             double blurCenterY, const std::string &lutPath) {
    static Impl::FilterTraceClock trace;
    Impl &d = *impl_;
    StagedStateReset reset{d};
    if (!inputsOk(d, pixels, srcW, srcH, dstW, dstH, "drawRgbaPremulOverlayFilteredBlurred")) return -1;
    auto inner = [&](int ix, int iy, int cw, int ch) {
        return drawRgbaPremulOverlayBlurred(JX_RGBA_AT(ix, iy, cw, ch), blurType, blurAmount, blurCenterX,
                                            blurCenterY);
    };
    const int rc = d.applyFilteredOverlay(dstX, dstY, dstW, dstH, canvasW, canvasH, lutPath, trace, inner);
    return rc != -7 ? rc : inner(dstX, dstY, canvasW, canvasH);
}

int GpuRasterPrimitive::drawRgbaPremulOverlayMasked(const uint8_t *pixels, int srcW, int srcH, int dstX, int dstY,
                                                    int dstW, int dstH, int canvasW, int canvasH,
                                                    const DrawTransform &transform, const MaskModel &mask,
                                                    const MaskModel *animMask) {
    Impl &d = *impl_;
    StagedStateReset reset{d};
    if (!inputsOk(d, pixels, srcW, srcH, dstW, dstH, "drawRgbaPremulOverlayMasked")) return -1;
    return d.maskOrFallback(*this, dstX, dstY, dstW, dstH, canvasW, canvasH, transform, mask, animMask,
                        "drawRgbaPremulOverlayMasked", "plain draw", [&](int ix, int iy, int cw, int ch) {
                            return drawRgbaPremulOverlay(JX_RGBA_AT(ix, iy, cw, ch));
                        });
}

int GpuRasterPrimitive::drawRgbaPremulOverlayMaskedChromaKeyFilteredBlurred(
    const uint8_t *pixels, int srcW, int srcH, int dstX, int dstY, int dstW, int dstH, int canvasW, int canvasH,
    const DrawTransform &transform, const MaskModel &mask, int blurType, double blurAmount, double blurCenterX,
    double blurCenterY, const std::string &lutPath) {
    Impl &d = *impl_;
    StagedStateReset reset{d};
    if (!inputsOk(d, pixels, srcW, srcH, dstW, dstH, "drawRgbaPremulOverlayMaskedChromaKeyFilteredBlurred")) return -1;
    return d.maskOrFallback(*this, dstX, dstY, dstW, dstH, canvasW, canvasH, transform, mask, nullptr,
                        "drawRgbaPremulOverlayMaskedChromaKeyFilteredBlurred", "chroma+filter+blur draw",
                        [&](int ix, int iy, int cw, int ch) {
                            return drawRgbaPremulOverlayChromaKeyFilteredBlurred(
                                JX_RGBA_AT(ix, iy, cw, ch), blurType, blurAmount, blurCenterX, blurCenterY, lutPath);
                        });
}

int GpuRasterPrimitive::drawRgbaPremulOverlayMaskedFilteredBlurred(const uint8_t *pixels, int srcW, int srcH,
                                                                   int dstX, int dstY, int dstW, int dstH,
                                                                   int canvasW, int canvasH,
                                                                   const DrawTransform &transform,
                                                                   const MaskModel &mask, int blurType,
                                                                   double blurAmount, double blurCenterX,
                                                                   double blurCenterY, const std::string &lutPath) {
    Impl &d = *impl_;
    StagedStateReset reset{d};
    if (!inputsOk(d, pixels, srcW, srcH, dstW, dstH, "drawRgbaPremulOverlayMaskedFilteredBlurred")) return -1;
    return d.maskOrFallback(*this, dstX, dstY, dstW, dstH, canvasW, canvasH, transform, mask, nullptr,
                        "drawRgbaPremulOverlayMaskedFilteredBlurred", "filter+blur draw",
                        [&](int ix, int iy, int cw, int ch) {
                            return drawRgbaPremulOverlayFilteredBlurred(JX_RGBA_AT(ix, iy, cw, ch), blurType,
                                                                        blurAmount, blurCenterX, blurCenterY,
                                                                        lutPath);
                        });
}

#undef JX_RGBA_AT
#undef JX_RGBA_ARGS

} // namespace jx

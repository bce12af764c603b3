// The YUV overlay family: the plain frame draw, its decorated forms and the
// full-canvas forms.

#include "render/GpuRasterPrimitiveImpl.h"

#include "utils/Log.h"

namespace jx {

namespace {

using Impl = GpuRasterPrimitive::Impl;


bool decoratedInputsOk(const Impl &d, const VideoFrameYuv420 &frame, int w, int h, const char *name) {
    if (d.initialized && frame.usable() && w >= 1 && h >= 1) return true;
    SPDLOG_ERROR("GpuRasterPrimitive::{}: bad inputs", name);
    return false;
}

bool blurOff(int blurType, double blurStrength) {
    return blurType < 1 || !(blurStrength > 0.0);
}

} // namespace

int GpuRasterPrimitive::drawYuvOverlay(const VideoFrameYuv420 &frame, int scaleMode, int x, int y, int w, int h,
                                       int canvasW, int canvasH, const DrawTransform &transform) {
    Impl &d = *impl_;
    StagedStateReset reset{d};
    (void)canvasW;
    if (!d.initialized) {
        SPDLOG_ERROR("GpuRasterPrimitive::drawYuvOverlay: not initialized");
        return -1;
    }
    // Planes shorter than the frame's size would be read past their end.
    if (!frame.usable() || !framePlanesCoverSize(frame)) {
        SPDLOG_ERROR("GpuRasterPrimitive::drawYuvOverlay: src invalid");
        return -2;
    }
    if (w < 1 || h < 1) {
        SPDLOG_ERROR("GpuRasterPrimitive::drawYuvOverlay: bad dst {}x{}", w, h);
        return -3;
    }
    const GLuint *program = d.acquireFrameTextures(frame);
    if (program == nullptr) {
        SPDLOG_ERROR("GpuRasterPrimitive::drawYuvOverlay: NV12 frame given but nv12.fs not loaded; producer must "
                     "fall back to sws_scale");
        return -4;
    }
    GlViewport vp = toGlViewport(x, y, w, h, canvasH);
    if (!transform.hasUnrotatedSize() && scaleMode != kScaleStretch) {
        const GlViewport fit = fittedViewport(frame.width, frame.height, w, h, scaleMode, transform.rotationDeg);
        vp = {vp.x + fit.x, vp.y + fit.y, fit.width, fit.height};
    }
    GlStateGuard guard;
    glViewport(vp.x, vp.y, vp.width, vp.height);
    // Premultiplied "over": below full opacity, or where a turned picture
    // leaves corners, the canvas beneath stays.
    enableOverBlend();
    glUseProgram(*program);
    Impl::bindTransformUniforms(*program, transform, vp.width, vp.height);
    d.bindStagedOverlayUniforms(*program);
    d.drawQuad();
    return 0;
}

int GpuRasterPrimitive::drawYuvOverlayBlurred(const VideoFrameYuv420 &frame, int scaleMode, int x, int y, int w,
                                              int h, int canvasW, int canvasH, const DrawTransform &transform,
                                              int blurType, double blurStrength, double blurCenterX,
                                              double blurCenterY) {
    if (blurOff(blurType, blurStrength)) return drawYuvOverlay(frame, scaleMode, x, y, w, h, canvasW, canvasH, transform);
    Impl &d = *impl_;
    StagedStateReset reset{d};
    if (!decoratedInputsOk(d, frame, w, h, "drawYuvOverlayBlurred")) return -1;
    const int rc = d.applyBlurredOverlay(x, y, w, h, canvasW, canvasH, blurType, blurStrength, blurCenterX, blurCenterY,
                                         [&](int ix, int iy, int cw, int ch) {
                                             return drawYuvOverlay(frame, scaleMode, ix, iy, w, h, cw, ch, transform);
                                         });
    if (rc != -7) return rc;
    SPDLOG_WARN("GpuRasterPrimitive::drawYuvOverlayBlurred: unsupported blurType={} or shader not loaded, falling "
                "back to plain draw",
                blurType);
    return drawYuvOverlay(frame, scaleMode, x, y, w, h, canvasW, canvasH, transform);
}

int GpuRasterPrimitive::drawYuvOverlayChromaKey(const VideoFrameYuv420 &frame, int scaleMode, int x, int y, int w,
                                                int h, int canvasW, int canvasH, const DrawTransform &transform) {
    Impl &d = *impl_;
    StagedStateReset reset{d};
    if (!decoratedInputsOk(d, frame, w, h, "drawYuvOverlayChromaKey")) return -1;
    const int rc = d.applyChromaKeyedOverlay(x, y, w, h, canvasW, canvasH, [&](int ix, int iy, int cw, int ch) {
        return drawYuvOverlay(frame, scaleMode, ix, iy, w, h, cw, ch, transform);
    });
    if (rc != -7) return rc;
    return drawYuvOverlay(frame, scaleMode, x, y, w, h, canvasW, canvasH, transform);
}

int GpuRasterPrimitive::drawYuvOverlayChromaKeyBlurred(const VideoFrameYuv420 &frame, int scaleMode, int x, int y,
                                                       int w, int h, int canvasW, int canvasH,
                                                       const DrawTransform &transform, int blurType,
                                                       double blurStrength, double blurCenterX, double blurCenterY) {
    Impl &d = *impl_;
    StagedStateReset reset{d};
    if (!decoratedInputsOk(d, frame, w, h, "drawYuvOverlayChromaKeyBlurred")) return -1;
    auto keyed = [&](int ix, int iy, int cw, int ch) {
        return drawYuvOverlayChromaKey(frame, scaleMode, ix, iy, w, h, cw, ch, transform);
    };
    if (blurOff(blurType, blurStrength)) return keyed(x, y, canvasW, canvasH);
    const int rc =
        d.applyBlurredOverlay(x, y, w, h, canvasW, canvasH, blurType, blurStrength, blurCenterX, blurCenterY, keyed);
    return rc != -7 ? rc : keyed(x, y, canvasW, canvasH);
}

int GpuRasterPrimitive::drawYuvOverlayChromaKeyFilteredBlurred(const VideoFrameYuv420 &frame, int scaleMode, int x,
                                                               int y, int w, int h, int canvasW, int canvasH,
                                                               const DrawTransform &transform, int blurType,
                                                               double blurStrength, double blurCenterX,
                                                               double blurCenterY, const std::string &lutPath) {
    static Impl::FilterTraceClock trace;
    Impl &d = *impl_;
    StagedStateReset reset{d};
    if (!decoratedInputsOk(d, frame, w, h, "drawYuvOverlayChromaKeyFilteredBlurred")) return -1;
    auto inner = [&](int ix, int iy, int cw, int ch) {
        return drawYuvOverlayChromaKeyBlurred(frame, scaleMode, ix, iy, w, h, cw, ch, transform, blurType,
                                              blurStrength, blurCenterX, blurCenterY);
    };
    const int rc = d.applyFilteredOverlay(x, y, w, h, canvasW, canvasH, lutPath, trace, inner);
    return rc != -7 ? rc : inner(x, y, canvasW, canvasH);
}

int GpuRasterPrimitive::drawYuvOverlayCutoutChromaKeyFilteredBlurred(
    const VideoFrameYuv420 &frame, int scaleMode, int x, int y, int w, int h, int canvasW, int canvasH,
    const DrawTransform &transform, int blurType, double blurStrength, double blurCenterX, double blurCenterY,
    const std::string &lutPath) {
    Impl &d = *impl_;
    StagedStateReset reset{d};
    if (!decoratedInputsOk(d, frame, w, h, "drawYuvOverlayCutoutChromaKeyFilteredBlurred")) return -1;
    // The blur runs once, outside the cutout; the chain inside it is unblurred.
    auto keyedFiltered = [&](int ix, int iy, int cw, int ch) {
        return drawYuvOverlayChromaKeyFilteredBlurred(frame, scaleMode, ix, iy, w, h, cw, ch, transform, 0, 0.0, 0.0,
                                                      0.0, lutPath);
    };
    auto cutout = [&](int ix, int iy, int cw, int ch) {
        return d.applyCutoutMatte(*this, ix, iy, w, h, cw, ch, scaleMode, transform, keyedFiltered);
    };
    int rc = d.applyBlurredOverlay(x, y, w, h, canvasW, canvasH, blurType, blurStrength, blurCenterX, blurCenterY,
                                   cutout);
    if (rc != -7) return rc;
    rc = cutout(x, y, canvasW, canvasH);
    if (rc != -7) return rc;
    return drawYuvOverlayChromaKeyFilteredBlurred(frame, scaleMode, x, y, w, h, canvasW, canvasH, transform, blurType,
                                                  blurStrength, blurCenterX, blurCenterY, lutPath);
}

int GpuRasterPrimitive::drawYuvOverlayFiltered(const VideoFrameYuv420 &frame, int scaleMode, int x, int y, int w,
                                               int h, int canvasW, int canvasH, const DrawTransform &transform,
                                               const std::string &lutPath) {
    static Impl::FilterTraceClock trace;
    Impl &d = *impl_;
    StagedStateReset reset{d};
    if (!decoratedInputsOk(d, frame, w, h, "drawYuvOverlayFiltered")) return -1;
    const int rc = d.applyFilteredOverlay(x, y, w, h, canvasW, canvasH, lutPath, trace,
                                          [&](int ix, int iy, int cw, int ch) {
                                              return drawYuvOverlay(frame, scaleMode, ix, iy, w, h, cw, ch, transform);
                                          });
    if (rc != -7) return rc;
    SPDLOG_WARN("GpuRasterPrimitive::drawYuvOverlayFiltered: filter shaders unavailable or no-op, falling back to "
                "plain draw");
    return drawYuvOverlay(frame, scaleMode, x, y, w, h, canvasW, canvasH, transform);
}

int GpuRasterPrimitive::drawYuvOverlayFilteredBlurred(const VideoFrameYuv420 &frame, int scaleMode, int x, int y,
                                                      int w, int h, int canvasW, int canvasH,
                                                      const DrawTransform &transform, int blurType,
                                                      double blurStrength, double blurCenterX, double blurCenterY,
                                                      const std::string &lutPath) {
    static Impl::FilterTraceClock trace;
    Impl &d = *impl_;
    StagedStateReset reset{d};
    if (!decoratedInputsOk(d, frame, w, h, "drawYuvOverlayFilteredBlurred")) return -1;
    auto inner = [&](int ix, int iy, int cw, int ch) {
        return drawYuvOverlayBlurred(frame, scaleMode, ix, iy, w, h, cw, ch, transform, blurType, blurStrength,
                                     blurCenterX, blurCenterY);
    };
    const int rc = d.applyFilteredOverlay(x, y, w, h, canvasW, canvasH, lutPath, trace, inner);
    return rc != -7 ? rc : inner(x, y, canvasW, canvasH);
}

int GpuRasterPrimitive::drawYuvOverlayMasked(const VideoFrameYuv420 &frame, int scaleMode, int x, int y, int w,
                                             int h, int canvasW, int canvasH, const DrawTransform &transform,
                                             const MaskModel &mask) {
    Impl &d = *impl_;
    StagedStateReset reset{d};
    if (!decoratedInputsOk(d, frame, w, h, "drawYuvOverlayMasked")) return -1;
    return d.maskOrFallback(*this, x, y, w, h, canvasW, canvasH, transform, mask, nullptr, "drawYuvOverlayMasked",
                    "plain draw", [&](int ix, int iy, int cw, int ch) {
                        return drawYuvOverlay(frame, scaleMode, ix, iy, w, h, cw, ch, transform);
                    });
}

int GpuRasterPrimitive::drawYuvOverlayMaskedChromaKeyFilteredBlurred(
    const VideoFrameYuv420 &frame, int scaleMode, int x, int y, int w, int h, int canvasW, int canvasH,
    const DrawTransform &transform, const MaskModel &mask, int blurType, double blurStrength, double blurCenterX,
    double blurCenterY, const std::string &lutPath) {
    Impl &d = *impl_;
    StagedStateReset reset{d};
    if (!decoratedInputsOk(d, frame, w, h, "drawYuvOverlayMaskedChromaKeyFilteredBlurred")) return -1;
    return d.maskOrFallback(*this, x, y, w, h, canvasW, canvasH, transform, mask, nullptr,
                    "drawYuvOverlayMaskedChromaKeyFilteredBlurred", "chroma+filter+blur draw",
                    [&](int ix, int iy, int cw, int ch) {
                        return drawYuvOverlayChromaKeyFilteredBlurred(frame, scaleMode, ix, iy, w, h, cw, ch,
                                                                      transform, blurType, blurStrength, blurCenterX,
                                                                      blurCenterY, lutPath);
                    });
}

int GpuRasterPrimitive::drawYuvOverlayMaskedFilteredBlurred(const VideoFrameYuv420 &frame, int scaleMode, int x,
                                                            int y, int w, int h, int canvasW, int canvasH,
                                                            const DrawTransform &transform, const MaskModel &mask,
                                                            int blurType, double blurStrength, double blurCenterX,
                                                            double blurCenterY, const std::string &lutPath) {
    Impl &d = *impl_;
    StagedStateReset reset{d};
    if (!decoratedInputsOk(d, frame, w, h, "drawYuvOverlayMaskedFilteredBlurred")) return -1;
    return d.maskOrFallback(*this, x, y, w, h, canvasW, canvasH, transform, mask, nullptr,
                    "drawYuvOverlayMaskedFilteredBlurred", "filter+blur draw", [&](int ix, int iy, int cw, int ch) {
                        return drawYuvOverlayFilteredBlurred(frame, scaleMode, ix, iy, w, h, cw, ch, transform,
                                                             blurType, blurStrength, blurCenterX, blurCenterY,
                                                             lutPath);
                    });
}

// --- full-canvas forms ------------------------------------------------------------------

int GpuRasterPrimitive::drawYuvFullscreenBlurred(const VideoFrameYuv420 &frame, int scaleMode, int canvasW,
                                                 int canvasH, DrawTransform transform, int blurType,
                                                 double blurStrength, double blurCenterX, double blurCenterY) {
    if (blurOff(blurType, blurStrength)) return drawYuvFullscreen(frame, scaleMode, canvasW, canvasH, transform);
    return drawYuvOverlayBlurred(frame, scaleMode, 0, 0, canvasW, canvasH, canvasW, canvasH, transform, blurType,
                                 blurStrength, blurCenterX, blurCenterY);
}

int GpuRasterPrimitive::drawYuvFullscreenFiltered(const VideoFrameYuv420 &frame, int scaleMode, int canvasW,
                                                  int canvasH, DrawTransform transform, const std::string &lutPath) {
    return drawYuvOverlayFiltered(frame, scaleMode, 0, 0, canvasW, canvasH, canvasW, canvasH, transform, lutPath);
}

int GpuRasterPrimitive::drawYuvFullscreenFilteredBlurred(const VideoFrameYuv420 &frame, int scaleMode, int canvasW,
                                                         int canvasH, DrawTransform transform, int blurType,
                                                         double blurStrength, double blurCenterX, double blurCenterY,
                                                         const std::string &lutPath) {
    return drawYuvOverlayFilteredBlurred(frame, scaleMode, 0, 0, canvasW, canvasH, canvasW, canvasH, transform,
                                         blurType, blurStrength, blurCenterX, blurCenterY, lutPath);
}

int GpuRasterPrimitive::drawYuvFullscreenMasked(const VideoFrameYuv420 &frame, int scaleMode, int canvasW,
                                                int canvasH, DrawTransform transform, const MaskModel &mask) {
    return drawYuvOverlayMasked(frame, scaleMode, 0, 0, canvasW, canvasH, canvasW, canvasH, transform, mask);
}

int GpuRasterPrimitive::drawYuvFullscreenMaskedFiltered(const VideoFrameYuv420 &frame, int scaleMode, int canvasW,
                                                        int canvasH, DrawTransform transform, const MaskModel &mask,
                                                        const std::string &lutPath) {
    return drawYuvOverlayMaskedFilteredBlurred(frame, scaleMode, 0, 0, canvasW, canvasH, canvasW, canvasH, transform,
                                               mask, 0, 0.0, 0.5, 0.5, lutPath);
}

} // namespace jx

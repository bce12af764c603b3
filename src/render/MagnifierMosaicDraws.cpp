// Magnifier and mosaic draws over a captured backdrop.

#include "render/GpuRasterPrimitiveImpl.h"

#include <algorithm>

#include "utils/Log.h"

namespace jx {

namespace {

using Impl = GpuRasterPrimitive::Impl;

// Common frame of the backdrop draws: checks, then the destination viewport,
// premultiplied "over", the draw's texture on unit 0 and its program. The
// guard puts viewport and blending back.
int beginBackdropDraw(Impl &d, const char *name, uint32_t texture, int dstX, int dstY, int dstW, int dstH,
                      int canvasH, const GLuint *program) {
    if (!d.initialized) {
        SPDLOG_ERROR("{}: not initialized", name);
        return -1;
    }
    if (texture == 0 || dstW < 1 || dstH < 1) return -2;
    if (*program == 0) return -7;
    const GlViewport vp = toGlViewport(dstX, dstY, dstW, dstH, canvasH);
    glViewport(vp.x, vp.y, vp.width, vp.height);
    enableOverBlend();
    glActiveTexture(GL_TEXTURE0);
    glBindTexture(GL_TEXTURE_2D, texture);
    useProgram(program);
    return 0;
}

void bindOptionalMask(const GLuint *program, uint32_t maskTex) {
    setUniform1i(program, "u_useMaskTex", maskTex != 0 ? 1 : 0);
    if (maskTex == 0) return;
    glActiveTexture(GL_TEXTURE1);
    glBindTexture(GL_TEXTURE_2D, maskTex);
    setUniform1i(program, "u_maskTex", 1);
    glActiveTexture(GL_TEXTURE0);
}

float unit(float v) {
    return std::clamp(v, 0.0f, 1.0f);
}

} // namespace

int GpuRasterPrimitive::drawMagnifier(uint32_t backdropTex, int backdropW, int backdropH, int dstX, int dstY,
                                      int dstW, int dstH, int canvasH, double zoomScale, float opacity,
                                      uint32_t maskTex, bool useZoomBorder, float borderR, float borderG,
                                      float borderB, float borderA, double borderScaleRatio,
                                      const DrawTransform &transform) {
    Impl &d = *impl_;
    GlStateGuard guard;
    const GLuint *p = &d.magnifierShader;
    if (const int rc = beginBackdropDraw(d, "drawMagnifier", backdropTex, dstX, dstY, dstW, dstH, canvasH, p); rc)
        return rc;
    Impl::bindTransformUniforms(*p, transform, dstW, dstH);
    setUniform2f(p, "u_texScale", float(dstW) / float(std::max(1, backdropW)),
                 float(dstH) / float(std::max(1, backdropH)));
    setUniform1f(p, "u_zoomScale", float(std::max(zoomScale, 1.0)));
    setUniform1f(p, "u_opacity", unit(opacity));
    bindOptionalMask(p, maskTex);
    setUniform1i(p, "u_useZoomBorder", useZoomBorder && maskTex != 0 ? 1 : 0);
    setUniform4f(p, "u_borderColor", borderR, borderG, borderB, borderA);
    setUniform1f(p, "u_borderScaleRatio", float(std::max(borderScaleRatio, 0.0001)));
    d.drawQuad();
    if (maskTex != 0) {
        glActiveTexture(GL_TEXTURE1);
        glBindTexture(GL_TEXTURE_2D, 0);
    }
    return 0;
}

int GpuRasterPrimitive::drawMagnifierCover(uint32_t coverTex, int canvasH, int dstX, int dstY, int dstW, int dstH,
                                           float opacity, const DrawTransform &transform) {
    Impl &d = *impl_;
    GlStateGuard guard;
    const GLuint *p = &d.magnifierCoverShader;
    if (const int rc = beginBackdropDraw(d, "drawMagnifierCover", coverTex, dstX, dstY, dstW, dstH, canvasH, p); rc)
        return rc;
    Impl::bindTransformUniforms(*p, transform, dstW, dstH);
    setUniform1f(p, "u_opacity", unit(opacity));
    d.drawQuad();
    return 0;
}

int GpuRasterPrimitive::drawMagnifierSdfBorder(uint32_t sdfTex, int canvasH, int dstX, int dstY, int dstW, int dstH,
                                               float strokeHalfWidthPx, float borderR, float borderG, float borderB,
                                               float borderA, float opacity, const DrawTransform &transform) {
    Impl &d = *impl_;
    GlStateGuard guard;
    const GLuint *p = &d.magnifierSdfBorderShader;
    if (const int rc = beginBackdropDraw(d, "drawMagnifierSdfBorder", sdfTex, dstX, dstY, dstW, dstH, canvasH, p); rc)
        return rc;
    Impl::bindTransformUniforms(*p, transform, dstW, dstH);
    // The texture's shape fills 5/6 of its side, so a width in lens pixels is
    // 1024 x 5/6 / 1000 of a texel-space width on the reference lens.
    const float raster = strokeHalfWidthPx * 0.85333335f;
    setUniform1f(p, "u_sdfNormalizeRangePx", 160.0f);
    setUniform1f(p, "u_strokeHalfWidthPx", raster);
    setUniform1f(p, "u_sdfShapeScale", 0.8333333f);
    setUniform1f(p, "u_sdfShapeOffset", 0.08333334f);
    SPDLOG_TRACE("[MAGSDF] drawMagnifierSdfBorder sdfTex={} strokeHalfWidthPx={} strokeHalfWidthPxRaster={} dstW={} "
                 "dstH={} rotRad={} opacity={} borderColor=({},{},{},{})",
                 sdfTex, strokeHalfWidthPx, raster, dstW, dstH, transform.rotationDeg, opacity, borderR, borderG,
                 borderB, borderA);
    setUniform4f(p, "u_borderColor", borderR, borderG, borderB, borderA);
    setUniform1f(p, "u_opacity", unit(opacity));
    d.drawQuad();
    return 0;
}

int GpuRasterPrimitive::drawMosaicPixelate(uint32_t backdropTex, int backdropW, int backdropH, int dstX, int dstY,
                                           int dstW, int dstH, int canvasH, int style, double cellPx, float opacity,
                                           uint32_t maskTex) {
    Impl &d = *impl_;
    GlStateGuard guard;
    const GLuint *p = &d.mosaicPixelateShader;
    if (const int rc = beginBackdropDraw(d, "drawMosaicPixelate", backdropTex, dstX, dstY, dstW, dstH, canvasH, p);
        rc)
        return rc;
    setUniform2f(p, "u_texScale", float(dstW) / float(std::max(1, backdropW)),
                 float(dstH) / float(std::max(1, backdropH)));
    setUniform2f(p, "u_dstSizePx", float(dstW), float(dstH));
    setUniform1f(p, "u_cellPx", float(std::max(cellPx, 1.0)));
    setUniform1i(p, "u_style", style);
    setUniform1f(p, "u_opacity", unit(opacity));
    bindOptionalMask(p, maskTex);
    d.drawQuad();
    if (maskTex != 0) {
        glActiveTexture(GL_TEXTURE1);
        glBindTexture(GL_TEXTURE_2D, 0);
    }
    return 0;
}

int GpuRasterPrimitive::drawMosaicBlur(uint32_t backdropFbo, int dstX, int dstY, int dstW, int dstH, int canvasW,
                                       int canvasH, double sigmaPx, float opacity, uint32_t maskTex) {
    Impl &d = *impl_;
    (void)canvasW;
    if (!d.initialized) {
        SPDLOG_ERROR("drawMosaicBlur: not initialized");
        return -1;
    }
    if (backdropFbo == 0 || dstW < 1 || dstH < 1) return -2;
    if (d.gaussianShader == 0 || d.mosaicShapeCompositeShader == 0) return -7;
    BlurPassParams params;
    params.sigmaPx = float(std::max(sigmaPx, 0.0));
    GlStateGuard guard;
    ScratchTargets &s = d.blurScratch;
    if (!ensureScratchTargetsWithinLimit(s, dstW, dstH)) {
        SPDLOG_ERROR("GpuRasterPrimitive::drawMosaicBlur: scratch FBO alloc failed for {}x{}", dstW, dstH);
        return -2;
    }
    beginScratchPass(s.fbos[0], dstW, dstH);
    glBindFramebuffer(GL_READ_FRAMEBUFFER, backdropFbo);
    glBlitFramebuffer(0, 0, dstW, dstH, 0, 0, dstW, dstH, GL_COLOR_BUFFER_BIT, GL_NEAREST);
    glBindFramebuffer(GL_READ_FRAMEBUFFER, GLuint(guard.readFbo));
    beginScratchPass(s.fbos[1], dstW, dstH);
    d.drawBlurPass(&d.gaussianShader, d.quadVao, s.textures[0], 1, params, 1.0f, 0.0f, dstW, dstH, s.width, s.height,
                   1.0f);
    beginScratchPass(s.fbos[0], dstW, dstH);
    d.drawBlurPass(&d.gaussianShader, d.quadVao, s.textures[1], 1, params, 0.0f, 1.0f, dstW, dstH, s.width, s.height,
                   1.0f);

    glBindFramebuffer(GL_DRAW_FRAMEBUFFER, GLuint(guard.drawFbo));
    const GlViewport vp = toGlViewport(dstX, dstY, dstW, dstH, canvasH);
    glViewport(vp.x, vp.y, vp.width, vp.height);
    enableOverBlend();
    const GLuint *p = &d.mosaicShapeCompositeShader;
    useProgram(p);
    setUniform2f(p, "u_texScale", float(dstW) / float(std::max(1, s.width)), float(dstH) / float(std::max(1, s.height)));
    setUniform2f(p, "u_dstSizePx", float(dstW), float(dstH));
    setUniform1f(p, "u_opacity", unit(opacity));
    glActiveTexture(GL_TEXTURE0);
    glBindTexture(GL_TEXTURE_2D, s.textures[0]);
    bindOptionalMask(p, maskTex);
    d.drawQuad();
    if (maskTex != 0) {
        glActiveTexture(GL_TEXTURE1);
        glBindTexture(GL_TEXTURE_2D, 0);
    }
    return 0;
}

} // namespace jx

// Finishing a clip plate in place: its filter over the whole texture, and its
// cutout and mask over the layer's rectangle.

#include "render/GpuRasterPrimitiveImpl.h"

#include "render/OverlayPassMath.h"
#include "utils/Log.h"

namespace jx {

namespace {

using Impl = GpuRasterPrimitive::Impl;

// The canvas region an inner draw was asked for, in the edited texture's own
// bottom-up coordinates.
struct TargetRegion {
    GLint x = 0, y = 0, w = 0, h = 0;
};

TargetRegion regionOfInner(int dstX, int dstY, int texH, int ix, int iy, int cw, int ch) {
    const int left = dstX - ix;
    const int top = dstY - iy;
    return {left, texH - top - ch, cw, ch};
}

// The inner step of the in-place cutout and mask: copy the region out of the
// edited framebuffer into the pass's scratch (bound for drawing), then clear
// it there so the pass's composite replaces it.
int copyOutAndClear(GLuint target, const TargetRegion &r) {
    GLint scratch = 0, read = 0;
    glGetIntegerv(GL_DRAW_FRAMEBUFFER_BINDING, &scratch);
    glGetIntegerv(GL_READ_FRAMEBUFFER_BINDING, &read);
    glBindFramebuffer(GL_READ_FRAMEBUFFER, target);
    glBlitFramebuffer(r.x, r.y, r.x + r.w, r.y + r.h, 0, 0, r.w, r.h, GL_COLOR_BUFFER_BIT, GL_NEAREST);
    glBindFramebuffer(GL_READ_FRAMEBUFFER, GLuint(read));
    glBindFramebuffer(GL_DRAW_FRAMEBUFFER, target);
    glEnable(GL_SCISSOR_TEST);
    glScissor(r.x, r.y, r.w, r.h);
    glClearColor(0.0f, 0.0f, 0.0f, 0.0f);
    glClear(GL_COLOR_BUFFER_BIT);
    glDisable(GL_SCISSOR_TEST);
    glBindFramebuffer(GL_DRAW_FRAMEBUFFER, GLuint(scratch));
    return 0;
}

} // namespace

int GpuRasterPrimitive::applyFilterToRgbaTexture(uint32_t tex, int texW, int texH, const std::string &lutPath) {
    Impl &d = *impl_;
    const StagedFilterState f = d.filter;
    d.resetFilter();
    if (!d.initialized || tex == 0 || texW < 1 || texH < 1) {
        SPDLOG_ERROR("GpuRasterPrimitive::applyFilterToRgbaTexture: bad inputs");
        return -1;
    }
    const bool hasLut = f.filterId >= 0 && !lutPath.empty() && d.lutShader != 0;
    const bool hasAdjust = hasAdjustments(f.adjust.data(), f.hsl.data()) && d.adjustShader != 0;
    if (!hasLut && !hasAdjust) return -7;

    GlStateGuard guard;
    int sw = texW, sh = texH;
    if (!ensureScratchTargetsWithinLimit(d.filterScratch, sw, sh)) {
        SPDLOG_ERROR("GpuRasterPrimitive::applyFilterToRgbaTexture: scratch FBO alloc failed for {}x{}", texW, texH);
        return -2;
    }
    // The texture is never sampled while it is the render target: its
    // picture is copied out first and every pass reads the copy.
    glBindFramebuffer(GL_READ_FRAMEBUFFER, GLuint(guard.drawFbo));
    glBindFramebuffer(GL_DRAW_FRAMEBUFFER, d.filterScratch.fbos[0]);
    glBlitFramebuffer(0, 0, texW, texH, 0, 0, texW, texH, GL_COLOR_BUFFER_BIT, GL_NEAREST);
    glBindFramebuffer(GL_READ_FRAMEBUFFER, GLuint(guard.readFbo));
    const float scaleX = float(texW) / float(d.filterScratch.width);
    const float scaleY = float(texH) / float(d.filterScratch.height);
    GLuint source = d.filterScratch.textures[0];

    if (hasLut) {
        const GLuint lut = d.filterLut.textureFor(f.filterId, lutPath);
        if (lut == 0) {
            SPDLOG_WARN("GpuRasterPrimitive::applyFilterToRgbaTexture: LUT texture load failed for filterId={} "
                        "path='{}', skipping LUT pass",
                        f.filterId, lutPath);
        } else {
            beginScratchPass(d.filterScratch.fbos[1], texW, texH);
            d.drawLutPass(source, lut, f.lutIntensity, scaleX, scaleY);
            source = d.filterScratch.textures[1];
        }
    }
    glBindFramebuffer(GL_DRAW_FRAMEBUFFER, GLuint(guard.drawFbo));
    glViewport(0, 0, texW, texH);
    glDisable(GL_BLEND);
    glDisable(GL_SCISSOR_TEST);
    glActiveTexture(GL_TEXTURE0);
    glBindTexture(GL_TEXTURE_2D, source);
    if (d.adjustShader != 0) {
        const GLuint *p = &d.adjustShader;
        useProgram(p);
        setUniform1f(p, "u_opacity", 1.0f);
        setUniform2f(p, "u_texScale", scaleX, scaleY);
        setFilterAdjustUniforms(p, hasAdjust ? &f : nullptr);
    } else {
        const GLuint *p = &d.lutShader;
        useProgram(p);
        setUniform1f(p, "u_lutIntensity", 0.0f);
        setUniform1f(p, "u_opacity", 1.0f);
        setUniform2f(p, "u_texScale", scaleX, scaleY);
    }
    d.drawQuad();
    return 0;
}

int GpuRasterPrimitive::applyCutoutToRgbaTexture(uint32_t tex, int texW, int texH, int dstX, int dstY, int dstW,
                                                 int dstH, int scaleMode, const SrcCrop &crop,
                                                 const DrawTransform &transform) {
    Impl &d = *impl_;
    StagedStateReset reset{d};
    if (!d.initialized || tex == 0 || texW < 1 || texH < 1 || dstW < 1 || dstH < 1) {
        SPDLOG_ERROR("GpuRasterPrimitive::applyCutoutToRgbaTexture: bad inputs tex={} {}x{} dst=({},{},{}x{})", tex,
                     texW, texH, dstX, dstY, dstW, dstH);
        return -1;
    }
    GLint target = 0;
    glGetIntegerv(GL_DRAW_FRAMEBUFFER_BINDING, &target);
    setSourceRect(crop.srcRect[0], crop.srcRect[1], crop.srcRect[2], crop.srcRect[3]);
    d.nextCropAngleRad = crop.cropAngleRad;
    TargetRegion copied;
    bool cleared = false;
    const int rc = d.applyCutoutMatte(*this, dstX, dstY, dstW, dstH, texW, texH, scaleMode, transform,
                                      [&](int ix, int iy, int cw, int ch) {
                                          copied = regionOfInner(dstX, dstY, texH, ix, iy, cw, ch);
                                          cleared = true;
                                          return copyOutAndClear(GLuint(target), copied);
                                      });
    if (rc == -7) {
        SPDLOG_WARN("GpuRasterPrimitive::applyCutoutToRgbaTexture: no matte staged or cutout shader unavailable, "
                    "leaving texture un-cut");
    } else if (rc != 0) {
        SPDLOG_ERROR("GpuRasterPrimitive::applyCutoutToRgbaTexture: failed rc={}", rc);
        if (cleared) {
            // The region was cleared for the cut that did not happen: put the
            // picture back from the copy.
            GlStateGuard guard;
            glBindFramebuffer(GL_READ_FRAMEBUFFER, d.cutoutScratch.fbos[0]);
            glBindFramebuffer(GL_DRAW_FRAMEBUFFER, GLuint(target));
            glBlitFramebuffer(0, 0, copied.w, copied.h, copied.x, copied.y, copied.x + copied.w, copied.y + copied.h,
                              GL_COLOR_BUFFER_BIT, GL_NEAREST);
        }
    }
    return rc;
}

int GpuRasterPrimitive::applyMaskToRgbaTexture(uint32_t tex, int texW, int texH, int dstX, int dstY, int dstW,
                                               int dstH, const MaskModel &mask, float extraRotDeg, int aspectW,
                                               int aspectH) {
    Impl &d = *impl_;
    StagedStateReset reset{d};
    if (!d.initialized || tex == 0 || texW < 1 || texH < 1 || dstW < 1 || dstH < 1) {
        SPDLOG_ERROR("GpuRasterPrimitive::applyMaskToRgbaTexture: bad inputs tex={} {}x{} dst=({},{},{}x{})", tex,
                     texW, texH, dstX, dstY, dstW, dstH);
        return -1;
    }
    GLint target = 0;
    glGetIntegerv(GL_DRAW_FRAMEBUFFER_BINDING, &target);
    const int rc = d.applyMaskOverlay(*this, dstX, dstY, dstW, dstH, texW, texH, mask, extraRotDeg, aspectW, aspectH,
                                      [&](int ix, int iy, int cw, int ch) {
                                          return copyOutAndClear(GLuint(target),
                                                                 regionOfInner(dstX, dstY, texH, ix, iy, cw, ch));
                                      },
                                      nullptr);
    if (rc == -7) {
        SPDLOG_WARN("GpuRasterPrimitive::applyMaskToRgbaTexture: mask shader not loaded or unsupported type={}, "
                    "leaving texture unmasked",
                    mask.type);
    } else if (rc != 0) {
        SPDLOG_ERROR("GpuRasterPrimitive::applyMaskToRgbaTexture: failed rc={} type={}", rc, mask.type);
    }
    return rc;
}

} // namespace jx

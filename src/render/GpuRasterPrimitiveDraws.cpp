// The quad, the shared per-draw routines and the plain overlay and plate draws.

#include "render/GpuRasterPrimitiveImpl.h"

#include <algorithm>
#include <array>

#include "utils/Log.h"

namespace jx {

namespace {

// Saved and restored around a draw that must leave the caller's state alone.
struct SavedViewport {
    std::array<GLint, 4> v{};
    SavedViewport() { glGetIntegerv(GL_VIEWPORT, v.data()); }
    ~SavedViewport() { glViewport(v[0], v[1], v[2], v[3]); }
};

struct SavedBlend {
    GLboolean enabled = GL_FALSE;
    GLint srcRgb = GL_ONE, dstRgb = GL_ZERO, srcAlpha = GL_ONE, dstAlpha = GL_ZERO;
    SavedBlend() {
        enabled = glIsEnabled(GL_BLEND);
        glGetIntegerv(GL_BLEND_SRC_RGB, &srcRgb);
        glGetIntegerv(GL_BLEND_DST_RGB, &dstRgb);
        glGetIntegerv(GL_BLEND_SRC_ALPHA, &srcAlpha);
        glGetIntegerv(GL_BLEND_DST_ALPHA, &dstAlpha);
    }
    ~SavedBlend() {
        glBlendFuncSeparate(GLenum(srcRgb), GLenum(dstRgb), GLenum(srcAlpha), GLenum(dstAlpha));
        if (enabled) glEnable(GL_BLEND);
        else glDisable(GL_BLEND);
    }
};

// The staged opacity, source rectangle and crop angle serve one draw: they are
// back at their defaults when it returns, refused or not, so a refused layer's
// crop never reaches the next layer.
struct OverlayStateReset {
    GpuRasterPrimitive::Impl &d;
    ~OverlayStateReset() {
        d.nextOpacity = 1.0f;
        d.nextSrcRect = {0.0f, 0.0f, 1.0f, 1.0f};
        d.nextCropAngleRad = 0.0f;
    }
};

// Premultiplied "over": an overlay below full opacity or a rotated picture's
// empty corners keep the canvas beneath them.
void enablePremultipliedOver() {
    glEnable(GL_BLEND);
    glBlendFuncSeparate(GL_ONE, GL_ONE_MINUS_SRC_ALPHA, GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
}

} // namespace

void GpuRasterPrimitive::Impl::createQuad() {
    // v = 0 at the top edge, so a texture whose first row is the picture's top
    // row draws upright.
    static constexpr std::array<float, 16> kVertices{-1.0f, 1.0f, 0.0f, 0.0f, 1.0f, 1.0f, 1.0f, 0.0f,
                                                     1.0f, -1.0f, 1.0f, 1.0f, -1.0f, -1.0f, 0.0f, 1.0f};
    static constexpr std::array<GLuint, 6> kIndices{0, 1, 2, 2, 3, 0};
    glGenVertexArrays(1, &quadVao);
    glGenBuffers(1, &quadVbo);
    glGenBuffers(1, &quadEbo);
    glBindVertexArray(quadVao);
    glBindBuffer(GL_ARRAY_BUFFER, quadVbo);
    glBufferData(GL_ARRAY_BUFFER, sizeof(kVertices), kVertices.data(), GL_STATIC_DRAW);
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, quadEbo);
    glBufferData(GL_ELEMENT_ARRAY_BUFFER, sizeof(kIndices), kIndices.data(), GL_STATIC_DRAW);
    glVertexAttribPointer(0, 2, GL_FLOAT, GL_FALSE, 16, reinterpret_cast<const void *>(0));
    glEnableVertexAttribArray(0);
    glVertexAttribPointer(1, 2, GL_FLOAT, GL_FALSE, 16, reinterpret_cast<const void *>(8));
    glEnableVertexAttribArray(1);
    glBindVertexArray(0);
    glBindBuffer(GL_ARRAY_BUFFER, 0);
}

void GpuRasterPrimitive::Impl::drawQuad() const {
    glBindVertexArray(quadVao);
    glDrawElements(GL_TRIANGLES, 6, GL_UNSIGNED_INT, nullptr);
    glBindVertexArray(0);
}

void GpuRasterPrimitive::Impl::bindTransformUniforms(GLuint program, const DrawTransform &t, int dstW, int dstH) {
    if (program == 0) return;
    const GLuint *p = &program;
    setUniform1i(p, "u_flipX", t.flipX ? 1 : 0);
    setUniform1i(p, "u_flipY", t.flipY ? 1 : 0);
    setUniform1f(p, "u_rotRad", t.rotationDeg * 3.1415927f / 180.0f);
    if (t.hasUnrotatedSize() && dstW >= 1 && dstH >= 1) {
        setUniform2f(p, "u_dstSize", float(dstW), float(dstH));
        setUniform2f(p, "u_unrotSize", float(t.unrotatedWidth), float(t.unrotatedHeight));
    } else {
        setUniform2f(p, "u_dstSize", 0.0f, 0.0f);
        setUniform2f(p, "u_unrotSize", 0.0f, 0.0f);
    }
    setUniform2f(p, "u_rotPivot01", t.rotPivotX, t.rotPivotY);
    setUniform2f(p, "u_anchorPoint01", t.anchorX, t.anchorY);
}

void GpuRasterPrimitive::Impl::bindStagedOverlayUniforms(GLuint program) const {
    const GLuint *p = &program;
    setUniform1f(p, "u_opacity", nextOpacity);
    setUniform4f(p, "u_srcRect", nextSrcRect[0], nextSrcRect[1], nextSrcRect[2], nextSrcRect[3]);
    setUniform1f(p, "u_cropAngleRad", nextCropAngleRad);
}

void GpuRasterPrimitive::Impl::blitPassthrough(GLuint sourceTexture, float texScaleX, float texScaleY) {
    glDisable(GL_BLEND);
    useProgram(&fxPassthroughShader);
    setUniform1i(&fxPassthroughShader, "u_src", 0);
    setUniform2f(&fxPassthroughShader, "u_texScale", texScaleX, texScaleY);
    glActiveTexture(GL_TEXTURE0);
    glBindTexture(GL_TEXTURE_2D, sourceTexture);
    drawQuad();
    glBindTexture(GL_TEXTURE_2D, 0);
}

void GpuRasterPrimitive::Impl::blendLayer(GLuint baseTexture, GLuint layerTexture, int blendMode,
                                          GLuint targetFramebuffer, int width, int height, float texScaleX,
                                          float texScaleY) {
    glBindFramebuffer(GL_DRAW_FRAMEBUFFER, targetFramebuffer);
    glViewport(0, 0, width, height);
    glDisable(GL_BLEND);
    useProgram(&fxBlendShader);
    setUniform1i(&fxBlendShader, "u_blendMode", blendMode);
    setUniform2f(&fxBlendShader, "u_texScale", texScaleX, texScaleY);
    glActiveTexture(GL_TEXTURE0);
    glBindTexture(GL_TEXTURE_2D, baseTexture);
    glActiveTexture(GL_TEXTURE1);
    glBindTexture(GL_TEXTURE_2D, layerTexture);
    drawQuad();
    glBindTexture(GL_TEXTURE_2D, 0);
    glActiveTexture(GL_TEXTURE0);
    glBindTexture(GL_TEXTURE_2D, 0);
}

// --- plain draws -------------------------------------------------------------------

int GpuRasterPrimitive::drawRgbaPremulOverlay(const uint8_t *pixels, int srcW, int srcH, int dstX, int dstY,
                                              int dstW, int dstH, int canvasW, int canvasH,
                                              const DrawTransform &transform) {
    Impl &d = *impl_;
    OverlayStateReset reset{d};
    if (!d.initialized) {
        SPDLOG_ERROR("GpuRasterPrimitive::drawRgbaPremulOverlay: not initialized");
        return -1;
    }
    if (pixels == nullptr || srcW < 1 || srcH < 1) {
        SPDLOG_ERROR("GpuRasterPrimitive::drawRgbaPremulOverlay: bad src {}x{} (null={})", srcW, srcH,
                     pixels == nullptr);
        return -2;
    }
    if (dstW < 1 || dstH < 1) {
        SPDLOG_ERROR("GpuRasterPrimitive::drawRgbaPremulOverlay: bad dst {}x{}", dstW, dstH);
        return -3;
    }
    if (d.rgbaShader == 0) {
        SPDLOG_ERROR("GpuRasterPrimitive::drawRgbaPremulOverlay: rgbaShader not compiled");
        return -4;
    }
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    glPixelStorei(GL_UNPACK_ROW_LENGTH, 0);
    glActiveTexture(GL_TEXTURE0);
    if (d.rgbaUploadTex == 0) {
        glGenTextures(1, &d.rgbaUploadTex);
        glBindTexture(GL_TEXTURE_2D, d.rgbaUploadTex);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR_MIPMAP_LINEAR);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    }
    glBindTexture(GL_TEXTURE_2D, d.rgbaUploadTex);
    // Storage is respecified only when the picture size changes.
    if (srcW != d.rgbaUploadWidth || srcH != d.rgbaUploadHeight) {
        glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, srcW, srcH, 0, GL_RGBA, GL_UNSIGNED_BYTE, pixels);
        d.rgbaUploadWidth = srcW;
        d.rgbaUploadHeight = srcH;
    } else {
        glTexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, srcW, srcH, GL_RGBA, GL_UNSIGNED_BYTE, pixels);
    }
    glGenerateMipmap(GL_TEXTURE_2D);
    glPixelStorei(GL_UNPACK_ALIGNMENT, 4);
    return drawRgbaTextureOverlay(d.rgbaUploadTex, dstX, dstY, dstW, dstH, canvasH, transform);
}

int GpuRasterPrimitive::drawRgbaTextureOverlay(uint32_t texture, int dstX, int dstY, int dstW, int dstH,
                                               int canvasH, const DrawTransform &transform) {
    Impl &d = *impl_;
    OverlayStateReset reset{d};
    if (!d.initialized) return -1;
    if (texture == 0) return -2;
    if (dstW < 1 || dstH < 1) return -3;
    if (d.rgbaShader == 0) return -4;
    SavedViewport savedViewport;
    const GlViewport vp = toGlViewport(dstX, dstY, dstW, dstH, canvasH);
    glViewport(vp.x, vp.y, vp.width, vp.height);
    enablePremultipliedOver();
    glUseProgram(d.rgbaShader);
    Impl::bindTransformUniforms(d.rgbaShader, transform, dstW, dstH);
    d.bindStagedOverlayUniforms(d.rgbaShader);
    glActiveTexture(GL_TEXTURE0);
    glBindTexture(GL_TEXTURE_2D, texture);
    d.drawQuad();
    glDisable(GL_BLEND);
    return 0;
}

int GpuRasterPrimitive::drawYuvFullscreen(const VideoFrameYuv420 &frame, int scaleMode, int canvasW, int canvasH,
                                          const DrawTransform &transform) {
    Impl &d = *impl_;
    OverlayStateReset reset{d};
    if (!d.initialized) {
        SPDLOG_ERROR("GpuRasterPrimitive::drawYuvFullscreen: not initialized");
        return -1;
    }
    // Planes shorter than the frame's size would be read past their end.
    if (!frame.usable() || !framePlanesCoverSize(frame)) {
        SPDLOG_ERROR("GpuRasterPrimitive::drawYuvFullscreen: src invalid");
        return -2;
    }
    if (canvasW < 1 || canvasH < 1) {
        SPDLOG_ERROR("GpuRasterPrimitive::drawYuvFullscreen: bad canvas {}x{}", canvasW, canvasH);
        return -3;
    }
    const GLuint *program = d.acquireFrameTextures(frame);
    if (program == nullptr) {
        SPDLOG_ERROR("GpuRasterPrimitive::drawYuvFullscreen: NV12 frame given but nv12.fs not loaded; producer must "
                     "fall back to sws_scale");
        return -4;
    }
    SavedViewport savedViewport;
    const GlViewport vp = fittedViewport(frame.width, frame.height, canvasW, canvasH, scaleMode,
                                         transform.rotationDeg);
    glViewport(vp.x, vp.y, vp.width, vp.height);
    enablePremultipliedOver();
    glUseProgram(*program);
    Impl::bindTransformUniforms(*program, transform, vp.width, vp.height);
    d.bindStagedOverlayUniforms(*program);
    d.drawQuad();
    glDisable(GL_BLEND);
    glActiveTexture(GL_TEXTURE0);
    return 0;
}

int GpuRasterPrimitive::drawPlateToCanvas(const ClipPlate &plate, int canvasW, int canvasH, int blendMode,
                                          uint32_t backdropTex, int backdropW, int backdropH) {
    Impl &d = *impl_;
    OverlayStateReset reset{d};
    if (!d.initialized) {
        SPDLOG_ERROR("drawPlateToCanvas: not initialized");
        return -1;
    }
    if (!plate.allocated || plate.texture == 0) {
        SPDLOG_ERROR("drawPlateToCanvas: plate invalid");
        return -2;
    }
    if (canvasW < 1 || canvasH < 1) {
        SPDLOG_ERROR("drawPlateToCanvas: bad canvas {}x{}", canvasW, canvasH);
        return -3;
    }
    bool normal = blendMode == 0;
    if (!normal && backdropTex == 0) {
        SPDLOG_WARN("drawPlateToCanvas: blendMode {} requested with no backdropTex; falling back to Normal", blendMode);
        normal = true;
    }
    const GLuint program = normal ? d.platePassthroughShader : d.blendModeShader;
    if (program == 0) return -7;

    SavedViewport savedViewport;
    SavedBlend savedBlend;
    glViewport(0, 0, canvasW, canvasH);
    glUseProgram(program);
    if (normal) {
        enablePremultipliedOver();
        glActiveTexture(GL_TEXTURE0);
        glBindTexture(GL_TEXTURE_2D, plate.texture);
        d.drawQuad();
    } else {
        // The program composites against the backdrop itself.
        glDisable(GL_BLEND);
        glActiveTexture(GL_TEXTURE0);
        glBindTexture(GL_TEXTURE_2D, backdropTex);
        glActiveTexture(GL_TEXTURE1);
        glBindTexture(GL_TEXTURE_2D, plate.texture);
        setUniform1i(&program, "u_blendMode", blendMode);
        const int bw = std::max(1, backdropW > 0 ? backdropW : canvasW);
        const int bh = std::max(1, backdropH > 0 ? backdropH : canvasH);
        setUniform2f(&program, "u_backdropTexScale", float(canvasW) / float(bw), float(canvasH) / float(bh));
        d.drawQuad();
        glBindTexture(GL_TEXTURE_2D, 0);
    }
    glActiveTexture(GL_TEXTURE0);
    return 0;
}

} // namespace jx

// Two-clip transitions: the full-canvas YUV path (both clips as decoded
// planar pictures in the viewport clip A fits into) and the plate path (two
// finished canvas-sized plates blended premultiplied over the canvas).

#include "render/GpuRasterPrimitive.h"
#include "render/GpuRasterPrimitiveImpl.h"

#include <cmath>
#include <functional>

#include "render/TransitionShaderRegistry.h"
#include "utils/Log.h"

namespace jx {

namespace {


// Limited to 0..1 by comparisons, NaN to 0: a NaN progress would otherwise
// reach the programs, whose comparisons then pick neither clip.
float progress01(float p) { return clampProgress01(p); }

using FamilyUniforms = std::function<void(const GLuint *program)>;
// A multi-pass form drawn into the fitted viewport of the caller's
// framebuffer; false when it cannot run and the single pass must draw.
using PassChain = std::function<bool(const GlViewport &viewport)>;

struct DualClipCall {
    const char *op;    // operation name for the messages
    const char *word;  // family word for the NV12 message
    GLuint GpuRasterPrimitive::Impl::*program;
    DualClipFamily family;
    bool sideB = true;  // false: clip A only
};

// A viewport for clip A fitted into the canvas by fitMode (0 fit, 2 stretch,
// else fill), its sides swapped for a quarter turn.
GlViewport dualClipViewport(const VideoFrameYuv420 &a, int fitMode, const DrawTransform &aTransform, int canvasW,
                            int canvasH) {
    return fittedViewport(a.width, a.height, canvasW, canvasH, fitMode, aTransform.rotationDeg);
}

void ensurePlaneHalf(TransitionPlaneSet &set, bool sideA, const VideoFrameYuv420 &frame) {
    GLuint *tex = set.textures.data() + (sideA ? 0 : 3);
    int32_t &w = sideA ? set.aWidth : set.bWidth;
    int32_t &h = sideA ? set.aHeight : set.bHeight;
    if (tex[0] && tex[1] && tex[2] && w == frame.width && h == frame.height) return;
    recreatePlaneTexture(tex[0], frame.width, frame.height);
    recreatePlaneTexture(tex[1], frame.width / 2, frame.height / 2);
    recreatePlaneTexture(tex[2], frame.width / 2, frame.height / 2);
    w = frame.width;
    h = frame.height;
}

void setSideUniforms(const GLuint *program, const char *prefix, const DrawTransform &t) {
    const std::string p(prefix);
    setUniform1i(program, "u_" + p + "FlipX", t.flipX ? 1 : 0);
    setUniform1i(program, "u_" + p + "FlipY", t.flipY ? 1 : 0);
    setUniform1f(program, "u_" + p + "RotRad", t.rotationDeg * 3.1415927f / 180.0f);
}

int drawDualClipCommon(GpuRasterPrimitive::Impl *d, const DualClipCall &call, const VideoFrameYuv420 &a,
                       const VideoFrameYuv420 *b, int fitMode, const DrawTransform &aTransform,
                       const DrawTransform *bTransform, int canvasW, int canvasH, const FamilyUniforms &uniforms,
                       const PassChain &chain = {}) {
    if (!d || !d->initialized) {
        SPDLOG_ERROR("GpuRasterPrimitive::{}: not initialized", call.op);
        return -1;
    }
    GLuint &program = d->*(call.program);
    if (program == 0) return -7;
    // Planes that do not cover the picture's size would be read past their end.
    const bool aValid = a.usable() && (a.isNv12 || framePlanesCoverSize(a));
    const bool bValid = !call.sideB || (b && b->usable() && (b->isNv12 || framePlanesCoverSize(*b)));
    if (!aValid || !bValid) {
        if (call.sideB) SPDLOG_ERROR("GpuRasterPrimitive::{}: bad src (a.valid={}, b.valid={})", call.op, aValid, bValid);
        else SPDLOG_ERROR("GpuRasterPrimitive::{}: bad src (a.valid={})", call.op, aValid);
        return -2;
    }
    if (canvasW < 1 || canvasH < 1) {
        SPDLOG_ERROR("GpuRasterPrimitive::{}: bad canvas {}x{}", call.op, canvasW, canvasH);
        return -3;
    }
    if (a.isNv12 || (call.sideB && b->isNv12)) {
        SPDLOG_WARN("GpuRasterPrimitive::{}: NV12 input not supported on dual-clip {} (a.nv12={}, b.nv12={}); falling "
                    "back to hard-cut",
                    call.op, call.word, a.isNv12, call.sideB && b->isNv12);
        return -7;
    }

    auto &planes = d->transitionPlanes[call.family];
    ensurePlaneHalf(planes, true, a);
    if (call.sideB) ensurePlaneHalf(planes, false, *b);
    uploadYuv420Planes(planes.textures[0], planes.textures[1], planes.textures[2], a, 0);
    if (call.sideB) uploadYuv420Planes(planes.textures[3], planes.textures[4], planes.textures[5], *b, 3);
    glPixelStorei(GL_UNPACK_ROW_LENGTH, 0);
    glPixelStorei(GL_UNPACK_ALIGNMENT, 4);

    GLint saved[4] = {};
    glGetIntegerv(GL_VIEWPORT, saved);
    const GlViewport vp = dualClipViewport(a, fitMode, aTransform, canvasW, canvasH);
    glViewport(vp.x, vp.y, vp.width, vp.height);
    if (!chain || !chain(vp)) {
        useProgram(&program);
        uniforms(&program);
        setSideUniforms(&program, "a", aTransform);
        if (call.sideB) setSideUniforms(&program, "b", *bTransform);
        d->drawQuad();
    }
    d->resetStaged();
    glViewport(saved[0], saved[1], saved[2], saved[3]);
    return 0;
}

using I = GpuRasterPrimitive::Impl;

// The zoom values, the same for the full-canvas and the plate programs.
void setZoomUniforms(const GLuint *p, const ZoomTransitionParams &z) {
    setUniform1f(p, "u_aScale", z.aScale);
    setUniform1f(p, "u_aBlurStep", z.aBlurStep);
    setUniform1f(p, "u_aRotRadFx", z.aRotRadFx);
    setUniform1f(p, "u_aSlabbyRad", z.aSlabbyRad);
    setUniform2f(p, "u_aSoulShift", z.aSoulShift[0], z.aSoulShift[1]);
    setUniform1f(p, "u_bScale", z.bScale);
    setUniform1f(p, "u_bBlurStep", z.bBlurStep);
    setUniform1f(p, "u_bRotRadFx", z.bRotRadFx);
    setUniform1f(p, "u_bSlabbyRad", z.bSlabbyRad);
    setUniform2f(p, "u_bSoulShift", z.bSoulShift[0], z.bSoulShift[1]);
    setUniform1f(p, "u_slabbyRadiusUV", z.slabbyRadiusUV);
}

} // namespace

int GpuRasterPrimitive::drawWipeDualClip(const VideoFrameYuv420 &a, const VideoFrameYuv420 &b, int fitMode,
                                         const DrawTransform &aT, const DrawTransform &bT, int canvasW, int canvasH,
                                         float dirX, float dirY, float progress, float softness, int curtainMode) {
    const DualClipCall call{"drawWipeDualClip", "wipe", &I::wipeShader, kWipe};
    return drawDualClipCommon(impl_.get(), call, a, &b, fitMode, aT, &bT, canvasW, canvasH, [&](const GLuint *p) {
        setUniform2f(p, "u_direction", dirX, dirY);
        setUniform1f(p, "u_progress", progress01(progress));
        setUniform1f(p, "u_softness", std::isnan(softness) ? 0.0f : std::clamp(softness, 0.0f, 0.5f));
        setUniform1i(p, "u_curtainMode", curtainMode >= 0 && curtainMode <= 2 ? curtainMode : 0);
    });
}

int GpuRasterPrimitive::drawSlideDualClip(const VideoFrameYuv420 &a, const VideoFrameYuv420 &b, int fitMode,
                                          const DrawTransform &aT, const DrawTransform &bT, int canvasW, int canvasH,
                                          float dirX, float dirY, float progress, bool pushMode) {
    const DualClipCall call{"drawSlideDualClip", "slide", &I::slideShader, kSlide};
    return drawDualClipCommon(impl_.get(), call, a, &b, fitMode, aT, &bT, canvasW, canvasH, [&](const GLuint *p) {
        setUniform2f(p, "u_direction", dirX, dirY);
        setUniform1f(p, "u_progress", progress01(progress));
        setUniform1i(p, "u_pushMode", pushMode ? 1 : 0);
    });
}

int GpuRasterPrimitive::drawDissolveDualClip(const VideoFrameYuv420 &a, const VideoFrameYuv420 &b, int fitMode,
                                             const DrawTransform &aT, const DrawTransform &bT, int canvasW,
                                             int canvasH, int variant, float progress) {
    const DualClipCall call{"drawDissolveDualClip", "dissolve", &I::dissolveShader, kDissolve};
    return drawDualClipCommon(impl_.get(), call, a, &b, fitMode, aT, &bT, canvasW, canvasH, [&](const GLuint *p) {
        setUniform1f(p, "u_progress", progress01(progress));
        setUniform1i(p, "u_variant", variant == 1 ? 1 : 0);
    });
}

int GpuRasterPrimitive::drawCircleDualClip(const VideoFrameYuv420 &a, const VideoFrameYuv420 &b, int fitMode,
                                           const DrawTransform &aT, const DrawTransform &bT, int canvasW, int canvasH,
                                           int variant, float progress) {
    const DualClipCall call{"drawCircleDualClip", "circle", &I::circleShader, kCircle};
    return drawDualClipCommon(impl_.get(), call, a, &b, fitMode, aT, &bT, canvasW, canvasH, [&](const GLuint *p) {
        setUniform1f(p, "u_progress", progress01(progress));
        setUniform1i(p, "u_variant", variant == 1 ? 1 : 0);
    });
}

int GpuRasterPrimitive::drawPixelateDualClip(const VideoFrameYuv420 &a, const VideoFrameYuv420 &b, int fitMode,
                                             const DrawTransform &aT, const DrawTransform &bT, int canvasW,
                                             int canvasH, float progress, float blockMax) {
    const DualClipCall call{"drawPixelateDualClip", "pixelate", &I::pixelateShader, kPixelate};
    return drawDualClipCommon(impl_.get(), call, a, &b, fitMode, aT, &bT, canvasW, canvasH, [&](const GLuint *p) {
        setUniform1f(p, "u_progress", progress01(progress));
        setUniform1f(p, "u_blockMax", std::isfinite(blockMax) ? std::clamp(blockMax, 1.0f, 1000.0f) : 50.0f);
    });
}

int GpuRasterPrimitive::drawRotateDualClip(const VideoFrameYuv420 &a, const VideoFrameYuv420 &b, int fitMode,
                                           const DrawTransform &aT, const DrawTransform &bT, int canvasW, int canvasH,
                                           int variant, float progress) {
    const DualClipCall call{"drawRotateDualClip", "rotate", &I::rotateShader, kRotate};
    return drawDualClipCommon(impl_.get(), call, a, &b, fitMode, aT, &bT, canvasW, canvasH, [&](const GLuint *p) {
        RotateTransitionParams r;
        computeRotateParams(variant, progress, &r);
        setUniform1f(p, "u_progress", progress01(progress));
        setUniform1f(p, "u_aScale", r.aScale);
        setUniform1f(p, "u_aAngleRad", r.aAngleRad);
        setUniform1f(p, "u_aBlurAngleRad", r.aBlurAngleRad);
        setUniform1f(p, "u_bScale", r.bScale);
        setUniform1f(p, "u_bAngleRad", r.bAngleRad);
        setUniform1f(p, "u_bBlurAngleRad", r.bBlurAngleRad);
        setUniform2f(p, "u_rotPivot", r.rotPivot[0], r.rotPivot[1]);
        setUniform2f(p, "u_blurCenter", r.blurCenter[0], r.blurCenter[1]);
    });
}

int GpuRasterPrimitive::drawShakeDualClip(const VideoFrameYuv420 &a, const VideoFrameYuv420 &b, int fitMode,
                                          const DrawTransform &aT, const DrawTransform &bT, int canvasW, int canvasH,
                                          int variant, float progress) {
    const DualClipCall call{"drawShakeDualClip", "shake", &I::shakeShader, kShake};
    return drawDualClipCommon(impl_.get(), call, a, &b, fitMode, aT, &bT, canvasW, canvasH, [&](const GLuint *p) {
        ShakeTransitionParams s;
        computeShakeParams(variant, progress, &s);
        setUniform2f(p, "u_translateUV", s.translateUV[0], s.translateUV[1]);
        setUniform2f(p, "u_motionBlurOffsetUV", s.motionBlurOffsetUV[0], s.motionBlurOffsetUV[1]);
        setUniform1f(p, "u_progress", progress01(progress));
    });
}

int GpuRasterPrimitive::drawBlurDualClip(const VideoFrameYuv420 &a, const VideoFrameYuv420 &b, int fitMode,
                                         const DrawTransform &aT, const DrawTransform &bT, int canvasW, int canvasH,
                                         float progress, float blurStrength) {
    const DualClipCall call{"drawBlurDualClip", "blur", &I::blurTransitionShader, kBlur};
    const float s = std::isfinite(blurStrength) ? std::clamp(blurStrength, 0.0f, 0.25f) : 0.05f;
    Impl *d = impl_.get();
    // Clip A blurred out towards the midpoint, B blurred in after it, with two
    // one-dimensional Gaussian passes through the blur scratch pair.
    auto separable = [&](const GlViewport &vp) {
        const bool transformLoaded = d->rotateZoomTransformShader != 0;
        const bool gaussianLoaded = d->gaussianShader != 0;
        GLint callerFbo = 0;
        glGetIntegerv(GL_DRAW_FRAMEBUFFER_BINDING, &callerFbo);
        const GLboolean callerBlend = glIsEnabled(GL_BLEND);
        const GLboolean callerScissor = glIsEnabled(GL_SCISSOR_TEST);
        bool asked = false;
        if (transformLoaded && gaussianLoaded && vp.width <= 8192 && vp.height <= 8192) {
            asked = true;
            if (ensureScratchTargetsWithinLimit(d->blurScratch, vp.width, vp.height)) {
                const float p = progress01(progress);
                const float sigmaPx =
                    std::max(0.0f, std::sin(p * 3.1415927f) * s * float(std::min(canvasW, canvasH)));
                const bool showB = p >= 0.5f;
                const auto &planes = d->transitionPlanes[kBlur];
                const GLuint *tex = planes.textures.data() + (showB ? 3 : 0);
                const DrawTransform &shown = showB ? bT : aT;
                const int sw = d->blurScratch.width, sh = d->blurScratch.height;
                glBindVertexArray(d->quadVao);
                beginScratchPass(d->blurScratch.fbos[0], sw, sh);
                useProgram(&d->rotateZoomTransformShader);
                for (int i = 0; i < 3; ++i) {
                    glActiveTexture(GL_TEXTURE0 + GLenum(i));
                    glBindTexture(GL_TEXTURE_2D, tex[i]);
                }
                setUniform1f(&d->rotateZoomTransformShader, "u_scale", 1.0f);
                setUniform1f(&d->rotateZoomTransformShader, "u_rotRadFx", 0.0f);
                setSideUniforms(&d->rotateZoomTransformShader, "a", shown);
                glDrawElements(GL_TRIANGLES, 6, GL_UNSIGNED_INT, nullptr);

                beginScratchPass(d->blurScratch.fbos[1], sw, sh);
                useProgram(&d->gaussianShader);
                glActiveTexture(GL_TEXTURE0);
                glBindTexture(GL_TEXTURE_2D, d->blurScratch.textures[0]);
                const GLuint *g = &d->gaussianShader;
                setUniform1i(g, "tex_rgba", 0);
                setUniform1f(g, "u_sigmaPx", sigmaPx);
                setUniform2f(g, "u_dir", 1.0f, 0.0f);
                setUniform2f(g, "u_srcSize", float(sw), float(sh));
                setUniform2f(g, "u_texScale", 1.0f, 1.0f);
                setUniform1f(g, "u_opacity", 1.0f);
                glDrawElements(GL_TRIANGLES, 6, GL_UNSIGNED_INT, nullptr);

                // The last pass lands on the caller's target under its own blend state.
                glBindFramebuffer(GL_DRAW_FRAMEBUFFER, GLuint(callerFbo));
                glViewport(vp.x, vp.y, vp.width, vp.height);
                if (callerBlend) glEnable(GL_BLEND);
                if (callerScissor) glEnable(GL_SCISSOR_TEST);
                glBindTexture(GL_TEXTURE_2D, d->blurScratch.textures[1]);
                setUniform2f(g, "u_dir", 0.0f, 1.0f);
                glDrawElements(GL_TRIANGLES, 6, GL_UNSIGNED_INT, nullptr);
                glBindVertexArray(0);
                glActiveTexture(GL_TEXTURE0);
                return true;
            }
        }
        SPDLOG_DEBUG("drawBlurDualClip: separable path inactive (rotatezoomTransform={} gaussianShader={}) -- 5x5 box "
                     "fallback",
                     transformLoaded, gaussianLoaded);
        if (asked) {
            // The attempted allocation may have bound its own framebuffer and textures.
            glBindFramebuffer(GL_DRAW_FRAMEBUFFER, GLuint(callerFbo));
            const auto &planes = d->transitionPlanes[kBlur];
            for (int i = 0; i < 6; ++i) {
                glActiveTexture(GL_TEXTURE0 + GLenum(i));
                glBindTexture(GL_TEXTURE_2D, planes.textures[std::size_t(i)]);
            }
            glViewport(vp.x, vp.y, vp.width, vp.height);
        }
        return false;
    };
    return drawDualClipCommon(
        d, call, a, &b, fitMode, aT, &bT, canvasW, canvasH,
        [&](const GLuint *p) {
            setUniform1f(p, "u_progress", progress01(progress));
            setUniform1f(p, "u_blurStrength", s);
        },
        separable);
}

int GpuRasterPrimitive::drawZoomDualClip(const VideoFrameYuv420 &a, const VideoFrameYuv420 &b, int scaleMode,
                                         const DrawTransform &aT, const DrawTransform &bT, int canvasW, int canvasH,
                                         int variant, float progress) {
    const DualClipCall call{"drawZoomDualClip", "zoom", &I::zoomShader, kZoom};
    Impl *d = impl_.get();
    const int v = variant >= 0 && variant <= 3 ? variant : 0;
    ZoomTransitionParams z;
    // Zoom2 as four passes through the chain's scratch pair: the shown side
    // scaled and turned, its red ghost, the radial blur, then the swirl onto
    // the caller's target.
    auto rotateZoom = [&](const GlViewport &vp) {
        if ((v & 2) == 0) return false;
        if (!d->rotateZoomTransformShader || !d->rotateZoomSoulRedShader || !d->rotateZoomZoomBlurShader ||
            !d->rotateZoomSwirlShader)
            return false;
        GLint callerFbo = 0;
        glGetIntegerv(GL_DRAW_FRAMEBUFFER_BINDING, &callerFbo);
        const GLboolean callerBlend = glIsEnabled(GL_BLEND);
        const GLboolean callerScissor = glIsEnabled(GL_SCISSOR_TEST);
        auto &scratch = d->rotateZoomScratch;
        if (!ensureScratchTargetsWithinLimit(scratch, vp.width, vp.height)) {
            SPDLOG_WARN("drawZoomDualClip: rotatezoom scratch alloc failed ({}x{}); falling back to single-pass zoom "
                        "path",
                        vp.width, vp.height);
            glBindFramebuffer(GL_DRAW_FRAMEBUFFER, GLuint(callerFbo));
            const auto &planes = d->transitionPlanes[kZoom];
            for (int i = 0; i < 6; ++i) {
                glActiveTexture(GL_TEXTURE0 + GLenum(i));
                glBindTexture(GL_TEXTURE_2D, planes.textures[std::size_t(i)]);
            }
            glViewport(vp.x, vp.y, vp.width, vp.height);
            return false;
        }
        const bool showB = progress01(progress) >= 0.5f;
        const float S = showB ? z.bScale : z.aScale;
        const float R = showB ? z.bRotRadFx : z.aRotRadFx;
        const auto D = showB ? z.bSoulShift : z.aSoulShift;
        const float B = showB ? z.bBlurStep : z.aBlurStep;
        const GLuint *planes = d->transitionPlanes[kZoom].textures.data() + (showB ? 3 : 0);
        const int sw = scratch.width, sh = scratch.height;
        glBindVertexArray(d->quadVao);

        beginScratchPass(scratch.fbos[0], sw, sh);
        const GLuint *t = &d->rotateZoomTransformShader;
        useProgram(t);
        for (int i = 0; i < 3; ++i) {
            glActiveTexture(GL_TEXTURE0 + GLenum(i));
            glBindTexture(GL_TEXTURE_2D, planes[i]);
        }
        setUniform1f(t, "u_scale", S);
        setUniform1f(t, "u_rotRadFx", R);
        setSideUniforms(t, "a", showB ? bT : aT);
        glDrawElements(GL_TRIANGLES, 6, GL_UNSIGNED_INT, nullptr);

        glActiveTexture(GL_TEXTURE0);
        const auto chainPass = [&](const GLuint *program, GLuint input) {
            useProgram(program);
            glBindTexture(GL_TEXTURE_2D, input);
            setUniform2f(program, "u_texScale", 1.0f, 1.0f);  // every pass covers the whole scratch
        };
        beginScratchPass(scratch.fbos[1], sw, sh);
        chainPass(&d->rotateZoomSoulRedShader, scratch.textures[0]);
        setUniform2f(&d->rotateZoomSoulRedShader, "u_direction", D[0], D[1]);
        glDrawElements(GL_TRIANGLES, 6, GL_UNSIGNED_INT, nullptr);

        beginScratchPass(scratch.fbos[0], sw, sh);
        chainPass(&d->rotateZoomZoomBlurShader, scratch.textures[1]);
        setUniform1f(&d->rotateZoomZoomBlurShader, "u_blurStep", B);
        glDrawElements(GL_TRIANGLES, 6, GL_UNSIGNED_INT, nullptr);

        // The last pass lands on the caller's target under its own blend state.
        glBindFramebuffer(GL_DRAW_FRAMEBUFFER, GLuint(callerFbo));
        glViewport(vp.x, vp.y, vp.width, vp.height);
        if (callerBlend) glEnable(GL_BLEND);
        if (callerScissor) glEnable(GL_SCISSOR_TEST);
        const GLuint *w = &d->rotateZoomSwirlShader;
        chainPass(w, scratch.textures[0]);
        setUniform2f(w, "u_center", 0.5f, 0.5f);
        setUniform1f(w, "u_radius",
                     float(std::sqrt(double(vp.width) * vp.width + double(vp.height) * vp.height) * 1.1 * 0.5));
        setUniform1f(w, "u_slabbyRadian", 0.9f * R);
        setUniform2f(w, "u_realSize", float(vp.width), float(vp.height));
        glDrawElements(GL_TRIANGLES, 6, GL_UNSIGNED_INT, nullptr);
        glBindVertexArray(0);
        SPDLOG_TRACE("drawZoomDualClip: rotatezoom chain drawn at {}x{} (scratch {}x{})", vp.width, vp.height, sw, sh);
        return true;
    };
    const GlViewport vp = dualClipViewport(a, scaleMode, aT, std::max(canvasW, 1), std::max(canvasH, 1));
    computeZoomParams(v, progress, &z, vp.width, vp.height);
    return drawDualClipCommon(
        d, call, a, &b, scaleMode, aT, &bT, canvasW, canvasH,
        [&](const GLuint *p) {
            setUniform1f(p, "u_progress", progress01(progress));
            setZoomUniforms(p, z);
        },
        rotateZoom);
}

int GpuRasterPrimitive::drawOverlayDualClip(const VideoFrameYuv420 &a, int fitMode, const DrawTransform &aT,
                                            int canvasW, int canvasH, int variant, float progress) {
    const DualClipCall call{"drawOverlayDualClip", "overlay", &I::overlayShader, kOverlay, false};
    Impl *d = impl_.get();
    // Light as the floodlight chain through the blur scratch pair: the
    // highlights of A, blurred twice, lighting A as the transition peaks, and
    // the lit picture softened onto the caller's target.
    auto floodlight = [&](const GlViewport &vp) {
        if (variant != 2 || !d->floodlightHighlightShader || !d->floodlightBlurShader || !d->floodlightSelectShader)
            return false;
        GLint callerFbo = 0;
        glGetIntegerv(GL_DRAW_FRAMEBUFFER_BINDING, &callerFbo);
        const GLboolean callerBlend = glIsEnabled(GL_BLEND);
        const GLboolean callerScissor = glIsEnabled(GL_SCISSOR_TEST);
        auto &scratch = d->blurScratch;
        const GLuint *planes = d->transitionPlanes[kOverlay].textures.data();
        if (!ensureScratchTargetsWithinLimit(scratch, vp.width, vp.height)) {
            SPDLOG_WARN("drawOverlayDualClip: floodlight scratch alloc failed ({}x{}); falling back to single-pass "
                        "overlay path",
                        vp.width, vp.height);
            glBindFramebuffer(GL_DRAW_FRAMEBUFFER, GLuint(callerFbo));
            for (int i = 0; i < 3; ++i) {
                glActiveTexture(GL_TEXTURE0 + GLenum(i));
                glBindTexture(GL_TEXTURE_2D, planes[i]);
            }
            glViewport(vp.x, vp.y, vp.width, vp.height);
            return false;
        }
        const float p = progress01(progress);
        const float e = 2.0f * std::min(p, 1.0f - p);
        const float angle = e * 1.5707964f;
        const float threshold = std::clamp(std::cos(angle), 0.2f, 1.0f);
        const float selectEase = std::sin(angle);
        const int sw = scratch.width, sh = scratch.height;
        const float step = 1.875f * e;
        const float stepX = step / float(sw), stepY = step / float(sh);
        const auto bindPlanes = [&](int firstUnit) {
            for (int i = 0; i < 3; ++i) {
                glActiveTexture(GL_TEXTURE0 + GLenum(firstUnit + i));
                glBindTexture(GL_TEXTURE_2D, planes[i]);
            }
        };
        const GLuint *blur = &d->floodlightBlurShader;
        const auto blurPass = [&](GLuint input) {
            useProgram(blur);
            glActiveTexture(GL_TEXTURE0);
            glBindTexture(GL_TEXTURE_2D, input);
            setUniform2f(blur, "u_texScale", 1.0f, 1.0f);
            setUniform2f(blur, "u_blurStep", stepX, stepY);
            glDrawElements(GL_TRIANGLES, 6, GL_UNSIGNED_INT, nullptr);
        };
        glBindVertexArray(d->quadVao);
        beginScratchPass(scratch.fbos[0], sw, sh);
        const GLuint *highlight = &d->floodlightHighlightShader;
        useProgram(highlight);
        bindPlanes(0);
        setUniform1f(highlight, "u_threshold", threshold);
        setSideUniforms(highlight, "a", aT);
        glDrawElements(GL_TRIANGLES, 6, GL_UNSIGNED_INT, nullptr);

        beginScratchPass(scratch.fbos[1], sw, sh);
        blurPass(scratch.textures[0]);
        beginScratchPass(scratch.fbos[0], sw, sh);
        blurPass(scratch.textures[1]);

        beginScratchPass(scratch.fbos[1], sw, sh);
        const GLuint *select = &d->floodlightSelectShader;
        useProgram(select);
        glActiveTexture(GL_TEXTURE0);
        glBindTexture(GL_TEXTURE_2D, scratch.textures[0]);
        bindPlanes(1);
        setUniform1f(select, "u_selectEase", selectEase);
        setUniform2f(select, "u_texScale", 1.0f, 1.0f);
        setSideUniforms(select, "a", aT);
        glDrawElements(GL_TRIANGLES, 6, GL_UNSIGNED_INT, nullptr);

        // The last pass lands on the caller's target under its own blend state.
        glBindFramebuffer(GL_DRAW_FRAMEBUFFER, GLuint(callerFbo));
        glViewport(vp.x, vp.y, vp.width, vp.height);
        if (callerBlend) glEnable(GL_BLEND);
        if (callerScissor) glEnable(GL_SCISSOR_TEST);
        blurPass(scratch.textures[1]);
        glBindVertexArray(0);
        glActiveTexture(GL_TEXTURE0);
        SPDLOG_TRACE("drawOverlayDualClip: floodlight chain drawn at {}x{} (scratch {}x{})", vp.width, vp.height, sw,
                     sh);
        return true;
    };
    return drawDualClipCommon(
        d, call, a, nullptr, fitMode, aT, nullptr, canvasW, canvasH,
        [&](const GLuint *p) {
            setUniform1f(p, "u_progress", progress01(progress));
            setUniform1i(p, "u_variant", variant >= 0 && variant <= 3 ? variant : 0);
        },
        floodlight);
}

int GpuRasterPrimitive::drawDualClipFromPlates(const ClipPlate &plateA, const ClipPlate *plateB, int canvasW,
                                               int canvasH, const PlateTransitionParams &params) {
    Impl *d = impl_.get();
    if (!d || !d->initialized) {
        SPDLOG_ERROR("drawDualClipFromPlates: not initialized");
        return -1;
    }
    if (!plateA.allocated || plateA.texture == 0) {
        SPDLOG_ERROR("drawDualClipFromPlates: plateA invalid");
        return -2;
    }
    if (canvasW < 1 || canvasH < 1) {
        SPDLOG_ERROR("drawDualClipFromPlates: bad canvas {}x{}", canvasW, canvasH);
        return -3;
    }
    static constexpr GLuint Impl::*kPrograms[] = {
        &Impl::wipePlateShader,  &Impl::slidePlateShader, &Impl::dissolvePlateShader, &Impl::blurPlateShader,
        &Impl::pixelatePlateShader, &Impl::circlePlateShader, &Impl::zoomPlateShader, &Impl::rotatePlateShader,
        &Impl::shakePlateShader, &Impl::overlayPlateShader};
    const int id = params.family;
    if (id < 1 || id > 10) return -7;
    const GLuint program = d->*kPrograms[id - 1];
    if (program == 0) return -7;
    const bool twoPlates = id != kFamilyOverlay;
    if (twoPlates && (!plateB || !plateB->allocated || plateB->texture == 0)) {
        SPDLOG_DEBUG("drawDualClipFromPlates(id={}): plateB missing; caller falls back to legacy YUV path", id);
        return -7;
    }

    GLint viewport[4] = {};
    glGetIntegerv(GL_VIEWPORT, viewport);
    const GLboolean blend = glIsEnabled(GL_BLEND);
    GLint factors[4] = {};
    glGetIntegerv(GL_BLEND_SRC_RGB, &factors[0]);
    glGetIntegerv(GL_BLEND_DST_RGB, &factors[1]);
    glGetIntegerv(GL_BLEND_SRC_ALPHA, &factors[2]);
    glGetIntegerv(GL_BLEND_DST_ALPHA, &factors[3]);

    glViewport(0, 0, canvasW, canvasH);
    glEnable(GL_BLEND);
    glBlendFuncSeparate(GL_ONE, GL_ONE_MINUS_SRC_ALPHA, GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
    glActiveTexture(GL_TEXTURE0);
    glBindTexture(GL_TEXTURE_2D, plateA.texture);
    if (twoPlates) {
        glActiveTexture(GL_TEXTURE1);
        glBindTexture(GL_TEXTURE_2D, plateB->texture);
    }
    const GLuint *p = &program;
    useProgram(p);
    setUniform1f(p, "u_progress", progress01(params.progress));
    switch (id) {
    case kFamilyWipe:
        setUniform2f(p, "u_direction", params.direction[0], params.direction[1]);
        setUniform1f(p, "u_softness", params.softness);
        setUniform1i(p, "u_curtainMode", params.curtainMode);
        break;
    case kFamilySlide:
        setUniform2f(p, "u_direction", params.direction[0], params.direction[1]);
        setUniform1i(p, "u_pushMode", params.pushMode ? 1 : 0);
        break;
    case kFamilyDissolve: setUniform1i(p, "u_variant", params.variant == 1 ? 1 : 0); break;
    case kFamilyBlur: setUniform1f(p, "u_blurStrength", params.blurStrength); break;
    case kFamilyPixelate: setUniform1f(p, "u_blockMax", params.blockMax); break;
    case kFamilyCircle: setUniform1i(p, "u_variant", params.variant == 1 ? 1 : 0); break;
    case kFamilyZoom: {
        const auto &z = params.zoom;
        setZoomUniforms(p, z);
        break;
    }
    case kFamilyRotate: {
        const auto &r = params.rotate;
        setUniform1f(p, "u_aScale", r.aScale);
        setUniform1f(p, "u_aAngleRad", r.aAngleRad);
        setUniform1f(p, "u_aBlurAngleRad", r.aBlurAngleRad);
        setUniform1f(p, "u_bScale", r.bScale);
        setUniform1f(p, "u_bAngleRad", r.bAngleRad);
        setUniform1f(p, "u_bBlurAngleRad", r.bBlurAngleRad);
        setUniform2f(p, "u_rotPivot", r.rotPivot[0], r.rotPivot[1]);
        setUniform2f(p, "u_blurCenter", r.blurCenter[0], r.blurCenter[1]);
        break;
    }
    case kFamilyShake:
        setUniform2f(p, "u_translateUV", params.shake.translateUV[0], params.shake.translateUV[1]);
        setUniform2f(p, "u_motionBlurOffsetUV", params.shake.motionBlurOffsetUV[0],
                     params.shake.motionBlurOffsetUV[1]);
        break;
    case kFamilyOverlay:
        setUniform1i(p, "u_variant", params.variant >= 0 && params.variant <= 3 ? params.variant : 0);
        break;
    default: break;
    }
    d->drawQuad();
    glActiveTexture(GL_TEXTURE0);
    d->resetStaged();
    glBlendFuncSeparate(factors[0], factors[1], factors[2], factors[3]);
    if (!blend) glDisable(GL_BLEND);
    glViewport(viewport[0], viewport[1], viewport[2], viewport[3]);
    return 0;
}

} // namespace jx

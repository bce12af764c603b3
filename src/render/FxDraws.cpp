// Basic effect draw and effect-script draw with the kernel binding of the
// effect-script adjusts.

#include "render/GpuRasterPrimitiveImpl.h"

#include <algorithm>
#include <cmath>

#include "render/FxV2Kinds.h"
#include "render/OverlayPassMath.h"
#include "render/fx/BasicFx.h"
#include "utils/Log.h"

namespace jx {

namespace {

using Impl = GpuRasterPrimitive::Impl;

constexpr Matrix4 kIdentity4{1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};

bool inRange(int v, int lo, int hi) {
    return v >= lo && v <= hi;
}

void setMatrix4(GLuint program, const char *name, const Matrix4 &m) {
    const GLint loc = glGetUniformLocation(program, name);
    if (loc >= 0) glUniformMatrix4fv(loc, 1, GL_FALSE, m.data());
}

// One ping-pong pass of the basic effect: into `target` (cleared, blending
// off, so nothing of an earlier frame shows through) from `source`.
void beginPingPong(GLuint target, int w, int h, GLuint source) {
    beginScratchPass(target, w, h);
    glActiveTexture(GL_TEXTURE0);
    glBindTexture(GL_TEXTURE_2D, source);
}

} // namespace

int GpuRasterPrimitive::drawFxBasic(const VideoFrameYuv420 &frame, int fxType, float progress, int scaleMode,
                                    int canvasW, int canvasH, int64_t lengthUs, int64_t loopLengthUs,
                                    float intensity, int dstX, int dstY, int dstW, int dstH, float rotationDeg,
                                    int unrotatedWidth, int unrotatedHeight, bool flipX, bool flipY,
                                    const SrcCrop *crop, int blurType, double blurAmount, double blurCenterX,
                                    double blurCenterY, int *outX, int *outY, int *outW, int *outH) {
    Impl &d = *impl_;
    StagedStateReset reset{d};
    const VideoFrameYuv420 *alphaFrame = d.nextAlphaFrame;
    d.nextAlphaFrame = nullptr;
    const bool hasAlpha = alphaFrame != nullptr && alphaFrame->width >= 1 && alphaFrame->height >= 1 &&
                          !alphaFrame->planes[0].empty() && !frame.isNv12 &&
                          alphaFrame->strides[0] >= alphaFrame->width &&
                          alphaFrame->planes[0].size() >=
                              std::size_t(alphaFrame->strides[0]) * (alphaFrame->height - 1) + alphaFrame->width;
    const bool rotated = dstW >= 1 && std::fabs(rotationDeg) > 0.01f && unrotatedWidth >= 1 && unrotatedHeight >= 1;
    const bool layerMotion = inRange(fxType, 210, 237) && unrotatedWidth >= 1 && unrotatedHeight >= 1;
    const bool rotatedLayer = rotated && !inRange(fxType, 210, 237);
    if (!d.initialized) {
        SPDLOG_ERROR("GpuRasterPrimitive::drawFxBasic: not initialized");
        return -1;
    }
    // Validate before touching the target, so a refused frame erases nothing.
    if (!frame.usable() || !framePlanesCoverSize(frame)) {
        SPDLOG_ERROR("GpuRasterPrimitive::drawFxBasic: src invalid");
        return -2;
    }
    if (canvasW < 1 || canvasH < 1) {
        SPDLOG_ERROR("GpuRasterPrimitive::drawFxBasic: bad canvas {}x{}", canvasW, canvasH);
        return -3;
    }
    const GLuint *program = frame.isNv12 ? &d.fxMoveSceneNv12Shader : &d.fxMoveSceneShader;
    if (*program == 0) {
        SPDLOG_ERROR("GpuRasterPrimitive::drawFxBasic: shader not loaded (nv12={})", frame.isNv12);
        return -4;
    }

    int x = 0, y = 0, w = canvasW, h = canvasH;
    if (dstW >= 1) {
        x = dstX;
        y = dstY;
        w = dstW;
        h = dstH;
    }
    if (rotatedLayer) {
        w = unrotatedWidth;
        h = unrotatedHeight;
        x = dstX + (dstW - w) / 2;
        y = dstY + (dstH - h) / 2;
    }
    if (layerMotion) {
        x = 0;
        y = 0;
        w = canvasW;
        h = canvasH;
    }
    if (w < 1 || h < 1) {
        SPDLOG_ERROR("GpuRasterPrimitive::drawFxBasic: bad canvas {}x{}", canvasW, canvasH);
        return -3;
    }
    if (dstW < 1) {
        glClearColor(0.0f, 0.0f, 0.0f, hasAlpha ? 0.0f : 1.0f);
        glClear(GL_COLOR_BUFFER_BIT);
        glClearColor(0.0f, 0.0f, 0.0f, 0.0f);
    }

    d.acquireFrameTextures(frame);
    if (hasAlpha) {
        glActiveTexture(GL_TEXTURE3);
        if (d.alphaTex == 0 || d.alphaTexWidth != alphaFrame->width || d.alphaTexHeight != alphaFrame->height) {
            recreatePlaneTexture(d.alphaTex, alphaFrame->width, alphaFrame->height);
            d.alphaTexWidth = alphaFrame->width;
            d.alphaTexHeight = alphaFrame->height;
        }
        glBindTexture(GL_TEXTURE_2D, d.alphaTex);
        glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
        glPixelStorei(GL_UNPACK_ROW_LENGTH, alphaFrame->strides[0]);
        glTexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, alphaFrame->width, alphaFrame->height, GL_RED, GL_UNSIGNED_BYTE,
                        alphaFrame->planes[0].data());
        glPixelStorei(GL_UNPACK_ROW_LENGTH, 0);
        glPixelStorei(GL_UNPACK_ALIGNMENT, 4);
        glActiveTexture(GL_TEXTURE0);
    }
    GlStateGuard guard;

    // Fit.
    const SrcCrop c = crop ? *crop : SrcCrop{};
    int fw = w, fh = h, ox = 0, oy = 0;
    if (!layerMotion) {
        const float cropW = std::clamp(c.srcRect[2] - c.srcRect[0], 0.0f, 1.0f);
        const float cropH = std::clamp(c.srcRect[3] - c.srcRect[1], 0.0f, 1.0f);
        const double srcW = cropW > 0.0f ? frame.width * double(cropW) : double(frame.width);
        const double srcH = cropH > 0.0f ? frame.height * double(cropH) : double(frame.height);
        const double aspect = srcW / srcH;
        if (scaleMode != kScaleStretch && aspect > 0.0) {
            bool wider = aspect > double(w) / double(h);
            if (scaleMode == kScaleFill) wider = !wider;
            if (wider) fh = int(double(w) / aspect + 0.5);
            else fw = int(aspect * double(h) + 0.5);
            ox = (w - fw) / 2;
            oy = (h - fh) / 2;
        }
    }
    const GlViewport fitted{x + ox, canvasH - y - h + oy, fw, fh};
    if (outX) *outX = rotatedLayer ? dstX : x + ox;
    if (outY) *outY = rotatedLayer ? dstY : y + oy;
    if (outW) *outW = rotatedLayer ? dstW : fw;
    if (outH) *outH = rotatedLayer ? dstH : fh;

    DrawTransform picture;
    picture.flipX = flipX;
    picture.flipY = flipY;
    picture.rotationDeg = rotationDeg;
    if (layerMotion) {
        picture.unrotatedWidth = unrotatedWidth;
        picture.unrotatedHeight = unrotatedHeight;
        picture.rotPivotX = (float(dstX) + 0.5f * float(dstW)) / float(canvasW);
        picture.rotPivotY = (float(dstY) + 0.5f * float(dstH)) / float(canvasH);
    }
    // A picture drawn through the scratch is turned by the final composite.
    if (rotatedLayer) picture.rotationDeg = 0.0f;

    // Time and preset.
    if (lengthUs > 0 && loopLengthUs > 0) {
        const float span = float(double(lengthUs) / 1e6), loop = float(double(loopLengthUs) / 1e6);
        if (inRange(fxType, 200, 205)) progress = basicFxScaledProgress(progress, span, loop);
        if (fxType == 236 || fxType == 237) progress = basicFxLoopProgress(progress, span, loop);
    }
    BasicFxState t = basicFxTransformAt(fxType, progress);
    if (inRange(fxType, 200, 205)) t.scale = basicFxIntensityMix(t.scale, intensity);
    const Matrix4 m = inRange(fxType, 210, 237) ? basicFxTransformMatrix(t, fw, fh) : basicFxZoomMatrix(t);

    // Velocity blurs.
    const float perSec = lengthUs > 0 ? 1000000.0f / float(lengthUs) : 1.0f;
    const float vx = t.dx * perSec, vy = t.dy * perSec;
    const float speed = std::sqrt(vx * vx + vy * vy);
    const float zoomIntensity = std::clamp(-(t.dScale * perSec) * t.blurStrength * 0.2f, -0.06f, 0.06f);
    const float blurSize = float(std::min(fw, fh)) / 1080.0f * (speed * t.blurStrength * 36.0f);
    const float rollAngle = t.dRotation * 6.2831855f * t.blurStrength * 0.025f;
    const bool motionKind = inRange(fxType, 210, 237);
    const bool zoomBlur = std::fabs(zoomIntensity) >= 0.001f &&
                          (inRange(fxType, 210, 218) || inRange(fxType, 220, 237) || (fxType == 219 && t.dScale <= 0));
    const bool motionBlur = motionKind && !zoomBlur && blurSize >= 0.1f;
    const bool rollBlur = motionKind && !zoomBlur && !motionBlur && std::fabs(rollAngle) >= 0.001f;
    const bool cover = fxType == 236 || fxType == 237;
    const bool layerBlur = blurType >= 1 && blurAmount > 0.0;

    auto drawPicture = [&](float opacity) {
        useProgram(program);
        setMatrix4(*program, "transformMatrix", m);
        setMatrix4(*program, "orthographicMatrix", kIdentity4);
        setUniform1f(program, "hwRatio", 1.0f);
        setUniform1f(program, "u_opacity", opacity);
        Impl::bindTransformUniforms(*program, picture, fw, fh);
        setUniform4f(program, "u_srcRect", c.srcRect[0], c.srcRect[1], c.srcRect[2], c.srcRect[3]);
        setUniform1f(program, "u_cropAngleRad", c.cropAngleRad);
        if (!frame.isNv12) setUniform1i(program, "u_hasAlpha", hasAlpha ? 1 : 0);
        if (hasAlpha) {
            glActiveTexture(GL_TEXTURE3);
            glBindTexture(GL_TEXTURE_2D, d.alphaTex);
            glActiveTexture(GL_TEXTURE0);
        }
        // acquireFrameTextures left the planes bound on units 0..2.
        d.drawQuad();
    };

    const float opacity = d.takeOpacity();
    if (!zoomBlur && !motionBlur && !rollBlur && !cover && !rotated && !layerBlur) {
        glViewport(fitted.x, fitted.y, fitted.width, fitted.height);
        drawPicture(opacity);
        return 0;
    }

    ScratchTargets &s = d.fxBasicScratch;
    if (s.width != fw || s.height != fh) {
        s.width = 0;
        s.height = 0;
    }
    int sw = fw, sh = fh;
    if (!ensureScratchTargetsWithinLimit(s, sw, sh)) {
        SPDLOG_ERROR("GpuRasterPrimitive::drawFxBasic: blur scratch alloc failed (need {}x{})", fw, fh);
        return -5;
    }
    beginScratchPass(s.fbos[0], fw, fh);
    drawPicture(1.0f);
    int cur = 0;
    auto flip = [&]() {
        beginPingPong(s.fbos[std::size_t(1 - cur)], fw, fh, s.textures[std::size_t(cur)]);
        return 1 - cur;
    };
    if (zoomBlur && d.zoomBlurShader != 0) {
        const int next = flip();
        const GLuint *p = &d.zoomBlurShader;
        useProgram(p);
        setUniform2f(p, "u_texScale", 1.0f, 1.0f);
        setUniform1f(p, "u_intensity", std::fabs(zoomIntensity));
        setUniform2f(p, "u_center", 0.5f, 0.5f);
        setUniform1f(p, "u_opacity", 1.0f);
        d.drawQuad();
        cur = next;
    }
    if (motionBlur && d.motionBlurShader != 0) {
        const int next = flip();
        const GLuint *p = &d.motionBlurShader;
        useProgram(p);
        setUniform2f(p, "u_texScale", 1.0f, 1.0f);
        setUniform2f(p, "u_dir", speed > 0 ? vx / speed : 0.0f, speed > 0 ? -vy / speed : 0.0f);
        setUniform1f(p, "u_blurSize", blurSize);
        setUniform2f(p, "u_srcSize", float(fw), float(fh));
        setUniform1f(p, "u_opacity", 1.0f);
        d.drawQuad();
        cur = next;
    }
    if (rollBlur && d.fxRollBlurShader != 0) {
        const int next = flip();
        const GLuint *p = &d.fxRollBlurShader;
        useProgram(p);
        setUniform2f(p, "u_texScale", 1.0f, 1.0f);
        setUniform2f(p, "u_center", 0.5f, 0.5f);
        setUniform1f(p, "u_angle", rollAngle);
        setUniform1f(p, "u_opacity", 1.0f);
        d.drawQuad();
        cur = next;
    }
    if (layerBlur) {
        const BlurSetup setup = blurSetupFor(blurType, blurAmount, fw, fh);
        const GLuint *p = blurType == 1 ? &d.gaussianShader : blurType == 4 ? &d.zoomBlurShader : &d.motionBlurShader;
        if (setup.applies && *p != 0) {
            BlurPassParams params;
            params.sigmaPx = setup.sigmaPx;
            params.blurSize = setup.blurSize;
            params.intensity = setup.intensity;
            params.centerX = float(blurCenterX);
            params.centerY = float(blurCenterY);
            std::vector<std::array<float, 2>> dirs;
            if (blurType == 1) dirs = {{1, 0}, {0, 1}};
            else if (blurType == 2) dirs = {{1, 0}};
            else if (blurType == 3) dirs = {{0, 1}};
            else dirs = {{0, 0}};
            for (const auto &dir : dirs) {
                const GLuint source = s.textures[std::size_t(cur)];
                beginScratchPass(s.fbos[std::size_t(1 - cur)], fw, fh);
                d.drawBlurPass(p, d.quadVao, source, blurType, params, dir[0], dir[1], fw, fh, s.width, s.height,
                               1.0f);
                cur = 1 - cur;
            }
        }
    }
    if (cover && d.fxCoverColorShader != 0) {
        const std::array<float, 4> colour = basicFxCurveFor(fxType, progress);
        const int next = flip();
        const GLuint *p = &d.fxCoverColorShader;
        useProgram(p);
        setUniform2f(p, "u_texScale", 1.0f, 1.0f);
        setUniform4f(p, "u_cover", colour[0], colour[1], colour[2], colour[3]);
        setUniform1f(p, "u_opacity", 1.0f);
        d.drawQuad();
        cur = next;
    }

    // Composite the scratch onto the caller's target.
    glBindFramebuffer(GL_DRAW_FRAMEBUFFER, GLuint(guard.drawFbo));
    DrawTransform out;
    out.flipY = true; // the scratch holds the picture bottom-up
    GlViewport vp = fitted;
    if (rotatedLayer) {
        const double theta = double(rotationDeg) * 3.14159265358979 / 180.0;
        const int bbW = int(std::lround(fh * std::fabs(std::sin(theta)) + fw * std::fabs(std::cos(theta))));
        const int bbH = int(std::lround(fh * std::fabs(std::cos(theta)) + fw * std::fabs(std::sin(theta))));
        vp = {x + ox + (fw / 2 - bbW / 2), canvasH - y - h + oy + (fh / 2 - bbH / 2), bbW, bbH};
        out.rotationDeg = rotationDeg;
        out.unrotatedWidth = fw;
        out.unrotatedHeight = fh;
    }
    glViewport(vp.x, vp.y, vp.width, vp.height);
    enableOverBlend();
    const GLuint *rgba = &d.rgbaShader;
    useProgram(rgba);
    Impl::bindTransformUniforms(*rgba, out, vp.width, vp.height);
    setUniform1f(rgba, "u_opacity", opacity);
    setUniform4f(rgba, "u_srcRect", 0.0f, 0.0f, 1.0f, 1.0f);
    setUniform1f(rgba, "u_cropAngleRad", 0.0f);
    glActiveTexture(GL_TEXTURE0);
    glBindTexture(GL_TEXTURE_2D, s.textures[std::size_t(cur)]);
    d.drawQuad();
    return 0;
}

// --- effect scripts -------------------------------------------------------------------

bool GpuRasterPrimitive::Impl::bindFxV2Uniforms(GpuRasterPrimitive &owner, const FxEvalAdjust &adjust, float timeSeconds, GLuint sourceTexture,
                                                GLuint targetFbo, GLuint spareFbo, GLuint spareTexture, int canvasW,
                                                int canvasH, float texScaleX, float texScaleY,
                                                const std::array<float, 4> &contentRect) {
    const int kind = adjust.kind;
    if (kind < 0 || kind > 14) return false;
    if (kind == kFxUnknown) {
        if (warnedFxV2Kinds.insert(kind).second) {
            SPDLOG_WARN("fx_v2: unrecognised effect kind, passthrough (kind={})", kind);
        }
        return false;
    }
    auto begin = [&](GLuint fbo, const GLuint *program) {
        glBindFramebuffer(GL_DRAW_FRAMEBUFFER, fbo);
        glViewport(0, 0, canvasW, canvasH);
        glDisable(GL_BLEND);
        useProgram(program);
        setUniform1i(program, "u_src", 0);
        setUniform2f(program, "u_texScale", texScaleX, texScaleY);
    };
    auto finish = [&](GLuint source) {
        glActiveTexture(GL_TEXTURE0);
        glBindTexture(GL_TEXTURE_2D, source);
        drawQuad();
        return true;
    };
    auto p = [&](const char *name, float fallback) { return fxParam(adjust, name, fallback); };
    const std::array<float, 4> &cr = contentRect;
    switch (kind) {
    case kFxTransform: {
        if (fxTransformShader == 0) return false;
        float sx = p("scaleX", 1.0f), sy = p("scaleY", 1.0f);
        if (adjust.values.count("scaleDeltaX") || adjust.values.count("scaleDeltaY")) {
            sx = 1.0f + p("scaleDeltaX", 0.0f);
            sy = 1.0f + p("scaleDeltaY", 0.0f);
        }
        if (std::fabs(p("rotation", 0.0f)) > 0.0001f) warnFxV2RotationUnsupportedOnce();
        begin(targetFbo, &fxTransformShader);
        setUniform2f(&fxTransformShader, "u_scale", sx, sy);
        setUniform2f(&fxTransformShader, "u_anchor", p("anchorX", 0.5f), 1.0f - p("anchorY", 0.5f));
        setUniform2f(&fxTransformShader, "u_translation", p("translationX", 0.0f), -p("translationY", 0.0f));
        setUniform1f(&fxTransformShader, "u_opacity", p("opacity", 1.0f));
        return finish(sourceTexture);
    }
    case kFxColorSeparation:
        if (fxColorSeparationShader == 0) return false;
        begin(targetFbo, &fxColorSeparationShader);
        setUniform3f(&fxColorSeparationShader, "u_xOffset", p("xRedOffset", 0), p("xGreenOffset", 0),
                     p("xBlueOffset", 0));
        setUniform3f(&fxColorSeparationShader, "u_yOffset", -p("yRedOffset", 0), -p("yGreenOffset", 0),
                     -p("yBlueOffset", 0));
        return finish(sourceTexture);
    case kFxScanLineJitter:
        if (fxScanLineJitterShader == 0) return false;
        begin(targetFbo, &fxScanLineJitterShader);
        setUniform1i(&fxScanLineJitterShader, "u_directionType", fxV2ScanLineDirection(p("angle", 0.0f)));
        setUniform1f(&fxScanLineJitterShader, "u_intensity", p("intensity", 0.0f));
        setUniform1f(&fxScanLineJitterShader, "u_threshold", p("threshold", 1.0f));
        return finish(sourceTexture);
    case kFxNoise:
    case kFxMonoNoise: {
        const GLuint *program = kind == kFxNoise ? &fxNoiseShader : &fxMonoNoiseShader;
        if (*program == 0) return false;
        begin(targetFbo, program);
        setUniform1f(program, "u_time", timeSeconds);
        setUniform2f(program, "u_resolution", float(canvasW), float(canvasH));
        return finish(sourceTexture);
    }
    case kFxSplit:
        if (fxSplitShader == 0) return false;
        begin(targetFbo, &fxSplitShader);
        setUniform1f(&fxSplitShader, "u_horizontal", p("horizontal", 1.0f));
        setUniform1f(&fxSplitShader, "u_vertical", p("vertical", 1.0f));
        setUniform4f(&fxSplitShader, "u_contentRect", cr[0], cr[1], cr[2], cr[3]);
        return finish(sourceTexture);
    case kFxMask:
    case kFxImage: {
        if (fxOverlayShader == 0 || adjust.path.empty()) return false;
        const GLuint picture = owner.resolveOverlayImageTexture(adjust.path);
        if (picture == 0) return false;
        GLint pw = 0, ph = 0;
        glBindTexture(GL_TEXTURE_2D, picture);
        glGetTexLevelParameteriv(GL_TEXTURE_2D, 0, GL_TEXTURE_WIDTH, &pw);
        glGetTexLevelParameteriv(GL_TEXTURE_2D, 0, GL_TEXTURE_HEIGHT, &ph);
        const GLuint *q = &fxOverlayShader;
        begin(targetFbo, q);
        setUniform1i(q, "u_overlay", 1);
        setUniform1i(q, "u_mode", kind == kFxMask ? 1 : 0);
        setUniform2f(q, "u_overlayScale", p("scaleX", 1.0f), p("scaleY", 1.0f));
        setUniform2f(q, "u_overlayAnchor", p("anchorX", 0.5f), 1.0f - p("anchorY", 0.5f));
        setUniform2f(q, "u_overlayTranslation", p("translationX", 0.0f), -p("translationY", 0.0f));
        setUniform1i(q, "u_fitMode", adjust.scaleType == "fitCenter" ? 1 : adjust.scaleType == "centerCrop" ? 2 : 0);
        setUniform4f(q, "u_contentRect", cr[0], cr[1], cr[2], cr[3]);
        const int cw = int(float(canvasW) * cr[2]), ch = int(float(canvasH) * cr[3]);
        setUniform2f(q, "u_overlayAspect", float(pw) / float(std::max(1, cw)), float(ph) / float(std::max(1, ch)));
        setUniform4f(q, "u_resize", adjust.resizeX.start, adjust.resizeX.end, adjust.resizeY.start,
                     adjust.resizeY.end);
        setUniform2f(q, "u_resizeValid", adjust.resizeX.valid ? 1.0f : 0.0f, adjust.resizeY.valid ? 1.0f : 0.0f);
        glActiveTexture(GL_TEXTURE1);
        glBindTexture(GL_TEXTURE_2D, picture);
        finish(sourceTexture);
        glActiveTexture(GL_TEXTURE1);
        glBindTexture(GL_TEXTURE_2D, 0);
        glActiveTexture(GL_TEXTURE0);
        return true;
    }
    case kFxAdjustment:
        if (fxAdjustmentShader == 0) return false;
        begin(targetFbo, &fxAdjustmentShader);
        setUniform1f(&fxAdjustmentShader, "u_gamma", p("gamma", 1.0f));
        setUniform1f(&fxAdjustmentShader, "u_contrast", p("contrast", 1.0f));
        setUniform1f(&fxAdjustmentShader, "u_saturation", p("saturation", 1.0f));
        setUniform3f(&fxAdjustmentShader, "u_gain", p("redGain", 1.0f), p("greenGain", 1.0f), p("blueGain", 1.0f));
        return finish(sourceTexture);
    case kFxGaussianBlur: {
        const float sigma = fxV2GaussianSigma(p("blurSize", 0.0f));
        if (sigma < kFxV2MinSigma || gaussianShader == 0) return false;
        auto pass = [&](GLuint fbo, GLuint source, float dx, float dy) {
            beginScratchPass(fbo, canvasW, canvasH);
            const GLuint *g = &gaussianShader;
            useProgram(g);
            setUniform1i(g, "tex_rgba", 0);
            setUniform2f(g, "u_texScale", texScaleX, texScaleY);
            setUniform1f(g, "u_sigmaPx", sigma);
            setUniform2f(g, "u_dir", dx, dy);
            setUniform2f(g, "u_srcSize", float(canvasW) / texScaleX, float(canvasH) / texScaleY);
            setUniform1f(g, "u_opacity", 1.0f);
            finish(source);
        };
        pass(spareFbo, sourceTexture, 1.0f, 0.0f);
        pass(targetFbo, spareTexture, 0.0f, 1.0f);
        return true;
    }
    case kFxFilter: {
        // Lookup tables by filter id come from the built-in catalogue, which
        // is not available to this renderer: the step passes through.
        const int64_t id = fxV2FilterId(p("id", 0.0f));
        if (id < 1) return false;
        warnFxV2MissingFilterOnce(id);
        return false;
    }
    case kFxFilterAdjust: {
        if (adjustShader == 0) return false;
        begin(targetFbo, &adjustShader);
        StagedFilterState f;
        const char *names[11] = {"exposure", "contrast",  "brightness", "saturation", "vibrance", "tempture",
                                 "vignette", "sharpness", "hue",        "highlight",  "shadow"};
        for (std::size_t i = 0; i < 11; ++i) f.adjust[i] = p(names[i], 0.0f);
        setFilterAdjustUniforms(&adjustShader, &f);
        setUniform1f(&adjustShader, "u_opacity", 1.0f);
        return finish(sourceTexture);
    }
    case kFxShake: {
        if (fxShakeShader == 0) return false;
        const ShakeOffset o =
            fxV2ShakeOffset(p("fps", 12.0f), p("intensityScale", 1.0f), p("intensity", 0.0f), timeSeconds);
        begin(targetFbo, &fxShakeShader);
        setUniform2f(&fxShakeShader, "u_shakeOffset", o.x, o.y);
        return finish(sourceTexture);
    }
    case kFxZoomBlur:
        if (fxZoomBlurShader == 0) return false;
        begin(targetFbo, &fxZoomBlurShader);
        setUniform1f(&fxZoomBlurShader, "u_blurSize", 0.005f * p("blurSize", 0.0f));
        setUniform2f(&fxZoomBlurShader, "u_center", p("centerX", 0.5f), 1.0f - p("centerY", 0.5f));
        return finish(sourceTexture);
    default: return false;
    }
}

int GpuRasterPrimitive::drawFxV2(const VideoFrameYuv420 &frame, const FxEvalResult &effect, int scaleMode,
                                 int canvasW, int canvasH, int dstX, int dstY, int dstW, int dstH, float rotationDeg,
                                 int unrotatedWidth, int unrotatedHeight, bool flipX, bool flipY, const SrcCrop &crop,
                                 int blurType, double blurAmount, double blurCenterX, double blurCenterY) {
    Impl &d = *impl_;
    StagedStateReset reset{d};
    if (!d.initialized) {
        SPDLOG_ERROR("GpuRasterPrimitive::drawFxV2: not initialized");
        return -1;
    }
    if (canvasW < 1 || canvasH < 1) {
        SPDLOG_ERROR("GpuRasterPrimitive::drawFxV2: bad canvas {}x{}", canvasW, canvasH);
        return -1;
    }
    auto plain = [&](int *ox, int *oy, int *ow, int *oh) {
        return drawFxBasic(frame, 1000, 0.0f, scaleMode, canvasW, canvasH, 0, 0, 1.0f, dstX, dstY, dstW, dstH,
                           rotationDeg, unrotatedWidth, unrotatedHeight, flipX, flipY, &crop, blurType, blurAmount,
                           blurCenterX, blurCenterY, ox, oy, ow, oh);
    };
    if (effect.layers.empty() || d.fxPassthroughShader == 0) return plain(nullptr, nullptr, nullptr, nullptr);

    GlStateGuard guard;
    ScratchTargets &s = d.fxV2Scratch;
    if (!ensureScratchTargetsWithinLimit(s, canvasW, canvasH)) {
        SPDLOG_ERROR("GpuRasterPrimitive::drawFxV2: scratch alloc failed {}x{}", canvasW, canvasH);
        return -2;
    }
    const float texScaleX = float(canvasW) / float(s.width), texScaleY = float(canvasH) / float(s.height);
    beginScratchPass(s.fbos[0], canvasW, canvasH);
    int outX = 0, outY = 0, outW = canvasW, outH = canvasH;
    const int rc = plain(&outX, &outY, &outW, &outH);
    if (rc != 0) return rc;
    const int yGl = canvasH - outH - outY;
    const std::array<float, 4> content{float(outX) / float(canvasW), float(yGl) / float(canvasH),
                                       float(outW) / float(canvasW), float(outH) / float(canvasH)};
    beginScratchPass(s.fbos[3], canvasW, canvasH);
    beginScratchPass(s.fbos[4], canvasW, canvasH);

    int composite = -1, next = 2;
    for (const FxEvalLayer &layer : effect.layers) {
        int src = 0, dst = 3;
        for (const FxEvalAdjust &adjust : layer.adjusts) {
            if (d.bindFxV2Uniforms(*this, adjust, effect.localTimeSeconds, s.textures[std::size_t(src)],
                                   s.fbos[std::size_t(dst)], s.fbos[5], s.textures[5], canvasW, canvasH, texScaleX,
                                   texScaleY, content)) {
                src = dst;
                dst = dst == 3 ? 4 : 3;
            }
        }
        if (composite < 0) {
            glBindFramebuffer(GL_DRAW_FRAMEBUFFER, s.fbos[1]);
            glViewport(0, 0, canvasW, canvasH);
            d.blitPassthrough(s.textures[std::size_t(src)], texScaleX, texScaleY);
            composite = 1;
            next = 2;
        } else {
            d.blendLayer(s.textures[std::size_t(composite)], s.textures[std::size_t(src)], layer.blendMode,
                         s.fbos[std::size_t(next)], canvasW, canvasH, texScaleX, texScaleY);
            std::swap(composite, next);
        }
    }

    // The result lands "over" the target inside the drawn rectangle, so its
    // transparent parts keep what the target held there.
    glBindFramebuffer(GL_DRAW_FRAMEBUFFER, GLuint(guard.drawFbo));
    glViewport(0, 0, canvasW, canvasH);
    glEnable(GL_SCISSOR_TEST);
    glScissor(outX, yGl, outW, outH);
    useProgram(&d.fxPassthroughShader);
    setUniform1i(&d.fxPassthroughShader, "u_src", 0);
    setUniform2f(&d.fxPassthroughShader, "u_texScale", texScaleX, texScaleY);
    enableOverBlend();
    glActiveTexture(GL_TEXTURE0);
    glBindTexture(GL_TEXTURE_2D, s.textures[std::size_t(composite)]);
    d.drawQuad();
    return 0;
}

} // namespace jx

// The overlay passes: blur, chroma key, lookup-table filter with adjustments,
// mask, and the cutout matte with its distance field.

#include "render/GpuRasterPrimitiveImpl.h"

#include <chrono>
#include <cmath>

#include "render/MaskGeometry.h"
#include "render/OverlayPassMath.h"
#include "utils/Log.h"

namespace jx {

namespace {

int64_t steadyMs() {
    using namespace std::chrono;
    return duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
}

// True at most once a second per stamp, whichever object asks.
bool throttleOpen(std::atomic<int64_t> &stamp) {
    const int64_t now = steadyMs();
    const int64_t last = stamp.load(std::memory_order_relaxed);
    if (last != 0 && now - last < 1000) return false;
    stamp.store(now, std::memory_order_relaxed);
    return true;
}

bool anyNonZero(const float *values, std::size_t n) {
    for (std::size_t i = 0; i < n; ++i)
        if (!(values[i] == 0.0f)) return true;
    return false;
}

void setMatrix3(GLuint program, const char *name, const UvMatrix3 &m) {
    const GLint loc = glGetUniformLocation(program, name);
    if (loc >= 0) glUniformMatrix3fv(loc, 1, GL_TRUE, m.data());
}

const char *const kAdjustNames[12] = {"u_exposure",  "u_contrast", "u_brightness", "u_saturation",
                                      "u_vibrance",  "u_tempture", "u_vignette",   "u_sharpness",
                                      "u_hue",       "u_highlight", "u_shadow",    "u_noiseReduction"};

} // namespace

void setFilterAdjustUniforms(const GLuint *program, const StagedFilterState *f) {
    for (std::size_t i = 0; i < 12; ++i) setUniform1f(program, kAdjustNames[i], f ? f->adjust[i] : 0.0f);
    const std::array<float, 24> zeros{};
    glUniform1fv(glGetUniformLocation(*program, "u_hsl"), 24, f ? f->hsl.data() : zeros.data());
}

void GpuRasterPrimitive::Impl::drawLutPass(GLuint source, GLuint lut, float intensity, float texScaleX,
                                           float texScaleY) {
    const GLuint *p = &lutShader;
    useProgram(p);
    glActiveTexture(GL_TEXTURE0);
    glBindTexture(GL_TEXTURE_2D, source);
    glActiveTexture(GL_TEXTURE3);
    glBindTexture(GL_TEXTURE_2D, lut);
    setUniform1f(p, "u_lutIntensity", intensity);
    setUniform1f(p, "u_opacity", 1.0f);
    setUniform2f(p, "u_texScale", texScaleX, texScaleY);
    drawQuad();
    glBindTexture(GL_TEXTURE_2D, 0);
    glActiveTexture(GL_TEXTURE0);
}

bool hasAdjustments(const float *adjust12, const float *hsl24) {
    return (adjust12 && anyNonZero(adjust12, 12)) || (hsl24 && anyNonZero(hsl24, 24));
}

// --- blur ------------------------------------------------------------------------------

int GpuRasterPrimitive::Impl::applyBlurredOverlay(int dstX, int dstY, int dstW, int dstH, int canvasW, int canvasH,
                                                  int blurType, double blurAmount, double blurCenterX,
                                                  double blurCenterY, const InnerDraw &inner) {
    const BlurSetup setup = blurSetupFor(blurType, blurAmount, dstW, dstH);
    if (!setup.applies) return -7;
    const GLuint *program = blurType == 1 ? &gaussianShader : blurType == 4 ? &zoomBlurShader : &motionBlurShader;
    if (*program == 0) return -7;

    const PixelRect region = setup.wholeDestination
                                 ? PixelRect{dstX, dstY, dstW, dstH}
                                 : passRegion(dstX, dstY, dstW, dstH, canvasW, canvasH, setup.padX, setup.padY);
    if (region.empty() || passRegion(dstX, dstY, dstW, dstH, canvasW, canvasH, 0, 0).empty()) return 0;
    int sw = region.w, sh = region.h;
    clampScratchSize(sw, sh);

    GlStateGuard guard;
    SPDLOG_TRACE("[{}] enter blurType={} dst={}x{} scratch={}x{} savedFbo={}", "applyBlurredOverlay", blurType, dstW,
                 dstH, sw, sh, guard.drawFbo);
    if (!ensureScratchTargets(blurScratch, sw, sh)) {
        SPDLOG_ERROR("GpuRasterPrimitive::applyBlurredOverlay: scratch FBO alloc failed for {}x{}", sw, sh);
        return -2;
    }
    const float opacity = takeOpacity();
    beginScratchPass(blurScratch.fbos[0], sw, sh);
    const int rc = inner(dstX - region.x, dstY - region.y, sw, sh);
    if (rc != 0) return rc;

    BlurPassParams params;
    params.sigmaPx = setup.sigmaPx;
    params.blurSize = setup.blurSize;
    params.intensity = setup.intensity;
    params.centerX = float(blurCenterX);
    params.centerY = float(blurCenterY);
    const int aw = blurScratch.width, ah = blurScratch.height;
    GLuint finalSource = blurScratch.textures[0];
    float dirX = blurType == 2 ? 1.0f : 0.0f;
    float dirY = blurType == 2 ? 0.0f : 1.0f;
    if (blurType == 1) {
        beginScratchPass(blurScratch.fbos[1], sw, sh);
        drawBlurPass(program, quadVao, blurScratch.textures[0], blurType, params, 1.0f, 0.0f, sw, sh, aw, ah, 1.0f);
        finalSource = blurScratch.textures[1];
    }
    if (blurType == 4) dirX = dirY = 0.0f;
    SPDLOG_TRACE("[{}] step3 savedFbo={} fbo={}x{} scaleX={:.3f} scaleY={:.3f}", "applyBlurredOverlay",
                 guard.drawFbo, aw, ah, float(sw) / float(aw), float(sh) / float(ah));
    glBindFramebuffer(GL_DRAW_FRAMEBUFFER, GLuint(guard.drawFbo));
    glViewport(region.x, canvasH - region.y - region.h, region.w, region.h);
    enableOverBlend();
    drawBlurPass(program, quadVao, finalSource, blurType, params, dirX, dirY, sw, sh, aw, ah, opacity);
    return 0;
}

// --- chroma key ------------------------------------------------------------------------

int GpuRasterPrimitive::Impl::applyChromaKeyedOverlay(int dstX, int dstY, int dstW, int dstH, int canvasW,
                                                      int canvasH, const InnerDraw &inner) {
    if (chromaKeyShader == 0) return -7;
    if (!(chromaKey.intensity > 0.0f)) {
        chromaKey.spill = 0.0f;
        return -7;
    }
    const ChromaKeyState key = chromaKey;
    chromaKey.intensity = 0.0f;
    chromaKey.spill = 0.0f;
    // The key is per pixel: only the visible part is worth keying.
    const PixelRect region = passRegion(dstX, dstY, dstW, dstH, canvasW, canvasH, 0, 0);
    if (region.empty()) return 0;
    GlStateGuard guard;
    int sw = region.w, sh = region.h;
    if (!ensureScratchTargetsWithinLimit(chromaScratch, sw, sh)) {
        SPDLOG_ERROR("GpuRasterPrimitive::applyChromaKeyedOverlay: scratch FBO alloc failed for {}x{}", sw, sh);
        return -2;
    }
    const float opacity = takeOpacity();
    beginScratchPass(chromaScratch.fbos[0], sw, sh);
    const int rc = inner(dstX - region.x, dstY - region.y, sw, sh);
    if (rc != 0) return rc;

    glBindFramebuffer(GL_DRAW_FRAMEBUFFER, GLuint(guard.drawFbo));
    glViewport(region.x, canvasH - region.y - region.h, region.w, region.h);
    enableOverBlend();
    const GLuint *p = &chromaKeyShader;
    useProgram(p);
    glActiveTexture(GL_TEXTURE0);
    glBindTexture(GL_TEXTURE_2D, chromaScratch.textures[0]);
    setUniform3f(p, "u_keyColor", key.color[0], key.color[1], key.color[2]);
    setUniform1f(p, "u_intensity", key.intensity);
    setUniform1f(p, "u_spill", key.spill);
    setUniform1f(p, "u_opacity", opacity);
    setUniform2f(p, "u_texScale", float(sw) / float(chromaScratch.width), float(sh) / float(chromaScratch.height));
    drawQuad();
    return 0;
}

// --- filter ------------------------------------------------------------------------------

int GpuRasterPrimitive::Impl::applyFilteredOverlay(int dstX, int dstY, int dstW, int dstH, int canvasW,
                                                   int canvasH, const std::string &lutPath,
                                                   FilterTraceClock &trace, const InnerDraw &inner) {
    const StagedFilterState f = filter;
    resetFilter();
    const bool hasLut = f.filterId >= 0 && !lutPath.empty() && lutShader != 0;
    const bool hasAdjust = adjustShader != 0 && hasAdjustments(f.adjust.data(), f.hsl.data());
    if (throttleOpen(trace.gateMs)) {
        SPDLOG_INFO("[FILTER-TRACE] applyFilteredOverlay gate: filterId={} intensity={:.3f} lutPath='{}' "
                    "lutShaderValid={} adjustShaderValid={} -> hasLut={} hasAdjust={} (both false => filter no-op, "
                    "returns -7)",
                    f.filterId, f.lutIntensity, lutPath, lutShader != 0, adjustShader != 0, hasLut, hasAdjust);
    }
    if (!hasLut && !hasAdjust) return -7;
    const PixelRect region = passRegion(dstX, dstY, dstW, dstH, canvasW, canvasH, 0, 0);
    if (region.empty()) return 0;

    GlStateGuard guard;
    int sw = region.w, sh = region.h;
    if (!ensureScratchTargets(filterScratch, sw, sh)) {
        SPDLOG_ERROR("GpuRasterPrimitive::applyFilteredOverlay: scratch FBO alloc failed for {}x{}", sw, sh);
        return -2;
    }
    const float opacity = takeOpacity();
    beginScratchPass(filterScratch.fbos[0], sw, sh);
    const int rc = inner(dstX - region.x, dstY - region.y, sw, sh);
    if (rc != 0) return rc;
    const float scaleX = float(sw) / float(filterScratch.width);
    const float scaleY = float(sh) / float(filterScratch.height);

    GLuint source = filterScratch.textures[0];
    if (hasLut) {
        const GLuint lut = filterLut.textureFor(f.filterId, lutPath);
        if (throttleOpen(trace.lutMs)) {
            SPDLOG_INFO("[FILTER-TRACE] applyFilteredOverlay LUT load: filterId={} path='{}' -> lutTex={} ({})",
                        f.filterId, lutPath, lut, lut != 0 ? "ok" : "FAILED");
        }
        if (lut == 0) {
            SPDLOG_WARN("GpuRasterPrimitive::applyFilteredOverlay: LUT texture load failed for filterId={} "
                        "path='{}', skipping LUT pass",
                        f.filterId, lutPath);
        } else {
            beginScratchPass(filterScratch.fbos[1], sw, sh);
            drawLutPass(filterScratch.textures[0], lut, f.lutIntensity, scaleX, scaleY);
            source = filterScratch.textures[1];
        }
    }
    glBindFramebuffer(GL_DRAW_FRAMEBUFFER, GLuint(guard.drawFbo));
    glViewport(region.x, canvasH - region.y - region.h, region.w, region.h);
    enableOverBlend();
    glActiveTexture(GL_TEXTURE0);
    glBindTexture(GL_TEXTURE_2D, source);
    const GLuint *p = adjustShader != 0 ? &adjustShader : &lutShader;
    useProgram(p);
    setUniform1f(p, "u_opacity", opacity);
    setUniform2f(p, "u_texScale", scaleX, scaleY);
    if (p == &adjustShader) setFilterAdjustUniforms(p, hasAdjust ? &f : nullptr);
    else setUniform1f(p, "u_lutIntensity", 0.0f);
    drawQuad();
    return 0;
}

// --- mask --------------------------------------------------------------------------------

int GpuRasterPrimitive::Impl::applyMaskOverlay(GpuRasterPrimitive &owner, int dstX, int dstY, int dstW, int dstH, int canvasW, int canvasH,
                                               const MaskModel &mask, float extraRotDeg, int aspectW, int aspectH,
                                               const InnerDraw &inner, const MaskModel *animMask) {
    if (maskShader == 0) return -7;
    const int effW = aspectW >= 1 ? aspectW : dstW;
    const int effH = aspectH >= 1 ? aspectH : dstH;
    if (mask.fromAnimation) extraRotDeg = 0.0f;
    MaskShaderParams params;
    if (dstW < 1 || dstH < 1 || !maskShaderParams(mask, effW, effH, extraRotDeg, dstW, dstH, params)) return -7;
    SPDLOG_TRACE("[MASKTRACE] applyMaskOverlay dst=({},{},{}x{}) aspectW={} aspectH={} effAspectW={} effAspectH={} "
                 "extraRotDeg={:.2f} mask(type={} centerX={:.4f} centerY={:.4f} radius={:.4f} rotation={:.4f}) -> "
                 "srcW={:.3f} srcH={:.3f} centerX={:.3f} centerY={:.3f} radius={:.3f}",
                 dstX, dstY, dstW, dstH, aspectW, aspectH, effW, effH, extraRotDeg, mask.type, mask.centerX,
                 mask.centerY, mask.radius, mask.rotation, params.srcW, params.srcH, params.centerX, params.centerY,
                 params.radius);
    // Coverage is per pixel: only the visible part is rendered and masked.
    const PixelRect region = passRegion(dstX, dstY, dstW, dstH, canvasW, canvasH, 0, 0);
    if (region.empty()) return 0;

    // A shape picture that cannot be had leaves nothing to cut with.
    GLuint shapeTexture = 0;
    const bool shapeMode = mask.type >= 5;
    if (shapeMode) {
        shapeTexture = mask.type == kMaskTypeCustomSvg ? owner.shapeTextureFor(mask.customSVGContent)
                                                       : owner.builtinShapeTexture(mask.type);
        if (shapeTexture == 0) return -7;
    }

    GlStateGuard guard;
    int sw = region.w, sh = region.h;
    if (!ensureScratchTargetsWithinLimit(maskScratch, sw, sh)) {
        SPDLOG_ERROR("GpuRasterPrimitive::applyMaskOverlay: scratch FBO alloc failed for {}x{}", sw, sh);
        return -2;
    }
    const float opacity = takeOpacity();
    beginScratchPass(maskScratch.fbos[0], sw, sh);
    const int rc = inner(dstX - region.x, dstY - region.y, sw, sh);
    if (rc != 0) {
        SPDLOG_ERROR("GpuRasterPrimitive::applyMaskOverlay: renderToScratch failed rc={} maskType={}", rc, mask.type);
        return rc;
    }

    glBindFramebuffer(GL_DRAW_FRAMEBUFFER, GLuint(guard.drawFbo));
    glViewport(region.x, canvasH - region.y - region.h, region.w, region.h);
    enableOverBlend();
    const GLuint *p = &maskShader;
    useProgram(p);
    glActiveTexture(GL_TEXTURE0);
    glBindTexture(GL_TEXTURE_2D, maskScratch.textures[0]);
    if (shapeMode) {
        glActiveTexture(GL_TEXTURE1);
        glBindTexture(GL_TEXTURE_2D, shapeTexture);
        glActiveTexture(GL_TEXTURE0);
        const UvMatrix3 m = buildMaskShapeMatrix(mask, params.srcW, params.srcH, extraRotDeg, dstW, dstH, effW, effH);
        SPDLOG_TRACE("[MASKTRACE-SHAPE] dstW={} dstH={} effAspectW={} effAspectH={} srcW={:.3f} srcH={:.3f} "
                     "extraRotDeg={:.2f} maskRotationRad={:.4f} maskRadius={:.4f} -> m=[{:.4f} {:.4f} {:.4f} / "
                     "{:.4f} {:.4f} {:.4f} / {:.4f} {:.4f} {:.4f}]",
                     dstW, dstH, effW, effH, params.srcW, params.srcH, extraRotDeg, mask.rotation, mask.radius, m[0],
                     m[1], m[2], m[3], m[4], m[5], m[6], m[7], m[8]);
        setMatrix3(*p, "maskShapeMatrix", m);
    }
    setMatrix3(*p, "u_maskUvFix", maskUvFixMatrix(extraRotDeg, dstW, dstH, effW, effH));
    setMatrix3(*p, "u_animMaskUvFix", maskUvFixMatrix(0.0f, dstW, dstH, effW, effH));
    setUniform2f(p, "u_texScale", float(sw) / float(maskScratch.width), float(sh) / float(maskScratch.height));
    // Where the rendered region lies in the destination (top-down uv).
    setUniform4f(p, "u_regionUv", float(region.x - dstX) / float(dstW), float(region.y - dstY) / float(dstH),
                 float(region.w) / float(dstW), float(region.h) / float(dstH));
    setUniform1f(p, "maskShapeBlur", shapeMode ? float(mask.spread) : 0.0f);
    setUniform1f(p, "sourceWidth", params.srcW);
    setUniform1f(p, "sourceHeight", params.srcH);
    setUniform1i(p, "maskType", mask.type);
    setUniform1f(p, "maskCenterX", params.centerX);
    setUniform1f(p, "maskCenterY", params.centerY);
    setUniform1f(p, "maskAngle", params.angleDeg);
    setUniform1f(p, "maskA", params.a);
    setUniform1f(p, "maskB", params.b);
    setUniform1f(p, "maskRadius", params.radius);
    setUniform1f(p, "maskGradualRadius", params.gradualRadius);
    setUniform1f(p, "maskMirrorDenominator", params.mirrorDenominator);
    setUniform1i(p, "maskForward", mask.isForward ? 1 : 0);
    setUniform1f(p, "texture_alpha", opacity);
    MaskShaderParams anim;
    const bool animEnabled = animMask != nullptr && maskShaderParams(*animMask, effW, effH, 0.0f, dstW, dstH, anim);
    setUniform1i(p, "animMaskEnabled", animEnabled ? 1 : 0);
    if (animEnabled) {
        setUniform1f(p, "animMaskCenterX", anim.centerX);
        setUniform1f(p, "animMaskCenterY", anim.centerY);
        setUniform1f(p, "animMaskAngle", anim.angleDeg);
        setUniform1f(p, "animMaskGradualRadius", anim.gradualRadius);
        setUniform1i(p, "animMaskForward", animMask->isForward ? 1 : 0);
    }
    setUniform1f(p, "maskRectHalfW", params.rectHalfW);
    setUniform1f(p, "maskRectHalfH", params.rectHalfH);
    setUniform1f(p, "maskCornerRadius", params.cornerRadius);
    drawQuad();
    if (shapeMode) {
        glActiveTexture(GL_TEXTURE1);
        glBindTexture(GL_TEXTURE_2D, 0);
        glActiveTexture(GL_TEXTURE0);
    }
    return 0;
}

int GpuRasterPrimitive::Impl::maskOrFallback(GpuRasterPrimitive &owner, int x, int y, int w, int h, int canvasW,
                                             int canvasH, const DrawTransform &transform, const MaskModel &mask,
                                             const MaskModel *animMask, const char *drawName,
                                             const char *fallbackWords, const InnerDraw &inner) {
    const int rc = applyMaskOverlay(owner, x, y, w, h, canvasW, canvasH, mask, transform.rotationDeg,
                                    transform.unrotatedWidth, transform.unrotatedHeight, inner, animMask);
    if (rc != -7) return rc;
    SPDLOG_WARN("GpuRasterPrimitive::{}: mask shader not loaded or unsupported type={}, falling back to {}", drawName,
                mask.type, fallbackWords);
    return inner(x, y, canvasW, canvasH);
}

// --- cutout matte ---------------------------------------------------------------------------

int GpuRasterPrimitive::Impl::applyCutoutMatte(GpuRasterPrimitive &self, int dstX, int dstY, int dstW, int dstH,
                                               int canvasW, int canvasH, int scaleMode,
                                               const DrawTransform &transform, const InnerDraw &inner) {
    if (stagedMatte == nullptr) return -7;
    const VideoFrameYuv420 *matte = stagedMatte;
    const float feather = matteFeather, expand = matteExpand;
    const CutoutStrokeState stroke = cutoutStroke;
    clearCutoutState();
    if (cutoutShader == 0 || matteBlurShader == 0) return -7;

    const int style = normaliseCutoutStrokeStyle(stroke.type);
    const int featherPx = matteFeatherFloorShader != 0 ? cutoutFeatherPx(feather) : 0;
    const int expandPx = matteExpandShader != 0 ? cutoutExpandPx(expand) : 0;
    const bool strokeOn = style != 0 && style != 9 && cutoutStrokeShader != 0;
    const float reach = strokeOn ? cutoutStrokeReachPx(style, dstW) : 0.0f;
    // The matte work reads this far around each pixel; beyond the canvas it
    // only needs that much of the off-canvas picture.
    const int margin = featherPx + expandPx + int(std::ceil(std::min(reach, float(kMaxScratchSide))));
    const PixelRect region = passRegion(dstX, dstY, dstW, dstH, canvasW, canvasH, margin, margin);
    if (region.empty()) return 0;

    GlStateGuard guard;
    int sw = region.w, sh = region.h;
    int mw = region.w, mh = region.h;
    if (!ensureScratchTargetsWithinLimit(cutoutScratch, sw, sh) ||
        !ensureScratchTargetsWithinLimit(matteScratch, mw, mh)) {
        SPDLOG_ERROR("GpuRasterPrimitive::applyCutoutMatte: scratch FBO alloc failed for {}x{}", sw, sh);
        return -2;
    }
    const float opacity = takeOpacity();
    const std::array<float, 4> srcRect = nextSrcRect;
    const float cropAngle = nextCropAngleRad;
    const int offX = dstX - region.x, offY = dstY - region.y;

    // Picture.
    beginScratchPass(cutoutScratch.fbos[0], sw, sh);
    if (style == 9) {
        const float a = stroke.color[3];
        glClearColor(stroke.color[0] * a, stroke.color[1] * a, stroke.color[2] * a, a);
        glClear(GL_COLOR_BUFFER_BIT);
        glClearColor(0, 0, 0, 0);
    } else {
        const int rc = inner(offX, offY, sw, sh);
        if (rc != 0) return rc;
    }

    // Matte, cropped and placed like the picture.
    beginScratchPass(matteScratch.fbos[0], sw, sh);
    nextOpacity = 1.0f;
    nextSrcRect = srcRect;
    nextCropAngleRad = cropAngle;
    const int matteRc = self.drawYuvOverlay(*matte, scaleMode, offX, offY, dstW, dstH, sw, sh, transform);
    if (matteRc != 0) {
        SPDLOG_ERROR("GpuRasterPrimitive::applyCutoutMatte: matte draw failed rc={}", matteRc);
        nextSrcRect = {0.0f, 0.0f, 1.0f, 1.0f};
        nextCropAngleRad = 0.0f;
        return matteRc;
    }
    const float sx = float(sw) / float(matteScratch.width);
    const float sy = float(sh) / float(matteScratch.height);
    const float stepX = 1.0f / float(matteScratch.width), stepY = 1.0f / float(matteScratch.height);
    auto matteBlit = [&](int from, int to) {
        glBindFramebuffer(GL_READ_FRAMEBUFFER, matteScratch.fbos[std::size_t(from)]);
        glBindFramebuffer(GL_DRAW_FRAMEBUFFER, matteScratch.fbos[std::size_t(to)]);
        glBlitFramebuffer(0, 0, sw, sh, 0, 0, sw, sh, GL_COLOR_BUFFER_BIT, GL_NEAREST);
        glBindFramebuffer(GL_READ_FRAMEBUFFER, GLuint(guard.readFbo));
    };
    auto mattePass = [&](const GLuint *program, int target, GLuint source, float tx, float ty) {
        beginScratchPass(matteScratch.fbos[std::size_t(target)], sw, sh);
        useProgram(program);
        setUniform2f(program, "u_texScale", sx, sy);
        setUniform2f(program, "u_texelStep", tx, ty);
        glActiveTexture(GL_TEXTURE0);
        glBindTexture(GL_TEXTURE_2D, source);
        drawQuad();
    };
    if (featherPx > 0) {
        matteBlit(0, 2);
        useProgram(&matteBlurShader);
        setUniform1i(&matteBlurShader, "u_radius", featherPx);
        mattePass(&matteBlurShader, 0, matteScratch.textures[2], stepX, 0.0f);
        mattePass(&matteBlurShader, 1, matteScratch.textures[0], 0.0f, stepY);
        beginScratchPass(matteScratch.fbos[0], sw, sh);
        useProgram(&matteFeatherFloorShader);
        setUniform2f(&matteFeatherFloorShader, "u_texScale", sx, sy);
        glActiveTexture(GL_TEXTURE0);
        glBindTexture(GL_TEXTURE_2D, matteScratch.textures[2]);
        glActiveTexture(GL_TEXTURE1);
        glBindTexture(GL_TEXTURE_2D, matteScratch.textures[1]);
        drawQuad();
        glBindTexture(GL_TEXTURE_2D, 0);
        glActiveTexture(GL_TEXTURE0);
    }
    if (expandPx > 0) {
        useProgram(&matteExpandShader);
        setUniform1i(&matteExpandShader, "u_radius", expandPx);
        setUniform1i(&matteExpandShader, "u_dilate", expand > 0.0f ? 1 : 0);
        mattePass(&matteExpandShader, 1, matteScratch.textures[0], stepX, 0.0f);
        mattePass(&matteExpandShader, 0, matteScratch.textures[1], 0.0f, stepY);
    }

    const int viewportY = canvasH - region.y - region.h;
    if (strokeOn) {
        const float sizePx = cutoutStrokeSizePx(style, stroke.size, dstW);
        const float distancePx = cutoutStrokeDistancePx(style, stroke.distance, dstW, feather, expand);
        bool draw = true;
        int usesSdf = 0;
        std::array<float, 2> sdfScale{1.0f, 1.0f}, offset{0.0f, 0.0f};
        GLuint second = matteScratch.textures[0];
        if (strokeUsesDistanceField(style)) {
            int fw = 0, fh = 0, index = 0;
            draw = buildCutoutSdf(sw, sh, reach, fw, fh, index);
            if (draw) {
                usesSdf = 1;
                sdfScale = {float(fw) / float(sdfScratch.width), float(fh) / float(sdfScratch.height)};
                second = sdfScratch.textures[std::size_t(index)];
            }
        } else if (stroke.size == 0.0f && stroke.distance == 0.0f) {
            draw = false;
        } else {
            offset = {sizePx / float(matteScratch.width), -distancePx / float(matteScratch.height)};
        }
        if (draw) {
            glBindFramebuffer(GL_DRAW_FRAMEBUFFER, GLuint(guard.drawFbo));
            glViewport(region.x, viewportY, region.w, region.h);
            enableOverBlend();
            const GLuint *p = &cutoutStrokeShader;
            useProgram(p);
            glActiveTexture(GL_TEXTURE0);
            glBindTexture(GL_TEXTURE_2D, matteScratch.textures[0]);
            glActiveTexture(GL_TEXTURE1);
            glBindTexture(GL_TEXTURE_2D, second);
            glActiveTexture(GL_TEXTURE0);
            setUniform2f(p, "u_texScale", sx, sy);
            setUniform2f(p, "u_sdfUvScale", sdfScale[0], sdfScale[1]);
            setUniform4f(p, "u_strokeRgba", stroke.color[0], stroke.color[1], stroke.color[2], stroke.color[3]);
            setUniform2f(p, "u_offsetUv", offset[0], offset[1]);
            setUniform1i(p, "u_style", style);
            setUniform1i(p, "u_usesSdf", usesSdf);
            setUniform1f(p, "u_sizePx", sizePx);
            setUniform1f(p, "u_distancePx", distancePx);
            setUniform1f(p, "u_opacity", opacity);
            drawQuad();
        }
    }

    glBindFramebuffer(GL_DRAW_FRAMEBUFFER, GLuint(guard.drawFbo));
    glViewport(region.x, viewportY, region.w, region.h);
    enableOverBlend();
    const GLuint *p = &cutoutShader;
    useProgram(p);
    glActiveTexture(GL_TEXTURE0);
    glBindTexture(GL_TEXTURE_2D, cutoutScratch.textures[0]);
    glActiveTexture(GL_TEXTURE1);
    glBindTexture(GL_TEXTURE_2D, matteScratch.textures[0]);
    glActiveTexture(GL_TEXTURE0);
    setUniform2f(p, "u_texScale", float(sw) / float(cutoutScratch.width), float(sh) / float(cutoutScratch.height));
    setUniform2f(p, "u_matteTexScale", sx, sy);
    setUniform1f(p, "u_opacity", opacity);
    drawQuad();
    glActiveTexture(GL_TEXTURE1);
    glBindTexture(GL_TEXTURE_2D, 0);
    glActiveTexture(GL_TEXTURE0);
    return 0;
}

bool GpuRasterPrimitive::Impl::buildCutoutSdf(int matteW, int matteH, float maxDistPx, int &sdfW, int &sdfH,
                                              int &resultIndex) {
    if (sdfSeedShader == 0 || sdfJfaShader == 0 || sdfResolveShader == 0) return false;
    const CutoutSdfPlan plan = cutoutSdfPlan(matteW, matteH, maxDistPx);
    sdfW = plan.sdfW;
    sdfH = plan.sdfH;
    if (!ensureSdfPingPongTargets(sdfScratch, sdfW, sdfH)) {
        SPDLOG_ERROR("GpuRasterPrimitive::buildCutoutSdf: RG32F scratch alloc failed for {}x{}", sdfW, sdfH);
        return false;
    }
    const float matteScaleX = float(matteW) / float(matteScratch.width);
    const float matteScaleY = float(matteH) / float(matteScratch.height);
    auto pass = [&](const GLuint *program, int target) {
        beginScratchPass(sdfScratch.fbos[std::size_t(target)], sdfW, sdfH);
        useProgram(program);
        setUniform2f(program, "u_sdfSize", float(sdfW), float(sdfH));
        setUniform2f(program, "u_texScale", 1.0f, 1.0f);
    };
    auto bindMatte = [&]() {
        glActiveTexture(GL_TEXTURE1);
        glBindTexture(GL_TEXTURE_2D, matteScratch.textures[0]);
        glActiveTexture(GL_TEXTURE0);
    };
    pass(&sdfSeedShader, 0);
    bindMatte();
    setUniform2f(&sdfSeedShader, "u_matteUvScale", matteScaleX, matteScaleY);
    drawQuad();
    int current = 0;
    for (const int step : plan.steps) {
        pass(&sdfJfaShader, 1 - current);
        setUniform1i(&sdfJfaShader, "u_step", step);
        glActiveTexture(GL_TEXTURE0);
        glBindTexture(GL_TEXTURE_2D, sdfScratch.textures[std::size_t(current)]);
        drawQuad();
        current = 1 - current;
    }
    pass(&sdfResolveShader, 1 - current);
    glActiveTexture(GL_TEXTURE0);
    glBindTexture(GL_TEXTURE_2D, sdfScratch.textures[std::size_t(current)]);
    bindMatte();
    setUniform2f(&sdfResolveShader, "u_matteUvScale", matteScaleX, matteScaleY);
    setUniform1f(&sdfResolveShader, "u_pxPerTexel", plan.pxPerTexel);
    setUniform1f(&sdfResolveShader, "u_maxDistPx", maxDistPx);
    drawQuad();
    glActiveTexture(GL_TEXTURE1);
    glBindTexture(GL_TEXTURE_2D, 0);
    glActiveTexture(GL_TEXTURE0);
    resultIndex = 1 - current;
    return true;
}

} // namespace jx

// Scratch render targets of the passes and the GL state they save around
// their work.

#include "render/GpuRasterPrimitiveImpl.h"

#include <algorithm>

#include "render/OverlayPassMath.h"

namespace jx {

namespace {

bool allocateTargets(ScratchTargets &set, int newW, int newH, GLint internalFormat, GLenum format, GLenum type) {
    // Callers may have pictures bound on the active unit (a frame's planes):
    // the allocation leaves that binding as it found it.
    GLint bound = 0;
    glGetIntegerv(GL_TEXTURE_BINDING_2D, &bound);
    struct Rebind {
        GLint texture;
        ~Rebind() { glBindTexture(GL_TEXTURE_2D, GLuint(texture)); }
    } rebind{bound};
    for (std::size_t i = 0; i < set.fbos.size(); ++i) {
        if (set.textures[i] == 0) glGenTextures(1, &set.textures[i]);
        glBindTexture(GL_TEXTURE_2D, set.textures[i]);
        glTexImage2D(GL_TEXTURE_2D, 0, internalFormat, newW, newH, 0, format, type, nullptr);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
        if (set.fbos[i] == 0) glGenFramebuffers(1, &set.fbos[i]);
        glBindFramebuffer(GL_FRAMEBUFFER, set.fbos[i]);
        glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, set.textures[i], 0);
        if (glCheckFramebufferStatus(GL_FRAMEBUFFER) != GL_FRAMEBUFFER_COMPLETE) return false;
    }
    set.width = newW;
    set.height = newH;
    return true;
}

bool covers(const ScratchTargets &set, int w, int h) {
    return set.width >= w && set.height >= h &&
           std::all_of(set.fbos.begin(), set.fbos.end(), [](GLuint f) { return f != 0; });
}

} // namespace

bool ensureScratchTargets(ScratchTargets &set, int &w, int &h) {
    if (w < 1 || h < 1) return false;
    clampScratchSize(w, h);
    if (covers(set, w, h)) return true;
    return allocateTargets(set, std::max(set.width, w), std::max(set.height, h), GL_RGBA8, GL_RGBA,
                           GL_UNSIGNED_BYTE);
}

bool ensureScratchTargetsWithinLimit(ScratchTargets &set, int w, int h) {
    if (w > kMaxScratchSide || h > kMaxScratchSide) return false;
    return ensureScratchTargets(set, w, h);
}

bool ensureSdfPingPongTargets(ScratchTargets &set, int w, int h) {
    if (w < 1 || h < 1 || w > kMaxScratchSide || h > kMaxScratchSide) return false;
    if (covers(set, w, h)) return true;
    return allocateTargets(set, std::max(set.width, w), std::max(set.height, h), GL_RG32F, GL_RG, GL_FLOAT);
}

void beginScratchPass(GLuint fbo, int w, int h) {
    glBindFramebuffer(GL_DRAW_FRAMEBUFFER, fbo);
    glViewport(0, 0, w, h);
    glDisable(GL_BLEND);
    glDisable(GL_SCISSOR_TEST);
    glClearColor(0.0f, 0.0f, 0.0f, 0.0f);
    glClear(GL_COLOR_BUFFER_BIT);
}

void enableOverBlend() {
    glEnable(GL_BLEND);
    glBlendFuncSeparate(GL_ONE, GL_ONE_MINUS_SRC_ALPHA, GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
}

GlStateGuard::GlStateGuard() {
    glGetIntegerv(GL_DRAW_FRAMEBUFFER_BINDING, &drawFbo);
    glGetIntegerv(GL_READ_FRAMEBUFFER_BINDING, &readFbo);
    glGetIntegerv(GL_VIEWPORT, viewport.data());
    blend = glIsEnabled(GL_BLEND);
    scissor = glIsEnabled(GL_SCISSOR_TEST);
    glGetIntegerv(GL_BLEND_SRC_RGB, &srcRgb);
    glGetIntegerv(GL_BLEND_DST_RGB, &dstRgb);
    glGetIntegerv(GL_BLEND_SRC_ALPHA, &srcAlpha);
    glGetIntegerv(GL_BLEND_DST_ALPHA, &dstAlpha);
}

GlStateGuard::~GlStateGuard() {
    glBindFramebuffer(GL_DRAW_FRAMEBUFFER, GLuint(drawFbo));
    glBindFramebuffer(GL_READ_FRAMEBUFFER, GLuint(readFbo));
    glViewport(viewport[0], viewport[1], viewport[2], viewport[3]);
    glBlendFuncSeparate(GLenum(srcRgb), GLenum(dstRgb), GLenum(srcAlpha), GLenum(dstAlpha));
    if (blend) glEnable(GL_BLEND);
    else glDisable(GL_BLEND);
    if (scissor) glEnable(GL_SCISSOR_TEST);
    else glDisable(GL_SCISSOR_TEST);
    glActiveTexture(GL_TEXTURE0);
}

float GpuRasterPrimitive::Impl::takeOpacity() {
    const float opacity = nextOpacity;
    nextOpacity = 1.0f;
    return opacity;
}

void GpuRasterPrimitive::Impl::clearCutoutState() {
    stagedMatte = nullptr;
    matteFeather = 0.0f;
    matteExpand = 0.0f;
    cutoutStroke = CutoutStrokeState{};
}

} // namespace jx

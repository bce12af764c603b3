#include "render/gl/GlTestContext.h"

#include <cstdlib>

#include <QOffscreenSurface>
#include <QOpenGLContext>
#include <QSurfaceFormat>

namespace jx::test {

struct GlTestContext::Qt {
    QOffscreenSurface surface;
    QOpenGLContext context;
};

GlTestContext::GlTestContext() : qt_(std::make_unique<Qt>()) {
    QSurfaceFormat format;
    format.setVersion(3, 3);
    format.setProfile(QSurfaceFormat::CoreProfile);
    qt_->surface.setFormat(format);
    qt_->surface.create();
    qt_->context.setFormat(format);
    valid_ = qt_->context.create() && qt_->context.makeCurrent(&qt_->surface);
}

GlTestContext::~GlTestContext() {
    if (valid_) {
        if (fbo_) glDeleteFramebuffers(1, &fbo_);
        if (tex_) glDeleteTextures(1, &tex_);
        qt_->context.doneCurrent();
    }
}

void GlTestContext::makeCanvas(int w, int h, Rgba clear) {
    if (fbo_) glDeleteFramebuffers(1, &fbo_);
    if (tex_) glDeleteTextures(1, &tex_);
    glGenTextures(1, &tex_);
    glBindTexture(GL_TEXTURE_2D, tex_);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, w, h, 0, GL_RGBA, GL_UNSIGNED_BYTE, nullptr);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    glBindTexture(GL_TEXTURE_2D, 0);
    glGenFramebuffers(1, &fbo_);
    glBindFramebuffer(GL_FRAMEBUFFER, fbo_);
    glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, tex_, 0);
    width_ = w;
    height_ = h;
    glViewport(0, 0, w, h);
    glClearColor(clear[0] / 255.0f, clear[1] / 255.0f, clear[2] / 255.0f, clear[3] / 255.0f);
    glClear(GL_COLOR_BUFFER_BIT);
}

Rgba GlTestContext::pixel(int x, int y) const {
    Rgba out{};
    GLint previous = 0;
    glGetIntegerv(GL_READ_FRAMEBUFFER_BINDING, &previous);
    glBindFramebuffer(GL_READ_FRAMEBUFFER, fbo_);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadPixels(x, height_ - 1 - y, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, out.data());
    glBindFramebuffer(GL_READ_FRAMEBUFFER, GLuint(previous));
    return out;
}

Rgba GlTestContext::texel(GLuint texture, int x, int y) {
    GLint previous = 0;
    glGetIntegerv(GL_READ_FRAMEBUFFER_BINDING, &previous);
    GLuint fbo = 0;
    glGenFramebuffers(1, &fbo);
    glBindFramebuffer(GL_READ_FRAMEBUFFER, fbo);
    glFramebufferTexture2D(GL_READ_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, texture, 0);
    Rgba out{};
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadPixels(x, y, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, out.data());
    glBindFramebuffer(GL_READ_FRAMEBUFFER, GLuint(previous));
    glDeleteFramebuffers(1, &fbo);
    return out;
}

VideoFrameYuv420 flatFrame(int w, int h, uint8_t y, uint8_t u, uint8_t v, bool nv12) {
    VideoFrameYuv420 f;
    f.width = w;
    f.height = h;
    f.isNv12 = nv12;
    const int cw = w / 2;
    const int ch = h / 2;
    f.planes[0].assign(std::size_t(w) * std::size_t(h), y);
    f.strides[0] = w;
    if (nv12) {
        f.planes[1].resize(std::size_t(2 * cw) * std::size_t(ch));
        for (std::size_t i = 0; i < f.planes[1].size(); i += 2) {
            f.planes[1][i] = u;
            f.planes[1][i + 1] = v;
        }
        f.strides[1] = 2 * cw;
    } else {
        f.planes[1].assign(std::size_t(cw) * std::size_t(ch), u);
        f.planes[2].assign(std::size_t(cw) * std::size_t(ch), v);
        f.strides[1] = cw;
        f.strides[2] = cw;
    }
    return f;
}

bool near(const Rgba &a, const Rgba &b, int tolerance) {
    for (int i = 0; i < 4; ++i) {
        if (std::abs(int(a[i]) - int(b[i])) > tolerance) return false;
    }
    return true;
}

} // namespace jx::test

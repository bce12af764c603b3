#include "render/BackdropCapture.h"

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdlib>

#include <spdlog/spdlog.h>

#include "render/gl/GlApi.h"

namespace jx {

namespace {

// Read and draw framebuffer bindings, put back on scope exit.
struct FramebufferBindings {
    GLint read = 0;
    GLint draw = 0;
    FramebufferBindings() {
        glGetIntegerv(GL_READ_FRAMEBUFFER_BINDING, &read);
        glGetIntegerv(GL_DRAW_FRAMEBUFFER_BINDING, &draw);
    }
    ~FramebufferBindings() {
        glBindFramebuffer(GL_READ_FRAMEBUFFER, GLuint(read));
        glBindFramebuffer(GL_DRAW_FRAMEBUFFER, GLuint(draw));
    }
};

// The scissor test clips blits and clears; the capture works without it and
// leaves the caller's scissor state as it found it.
struct ScissorOff {
    GLboolean enabled = glIsEnabled(GL_SCISSOR_TEST);
    ScissorOff() {
        if (enabled) glDisable(GL_SCISSOR_TEST);
    }
    ~ScissorOff() {
        if (enabled) glEnable(GL_SCISSOR_TEST);
    }
};

} // namespace

BackdropCapture::~BackdropCapture() { release(); }

void BackdropCapture::release() {
    if (fbo_) {
        glDeleteFramebuffers(1, &fbo_);
        fbo_ = 0;
    }
    if (tex_) {
        glDeleteTextures(1, &tex_);
        tex_ = 0;
    }
    capW_ = 0;
    capH_ = 0;
}

bool BackdropCapture::ensureScratch(int w, int h) {
    if (w <= 0 || h <= 0 || w > kBackdropMaxSide || h > kBackdropMaxSide) return false;
    if (capW_ >= w && capH_ >= h && fbo_ && tex_) return true;
    const int newW = std::max(capW_, w);
    const int newH = std::max(capH_, h);
    if (!tex_) glGenTextures(1, &tex_);
    glBindTexture(GL_TEXTURE_2D, tex_);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, newW, newH, 0, GL_RGBA, GL_UNSIGNED_BYTE, nullptr);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    GLenum status = 0;
    {
        FramebufferBindings saved;
        if (!fbo_) glGenFramebuffers(1, &fbo_);
        glBindFramebuffer(GL_FRAMEBUFFER, fbo_);
        glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, tex_, 0);
        status = glCheckFramebufferStatus(GL_FRAMEBUFFER);
    }
    if (status != GL_FRAMEBUFFER_COMPLETE) {
        SPDLOG_ERROR("BackdropCapture::ensureScratch: FBO incomplete 0x{:x} at {}x{}", status, newW, newH);
        return false;
    }
    capW_ = newW;
    capH_ = newH;
    return true;
}

uint32_t BackdropCapture::capture(int dstX, int dstY, int dstW, int dstH, int canvasW, int canvasH) {
    if (dstW <= 0 || dstH <= 0 || canvasW <= 0 || canvasH <= 0) {
        SPDLOG_ERROR("BackdropCapture::capture: bad inputs dst=({},{},{}x{}) canvasH={} (canvasW={})", dstX, dstY,
                     dstW, dstH, canvasH, canvasW);
        return 0;
    }
    if (!ensureScratch(dstW, dstH)) return 0;
    FramebufferBindings saved;
    ScissorOff scissor;
    // Only the part of the region that lies on the canvas is copied: a blit
    // from outside the framebuffer leaves its target undefined, and the drawers
    // would otherwise sample the previous capture there.
    const int64_t x0 = std::max<int64_t>(0, dstX);
    const int64_t x1 = std::min<int64_t>(canvasW, int64_t(dstX) + dstW);
    const int64_t y0 = std::max<int64_t>(0, dstY);
    const int64_t y1 = std::min<int64_t>(canvasH, int64_t(dstY) + dstH);
    const bool whole = x0 == dstX && y0 == dstY && x1 == int64_t(dstX) + dstW && y1 == int64_t(dstY) + dstH;
    glBindFramebuffer(GL_READ_FRAMEBUFFER, GLuint(saved.draw));
    glBindFramebuffer(GL_DRAW_FRAMEBUFFER, fbo_);
    if (!whole) {
        GLfloat clear[4];
        glGetFloatv(GL_COLOR_CLEAR_VALUE, clear);
        glClearColor(0.0f, 0.0f, 0.0f, 0.0f);
        glClear(GL_COLOR_BUFFER_BIT);
        glClearColor(clear[0], clear[1], clear[2], clear[3]);
    }
    if (x0 < x1 && y0 < y1) {
        // Top-left canvas rows to GL's bottom-up rows; the region's bottom
        // edge lands on the scratch's row 0.
        const int64_t regionBottom = int64_t(dstY) + dstH;
        glBlitFramebuffer(GLint(x0), GLint(canvasH - y1), GLint(x1), GLint(canvasH - y0), GLint(x0 - dstX),
                          GLint(regionBottom - y1), GLint(x1 - dstX), GLint(regionBottom - y0), GL_COLOR_BUFFER_BIT,
                          GL_NEAREST);
    }
    return tex_;
}

int normalizeMosaicStyle(int style) { return style == 5 ? 1 : style; }

double mosaicCellSizePx(int style, double size, int canvasWidth) {
    const double s = std::clamp(size, 0.0, 100.0);
    double units;
    if (style == 4) {
        units = s * 30.0 / 100.0;
    } else {
        units = s * 25.0 / 100.0 + 5.0;
        if (style == 1) units *= 0.75;
        else if (style == 3) units *= 0.5;
    }
    return double(std::max(1, canvasWidth)) / 375.0 * units;
}

double mosaicBlurRadiusPx(double cellSize) { return cellSize * 0.7; }

void mosaicCellCenter(double px, double py, int style, double s, double *outX, double *outY) {
    double cx = 0.0;
    double cy = 0.0;
    if (style == 2) {
        const double h = s * 1.7320508075688772 / 2.0;
        const double halfCell = s / 2.0;
        const double row = std::floor(py / h);
        const double rowTop = row * h;
        const double ly = py - rowTop;
        const double c = 2.0 * std::floor(std::floor(px / halfCell) / 2.0);
        const double x0 = c * halfCell;
        const double x1 = x0 + halfCell;
        const double x2 = x0 + s;
        const double e1 = (x0 - x1) * ly - (px - x1) * h;
        const double e2 = (x2 - x0) * (ly - h);
        const double e3 = (x1 - x2) * (ly - h) + (px - x2) * h;
        if ((e1 >= 0 && e2 >= 0 && e3 >= 0) || (e1 <= 0 && e2 <= 0 && e3 <= 0)) {
            cx = (x0 + x1 + x2) / 3.0;
            cy = rowTop + 2.0 * h / 3.0;
        } else {
            const double c2 = px >= x1 ? c + 1.0 : c - 1.0;
            const double X0 = c2 * halfCell;
            cx = (X0 + (X0 + halfCell) + (X0 + s)) / 3.0;
            cy = rowTop + h / 3.0;
        }
    } else if (style == 3) {
        const double r = s / 2.0;
        const double q = (px / r) * 2.0 / 3.0;
        const double w = r * 1.7320508075688772;
        const double rr = py / w - q / 2.0;
        double rx = std::round(q);
        double ry = std::round(-q - rr);
        double rz = std::round(rr);
        const double dx = std::fabs(rx - q);
        const double dy = std::fabs(ry - (-q - rr));
        const double dz = std::fabs(rz - rr);
        if (dx > dy && dx > dz) {
            rx = -ry - rz;
        } else if (dy <= dz) {
            rz = -rx - ry;
        }
        cx = r * 1.5 * rx;
        cy = (rx / 2.0 + rz) * w;
    } else {
        cx = (std::floor(px / s) + 0.5) * s;
        cy = (std::floor(py / s) + 0.5) * s;
    }
    if (outX) *outX = cx;
    if (outY) *outY = cy;
}

std::array<float, 4> parseHexColorRgba(const std::string &text) {
    constexpr std::array<float, 4> white{1.0f, 1.0f, 1.0f, 1.0f};
    if (text.size() != 6 && text.size() != 8) return white;
    errno = 0;
    char *end = nullptr;
    const unsigned long v = std::strtoul(text.c_str(), &end, 16);
    if (end == text.c_str() || errno == ERANGE) return white;
    const auto ch = [&](int shift) { return float((v >> shift) & 0xFFu) / 255.0f; };
    if (text.size() == 6) return {ch(16), ch(8), ch(0), 1.0f};
    return {ch(24), ch(16), ch(8), ch(0)};
}

double magnifierBorderScaleRatio(double borderWidth) {
    return borderWidth <= 0 ? 1.0 : (borderWidth * 0.83 + 800.0) / 800.0;
}

double magnifierStrokeHalfWidthPx(double borderWidth) { return borderWidth * 0.83 * 0.5; }

} // namespace jx

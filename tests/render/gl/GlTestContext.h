#pragma once
// A current OpenGL 3.3 core context on an offscreen surface with an RGBA8
// framebuffer bound as the canvas, for drawing and reading pixels back.

#include <array>
#include <cstdint>
#include <memory>
#include <vector>

#include "core/VideoFrameYuv420.h"
#include "render/gl/GlApi.h"

namespace jx::test {

using Rgba = std::array<uint8_t, 4>;

class GlTestContext {
public:
    GlTestContext();
    ~GlTestContext();
    GlTestContext(const GlTestContext &) = delete;
    GlTestContext &operator=(const GlTestContext &) = delete;

    bool valid() const { return valid_; }
    // (Re)creates the canvas framebuffer at w x h, bound and cleared to colour.
    void makeCanvas(int w, int h, Rgba clear = {0, 0, 0, 0});
    GLuint canvasFbo() const { return fbo_; }
    GLuint canvasTexture() const { return tex_; }
    // The pixel at (x, y) counted from the canvas's top-left corner.
    Rgba pixel(int x, int y) const;
    // The texel (x, y) of any 2D texture, counted from its first row; formats
    // other than RGBA8 read back through an RGBA framebuffer.
    static Rgba texel(GLuint texture, int x, int y);

private:
    struct Qt;
    std::unique_ptr<Qt> qt_;
    bool valid_ = false;
    GLuint fbo_ = 0;
    GLuint tex_ = 0;
    int width_ = 0;
    int height_ = 0;
};

// A flat frame of one colour, tightly packed, planar or NV12.
VideoFrameYuv420 flatFrame(int w, int h, uint8_t y, uint8_t u, uint8_t v, bool nv12 = false);

// Distance per channel at most tolerance.
bool near(const Rgba &a, const Rgba &b, int tolerance = 1);

} // namespace jx::test

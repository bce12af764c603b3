// Copying a region of the composed frame into the grow-only scratch texture.

#include <gtest/gtest.h>

#include "render/BackdropCapture.h"
#include "render/gl/GlTestContext.h"
#include "support/LogCapture.h"

namespace {

using jx::test::Rgba;

class Backdrop : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(gl.valid()) << "no OpenGL 3.3 core context"; }
    void TearDown() override { capture.release(); }

    // Paints the canvas: top half red, bottom half blue, a green top-left pixel.
    void paintCanvas(int w, int h) {
        gl.makeCanvas(w, h, {0, 0, 255, 255});
        glEnable(GL_SCISSOR_TEST);
        glScissor(0, h / 2, w, h - h / 2);
        glClearColor(1, 0, 0, 1);
        glClear(GL_COLOR_BUFFER_BIT);
        glScissor(0, h - 1, 1, 1);
        glClearColor(0, 1, 0, 1);
        glClear(GL_COLOR_BUFFER_BIT);
        glDisable(GL_SCISSOR_TEST);
    }

    jx::test::GlTestContext gl;
    jx::BackdropCapture capture;
};

TEST_F(Backdrop, CopiesTheRegionWithItsBottomRowFirst) {
    paintCanvas(64, 32);
    // Region (0, 0)-(8, 20): canvas rows 0..15 red, 16..19 blue.
    const GLuint tex = capture.capture(0, 0, 8, 20, 64, 32);
    ASSERT_NE(tex, 0u);
    EXPECT_EQ(jx::test::GlTestContext::texel(tex, 3, 0), (Rgba{0, 0, 255, 255})) << "region bottom: blue";
    EXPECT_EQ(jx::test::GlTestContext::texel(tex, 3, 4), (Rgba{255, 0, 0, 255}));
    EXPECT_EQ(jx::test::GlTestContext::texel(tex, 0, 19), (Rgba{0, 255, 0, 255})) << "region top-left";
}

TEST_F(Backdrop, CapacityGrowsPerAxisAndIsReused) {
    paintCanvas(512, 512);
    ASSERT_NE(capture.capture(0, 0, 300, 200, 512, 512), 0u);
    ASSERT_NE(capture.capture(0, 0, 200, 400, 512, 512), 0u);
    EXPECT_EQ(capture.capacityWidth(), 300);
    EXPECT_EQ(capture.capacityHeight(), 400);
    const GLuint tex = capture.texture();
    ASSERT_EQ(capture.capture(10, 10, 100, 100, 512, 512), tex);
    EXPECT_EQ(capture.capacityWidth(), 300);
    EXPECT_EQ(capture.capacityHeight(), 400);
}

TEST_F(Backdrop, ARegionOverTheEdgeKeepsOnlyCanvasPixels) {
    paintCanvas(64, 32);
    // Fill the scratch with canvas pixels first, so stale texels would show.
    ASSERT_NE(capture.capture(0, 0, 16, 16, 64, 32), 0u);
    // 16 x 16 at (-8, -8): the top-left 8 x 8 quarter of it is off the canvas.
    const GLuint tex = capture.capture(-8, -8, 16, 16, 64, 32);
    ASSERT_NE(tex, 0u);
    // Texture row 15 is the region's top row (off canvas), row 0 its bottom (canvas row 7).
    EXPECT_EQ(jx::test::GlTestContext::texel(tex, 2, 15), (Rgba{0, 0, 0, 0})) << "above the canvas";
    EXPECT_EQ(jx::test::GlTestContext::texel(tex, 2, 0), (Rgba{0, 0, 0, 0})) << "left of the canvas";
    EXPECT_EQ(jx::test::GlTestContext::texel(tex, 8, 7), (Rgba{0, 255, 0, 255})) << "canvas (0, 0)";
    EXPECT_EQ(jx::test::GlTestContext::texel(tex, 12, 0), (Rgba{255, 0, 0, 255}));
    // Entirely off the canvas: all transparent.
    const GLuint off = capture.capture(100, 100, 4, 4, 64, 32);
    ASSERT_NE(off, 0u);
    EXPECT_EQ(jx::test::GlTestContext::texel(off, 1, 1), (Rgba{0, 0, 0, 0}));
}

TEST_F(Backdrop, CallerStateIsLeftAsItWas) {
    paintCanvas(64, 32);
    GLuint other = 0;
    glGenFramebuffers(1, &other);
    glBindFramebuffer(GL_READ_FRAMEBUFFER, other);
    glEnable(GL_SCISSOR_TEST);
    glScissor(1, 1, 2, 2);
    glClearColor(0.25f, 0.5f, 0.75f, 1.0f);
    ASSERT_NE(capture.capture(-4, 0, 16, 16, 64, 32), 0u);
    GLint read = 0, draw = 0;
    glGetIntegerv(GL_READ_FRAMEBUFFER_BINDING, &read);
    glGetIntegerv(GL_DRAW_FRAMEBUFFER_BINDING, &draw);
    EXPECT_EQ(GLuint(read), other);
    EXPECT_EQ(GLuint(draw), gl.canvasFbo());
    EXPECT_TRUE(glIsEnabled(GL_SCISSOR_TEST));
    GLfloat clear[4];
    glGetFloatv(GL_COLOR_CLEAR_VALUE, clear);
    EXPECT_FLOAT_EQ(clear[2], 0.75f);
    // The scissor did not clip the copy.
    EXPECT_EQ(jx::test::GlTestContext::texel(capture.texture(), 10, 15), (Rgba{255, 0, 0, 255}));
    glDisable(GL_SCISSOR_TEST);
    glDeleteFramebuffers(1, &other);
}

TEST_F(Backdrop, RefusesBadRegionsAndOversizedScratch) {
    paintCanvas(64, 32);
    jx::test::LogCapture log;
    EXPECT_EQ(capture.capture(0, 0, 0, 10, 64, 32), 0u);
    EXPECT_EQ(capture.capture(0, 0, 10, 10, 64, 0), 0u);
    EXPECT_EQ(log.count("BackdropCapture::capture: bad inputs"), 2);
    EXPECT_EQ(capture.capture(0, 0, 8193, 10, 9000, 32), 0u);
    EXPECT_FALSE(capture.ensureScratch(10, 8193));
    capture.release();
    capture.release();
    EXPECT_EQ(capture.texture(), 0u);
    EXPECT_EQ(capture.capacityWidth(), 0);
}

} // namespace

// The on-screen backend: the target check (logged or silent per operation),
// the binding it puts back, and a frame drawn into the named target.

#include <gtest/gtest.h>

#include "render/QuickCompositorBackend.h"
#include "render/gl/GlTestContext.h"
#include "support/LogCapture.h"

namespace {

using jx::test::near;

class QuickBackend : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(gl.valid()) << "no OpenGL 3.3 core context";
        gl.makeCanvas(32, 32, {9, 9, 9, 255});
        ASSERT_EQ(backend.init(JX_SHADER_SOURCE_DIR, {}), 0);
    }
    void TearDown() override { backend.shutdown(); }

    jx::test::GlTestContext gl;
    jx::QuickCompositorBackend backend;
    const jx::VideoFrameYuv420 white = jx::test::flatFrame(16, 16, 235, 128, 128);
};

TEST_F(QuickBackend, WithoutTargetOperationsRefuseLoggedOrSilently) {
    jx::test::LogCapture log;
    const jx::DrawTransform t;
    EXPECT_EQ(backend.renderFrameOverlay(&white, 0, 0, 0, 8, 8, t), -10);
    EXPECT_TRUE(log.contains("QuickCompositorBackend::renderFrameOverlay: setTarget not called this frame"));
    log.clear();
    EXPECT_EQ(backend.renderFrameOverlayBlurred(&white, 0, 0, 0, 8, 8, t, 1, 5.0, 0.5, 0.5), -10);
    EXPECT_EQ(log.count("setTarget not called"), 0);
    backend.setTarget(gl.canvasFbo(), 0, 32);  // a zero side is no target
    EXPECT_EQ(backend.renderClear(), -10);
    EXPECT_TRUE(log.contains("QuickCompositorBackend::renderClear: setTarget not called this frame"));
}

TEST_F(QuickBackend, DrawsIntoTheTargetAndPutsTheBindingBack) {
    GLuint other = 0, tex = 0;
    glGenTextures(1, &tex);
    glBindTexture(GL_TEXTURE_2D, tex);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, 4, 4, 0, GL_RGBA, GL_UNSIGNED_BYTE, nullptr);
    glGenFramebuffers(1, &other);
    glBindFramebuffer(GL_FRAMEBUFFER, other);
    glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, tex, 0);

    backend.setTarget(gl.canvasFbo(), 32, 32);
    EXPECT_EQ(backend.renderFrameOverlay(&white, 2, 8, 8, 16, 16, jx::DrawTransform{}), 0);
    GLint bound = 0;
    glGetIntegerv(GL_DRAW_FRAMEBUFFER_BINDING, &bound);
    EXPECT_EQ(GLuint(bound), other);
    EXPECT_TRUE(near(gl.pixel(16, 16), {255, 255, 255, 255}, 2));
    EXPECT_TRUE(near(gl.pixel(2, 2), {9, 9, 9, 255}, 1));
    // A failed draw puts the binding back as well.
    EXPECT_NE(backend.renderFrame(nullptr, 0, jx::DrawTransform{}), 0);
    glGetIntegerv(GL_DRAW_FRAMEBUFFER_BINDING, &bound);
    EXPECT_EQ(GLuint(bound), other);

    backend.shutdown();
    EXPECT_EQ(backend.renderClear(), -10);
    glDeleteFramebuffers(1, &other);
    glDeleteTextures(1, &tex);
}

} // namespace

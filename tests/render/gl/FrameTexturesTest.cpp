// The most-recently-used frame texture sets: reuse per size and layout, the
// limit of six, and the program each layout draws with.

#include <gtest/gtest.h>

#include "render/GpuRasterPrimitiveImpl.h"
#include "render/gl/GlTestContext.h"

namespace {

class FrameTextures : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(gl.valid()) << "no OpenGL 3.3 core context"; }
    void TearDown() override { d.releaseFrameTextures(); }
    jx::test::GlTestContext gl;
    jx::GpuRasterPrimitive::Impl d;
};

TEST_F(FrameTextures, EqualSizesReuseTheirSetAndASeventhSizeDropsTheOldest) {
    const auto a = jx::test::flatFrame(64, 32, 16, 128, 128);
    const auto b = jx::test::flatFrame(32, 64, 16, 128, 128);
    d.acquireFrameTextures(a);
    const GLuint aLuma = d.currentFrame.texY;
    d.acquireFrameTextures(b);
    d.acquireFrameTextures(a);
    EXPECT_EQ(d.currentFrame.texY, aLuma) << "the set of a size is reused";
    ASSERT_EQ(d.frameTextures.size(), 2u);
    EXPECT_EQ(d.frameTextures.front().width, 64) << "most recently used first";

    const GLuint bLuma = d.frameTextures.back().texY;
    for (int w = 2; w <= 10; w += 2) d.acquireFrameTextures(jx::test::flatFrame(w, 2, 16, 128, 128));
    EXPECT_EQ(d.frameTextures.size(), jx::kMaxFrameTextureSets);
    EXPECT_FALSE(glIsTexture(bLuma)) << "the least recently used set was deleted";
    EXPECT_TRUE(glIsTexture(aLuma));
}

TEST_F(FrameTextures, LayoutIsPartOfTheKeyAndChromaIsHalvedDown) {
    d.yuvShader = 0; // programs are not needed for the uploads
    const auto planar = jx::test::flatFrame(1921, 1081, 16, 128, 128);
    EXPECT_EQ(d.acquireFrameTextures(planar), &d.yuvShader);
    GLint w = 0, h = 0;
    glBindTexture(GL_TEXTURE_2D, d.currentFrame.texU);
    glGetTexLevelParameteriv(GL_TEXTURE_2D, 0, GL_TEXTURE_WIDTH, &w);
    glGetTexLevelParameteriv(GL_TEXTURE_2D, 0, GL_TEXTURE_HEIGHT, &h);
    EXPECT_EQ(w, 960);
    EXPECT_EQ(h, 540);

    const auto nv12 = jx::test::flatFrame(1921, 1081, 16, 128, 128, true);
    EXPECT_EQ(d.acquireFrameTextures(nv12), nullptr) << "no NV12 program: planes uploaded, nothing to draw with";
    EXPECT_EQ(d.frameTextures.size(), 2u);
    EXPECT_NE(d.currentFrame.texUV, 0u);
    d.nv12Shader = 7; // any non-zero slot stands for a loaded program here
    EXPECT_EQ(d.acquireFrameTextures(nv12), &d.nv12Shader);
    d.nv12Shader = 0;
}

} // namespace

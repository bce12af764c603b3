// The routines every pass shares: the layer blend, the passthrough blit, the
// blur pass and the transform upload, drawn with the shipped programs.

#include <gtest/gtest.h>

#include <cmath>

#include "render/GpuRasterPrimitiveImpl.h"
#include "render/gl/GlTestContext.h"

namespace {

using jx::test::Rgba;
using jx::test::near;

class SharedPasses : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(gl.valid()) << "no OpenGL 3.3 core context";
        ASSERT_EQ(d.build(JX_SHADER_SOURCE_DIR, {}), 0);
        gl.makeCanvas(16, 16);
    }
    // A 16 x 16 texture of one colour, or of a colour at one texel only.
    GLuint texture(Rgba fill, int spotX = -1, int spotY = -1, Rgba spot = {}) {
        std::vector<uint8_t> px;
        for (int y = 0; y < 16; ++y)
            for (int x = 0; x < 16; ++x) {
                const Rgba &c = (x == spotX && y == spotY) ? spot : fill;
                px.insert(px.end(), c.begin(), c.end());
            }
        const GLuint t = jx::createTexture2D(GL_RGBA8, 16, 16, GL_RGBA, px.data(), false);
        textures.push_back(t);
        return t;
    }
    void TearDown() override {
        glDeleteTextures(GLsizei(textures.size()), textures.data());
        d.releaseAll();
    }

    jx::test::GlTestContext gl;
    jx::GpuRasterPrimitive::Impl d;
    std::vector<GLuint> textures;
};

TEST_F(SharedPasses, LayerBlendAppliesTheModeOverTheBase) {
    const GLuint base = texture({200, 100, 50, 255});
    const GLuint layer = texture({128, 128, 128, 255});
    const struct {
        int mode;
        Rgba expected;
    } cases[] = {
        {0, {128, 128, 128, 255}},  // normal
        {2, {100, 50, 25, 255}},    // multiply
        {5, {228, 178, 153, 255}},  // screen
        {10, {72, 28, 78, 255}},    // difference
    };
    for (const auto &c : cases) {
        d.blendLayer(base, layer, c.mode, gl.canvasFbo(), 16, 16, 1.0f, 1.0f);
        EXPECT_TRUE(near(gl.pixel(8, 8), c.expected, 2)) << "mode " << c.mode;
    }
    GLint active = 0;
    glGetIntegerv(GL_ACTIVE_TEXTURE, &active);
    EXPECT_EQ(active, GL_TEXTURE0);
}

TEST_F(SharedPasses, PassthroughCopiesWithinTheScaledCorner) {
    const GLuint src = texture({10, 20, 30, 255}, 0, 0, {250, 0, 0, 255});
    glEnable(GL_BLEND);
    // Half scale: the canvas shows the texture's lower-left quarter, its first
    // texel row at the canvas's bottom.
    d.blitPassthrough(src, 0.5f, 0.5f);
    EXPECT_FALSE(glIsEnabled(GL_BLEND));
    EXPECT_TRUE(near(gl.pixel(0, 15), {250, 0, 0, 255}, 2));
    EXPECT_TRUE(near(gl.pixel(8, 8), {10, 20, 30, 255}, 2));
}

TEST_F(SharedPasses, GaussianPassSpreadsAnImpulseSymmetricallyAlongItsDirection) {
    const GLuint src = texture({0, 0, 0, 0}, 8, 8, {255, 255, 255, 255});
    jx::BlurPassParams p;
    p.sigmaPx = 1.5f;
    glDisable(GL_BLEND);
    d.drawBlurPass(&d.gaussianShader, d.quadVao, src, jx::kBlurGaussian, p, 1.0f, 0.0f, 16, 16, 16, 16, 1.0f);
    // Texel row 8 is canvas row 7 counted from the top.
    const int row = 7;
    const Rgba centre = gl.pixel(8, row);
    const Rgba left = gl.pixel(7, row);
    const Rgba right = gl.pixel(9, row);
    EXPECT_GT(centre[3], left[3]);
    EXPECT_TRUE(near(left, right, 1));
    EXPECT_EQ(gl.pixel(8, row - 1)[3], 0) << "a horizontal pass leaves other rows alone";
    EXPECT_NEAR(centre[3], 255.0 / (1.5 * std::sqrt(2.0 * M_PI)), 3.0);
}

TEST_F(SharedPasses, TransformUploadSendsSizesOnlyWithAnUnrotatedSize) {
    glUseProgram(d.rgbaShader);
    const auto read2 = [&](const char *name) {
        float v[2]{-1, -1};
        glGetUniformfv(d.rgbaShader, glGetUniformLocation(d.rgbaShader, name), v);
        return std::pair{v[0], v[1]};
    };
    jx::DrawTransform t;
    t.rotationDeg = 90.0f;
    t.unrotatedWidth = 640;
    jx::GpuRasterPrimitive::Impl::bindTransformUniforms(d.rgbaShader, t, 100, 50);
    EXPECT_EQ(read2("u_dstSize"), (std::pair{0.0f, 0.0f}));
    EXPECT_EQ(read2("u_unrotSize"), (std::pair{0.0f, 0.0f}));
    float rot = 0;
    glGetUniformfv(d.rgbaShader, glGetUniformLocation(d.rgbaShader, "u_rotRad"), &rot);
    EXPECT_EQ(rot, 1.5707964f);

    t.unrotatedHeight = 360;
    t.flipY = true;
    jx::GpuRasterPrimitive::Impl::bindTransformUniforms(d.rgbaShader, t, 100, 50);
    EXPECT_EQ(read2("u_dstSize"), (std::pair{100.0f, 50.0f}));
    EXPECT_EQ(read2("u_unrotSize"), (std::pair{640.0f, 360.0f}));
    GLint flip = 0;
    glGetUniformiv(d.rgbaShader, glGetUniformLocation(d.rgbaShader, "u_flipY"), &flip);
    EXPECT_EQ(flip, 1);
}

} // namespace

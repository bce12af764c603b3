// Painting one clip with its look into a plate: what lands inside and outside
// the clip's rectangle, the border, the GL state handed back, and which path
// a picture that is already a texture takes.

#include <gtest/gtest.h>

#include <vector>

#include "render/ClipPlate.h"
#include "render/ClipPlatePainter.h"
#include "render/GpuRasterPrimitive.h"
#include "render/gl/GlTestContext.h"

namespace {

using jx::test::Rgba;
using jx::test::near;

class ClipPlatePainterTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(gl.valid()) << "no OpenGL 3.3 core context";
        gl.makeCanvas(8, 8);
        ASSERT_EQ(gpu.init(JX_SHADER_SOURCE_DIR, {}), 0);
        ASSERT_EQ(pool.init(128, 128), 0);
        ASSERT_EQ(pool.acquire(&plate), 0);
        glBindFramebuffer(GL_FRAMEBUFFER, gl.canvasFbo());
        glViewport(1, 2, 3, 4);
    }
    void TearDown() override {
        pool.releaseAll();
        gpu.shutdown();
    }
    // A texel of the plate counted from its top-left corner.
    Rgba at(int x, int y) const { return jx::test::GlTestContext::texel(plate->texture, x, 127 - y); }
    void expectStateRestored() {
        GLint fbo = 0, viewport[4] = {0, 0, 0, 0};
        glGetIntegerv(GL_DRAW_FRAMEBUFFER_BINDING, &fbo);
        glGetIntegerv(GL_VIEWPORT, viewport);
        EXPECT_EQ(GLuint(fbo), gl.canvasFbo());
        EXPECT_EQ(viewport[0], 1);
        EXPECT_EQ(viewport[3], 4);
        EXPECT_FALSE(glIsEnabled(GL_SCISSOR_TEST));
    }

    jx::test::GlTestContext gl;
    jx::GpuRasterPrimitive gpu;
    jx::PlatePool pool;
    jx::ClipPlate *plate = nullptr;
    const std::vector<uint8_t> red = std::vector<uint8_t>{255, 0, 0, 255, 255, 0, 0, 255, 255, 0, 0, 255, 255, 0, 0, 255};
};

TEST_F(ClipPlatePainterTest, ClipFillsItsRectangleAndTheRestStaysTransparent) {
    jx::PlateLook look;
    look.plateRect = {32, 32, 64, 54};
    const auto white = jx::test::flatFrame(16, 16, 235, 128, 128);
    ASSERT_EQ(jx::renderYuvToPlate(gpu, *plate, white, jx::kScaleStretch, look, nullptr, nullptr), 0);
    EXPECT_TRUE(near(at(60, 60), {255, 255, 255, 255}, 2));
    EXPECT_EQ(at(10, 10), (Rgba{0, 0, 0, 0}));
    EXPECT_EQ(at(100, 100), (Rgba{0, 0, 0, 0}));
    expectStateRestored();
    ASSERT_EQ(jx::renderRgbaToPlate(gpu, *plate, red.data(), 2, 2, look), 0);
    EXPECT_EQ(at(60, 60), (Rgba{255, 0, 0, 255}));
    EXPECT_EQ(at(10, 10), (Rgba{0, 0, 0, 0}));  // the earlier picture is gone
    expectStateRestored();
}

TEST_F(ClipPlatePainterTest, BorderValueFiftyDrawsStripsScaledToTheShortSide) {
    jx::PlateLook look;
    look.plateRect = {32, 32, 64, 54};
    look.borderWidth = 50;  // 80 px at a 540 px short side: 8 px here
    look.borderColor = 0xFF00FF00u;
    ASSERT_EQ(jx::renderRgbaToPlate(gpu, *plate, red.data(), 2, 2, look), 0);
    EXPECT_EQ(at(28, 50), (Rgba{0, 255, 0, 255}));  // left strip
    EXPECT_EQ(at(60, 88), (Rgba{0, 255, 0, 255}));  // bottom strip
    EXPECT_EQ(at(20, 50), (Rgba{0, 0, 0, 0}));      // beyond the border
    EXPECT_EQ(at(40, 50), (Rgba{255, 0, 0, 255}));  // the picture inside
}

TEST_F(ClipPlatePainterTest, UnallocatedPlateIsRefusedWithoutDrawing) {
    jx::ClipPlate empty;
    jx::PlateLook look;
    look.plateRect = {0, 0, 8, 8};
    EXPECT_EQ(jx::renderRgbaToPlate(gpu, empty, red.data(), 2, 2, look), -1);
    EXPECT_EQ(jx::paintClipIntoPlate(gpu, empty, 0, red.data(), 2, 2, look), -1);
    expectStateRestored();
}

TEST_F(ClipPlatePainterTest, TextureIsDrawnDirectlyUnlessTheLookNeedsThePixels) {
    // The same picture as texture (green) and as pixels (red) tells the paths apart.
    GLuint texture = 0;
    const uint8_t green[4] = {0, 255, 0, 255};
    glGenTextures(1, &texture);
    glBindTexture(GL_TEXTURE_2D, texture);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, 1, 1, 0, GL_RGBA, GL_UNSIGNED_BYTE, green);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
    glBindTexture(GL_TEXTURE_2D, 0);
    jx::PlateLook look;
    look.plateRect = {0, 0, 128, 128};
    struct Case {
        const char *what;
        int blurType;
        double blurStrength;
        bool chroma;
        Rgba expected;
    } cases[] = {
        {"plain", 0, 0.0, false, {0, 255, 0, 255}},
        {"blur type without strength", 1, 0.0, false, {0, 255, 0, 255}},
        {"chroma key", 0, 0.0, true, {255, 0, 0, 255}},
    };
    for (const auto &c : cases) {
        jx::PlateChromaOptions chroma;
        chroma.enabled = c.chroma;
        chroma.keyBlue = 1.0f;  // far from both colours
        chroma.intensity = 0.1f;
        look.chroma = &chroma;
        look.blurType = c.blurType;
        look.blurStrength = c.blurStrength;
        ASSERT_EQ(jx::paintClipIntoPlate(gpu, *plate, texture, red.data(), 2, 2, look), 0) << c.what;
        EXPECT_TRUE(near(at(64, 64), c.expected, 2)) << c.what;
    }
    ASSERT_EQ(jx::paintClipIntoPlate(gpu, *plate, 0, red.data(), 2, 2, jx::PlateLook{{}, {}, {0, 0, 128, 128}}), 0);
    EXPECT_EQ(at(64, 64), (Rgba{255, 0, 0, 255}));  // no texture: the pixels
    glDeleteTextures(1, &texture);
    expectStateRestored();
}

} // namespace

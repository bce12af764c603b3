// Textures from SVG text and picture files: orientation, caching per text and
// file state, the magnifier distance field, and release at shutdown.

#include <gtest/gtest.h>

#include <QImage>

#include "render/GpuRasterPrimitive.h"
#include "render/GpuRasterPrimitiveImpl.h"
#include "render/gl/GlTestContext.h"
#include "support/LogCapture.h"
#include "support/TestEnvironment.h"

namespace {

// A 100 x 100 document whose top half is an opaque white rectangle.
const std::string kTopHalf = R"(<svg xmlns="http://www.w3.org/2000/svg" viewBox="0 0 100 100" width="100" height="100">
<rect x="0" y="0" width="100" height="50" fill="#ffffff"/></svg>)";
// The same picture, another text.
const std::string kTopHalfAgain = kTopHalf + "\n";
// A centred square covering the middle half.
const std::string kSquare = R"(<svg xmlns="http://www.w3.org/2000/svg" viewBox="0 0 100 100" width="100" height="100">
<rect x="25" y="25" width="50" height="50" fill="#ffffff"/></svg>)";
const std::string kNothing = R"(<svg xmlns="http://www.w3.org/2000/svg" viewBox="0 0 100 100" width="100" height="100"/>)";

class TextureCache : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(gl.valid()) << "no OpenGL 3.3 core context"; }
    jx::test::GlTestContext gl;
    jx::GpuRasterPrimitive gpu; // the texture accessors need no init
};

TEST_F(TextureCache, MaskTexturesAreMirroredOnlyForTheCustomMask) {
    const GLuint mirrored = gpu.shapeTextureFor(kTopHalf);
    const GLuint upright = gpu.maskTextureFor(kTopHalf);
    ASSERT_NE(mirrored, 0u);
    ASSERT_NE(upright, 0u);
    // Texture row 0 is the first uploaded row.
    EXPECT_EQ(jx::test::GlTestContext::texel(upright, 256, 10)[3], 255);
    EXPECT_EQ(jx::test::GlTestContext::texel(upright, 256, 500)[3], 0);
    EXPECT_EQ(jx::test::GlTestContext::texel(mirrored, 256, 10)[3], 0);
    EXPECT_EQ(jx::test::GlTestContext::texel(mirrored, 256, 500)[3], 255);
}

TEST_F(TextureCache, EachTextHasOneTextureAndEachAccessorItsOwnCache) {
    const GLuint first = gpu.maskTextureFor(kTopHalf);
    EXPECT_EQ(gpu.maskTextureFor(kTopHalf), first);
    EXPECT_NE(gpu.maskTextureFor(kTopHalfAgain), first);
    EXPECT_NE(gpu.coverTextureFor(kTopHalf), first);

    jx::test::LogCapture log;
    for (auto accessor : {&jx::GpuRasterPrimitive::shapeTextureFor, &jx::GpuRasterPrimitive::maskTextureFor,
                          &jx::GpuRasterPrimitive::coverTextureFor, &jx::GpuRasterPrimitive::sdfBorderTextureFor}) {
        EXPECT_EQ((gpu.*accessor)(""), 0u);
    }
    EXPECT_TRUE(log.lines().empty()) << "empty text is silent";
    // A broken document is not remembered: every request tries and warns again.
    EXPECT_EQ(gpu.maskTextureFor("<svg"), 0u);
    EXPECT_EQ(gpu.maskTextureFor("<svg"), 0u);
    EXPECT_EQ(log.count("GpuRasterPrimitive: failed to parse mosaic mask SVG content (4 bytes)"), 2);
}

TEST_F(TextureCache, MagnifierDistanceFieldEncodesSignedDistances) {
    const GLuint empty = gpu.sdfBorderTextureFor(kNothing);
    ASSERT_NE(empty, 0u);
    EXPECT_EQ(jx::test::GlTestContext::texel(empty, 512, 512)[0], 255) << "nothing painted: all outside";

    // The square spans 1/4..3/4 of the lens raster, which spans 1/12..11/12 of
    // the texture: texture pixels 298.7 to 725.3.
    const GLuint square = gpu.sdfBorderTextureFor(kSquare);
    ASSERT_NE(square, 0u);
    EXPECT_EQ(jx::test::GlTestContext::texel(square, 512, 512)[0], 0) << "more than 160 px inside";
    EXPECT_EQ(jx::test::GlTestContext::texel(square, 5, 512)[0], 255) << "more than 160 px outside";
    const uint8_t edgeInside = jx::test::GlTestContext::texel(square, 300, 512)[0];
    const uint8_t edgeOutside = jx::test::GlTestContext::texel(square, 297, 512)[0];
    EXPECT_GE(edgeInside, 120);
    EXPECT_LE(edgeInside, 127);
    EXPECT_GE(edgeOutside, 128);
    EXPECT_LE(edgeOutside, 135);
}

TEST_F(TextureCache, OverlayPictureIsKeyedByFileStateAndFailuresAreRetried) {
    jx::test::TempDir tmp;
    const std::string path = (tmp / "deco.png").string();
    jx::test::LogCapture log;
    EXPECT_EQ(gpu.resolveOverlayImageTexture(path), 0u);
    EXPECT_EQ(gpu.resolveOverlayImageTexture(path), 0u);
    EXPECT_EQ(log.count("GpuRasterPrimitive: mockup decoration '" + path + "' failed to load"), 2);

    QImage small(4, 4, QImage::Format_RGBA8888);
    small.fill(Qt::red);
    ASSERT_TRUE(small.save(QString::fromStdString(path)));
    const GLuint first = gpu.resolveOverlayImageTexture(path);
    ASSERT_NE(first, 0u);
    EXPECT_EQ(gpu.resolveOverlayImageTexture(path), first);
    EXPECT_TRUE(jx::test::near(jx::test::GlTestContext::texel(first, 0, 0), {255, 0, 0, 255}));

    QImage larger(64, 64, QImage::Format_RGBA8888);
    larger.fill(Qt::blue);
    ASSERT_TRUE(larger.save(QString::fromStdString(path)));
    const GLuint second = gpu.resolveOverlayImageTexture(path);
    EXPECT_NE(second, first);
    EXPECT_TRUE(jx::test::near(jx::test::GlTestContext::texel(second, 0, 0), {0, 0, 255, 255}));
}

// Textures made while the primitive is not initialised (before init or after
// a shutdown) are still released by the next shutdown.
TEST_F(TextureCache, ShutdownReleasesTexturesMadeOutsideInit) {
    const GLuint before = gpu.coverTextureFor(kSquare);
    ASSERT_NE(before, 0u);
    gpu.shutdown();
    EXPECT_FALSE(glIsTexture(before));

    ASSERT_EQ(gpu.init(JX_SHADER_SOURCE_DIR, {}), 0);
    const GLuint during = gpu.maskTextureFor(kSquare);
    gpu.shutdown();
    EXPECT_FALSE(glIsTexture(during));
    const GLuint after = gpu.shapeTextureFor(kSquare);
    ASSERT_NE(after, 0u);
    gpu.shutdown();
    EXPECT_FALSE(glIsTexture(after));
}

TEST_F(TextureCache, RgbaTextureUtilitiesRejectBadInputAndResize) {
    const uint8_t red[4]{255, 0, 0, 255};
    EXPECT_EQ(jx::createRgbaTexture(nullptr, 1, 1), 0u);
    EXPECT_EQ(jx::createRgbaTexture(red, 0, 1), 0u);
    EXPECT_EQ(jx::reuploadRgbaTexture(0, red, 1, 1), -1);
    const GLuint tex = jx::createRgbaTexture(red, 1, 1);
    ASSERT_NE(tex, 0u);
    std::vector<uint8_t> blue(8 * 4 * 4);
    for (std::size_t i = 0; i < blue.size(); i += 4) {
        blue[i + 2] = 255;
        blue[i + 3] = 255;
    }
    EXPECT_EQ(jx::reuploadRgbaTexture(tex, blue.data(), 8, 4), 0);
    GLint w = 0;
    glBindTexture(GL_TEXTURE_2D, tex);
    glGetTexLevelParameteriv(GL_TEXTURE_2D, 0, GL_TEXTURE_WIDTH, &w);
    EXPECT_EQ(w, 8);
    EXPECT_TRUE(jx::test::near(jx::test::GlTestContext::texel(tex, 7, 3), {0, 0, 255, 255}));
    glDeleteTextures(1, &tex);
}

} // namespace

// Basic effect, effect-script, magnifier and mosaic draws read back.

#include <gtest/gtest.h>

#include <algorithm>

#include "render/GpuRasterPrimitive.h"
#include "render/fx/FxEval.h"
#include "render/gl/GlTestContext.h"
#include "support/LogCapture.h"

namespace {

using jx::test::Rgba;
using jx::test::near;

const Rgba kRed{255, 0, 0, 255};
const Rgba kGrey{40, 40, 40, 255};
const Rgba kBlack{0, 0, 0, 255};

std::string show(const Rgba &p) {
    return std::to_string(p[0]) + "," + std::to_string(p[1]) + "," + std::to_string(p[2]) + "," + std::to_string(p[3]);
}

class EffectDraws : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(gl.valid()) << "no OpenGL 3.3 core context";
        ASSERT_EQ(gpu.init(JX_SHADER_SOURCE_DIR, {}), 0);
    }
    void TearDown() override { gpu.shutdown(); }

    int basic(const jx::VideoFrameYuv420 &f, int kind, float progress, int mode, int cw, int ch, int x, int y, int w,
              int h, int blurType = 0, int *out = nullptr) {
        return gpu.drawFxBasic(f, kind, progress, mode, cw, ch, 0, 0, 1.0f, x, y, w, h, 0.0f, 0, 0, false, false,
                               nullptr, blurType, blurType ? 10.0 : 0.0, 0.5, 0.5, out, out ? out + 1 : nullptr,
                               out ? out + 2 : nullptr, out ? out + 3 : nullptr);
    }

    jx::test::GlTestContext gl;
    jx::GpuRasterPrimitive gpu;
    const jx::VideoFrameYuv420 red = jx::test::flatFrame(64, 36, 63, 102, 240);
};

// A 1920 x 1080 frame in a 1080 x 1080 rectangle: fit 1080 x 608 at y 236,
// fill 1920 x 1080 at x -420, stretch 1080 x 1080.
TEST_F(EffectDraws, BasicEffectFitsThePictureIntoItsRectangle) {
    const auto frame = jx::test::flatFrame(1920, 1080, 63, 102, 240);
    const struct {
        int mode;
        std::array<int, 4> rect;
        std::pair<int, int> covered, bare;
    } cases[] = {
        {0, {0, 236, 1080, 608}, {540, 236}, {540, 235}},
        {1, {-420, 0, 1920, 1080}, {0, 0}, {-1, -1}},
        {2, {0, 0, 1080, 1080}, {0, 0}, {-1, -1}},
    };
    for (const auto &c : cases) {
        gl.makeCanvas(1080, 1080, kGrey);
        std::array<int, 4> out{};
        ASSERT_EQ(basic(frame, 1000, 0.0f, c.mode, 1080, 1080, 0, 0, 1080, 1080, 0, out.data()), 0);
        EXPECT_EQ(out, c.rect) << "mode " << c.mode;
        EXPECT_TRUE(near(gl.pixel(c.covered.first, c.covered.second), kRed, 3)) << "mode " << c.mode;
        if (c.bare.first >= 0) EXPECT_TRUE(near(gl.pixel(c.bare.first, c.bare.second), kGrey, 0)) << "mode " << c.mode;
    }
}

TEST_F(EffectDraws, FullCanvasBasicEffectClearsToBlackButARefusedFrameErasesNothing) {
    gl.makeCanvas(160, 160, kGrey);
    ASSERT_EQ(basic(red, 1000, 0.0f, 0, 160, 160, 0, 0, 0, 0), 0);
    EXPECT_TRUE(near(gl.pixel(80, 10), kBlack, 0)) << show(gl.pixel(80, 10));
    EXPECT_TRUE(near(gl.pixel(80, 80), kRed, 3));

    gl.makeCanvas(160, 160, kGrey);
    const jx::VideoFrameYuv420 empty;
    EXPECT_EQ(basic(empty, 1000, 0.0f, 0, 160, 160, 0, 0, 0, 0), -2);
    EXPECT_EQ(gl.pixel(80, 80), kGrey);
}

TEST_F(EffectDraws, ScratchPassesNeverShowAnEarlierPicture) {
    // A flash through the scratch path leaves its picture in the scratch; a
    // later, fully transparent picture through the same path must not show it.
    gl.makeCanvas(64, 36, kGrey);
    ASSERT_EQ(basic(red, 236, 0.0f, 2, 64, 36, 0, 0, 64, 36), 0);
    EXPECT_TRUE(near(gl.pixel(32, 18), kRed, 3)) << show(gl.pixel(32, 18));

    jx::VideoFrameYuv420 clearAlpha = jx::test::flatFrame(64, 36, 0, 128, 128);
    std::fill(clearAlpha.planes[0].begin(), clearAlpha.planes[0].end(), 0);
    gl.makeCanvas(64, 36, kGrey);
    gpu.setAlphaFrame(&clearAlpha);
    ASSERT_EQ(basic(jx::test::flatFrame(64, 36, 173, 42, 26), 236, 0.0f, 2, 64, 36, 0, 0, 64, 36), 0);
    EXPECT_EQ(gl.pixel(32, 18), kGrey) << show(gl.pixel(32, 18));
}

// Move Left pans the enlarged picture from its left edge to its right edge:
// just right of the canvas centre the dark left half shows at the start and
// the bright right half at the end.
TEST_F(EffectDraws, MoveScenePansThePictureAcross) {
    jx::VideoFrameYuv420 halves = jx::test::flatFrame(64, 36, 16, 128, 128);
    for (int row = 0; row < 36; ++row)
        std::fill_n(halves.planes[0].begin() + row * 64 + 32, 32, uint8_t(235));
    const int probeX = 88; // canvas device x 0.1 of a 160 px canvas
    std::array<Rgba, 2> seen{};
    for (int end = 0; end < 2; ++end) {
        gl.makeCanvas(160, 90, kGrey);
        ASSERT_EQ(basic(halves, 202, float(end), 2, 160, 90, 0, 0, 160, 90), 0);
        seen[std::size_t(end)] = gl.pixel(probeX, 45);
    }
    EXPECT_LT(seen[0][0], 40) << show(seen[0]);
    EXPECT_GT(seen[1][0], 215) << show(seen[1]);
}

TEST_F(EffectDraws, EffectScriptRunsItsKernelsAndLandsOverTheTarget) {
    jx::test::LogCapture log;
    jx::FxEvalResult none;
    jx::FxEvalResult darken;
    darken.layers.push_back({0, {jx::FxEvalAdjust{9, {{"redGain", 0.0f}}}}});
    jx::FxEvalResult shrink;
    shrink.layers.push_back({0, {jx::FxEvalAdjust{0, {}}, jx::FxEvalAdjust{1, {{"scaleX", 0.5f}, {"scaleY", 0.5f}}}}});
    const struct {
        const char *what;
        const jx::FxEvalResult *effect;
        Rgba centre, corner;
    } cases[] = {
        {"no layers: the plain picture", &none, kRed, kRed},
        {"red gain 0", &darken, kBlack, kBlack},
        {"half size: corners keep the canvas", &shrink, kRed, kGrey},
    };
    for (const auto &c : cases) {
        gl.makeCanvas(128, 72, kGrey);
        ASSERT_EQ(gpu.drawFxV2(red, *c.effect, 2, 128, 72, 0, 0, 128, 72, 0.0f, 0, 0, false, false, {}, 0, 0.0, 0.5,
                               0.5),
                  0)
            << c.what;
        EXPECT_TRUE(near(gl.pixel(64, 36), c.centre, 3)) << c.what << " centre " << show(gl.pixel(64, 36));
        EXPECT_TRUE(near(gl.pixel(2, 2), c.corner, 3)) << c.what << " corner " << show(gl.pixel(2, 2));
    }
    EXPECT_EQ(log.count("unrecognised effect kind, passthrough (kind=0)"), 1);
}

TEST_F(EffectDraws, MosaicAndMagnifierDrawOverTheirRectangleOnly) {
    gl.makeCanvas(100, 100, kGrey);
    // A backdrop: a red 50 x 50 texture.
    std::vector<uint8_t> px(50 * 50 * 4);
    for (std::size_t i = 0; i < px.size(); i += 4) px[i] = 255, px[i + 3] = 255;
    GLuint tex = 0;
    glGenTextures(1, &tex);
    glBindTexture(GL_TEXTURE_2D, tex);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, 50, 50, 0, GL_RGBA, GL_UNSIGNED_BYTE, px.data());
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
    glBindTexture(GL_TEXTURE_2D, 0);
    glBindFramebuffer(GL_FRAMEBUFFER, gl.canvasFbo());

    glDisable(GL_BLEND);
    EXPECT_EQ(gpu.drawMosaicPixelate(tex, 50, 50, 10, 10, 50, 50, 100, 0, 8.0, 1.0f, 0), 0);
    EXPECT_FALSE(glIsEnabled(GL_BLEND)) << "blending is the caller's again";
    EXPECT_TRUE(near(gl.pixel(30, 30), kRed, 2)) << show(gl.pixel(30, 30));
    EXPECT_EQ(gl.pixel(80, 80), kGrey);

    EXPECT_EQ(gpu.drawMagnifier(tex, 50, 50, 10, 10, 50, 50, 100, 2.0, 1.0f, 0, false, 1, 1, 1, 1, 1.0, {}), 0);
    EXPECT_TRUE(near(gl.pixel(35, 35), kRed, 2)) << show(gl.pixel(35, 35));
    EXPECT_EQ(gl.pixel(80, 80), kGrey);

    EXPECT_EQ(gpu.drawMagnifier(0, 50, 50, 10, 10, 50, 50, 100, 2.0, 1.0f, 0, false, 1, 1, 1, 1, 1.0, {}), -2);
    EXPECT_EQ(gpu.drawMosaicBlur(gl.canvasFbo(), 0, 0, 9000, 100, 100, 100, 3.0, 1.0f, 0), -2);
    glDeleteTextures(1, &tex);
}

} // namespace

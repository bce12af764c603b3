// The plain overlay and plate draws, rendered into a framebuffer and read back.

#include <gtest/gtest.h>

#include <vector>

#include "render/GpuRasterPrimitive.h"
#include "render/gl/GlTestContext.h"
#include "support/LogCapture.h"

namespace {

using jx::test::Rgba;
using jx::test::near;

const Rgba kWhite{255, 255, 255, 255};
const Rgba kRed{255, 0, 0, 255};
const Rgba kBlue{0, 0, 255, 255};
const Rgba kClear{0, 0, 0, 0};

class OverlayDraw : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(gl.valid()) << "no OpenGL 3.3 core context";
        gl.makeCanvas(64, 64);
        ASSERT_EQ(gpu.init(JX_SHADER_SOURCE_DIR, {}), 0);
    }
    void TearDown() override { gpu.shutdown(); }

    // A picture w x h whose left half is `left` and right half `right`.
    static std::vector<uint8_t> halves(int w, int h, Rgba left, Rgba right) {
        std::vector<uint8_t> px;
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x) {
                const Rgba &c = x < w / 2 ? left : right;
                px.insert(px.end(), c.begin(), c.end());
            }
        return px;
    }

    jx::test::GlTestContext gl;
    jx::GpuRasterPrimitive gpu;
};

TEST_F(OverlayDraw, VideoRangeWhiteAndBlackReadBackExactly) {
    const struct {
        const char *what;
        uint8_t y;
        bool nv12;
        Rgba expected;
    } cases[] = {
        {"white 4:2:0", 235, false, kWhite},
        {"white NV12", 235, true, kWhite},
        {"black 4:2:0", 16, false, {0, 0, 0, 255}},
        {"black NV12", 16, true, {0, 0, 0, 255}},
    };
    for (const auto &c : cases) {
        gl.makeCanvas(64, 64, {9, 9, 9, 255});
        const auto frame = jx::test::flatFrame(32, 32, c.y, 128, 128, c.nv12);
        ASSERT_EQ(gpu.drawYuvFullscreen(frame, 2, 64, 64, {}), 0) << c.what;
        for (auto [x, y] : {std::pair{0, 0}, {63, 63}, {31, 17}}) {
            const Rgba p = gl.pixel(x, y);
            EXPECT_TRUE(near(p, c.expected)) << c.what << " at " << x << "," << y << ": " << int(p[0]) << " "
                                             << int(p[1]) << " " << int(p[2]) << " " << int(p[3]);
        }
    }
}

// A 1000 x 500 frame on 1920 x 1080: fit letterboxes it to (0, 60, 1920, 960);
// fill overflows the sides; stretch covers the canvas.
TEST_F(OverlayDraw, FitLeavesTheBarsAndFillAndStretchCoverTheCanvas) {
    const auto frame = jx::test::flatFrame(1000, 500, 235, 128, 128);
    const struct {
        int mode;
        float rotation;
        std::pair<int, int> covered, bare;
    } cases[] = {
        {0, 0.0f, {960, 60}, {960, 59}},      // fit: first picture row 60, bar above
        {0, 0.0f, {960, 1019}, {960, 1020}},  // and the bar below
        {1, 0.0f, {0, 0}, {0, 0}},            // fill: the whole canvas
        {2, 0.0f, {1919, 1079}, {1919, 1079}},
        {0, 90.0f, {690, 540}, {689, 540}},   // a quarter turn fits 540 wide at x 690
    };
    for (const auto &c : cases) {
        gl.makeCanvas(1920, 1080, kClear);
        jx::DrawTransform t;
        t.rotationDeg = c.rotation;
        ASSERT_EQ(gpu.drawYuvFullscreen(frame, c.mode, 1920, 1080, t), 0);
        EXPECT_TRUE(near(gl.pixel(c.covered.first, c.covered.second), kWhite)) << "mode " << c.mode;
        if (c.bare != c.covered) {
            EXPECT_TRUE(near(gl.pixel(c.bare.first, c.bare.second), kClear)) << "mode " << c.mode;
        }
    }
}

TEST_F(OverlayDraw, RgbaOverlayLandsInItsTopLeftRectangleBlendedOver) {
    gl.makeCanvas(64, 64, kBlue);
    const auto px = halves(2, 2, kRed, kRed);
    ASSERT_EQ(gpu.drawRgbaPremulOverlay(px.data(), 2, 2, 8, 4, 16, 8, 64, 64, {}), 0);
    EXPECT_TRUE(near(gl.pixel(8, 4), kRed));
    EXPECT_TRUE(near(gl.pixel(23, 11), kRed));
    EXPECT_TRUE(near(gl.pixel(7, 4), kBlue));
    EXPECT_TRUE(near(gl.pixel(8, 12), kBlue));

    // Half opacity over blue: premultiplied "over" keeps half the canvas.
    gpu.setOpacity(0.5f);
    ASSERT_EQ(gpu.drawRgbaPremulOverlay(px.data(), 2, 2, 40, 40, 8, 8, 64, 64, {}), 0);
    EXPECT_TRUE(near(gl.pixel(44, 44), {128, 0, 128, 255}, 2));
}

TEST_F(OverlayDraw, StagedOpacityServesOneDrawEvenARefusedOne) {
    const auto px = halves(2, 2, kRed, kRed);
    const struct {
        const char *what;
        float staged;
        bool refuseFirst;
    } cases[] = {
        {"after a drawn layer", 0.0f, false},
        {"after a refused layer", 0.0f, true},
    };
    for (const auto &c : cases) {
        gl.makeCanvas(64, 64, kBlue);
        gpu.setOpacity(c.staged);
        if (c.refuseFirst) {
            EXPECT_EQ(gpu.drawRgbaPremulOverlay(px.data(), 2, 2, 0, 0, 0, 8, 64, 64, {}), -3);
        } else {
            ASSERT_EQ(gpu.drawRgbaPremulOverlay(px.data(), 2, 2, 0, 0, 8, 8, 64, 64, {}), 0);
            EXPECT_TRUE(near(gl.pixel(2, 2), kBlue)) << c.what << ": opacity 0 draws nothing";
        }
        ASSERT_EQ(gpu.drawRgbaPremulOverlay(px.data(), 2, 2, 16, 16, 8, 8, 64, 64, {}), 0);
        EXPECT_TRUE(near(gl.pixel(20, 20), kRed)) << c.what << ": the next draw is back at opacity 1";
    }
}

TEST_F(OverlayDraw, OpacitySetterClamps) {
    const auto px = halves(2, 2, kRed, kRed);
    gl.makeCanvas(64, 64, kBlue);
    gpu.setOpacity(1.7f);
    ASSERT_EQ(gpu.drawRgbaPremulOverlay(px.data(), 2, 2, 0, 0, 8, 8, 64, 64, {}), 0);
    EXPECT_TRUE(near(gl.pixel(4, 4), kRed));
    gpu.setOpacity(-0.2f);
    ASSERT_EQ(gpu.drawRgbaPremulOverlay(px.data(), 2, 2, 16, 0, 8, 8, 64, 64, {}), 0);
    EXPECT_TRUE(near(gl.pixel(20, 4), kBlue));
}

TEST_F(OverlayDraw, SourceRectangleAndFlipsSelectWhatIsShown) {
    // Wide enough that linear filtering at the colour boundary stays within a texel.
    const auto px = halves(16, 2, kRed, kBlue);
    gl.makeCanvas(64, 64, kClear);
    gpu.setSourceRect(0.5f, 0.0f, 1.0f, 1.0f); // right half only
    ASSERT_EQ(gpu.drawRgbaPremulOverlay(px.data(), 16, 2, 0, 0, 16, 16, 64, 64, {}), 0);
    EXPECT_TRUE(near(gl.pixel(1, 8), kBlue));
    EXPECT_TRUE(near(gl.pixel(14, 8), kBlue));

    jx::DrawTransform flipped;
    flipped.flipX = true;
    ASSERT_EQ(gpu.drawRgbaPremulOverlay(px.data(), 16, 2, 32, 0, 16, 16, 64, 64, flipped), 0);
    EXPECT_TRUE(near(gl.pixel(33, 8), kBlue));
    EXPECT_TRUE(near(gl.pixel(46, 8), kRed));
}

// A picture turned 45 degrees inside its bounding box leaves the box's corners
// to the canvas instead of overwriting them.
TEST_F(OverlayDraw, RotatedPictureKeepsTheCanvasInItsCorners) {
    gl.makeCanvas(64, 64, kBlue);
    const auto px = halves(2, 2, kRed, kRed);
    jx::DrawTransform t;
    t.rotationDeg = 45.0f;
    t.unrotatedWidth = 32;
    t.unrotatedHeight = 32;
    ASSERT_EQ(gpu.drawRgbaPremulOverlay(px.data(), 2, 2, 9, 9, 46, 46, 64, 64, t), 0);
    EXPECT_TRUE(near(gl.pixel(32, 32), kRed));
    EXPECT_TRUE(near(gl.pixel(11, 11), kBlue));
    EXPECT_TRUE(near(gl.pixel(52, 52), kBlue));
    EXPECT_TRUE(near(gl.pixel(32, 12), kRed)) << "the turned picture reaches the box's edge midpoints";
}

TEST_F(OverlayDraw, RefusedDrawsReturnTheirCodes) {
    const auto px = halves(2, 2, kRed, kRed);
    const auto frame = jx::test::flatFrame(8, 8, 235, 128, 128);
    auto shortChroma = frame;
    shortChroma.planes[2].resize(3);
    auto oddNv12Stride = jx::test::flatFrame(8, 8, 235, 128, 128, true);
    oddNv12Stride.strides[1] = 9;
    oddNv12Stride.planes[1].resize(9 * 4);
    jx::GpuRasterPrimitive fresh;
    const struct {
        const char *what;
        int got;
        int expected;
    } cases[] = {
        {"not initialised", fresh.drawRgbaPremulOverlay(px.data(), 2, 2, 0, 0, 4, 4, 64, 64, {}), -1},
        {"no pixels", gpu.drawRgbaPremulOverlay(nullptr, 2, 2, 0, 0, 4, 4, 64, 64, {}), -2},
        {"empty source", gpu.drawRgbaPremulOverlay(px.data(), 0, 2, 0, 0, 4, 4, 64, 64, {}), -2},
        {"empty destination", gpu.drawRgbaPremulOverlay(px.data(), 2, 2, 0, 0, 4, 0, 64, 64, {}), -3},
        {"texture 0", gpu.drawRgbaTextureOverlay(0, 0, 0, 4, 4, 64, {}), -2},
        {"empty frame", gpu.drawYuvFullscreen(jx::VideoFrameYuv420{}, 0, 64, 64, {}), -2},
        {"chroma plane too short", gpu.drawYuvFullscreen(shortChroma, 0, 64, 64, {}), -2},
        {"odd NV12 chroma stride", gpu.drawYuvFullscreen(oddNv12Stride, 0, 64, 64, {}), -2},
        {"empty canvas", gpu.drawYuvFullscreen(frame, 0, 64, 0, {}), -3},
        {"plate not allocated", gpu.drawPlateToCanvas(jx::ClipPlate{}, 64, 64, 0, 0, 0, 0), -2},
    };
    for (const auto &c : cases) EXPECT_EQ(c.got, c.expected) << c.what;
}

class PlateDraw : public OverlayDraw {
protected:
    // A plate painted the way the compositor paints one: drawn into its own
    // framebuffer, so its rows run bottom-up like the canvas.
    jx::ClipPlate paintPlate(const std::vector<uint8_t> &px, int w, int h) {
        jx::ClipPlate plate;
        plate.width = 64;
        plate.height = 64;
        glGenTextures(1, &plate.texture);
        glBindTexture(GL_TEXTURE_2D, plate.texture);
        glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, 64, 64, 0, GL_RGBA, GL_UNSIGNED_BYTE, nullptr);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
        glGenFramebuffers(1, &plate.fbo);
        glBindFramebuffer(GL_FRAMEBUFFER, plate.fbo);
        glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, plate.texture, 0);
        glClearColor(0, 0, 0, 0);
        glClear(GL_COLOR_BUFFER_BIT);
        plate.allocated = true;
        EXPECT_EQ(gpu.drawRgbaPremulOverlay(px.data(), w, h, 0, 0, 64, 32, 64, 64, {}), 0);
        glBindFramebuffer(GL_FRAMEBUFFER, gl.canvasFbo());
        plates.push_back(plate);
        return plate;
    }
    void TearDown() override {
        for (auto &p : plates) {
            glDeleteFramebuffers(1, &p.fbo);
            glDeleteTextures(1, &p.texture);
        }
        OverlayDraw::TearDown();
    }
    std::vector<jx::ClipPlate> plates;
};

TEST_F(PlateDraw, NormalCompositeKeepsOrientationAndBlendsOver) {
    const auto plate = paintPlate(halves(2, 2, kRed, kRed), 2, 2); // top half of the plate
    gl.makeCanvas(64, 64, kBlue);
    glEnable(GL_BLEND);
    glBlendFunc(GL_SRC_ALPHA, GL_ONE);
    ASSERT_EQ(gpu.drawPlateToCanvas(plate, 64, 64, 0, 0, 0, 0), 0);
    EXPECT_TRUE(near(gl.pixel(32, 8), kRed));
    EXPECT_TRUE(near(gl.pixel(32, 56), kBlue)) << "the plate's empty half keeps the canvas";
    // The caller's blend state is restored.
    EXPECT_TRUE(glIsEnabled(GL_BLEND));
    GLint src = 0;
    glGetIntegerv(GL_BLEND_SRC_RGB, &src);
    EXPECT_EQ(src, GL_SRC_ALPHA);
    glDisable(GL_BLEND);
}

TEST_F(PlateDraw, BlendModeMixesWithTheBackdropOrFallsBackToNormal) {
    const Rgba grey{128, 128, 128, 255};
    const auto plate = paintPlate(halves(2, 2, grey, grey), 2, 2);
    // The backdrop: a capture of a red canvas, larger than the canvas.
    GLuint backdrop = 0;
    glGenTextures(1, &backdrop);
    glBindTexture(GL_TEXTURE_2D, backdrop);
    std::vector<uint8_t> red;
    for (int i = 0; i < 128 * 128; ++i) red.insert(red.end(), kRed.begin(), kRed.end());
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, 128, 128, 0, GL_RGBA, GL_UNSIGNED_BYTE, red.data());
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);

    gl.makeCanvas(64, 64, kRed);
    ASSERT_EQ(gpu.drawPlateToCanvas(plate, 64, 64, 2 /* multiply */, backdrop, 128, 128), 0);
    EXPECT_TRUE(near(gl.pixel(32, 8), {128, 0, 0, 255}, 2));

    jx::test::LogCapture log;
    gl.makeCanvas(64, 64, kRed);
    ASSERT_EQ(gpu.drawPlateToCanvas(plate, 64, 64, 3, 0, 0, 0), 0);
    EXPECT_TRUE(log.contains("drawPlateToCanvas: blendMode 3 requested with no backdropTex; falling back to Normal",
                             spdlog::level::warn));
    EXPECT_TRUE(near(gl.pixel(32, 8), grey, 2));
    glDeleteTextures(1, &backdrop);
}

} // namespace

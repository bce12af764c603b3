// The multi-pass forms of two transitions, read back: the Zoom2 rotate-zoom
// chain and the Light floodlight chain. At the ends of a transition both are
// the plain picture the right way up; in between they draw their effect; and
// a viewport too large for their scratch falls back to the single pass.

#include <gtest/gtest.h>

#include "render/GpuRasterPrimitive.h"
#include "render/gl/GlTestContext.h"
#include "support/LogCapture.h"

namespace {

using jx::test::Rgba;
using jx::test::near;

// Limited-range pictures: white over black halves, flat blue, flat mid grey.
jx::VideoFrameYuv420 topWhite() {
    auto f = jx::test::flatFrame(16, 16, 16, 128, 128);
    std::fill(f.planes[0].begin(), f.planes[0].begin() + 16 * 8, uint8_t(235));
    return f;
}
const jx::VideoFrameYuv420 kBlue = jx::test::flatFrame(16, 16, 32, 240, 118);
const jx::VideoFrameYuv420 kGrey = jx::test::flatFrame(16, 16, 126, 128, 128);
const Rgba kWhite{255, 255, 255, 255};
const Rgba kBlack{0, 0, 0, 255};

class TransitionChains : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(gl.valid()) << "no OpenGL 3.3 core context";
        gl.makeCanvas(32, 32);
        ASSERT_EQ(gpu.init(JX_SHADER_SOURCE_DIR, {}), 0);
    }
    void TearDown() override { gpu.shutdown(); }
    jx::test::GlTestContext gl;
    jx::GpuRasterPrimitive gpu;
    const jx::DrawTransform none;
};

TEST_F(TransitionChains, Zoom2ChainShowsEachClipUprightAtItsEnd) {
    const auto a = topWhite();
    jx::test::LogCapture log;
    // Zoom2_In: at progress 0 clip A is untouched, at 1 clip B.
    ASSERT_EQ(gpu.drawZoomDualClip(a, kBlue, 2, none, none, 32, 32, 2, 0.0f), 0);
    EXPECT_TRUE(log.contains("rotatezoom chain drawn at 32x32"));
    EXPECT_TRUE(near(gl.pixel(16, 3), kWhite, 2));
    EXPECT_TRUE(near(gl.pixel(16, 28), kBlack, 2));
    ASSERT_EQ(gpu.drawZoomDualClip(kBlue, a, 2, none, none, 32, 32, 2, 1.0f), 0);
    EXPECT_TRUE(near(gl.pixel(16, 3), kWhite, 2));
    EXPECT_TRUE(near(gl.pixel(2, 28), kBlack, 2));
}

TEST_F(TransitionChains, Zoom2ChainTurnsAndShrinksTheOutgoingClip) {
    // Zoom2_In late in the first half: A turned by up to a quarter and
    // shrunk, so the corners of the canvas are left uncovered, with its red
    // ghost over it.
    gl.makeCanvas(32, 32, {0, 0, 0, 0});
    ASSERT_EQ(gpu.drawZoomDualClip(kGrey, kBlue, 2, none, none, 32, 32, 2, 0.45f), 0);
    const Rgba c = gl.pixel(16, 16), corner = gl.pixel(0, 0);
    EXPECT_TRUE(near({128, c[1], c[2], 255}, {128, 128, 128, 255}, 3)) << int(c[1]) << "," << int(c[2]);
    EXPECT_GT(int(c[0]), 140);  // the red ghost
    EXPECT_LT(int(corner[0]), 64) << int(corner[0]) << "," << int(corner[3]);  // a corner no longer covered by grey
}

TEST_F(TransitionChains, Zoom1NeverRunsTheChain) {
    jx::test::LogCapture log;
    ASSERT_EQ(gpu.drawZoomDualClip(kGrey, kBlue, 2, none, none, 32, 32, 0, 0.3f), 0);
    EXPECT_FALSE(log.contains("rotatezoom chain drawn"));
}

TEST_F(TransitionChains, LightChainLightsTheClipAtItsPeakOnly) {
    const auto a = topWhite();
    jx::test::LogCapture log;
    ASSERT_EQ(gpu.drawOverlayDualClip(a, 2, none, 32, 32, 2, 0.0f), 0);
    EXPECT_TRUE(log.contains("floodlight chain drawn at 32x32"));
    EXPECT_TRUE(near(gl.pixel(16, 3), kWhite, 2));  // unlit and upright at the start
    EXPECT_TRUE(near(gl.pixel(16, 28), kBlack, 2));
    ASSERT_EQ(gpu.drawOverlayDualClip(kGrey, 2, none, 32, 32, 2, 0.0f), 0);
    EXPECT_TRUE(near(gl.pixel(16, 16), {128, 128, 128, 255}, 3));
    ASSERT_EQ(gpu.drawOverlayDualClip(kGrey, 2, none, 32, 32, 2, 0.5f), 0);
    EXPECT_GE(int(gl.pixel(16, 16)[0]), 250);  // mid grey lit to white at the peak
}

TEST_F(TransitionChains, ViewportBeyondTheScratchLimitDrawsTheSinglePass) {
    gl.makeCanvas(9000, 100);
    jx::test::LogCapture log;
    ASSERT_EQ(gpu.drawZoomDualClip(kGrey, kBlue, 2, none, none, 9000, 100, 2, 0.0f), 0);
    EXPECT_TRUE(log.contains("drawZoomDualClip: rotatezoom scratch alloc failed (9000x100); falling back to "
                             "single-pass zoom path"));
    EXPECT_TRUE(near(gl.pixel(4500, 50), {128, 128, 128, 255}, 3));
    ASSERT_EQ(gpu.drawOverlayDualClip(kGrey, 2, none, 9000, 100, 2, 0.0f), 0);
    EXPECT_TRUE(log.contains("drawOverlayDualClip: floodlight scratch alloc failed (9000x100); falling back to "
                             "single-pass overlay path"));
    EXPECT_TRUE(near(gl.pixel(4500, 50), {128, 128, 128, 255}, 3));
}

} // namespace

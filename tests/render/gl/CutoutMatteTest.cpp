// The cutout matte pass read back: the cut, the distance-field outline at a
// 1920 x 1080 matte, the fill style, and the in-place cut of a plate.

#include <gtest/gtest.h>

#include "render/GpuRasterPrimitive.h"
#include "render/gl/GlTestContext.h"

namespace {

using jx::test::Rgba;
using jx::test::near;

const Rgba kRed{255, 0, 0, 255};
const Rgba kBlue{0, 0, 255, 255};
const Rgba kGrey{40, 40, 40, 255};

std::string show(const Rgba &p) {
    return std::to_string(p[0]) + "," + std::to_string(p[1]) + "," + std::to_string(p[2]) + "," + std::to_string(p[3]);
}

// A matte whose columns left of `split` are white (kept) and the rest black.
jx::VideoFrameYuv420 halfMatte(int w, int h, int split) {
    jx::VideoFrameYuv420 m = jx::test::flatFrame(w, h, 16, 128, 128);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < split; ++x) m.planes[0][std::size_t(y) * m.strides[0] + x] = 235;
    return m;
}

class CutoutMatte : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(gl.valid()) << "no OpenGL 3.3 core context";
        ASSERT_EQ(gpu.init(JX_SHADER_SOURCE_DIR, {}), 0);
    }
    void TearDown() override { gpu.shutdown(); }

    int drawCut(const jx::VideoFrameYuv420 &frame, int w, int h) {
        return gpu.drawYuvOverlayCutoutChromaKeyFilteredBlurred(frame, 2, 0, 0, w, h, w, h, {}, 0, 0.0, 0.5, 0.5, "");
    }

    jx::test::GlTestContext gl;
    jx::GpuRasterPrimitive gpu;
    const jx::VideoFrameYuv420 red = jx::test::flatFrame(64, 36, 63, 102, 240);
};

TEST_F(CutoutMatte, MatteKeepsTheSubjectAndOutlineLiesOutsideItsEdge) {
    const int w = 1920, h = 1080;
    const auto matte = halfMatte(w, h, 960);
    gl.makeCanvas(w, h, kGrey);
    gpu.setCutoutMatte(&matte, 0.0f, 0.0f);
    ASSERT_EQ(drawCut(red, w, h), 0);
    EXPECT_TRUE(near(gl.pixel(900, 540), kRed, 3)) << show(gl.pixel(900, 540));
    EXPECT_TRUE(near(gl.pixel(1000, 540), kGrey, 0)) << show(gl.pixel(1000, 540));

    // Style 1, size 30 on a 1920-wide layer: a band about 30.7 pixels wide
    // starting at the matte's edge, under the subject.
    gl.makeCanvas(w, h, kGrey);
    gpu.setCutoutMatte(&matte, 0.0f, 0.0f);
    gpu.setCutoutStroke(1, 30.0f, 0.0f, 0.0f, 0.0f, 1.0f, 1.0f);
    ASSERT_EQ(drawCut(red, w, h), 0);
    EXPECT_TRUE(near(gl.pixel(900, 540), kRed, 3)) << show(gl.pixel(900, 540));
    EXPECT_TRUE(near(gl.pixel(975, 540), kBlue, 3)) << show(gl.pixel(975, 540));
    EXPECT_TRUE(near(gl.pixel(1100, 540), kGrey, 0)) << show(gl.pixel(1100, 540));
}

TEST_F(CutoutMatte, WithoutAMatteTheChainDrawsUncut) {
    gl.makeCanvas(64, 64, kGrey);
    ASSERT_EQ(drawCut(red, 64, 64), 0);
    EXPECT_TRUE(near(gl.pixel(60, 30), kRed, 3));
}

TEST_F(CutoutMatte, FillStyleReplacesTheSubjectWithTheStrokeColour) {
    const auto matte = halfMatte(64, 64, 32);
    gl.makeCanvas(64, 64, {0, 0, 0, 0});
    gpu.setCutoutMatte(&matte, 0.0f, 0.0f);
    gpu.setCutoutStroke(9, 0.0f, 0.0f, 1.0f, 0.0f, 0.0f, 0.5f);
    ASSERT_EQ(drawCut(red, 64, 64), 0);
    EXPECT_TRUE(near(gl.pixel(10, 30), {128, 0, 0, 128}, 2)) << show(gl.pixel(10, 30));
    EXPECT_TRUE(near(gl.pixel(50, 30), {0, 0, 0, 0}, 0));
}

TEST_F(CutoutMatte, InPlaceCutReplacesOnlyTheLayerRectangle) {
    const auto matte = halfMatte(100, 100, 50);
    gl.makeCanvas(200, 100, {0, 0, 0, 0});
    ASSERT_EQ(gpu.drawYuvOverlay(red, 2, 0, 0, 200, 100, 200, 100, {}), 0);
    gpu.setCutoutMatte(&matte, 0.0f, 0.0f);
    // The layer (120, 0, 100 x 100) reaches 20 pixels past the plate's right
    // edge; its matte keeps columns 120..169 and removes the rest.
    ASSERT_EQ(gpu.applyCutoutToRgbaTexture(gl.canvasTexture(), 200, 100, 120, 0, 100, 100, 2, {}, {}), 0);
    EXPECT_TRUE(near(gl.pixel(100, 50), kRed, 3)) << "left of the layer untouched";
    EXPECT_TRUE(near(gl.pixel(140, 50), kRed, 3)) << "kept by the matte";
    EXPECT_TRUE(near(gl.pixel(185, 50), {0, 0, 0, 0}, 0)) << show(gl.pixel(185, 50));
    EXPECT_TRUE(near(gl.pixel(199, 50), {0, 0, 0, 0}, 0)) << show(gl.pixel(199, 50));

    // Nothing staged: -7 and the plate keeps its pixels.
    const Rgba before = gl.pixel(199, 50);
    EXPECT_EQ(gpu.applyCutoutToRgbaTexture(gl.canvasTexture(), 200, 100, 0, 0, 200, 100, 2, {}, {}), -7);
    EXPECT_EQ(gl.pixel(199, 50), before);
}

} // namespace

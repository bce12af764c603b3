// The YUV overlay family: placement of the plain draw and the fall-backs of
// the decorated forms when a pass cannot run.

#include <gtest/gtest.h>

#include <functional>

#include "render/GpuRasterPrimitive.h"
#include "render/gl/GlTestContext.h"
#include "support/LogCapture.h"

namespace {

using jx::test::Rgba;
using jx::test::near;

const Rgba kRed{255, 0, 0, 255};
const Rgba kGrey{40, 40, 40, 255};

class YuvOverlayFamily : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(gl.valid()) << "no OpenGL 3.3 core context";
        ASSERT_EQ(gpu.init(JX_SHADER_SOURCE_DIR, {}), 0);
    }
    void TearDown() override { gpu.shutdown(); }

    jx::test::GlTestContext gl;
    jx::GpuRasterPrimitive gpu;
};

// A 1920 x 1080 frame fitted into (100, 50, 400 x 400) of a 1080 x 1920
// canvas: viewport (100, 1557, 400, 225) counted from the bottom, so rows
// 138..362 from the top are covered (the odd pixel of the bars goes above).
TEST_F(YuvOverlayFamily, FitPlacesTheFrameInsideItsRectangle) {
    const auto frame = jx::test::flatFrame(1920, 1080, 63, 102, 240);
    gl.makeCanvas(1080, 1920, kGrey);
    ASSERT_EQ(gpu.drawYuvOverlay(frame, 0, 100, 50, 400, 400, 1080, 1920, {}), 0);
    EXPECT_TRUE(near(gl.pixel(300, 138), kRed, 3));
    EXPECT_TRUE(near(gl.pixel(300, 362), kRed, 3));
    EXPECT_EQ(gl.pixel(300, 137), kGrey);
    EXPECT_EQ(gl.pixel(300, 363), kGrey);
    EXPECT_EQ(gl.pixel(99, 200), kGrey);

    // Turned a quarter, the frame counts as 1080 x 1920: 225 x 400 at x offset 87.
    gl.makeCanvas(1080, 1920, kGrey);
    jx::DrawTransform turned;
    turned.rotationDeg = 90.0f;
    ASSERT_EQ(gpu.drawYuvOverlay(frame, 0, 100, 50, 400, 400, 1080, 1920, turned), 0);
    EXPECT_TRUE(near(gl.pixel(300, 60), kRed, 3));
    EXPECT_EQ(gl.pixel(186, 60), kGrey);
}

TEST_F(YuvOverlayFamily, DecoratedFormsFallBackToTheirPlainerDraw) {
    const auto red = jx::test::flatFrame(32, 32, 63, 102, 240);
    jx::MaskModel unsupported;
    unsupported.type = 77;
    const struct {
        const char *what;
        std::function<int()> draw;
        const char *warning; // null: no warning expected
    } cases[] = {
        {"blur type 7",
         [&] { return gpu.drawYuvOverlayBlurred(red, 2, 0, 0, 64, 64, 64, 64, {}, 7, 10.0, 0.5, 0.5); },
         "drawYuvOverlayBlurred: unsupported blurType=7"},
        {"mask type 77", [&] { return gpu.drawYuvOverlayMasked(red, 2, 0, 0, 64, 64, 64, 64, {}, unsupported); },
         "drawYuvOverlayMasked: mask shader not loaded or unsupported type=77"},
        {"filter with nothing to do",
         [&] { return gpu.drawYuvOverlayFiltered(red, 2, 0, 0, 64, 64, 64, 64, {}, ""); },
         "drawYuvOverlayFiltered: filter shaders unavailable or no-op"},
        {"key without intensity", [&] { return gpu.drawYuvOverlayChromaKey(red, 2, 0, 0, 64, 64, 64, 64, {}); },
         nullptr},
        {"masked filter-blur with type 77",
         [&] {
             return gpu.drawYuvOverlayMaskedFilteredBlurred(red, 2, 0, 0, 64, 64, 64, 64, {}, unsupported, 0, 0.0,
                                                            0.5, 0.5, "");
         },
         "falling back to filter+blur draw"},
        {"full-canvas blur off", [&] { return gpu.drawYuvFullscreenBlurred(red, 2, 64, 64, {}, 1, 0.0, 0.5, 0.5); },
         nullptr},
    };
    for (const auto &c : cases) {
        jx::test::LogCapture log;
        gl.makeCanvas(64, 64, kGrey);
        EXPECT_EQ(c.draw(), 0) << c.what;
        EXPECT_TRUE(near(gl.pixel(32, 32), kRed, 3)) << c.what;
        if (c.warning) EXPECT_EQ(log.count(c.warning), 1) << c.what;
        else EXPECT_EQ(log.count("falling back"), 0) << c.what;
    }
}

TEST_F(YuvOverlayFamily, BadInputsAreRefusedBeforeDrawing) {
    jx::test::LogCapture log;
    const jx::VideoFrameYuv420 empty;
    gl.makeCanvas(16, 16, kGrey);
    EXPECT_EQ(gpu.drawYuvOverlayBlurred(empty, 0, 0, 0, 16, 16, 16, 16, {}, 1, 10.0, 0.5, 0.5), -1);
    EXPECT_TRUE(log.contains("drawYuvOverlayBlurred: bad inputs"));
    EXPECT_EQ(gpu.drawYuvOverlayBlurred(empty, 0, 0, 0, 16, 16, 16, 16, {}, 0, 10.0, 0.5, 0.5), -2);
    EXPECT_TRUE(log.contains("drawYuvOverlay: src invalid"));
    // Planes shorter than the frame claims are refused, not read past.
    auto shortPlanes = jx::test::flatFrame(16, 16, 63, 102, 240);
    shortPlanes.planes[1].resize(10);
    EXPECT_EQ(gpu.drawYuvOverlay(shortPlanes, 0, 0, 0, 16, 16, 16, 16, {}), -2);
    EXPECT_EQ(gpu.drawYuvOverlay(shortPlanes, 0, 0, 0, 0, 16, 16, 16, {}), -2);
    EXPECT_EQ(gpu.drawYuvOverlay(jx::test::flatFrame(16, 16, 63, 102, 240), 0, 0, 0, 0, 16, 16, 16, {}), -3);
    EXPECT_EQ(gl.pixel(8, 8), kGrey);
}

} // namespace

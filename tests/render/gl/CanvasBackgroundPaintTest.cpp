// The canvas background painted into a framebuffer and read back.

#include <gtest/gtest.h>

#include "render/CanvasBackground.h"
#include "render/GpuRasterPrimitive.h"
#include "render/gl/GlTestContext.h"

namespace {

using jx::test::Rgba;
using jx::test::near;

class BackgroundPaint : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(gl.valid()) << "no OpenGL 3.3 core context";
        gl.makeCanvas(64, 128, {9, 9, 9, 9});
        ASSERT_EQ(gpu.init(JX_SHADER_SOURCE_DIR, {}), 0);
    }
    void TearDown() override { gpu.shutdown(); }

    jx::test::GlTestContext gl;
    jx::GpuRasterPrimitive gpu;
    jx::CanvasBackgroundCache cache;
    const std::string none;
};

TEST_F(BackgroundPaint, ColoursAndUnknownTypesClearTheCanvas) {
    const struct {
        const char *what;
        int type;
        uint32_t color;
        Rgba expected;
    } cases[] = {
        {"solid colour, high bits ignored", 0, 0x12FF3366u, {255, 51, 102, 255}},
        {"default type paints black", 2, 0xFFFFFFFFu, {0, 0, 0, 255}},
        {"unknown gradient is black", 1, 0xFFFFFFFFu, {0, 0, 0, 255}},
    };
    for (const auto &c : cases) {
        jx::CanvasBackgroundDesc desc;
        desc.type = c.type;
        desc.color = c.color;
        EXPECT_EQ(jx::paintCanvasBackground(gpu, 64, 128, desc), 0) << c.what;
        EXPECT_EQ(gl.pixel(10, 100), c.expected) << c.what;
    }
}

TEST_F(BackgroundPaint, GradientRunsFromTopToBottom) {
    jx::CanvasBackgroundDesc desc;
    jx::resolveCanvasBackground(cache, desc, 1, 0, 0, none, "g28", nullptr, nullptr, 0, 0, -1, nullptr);
    ASSERT_EQ(jx::paintCanvasBackground(gpu, 64, 128, desc), 0);
    EXPECT_TRUE(near(gl.pixel(32, 0), {0xEA, 0x65, 0x65, 255}, 2));
    EXPECT_TRUE(near(gl.pixel(32, 127), {0xEB, 0xD5, 0x88, 255}, 2));
    const Rgba mid = gl.pixel(32, 64);
    EXPECT_GT(mid[1], 0x65 + 40);
    EXPECT_LT(mid[1], 0xD5 - 40);
}

TEST_F(BackgroundPaint, LiveFrameCoversTheCanvasBlurredOrNot) {
    // Video-range red in the shared matrix paints red, blurred (CPU) or not (GPU).
    const auto frame = jx::test::flatFrame(32, 18, 63, 102, 240);
    for (int blur : {0, 60}) {
        jx::CanvasBackgroundDesc desc;
        jx::resolveCanvasBackground(cache, desc, 4, 0, blur, none, none, &frame, nullptr, 0, 0, -1, nullptr);
        ASSERT_EQ(jx::paintCanvasBackground(gpu, 64, 128, desc), 0) << blur;
        for (auto [x, y] : {std::pair{0, 0}, {63, 127}, {30, 60}}) {
            EXPECT_TRUE(near(gl.pixel(x, y), {255, 0, 0, 255}, 2)) << "blur " << blur << " at " << x << "," << y;
        }
    }
}

TEST_F(BackgroundPaint, NoCanvasDrawsNothing) {
    gl.makeCanvas(64, 128, {9, 9, 9, 9});
    jx::CanvasBackgroundDesc desc;
    desc.type = 0;
    EXPECT_EQ(jx::paintCanvasBackground(gpu, 0, 128, desc), 0);
    EXPECT_EQ(gl.pixel(5, 5), (Rgba{9, 9, 9, 9}));
}

} // namespace

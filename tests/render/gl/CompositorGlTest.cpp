// Whole frames composed through the primitive-backed backend and read back.

#include <gtest/gtest.h>

#include "render/ClipPlate.h"
#include "render/Compositor.h"
#include "render/PrimitiveCompositorBackend.h"
#include "render/gl/GlTestContext.h"

namespace {

using jx::test::Rgba;
using jx::test::near;

class ComposeFrame : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(gl.valid()) << "no OpenGL 3.3 core context";
        jx::registerAllTransitionShaders();
        gl.makeCanvas(32, 32);
        ASSERT_EQ(gpu.init(JX_SHADER_SOURCE_DIR, {}), 0);
        backend.setTarget(gl.canvasFbo(), 32, 32);
    }
    void TearDown() override { gpu.shutdown(); }

    jx::test::GlTestContext gl;
    jx::GpuRasterPrimitive gpu;
    jx::PrimitiveCompositorBackend backend{gpu};
    const jx::VideoFrameYuv420 black = jx::test::flatFrame(16, 16, 16, 128, 128);
    const jx::VideoFrameYuv420 white = jx::test::flatFrame(16, 16, 235, 128, 128);
};

TEST_F(ComposeFrame, DissolveHalfwayIsMidGreyOnTheYuvAndPlatePaths) {
    jx::LayerStack stack;
    jx::VideoLayer base;
    base.yuv = &black;
    stack.videos.push_back(base);
    auto &t = stack.transition;
    t.active = true;
    t.type = 3;
    t.progress = 0.5f;
    t.scaleMode = 2;
    t.frameA = &black;
    t.frameB = &white;
    ASSERT_EQ(jx::compose(backend, stack), 0);
    EXPECT_TRUE(near(gl.pixel(16, 16), {128, 128, 128, 255}, 2)) << int(gl.pixel(16, 16)[0]);

    jx::PlatePool pool;
    ASSERT_EQ(pool.init(32, 32), 0);
    jx::ClipPlate *a = nullptr, *b = nullptr;
    ASSERT_EQ(pool.acquire(&a), 0);
    ASSERT_EQ(pool.acquire(&b), 1);
    for (auto [plate, value] : {std::pair{a, 0.0f}, std::pair{b, 1.0f}}) {
        glBindFramebuffer(GL_FRAMEBUFFER, plate->fbo);
        glViewport(0, 0, 32, 32);
        glClearColor(value, value, value, 1.0f);
        glClear(GL_COLOR_BUFFER_BIT);
    }
    t.plateA = a;
    t.plateB = b;
    gl.makeCanvas(32, 32);
    backend.setTarget(gl.canvasFbo(), 32, 32);
    ASSERT_EQ(jx::compose(backend, stack), 0);
    EXPECT_TRUE(near(gl.pixel(16, 16), {128, 128, 128, 255}, 2)) << int(gl.pixel(16, 16)[0]);
}

TEST_F(ComposeFrame, EqualZDrawsVideoBeforePhoto) {
    jx::LayerStack stack;
    jx::VideoLayer base;
    base.yuv = &black;
    stack.videos.push_back(base);
    jx::VideoLayer video;
    video.yuv = &white;
    video.scaleMode = 2;
    video.x = video.y = 8;
    video.width = video.height = 16;
    stack.videos.push_back(video);
    const uint8_t red[4] = {255, 0, 0, 255};
    jx::PhotoLayer photo;
    photo.pixels = red;
    photo.imgW = photo.imgH = 1;
    photo.x = photo.y = 8;
    photo.width = photo.height = 16;
    stack.photos.push_back(photo);
    ASSERT_EQ(jx::compose(backend, stack), 0);
    EXPECT_TRUE(near(gl.pixel(16, 16), {255, 0, 0, 255}, 2));  // the photo lies on top
    EXPECT_TRUE(near(gl.pixel(2, 2), {0, 0, 0, 255}, 2));

    stack.videos[1].zIndex = 1;  // a higher z puts the video over the photo
    ASSERT_EQ(jx::compose(backend, stack), 0);
    EXPECT_TRUE(near(gl.pixel(16, 16), {255, 255, 255, 255}, 2));
}

} // namespace

// Two-clip transitions drawn for real: the YUV path and the plate path, the
// refusals that make the compositor fall back, and a missing family program.

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <limits>
#include <map>

#include "render/GpuRasterPrimitive.h"
#include "render/LayerStack.h"
#include "render/TransitionShaderRegistry.h"
#include "render/gl/GlTestContext.h"
#include "support/TestEnvironment.h"

namespace fs = std::filesystem;

namespace {

using jx::test::Rgba;
using jx::test::near;

const Rgba kMidGrey{128, 128, 128, 255};

// An opaque plate of one colour: texture plus framebuffer, as the plate pool makes them.
struct TestPlate {
    jx::ClipPlate plate;
    TestPlate(int w, int h, Rgba colour) {
        glGenTextures(1, &plate.texture);
        glBindTexture(GL_TEXTURE_2D, plate.texture);
        glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, w, h, 0, GL_RGBA, GL_UNSIGNED_BYTE, nullptr);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
        glGenFramebuffers(1, &plate.fbo);
        glBindFramebuffer(GL_FRAMEBUFFER, plate.fbo);
        glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, plate.texture, 0);
        glViewport(0, 0, w, h);
        glClearColor(colour[0] / 255.0f, colour[1] / 255.0f, colour[2] / 255.0f, colour[3] / 255.0f);
        glClear(GL_COLOR_BUFFER_BIT);
        plate.width = w;
        plate.height = h;
        plate.allocated = true;
    }
    ~TestPlate() {
        glDeleteFramebuffers(1, &plate.fbo);
        glDeleteTextures(1, &plate.texture);
    }
};

class DualClipDraw : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(gl.valid()) << "no OpenGL 3.3 core context";
        gl.makeCanvas(32, 32);
        ASSERT_EQ(gpu.init(JX_SHADER_SOURCE_DIR, {}), 0);
    }
    void TearDown() override { gpu.shutdown(); }
    void bindCanvas(Rgba clear = {0, 0, 0, 0}) { gl.makeCanvas(32, 32, clear); }

    jx::test::GlTestContext gl;
    jx::GpuRasterPrimitive gpu;
    const jx::VideoFrameYuv420 black = jx::test::flatFrame(16, 16, 16, 128, 128);
    const jx::VideoFrameYuv420 white = jx::test::flatFrame(16, 16, 235, 128, 128);
    const jx::DrawTransform none{};
};

TEST_F(DualClipDraw, DissolveHalfwayIsMidGreyOnBothPaths) {
    bindCanvas();
    ASSERT_EQ(gpu.drawDissolveDualClip(black, white, 2, none, none, 32, 32, 0, 0.5f), 0);
    EXPECT_TRUE(near(gl.pixel(5, 5), kMidGrey, 2)) << int(gl.pixel(5, 5)[0]);
    EXPECT_TRUE(near(gl.pixel(30, 30), kMidGrey, 2));

    TestPlate a(32, 32, {0, 0, 0, 255}), b(32, 32, {255, 255, 255, 255});
    bindCanvas();
    jx::PlateTransitionParams params;
    params.family = jx::kFamilyDissolve;
    params.progress = 0.5f;
    ASSERT_EQ(gpu.drawDualClipFromPlates(a.plate, &b.plate, 32, 32, params), 0);
    EXPECT_TRUE(near(gl.pixel(5, 5), kMidGrey, 2)) << int(gl.pixel(5, 5)[0]);
    // The draw leaves blending as it found it: off.
    EXPECT_FALSE(glIsEnabled(GL_BLEND));
}

TEST_F(DualClipDraw, EveryFamilyDrawsOnBothPathsAtItsEnds) {
    // At progress 0 every family shows clip A (black); at 1 clip B (white),
    // except Overlay, which shows only A.
    using Draw = std::function<int(float)>;
    const struct {
        const char *name;
        int family;
        Draw draw;
    } cases[] = {
        {"wipe", 1, [&](float p) { return gpu.drawWipeDualClip(black, white, 2, none, none, 32, 32, -1, 0, p, 0.02f, 0); }},
        {"slide", 2, [&](float p) { return gpu.drawSlideDualClip(black, white, 2, none, none, 32, 32, -1, 0, p, true); }},
        {"dissolve", 3, [&](float p) { return gpu.drawDissolveDualClip(black, white, 2, none, none, 32, 32, 0, p); }},
        {"blur", 4, [&](float p) { return gpu.drawBlurDualClip(black, white, 2, none, none, 32, 32, p, 0.01f); }},
        {"pixelate", 5, [&](float p) { return gpu.drawPixelateDualClip(black, white, 2, none, none, 32, 32, p, 50); }},
        {"circle", 6, [&](float p) { return gpu.drawCircleDualClip(black, white, 2, none, none, 32, 32, 0, p); }},
        {"zoom", 7, [&](float p) { return gpu.drawZoomDualClip(black, white, 2, none, none, 32, 32, 0, p); }},
        {"rotate", 8, [&](float p) { return gpu.drawRotateDualClip(black, white, 2, none, none, 32, 32, 0, p); }},
        {"shake", 9, [&](float p) { return gpu.drawShakeDualClip(black, white, 2, none, none, 32, 32, 0, p); }},
    };
    TestPlate a(32, 32, {0, 0, 0, 255}), b(32, 32, {255, 255, 255, 255});
    for (const auto &c : cases) {
        for (float p : {0.0f, 1.0f}) {
            const Rgba expected = p == 0.0f ? Rgba{0, 0, 0, 255} : Rgba{255, 255, 255, 255};
            bindCanvas();
            ASSERT_EQ(c.draw(p), 0) << c.name;
            EXPECT_TRUE(near(gl.pixel(16, 16), expected, 3)) << c.name << " yuv p=" << p;

            jx::DualClipTransition t;
            t.progress = p;
            t.plateA = &a.plate;
            jx::PlateTransitionParams params;
            params.family = c.family;
            params.progress = p;
            // Types of the family's first entry, so fillPlateParams has a type to read.
            static const std::map<int, uint32_t> firstType = {{1, 110}, {2, 100}, {3, 3}, {4, 6}, {5, 7},
                                                              {6, 60},  {7, 20},  {8, 80}, {9, 40}};
            t.type = firstType.at(c.family);
            ASSERT_TRUE(t.fillPlateParams(c.family, &params)) << c.name;
            bindCanvas();
            ASSERT_EQ(gpu.drawDualClipFromPlates(a.plate, &b.plate, 32, 32, params), 0) << c.name;
            EXPECT_TRUE(near(gl.pixel(16, 16), expected, 3)) << c.name << " plate p=" << p;
        }
    }
    bindCanvas();
    EXPECT_EQ(gpu.drawOverlayDualClip(white, 2, none, 32, 32, 0, 0.0f), 0);
    EXPECT_TRUE(near(gl.pixel(16, 16), {255, 255, 255, 255}, 3));
    jx::PlateTransitionParams overlay;
    overlay.family = jx::kFamilyOverlay;
    EXPECT_EQ(gpu.drawDualClipFromPlates(b.plate, nullptr, 32, 32, overlay), 0);
}

TEST_F(DualClipDraw, BlurSoftensTheShownClipAtTheMidpoint) {
    // B: left half black, right half white; at progress 0.5 B is shown, blurred
    // by sin(pi/2) x 0.25 x 32 = 8 pixels, so the hard edge turns into a ramp.
    jx::VideoFrameYuv420 halves = jx::test::flatFrame(32, 32, 16, 128, 128);
    for (int y = 0; y < 32; ++y)
        for (int x = 16; x < 32; ++x) halves.planes[0][std::size_t(y * 32 + x)] = 235;
    bindCanvas();
    ASSERT_EQ(gpu.drawBlurDualClip(black, halves, 2, none, none, 32, 32, 0.5f, 0.25f), 0);
    EXPECT_GT(gl.pixel(14, 16)[0], 40);
    EXPECT_LT(gl.pixel(17, 16)[0], 215);
    // At the ends no blur: the unblurred clip A.
    bindCanvas();
    ASSERT_EQ(gpu.drawBlurDualClip(halves, black, 2, none, none, 32, 32, 0.0f, 0.25f), 0);
    EXPECT_TRUE(near(gl.pixel(14, 16), {0, 0, 0, 255}, 2));
    EXPECT_TRUE(near(gl.pixel(17, 16), {255, 255, 255, 255}, 2));
}

TEST_F(DualClipDraw, RefusalsThatMakeTheCompositorFallBack) {
    const auto nv12 = jx::test::flatFrame(16, 16, 16, 128, 128, true);
    jx::VideoFrameYuv420 empty;
    jx::VideoFrameYuv420 shortPlanes = black;
    shortPlanes.planes[1].resize(4);  // chroma plane far smaller than its size
    bindCanvas();
    EXPECT_EQ(gpu.drawDissolveDualClip(nv12, white, 2, none, none, 32, 32, 0, 0.5f), -7);
    EXPECT_EQ(gpu.drawDissolveDualClip(empty, white, 2, none, none, 32, 32, 0, 0.5f), -2);
    EXPECT_EQ(gpu.drawDissolveDualClip(shortPlanes, white, 2, none, none, 32, 32, 0, 0.5f), -2);
    EXPECT_EQ(gpu.drawDissolveDualClip(black, white, 2, none, none, 0, 720, 0, 0.5f), -3);
    // A NaN progress draws as the start: clip A.
    EXPECT_EQ(gpu.drawDissolveDualClip(black, white, 2, none, none, 32, 32, 0,
                                       std::numeric_limits<float>::quiet_NaN()),
              0);
    EXPECT_TRUE(near(gl.pixel(16, 16), {0, 0, 0, 255}, 2));

    TestPlate a(32, 32, {0, 0, 0, 255});
    jx::ClipPlate unallocated;
    jx::PlateTransitionParams params;
    for (int id : {0, 11}) {
        params.family = id;
        EXPECT_EQ(gpu.drawDualClipFromPlates(a.plate, &a.plate, 32, 32, params), -7) << id;
    }
    params.family = jx::kFamilyDissolve;
    EXPECT_EQ(gpu.drawDualClipFromPlates(a.plate, nullptr, 32, 32, params), -7);
    EXPECT_EQ(gpu.drawDualClipFromPlates(a.plate, &unallocated, 32, 32, params), -7);
    EXPECT_EQ(gpu.drawDualClipFromPlates(unallocated, &a.plate, 32, 32, params), -2);
}

TEST_F(DualClipDraw, MissingProgramsFallBackAsDocumented) {
    jx::test::TempDir tmp;
    const fs::path dir = tmp / "shaders";
    fs::copy(JX_SHADER_SOURCE_DIR, dir, fs::copy_options::recursive);
    fs::remove(dir / "transition_wipe.fs");
    fs::remove(dir / "transition_zoom_plate.fs");
    fs::remove(dir / "blur_gaussian.fs");
    jx::GpuRasterPrimitive partial;
    ASSERT_EQ(partial.init(dir.string(), {}), 0);
    bindCanvas();
    EXPECT_EQ(partial.drawWipeDualClip(black, white, 2, none, none, 32, 32, 1, 0, 0.5f, 0.02f, 0), -7);
    EXPECT_EQ(partial.drawDissolveDualClip(black, white, 2, none, none, 32, 32, 0, 0.5f), 0);
    // Without the Gaussian pass the blur transition draws its single-pass form.
    EXPECT_EQ(partial.drawBlurDualClip(black, white, 2, none, none, 32, 32, 1.0f, 0.01f), 0);
    EXPECT_TRUE(near(gl.pixel(16, 16), {255, 255, 255, 255}, 3));

    TestPlate a(32, 32, {0, 0, 0, 255}), b(32, 32, {255, 255, 255, 255});
    bindCanvas();
    jx::PlateTransitionParams zoom;
    zoom.family = jx::kFamilyZoom;
    zoom.progress = 0.5f;
    EXPECT_EQ(partial.drawDualClipFromPlates(a.plate, &b.plate, 32, 32, zoom), -7);
    jx::PlateTransitionParams crossfade;
    crossfade.family = jx::kFamilyDissolve;
    crossfade.progress = 0.5f;
    EXPECT_EQ(partial.drawDualClipFromPlates(a.plate, &b.plate, 32, 32, crossfade), 0);
    EXPECT_TRUE(near(gl.pixel(5, 5), kMidGrey, 2));
    partial.shutdown();
}

} // namespace

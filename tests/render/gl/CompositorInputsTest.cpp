// Composed frames that need the compositor's inputs: the canvas background
// painter and the backdrop copies under mosaic and magnifier regions, through
// the export's renderer (read back) and through the shared wiring the
// on-screen backend uses.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "render/BackdropCapture.h"
#include "render/CanvasBackground.h"
#include "render/Compositor.h"
#include "render/OffscreenRenderer.h"
#include "render/PrimitiveCompositorBackend.h"
#include "render/gl/GlTestContext.h"

namespace {

using jx::test::Rgba;
using jx::test::near;

constexpr int kSize = 64;

Rgba pixelAt(const std::vector<uint8_t> &rgba, int x, int y) {
    const std::size_t i = (std::size_t(y) * kSize + std::size_t(x)) * 4;
    return {rgba[i], rgba[i + 1], rgba[i + 2], rgba[i + 3]};
}

Rgba rgbOf(uint32_t c) { return {uint8_t(c >> 16), uint8_t(c >> 8), uint8_t(c), 255}; }

// Opaque columns: red left of 24, green up to 40, blue from 40.
std::vector<uint8_t> stripes() {
    std::vector<uint8_t> px(std::size_t(kSize) * kSize * 4);
    for (int y = 0; y < kSize; ++y)
        for (int x = 0; x < kSize; ++x) {
            uint8_t *p = &px[(std::size_t(y) * kSize + std::size_t(x)) * 4];
            p[x < 24 ? 0 : (x < 40 ? 1 : 2)] = 255;
            p[3] = 255;
        }
    return px;
}

jx::PhotoLayer fullCanvasPhoto(const std::vector<uint8_t> &px) {
    jx::PhotoLayer p;
    p.pixels = px.data();
    p.imgW = p.imgH = kSize;
    p.width = p.height = kSize;
    p.isCanvasBase = true;
    return p;
}

// A region layer over (16, 16, 32, 32); its pixels are never drawn.
jx::PhotoLayer regionLayer() {
    static const uint8_t px[4] = {0, 0, 0, 255};
    jx::PhotoLayer p;
    p.pixels = px;
    p.imgW = p.imgH = 1;
    p.x = p.y = 16;
    p.width = p.height = 32;
    return p;
}

class ComposedInputs : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_EQ(renderer.init(kSize, kSize, JX_SHADER_SOURCE_DIR), 0); }
    std::vector<uint8_t> composeAndRead(const jx::LayerStack &stack) {
        EXPECT_EQ(jx::compose(renderer, stack), 0);
        std::vector<uint8_t> out;
        EXPECT_EQ(renderer.readRgba(&out), 0);
        return out;
    }
    jx::OffscreenRenderer renderer;
};

TEST_F(ComposedInputs, GradientBackgroundFillsTheCanvasTopToBottom) {
    jx::CanvasBackgroundCache cache;
    jx::LayerStack stack;
    jx::resolveCanvasBackground(cache, stack.background, 1, 0, 0, "", "g28", nullptr, nullptr, 0, 0, -1, nullptr);
    const auto out = composeAndRead(stack);
    EXPECT_TRUE(near(pixelAt(out, 32, 0), rgbOf(jx::kGradientPresets[27].top), 3));
    EXPECT_TRUE(near(pixelAt(out, 32, kSize - 1), rgbOf(jx::kGradientPresets[27].bottom), 3));
}

TEST_F(ComposedInputs, ImageBackgroundCoversTheCanvas) {
    std::vector<uint8_t> image(4 * 4 * 4, 0);
    for (std::size_t i = 0; i < image.size(); i += 4) image[i + 1] = image[i + 3] = 255;
    jx::LayerStack stack;
    stack.background.type = 3;
    stack.background.rgba = image.data();
    stack.background.rgbaWidth = stack.background.rgbaHeight = 4;
    const auto out = composeAndRead(stack);
    EXPECT_EQ(pixelAt(out, 0, 0), (Rgba{0, 255, 0, 255}));
    EXPECT_EQ(pixelAt(out, 63, 63), (Rgba{0, 255, 0, 255}));
}

TEST_F(ComposedInputs, MosaicRegionIsPixelatedFromWhatLiesBeneath) {
    // One-pixel black and white columns: every neighbour differs until cells merge them.
    std::vector<uint8_t> px(std::size_t(kSize) * kSize * 4, 0);
    for (std::size_t i = 0; i < px.size(); i += 4) {
        const uint8_t v = (i / 4) % 2 ? 255 : 0;
        px[i] = px[i + 1] = px[i + 2] = v;
        px[i + 3] = 255;
    }
    jx::LayerStack stack;
    stack.photos.push_back(fullCanvasPhoto(px));
    auto mosaic = regionLayer();
    mosaic.mosaicEnabled = true;
    mosaic.mosaicStyle = 5;     // drawn as squares
    mosaic.mosaicSize = 100.0;  // cells of about 4 pixels at this width
    stack.photos.push_back(mosaic);
    const auto out = composeAndRead(stack);
    const auto sameNeighbours = [&](int x0, int x1) {
        int same = 0;
        for (int x = x0; x < x1; ++x) same += pixelAt(out, x, 32) == pixelAt(out, x + 1, 32);
        return same;
    };
    EXPECT_EQ(sameNeighbours(0, 15), 0);   // outside the region: the columns as they are
    EXPECT_GE(sameNeighbours(17, 46), 15); // inside: cells of one colour each
    for (int x = 17; x < 47; ++x) {
        const Rgba c = pixelAt(out, x, 32);
        EXPECT_TRUE(c == Rgba({0, 0, 0, 255}) || c == Rgba({255, 255, 255, 255})) << "x " << x;  // taken from beneath
    }
}

TEST_F(ComposedInputs, MagnifierShowsTheCapturedPictureEnlargedAboutItsCentre) {
    const auto px = stripes();
    jx::LayerStack stack;
    stack.photos.push_back(fullCanvasPhoto(px));
    auto lens = regionLayer();
    lens.magnifierEnabled = true;
    lens.magnifier.zoomScale = 2.0;
    lens.magnifier.border.reset();
    stack.photos.push_back(lens);
    const auto out = composeAndRead(stack);
    // x 18 lies 14 left of the centre (32): it shows x 25, green; unmagnified it is red.
    EXPECT_TRUE(near(pixelAt(out, 18, 32), {0, 255, 0, 255}, 2));
    EXPECT_TRUE(near(pixelAt(out, 10, 32), {255, 0, 0, 255}, 2));  // outside the lens
}

TEST_F(ComposedInputs, MagnifierOutlineIsDrawnAfterTheCaptureSoTheLensNeverShowsIt) {
    std::vector<uint8_t> red(std::size_t(kSize) * kSize * 4, 0);
    for (std::size_t i = 0; i < red.size(); i += 4) red[i] = red[i + 3] = 255;
    jx::LayerStack stack;
    stack.photos.push_back(fullCanvasPhoto(red));
    auto lens = regionLayer();
    lens.magnifierEnabled = true;
    lens.magnifier.zoomScale = 1.0;  // the lens shows its region unscaled: a captured outline would show in it
    lens.magnifier.maskSVGContent =
        R"(<svg xmlns="http://www.w3.org/2000/svg" viewBox="0 0 100 100"><circle cx="50" cy="50" r="40"/></svg>)";
    lens.magnifier.border = jx::BorderModel{"00FF00FF", 200.0, 0};  // a ring of about 5 px here
    stack.photos.push_back(lens);
    const auto out = composeAndRead(stack);
    std::string row;
    int outline = 0;
    for (int x = 16; x < 48; ++x) {
        const Rgba c = pixelAt(out, x, 32);
        row += std::to_string(c[0]) + "/" + std::to_string(c[1]) + " ";
        outline += c[1] > 128;
        if (x >= 21 && x <= 43) {
            EXPECT_TRUE(near(c, {255, 0, 0, 255}, 2)) << "x " << x << ": " << row;  // inside the lens, under the ring
        }
    }
    EXPECT_GE(outline, 2) << row;  // the outline itself is drawn
}

TEST(ComposedInputsOnScreenWiring, SharedWiringPaintsTheBackgroundAndCapturesTheBackdrop) {
    jx::test::GlTestContext gl;
    ASSERT_TRUE(gl.valid()) << "no OpenGL 3.3 core context";
    gl.makeCanvas(kSize, kSize);
    jx::GpuRasterPrimitive gpu;
    ASSERT_EQ(gpu.init(JX_SHADER_SOURCE_DIR, {}), 0);
    {
        jx::BackdropCapture backdrop;
        jx::PrimitiveCompositorBackend backend(gpu);
        jx::connectCompositorInputs(backend, backdrop);
        backend.setTarget(gl.canvasFbo(), kSize, kSize);
        jx::CanvasBackgroundCache cache;
        jx::LayerStack stack;
        jx::resolveCanvasBackground(cache, stack.background, 1, 0, 0, "", "g28", nullptr, nullptr, 0, 0, -1, nullptr);
        auto lens = regionLayer();
        lens.magnifierEnabled = true;
        lens.magnifier.border.reset();
        stack.photos.push_back(lens);
        ASSERT_EQ(jx::compose(backend, stack), 0);
        EXPECT_TRUE(near(gl.pixel(32, 0), rgbOf(jx::kGradientPresets[27].top), 3));
        EXPECT_NE(backdrop.texture(), 0u);  // the lens read its region through the capture
    }
    gpu.shutdown();
}

} // namespace

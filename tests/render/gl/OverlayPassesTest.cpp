// The overlay passes drawn through the public draws and read back: gaussian
// blur against a CPU reference, circle mask, green key, identity lookup
// table, and the in-place filter on the texture being drawn into.

#include <gtest/gtest.h>

#include <QTemporaryDir>

#include <cmath>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "render/GpuRasterPrimitive.h"
#include "render/fx/FilterLut.h"
#include "render/gl/GlTestContext.h"
#include "support/LogCapture.h"

namespace {

using jx::test::Rgba;
using jx::test::near;

const Rgba kRed{255, 0, 0, 255};
const Rgba kGreen{0, 255, 0, 255};
const Rgba kGrey{40, 40, 40, 255};

std::string show(const Rgba &p) {
    return std::to_string(p[0]) + "," + std::to_string(p[1]) + "," + std::to_string(p[2]) + "," + std::to_string(p[3]);
}

// w x h picture, colour by column: left of `split` is `left`, the rest `right`.
std::vector<uint8_t> columns(int w, int h, int split, Rgba left, Rgba right) {
    std::vector<uint8_t> px;
    px.reserve(std::size_t(w) * h * 4);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            const Rgba &c = x < split ? left : right;
            px.insert(px.end(), c.begin(), c.end());
        }
    return px;
}

// A picture of many colours: red by column, green by row, blue fixed.
std::vector<uint8_t> ramp(int w, int h) {
    std::vector<uint8_t> px;
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            const Rgba c{uint8_t(x * 255 / (w - 1)), uint8_t(y * 255 / (h - 1)), uint8_t((x * 7 + y * 3) % 256), 255};
            px.insert(px.end(), c.begin(), c.end());
        }
    return px;
}

// The shader's kernel: weights exp(-i^2 / 2 sigma^2) for |i| <= min(ceil(3 sigma), 64).
double gaussianEdge(double sigma, int offsetFromEdge) {
    const int radius = int(std::min(std::ceil(3.0 * sigma), 64.0));
    double sum = 0, inside = 0;
    for (int i = -radius; i <= radius; ++i) {
        const double w = std::exp(-0.5 * i * i / (sigma * sigma));
        sum += w;
        if (offsetFromEdge + i < 0) inside += w; // samples left of the edge are white
    }
    return inside / sum;
}

class OverlayPasses : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(gl.valid()) << "no OpenGL 3.3 core context";
        ASSERT_EQ(gpu.init(JX_SHADER_SOURCE_DIR, {}), 0);
    }
    void TearDown() override { gpu.shutdown(); }

    jx::test::GlTestContext gl;
    jx::GpuRasterPrimitive gpu;
};

// Sizes from the blur's own examples: 460 x 460 at amount 10 (sigma 1) and
// 1920 x 1080 at amount 60 (sigma 25.04, kernel capped at 64 texels).
TEST_F(OverlayPasses, GaussianBlurSoftensAnEdgeLikeTheReferenceKernel) {
    const struct {
        int w, h;
        double amount;
        std::vector<int> offsets;
    } cases[] = {
        {460, 460, 10.0, {-3, -1, 0, 1, 2, 4}},
        {1920, 1080, 60.0, {-70, -30, -5, 0, 5, 30, 70}},
    };
    for (const auto &c : cases) {
        gl.makeCanvas(c.w, c.h, {0, 0, 0, 255});
        const int edge = c.w / 2;
        const auto px = columns(c.w, c.h, edge, {255, 255, 255, 255}, {0, 0, 0, 255});
        ASSERT_EQ(gpu.drawRgbaPremulOverlayBlurred(px.data(), c.w, c.h, 0, 0, c.w, c.h, c.w, c.h, {}, 1, c.amount,
                                                   0.5, 0.5),
                  0);
        const double sigma = double(std::max(c.w, c.h)) * c.amount / 4600.0;
        for (int off : c.offsets) {
            const Rgba p = gl.pixel(edge + off, c.h / 2);
            const double expected = 255.0 * gaussianEdge(sigma, off);
            EXPECT_NEAR(p[0], expected, 3.0) << c.w << "x" << c.h << " offset " << off;
        }
    }
}

TEST_F(OverlayPasses, BlurOfAnOffCanvasLayerTouchesOnlyTheCanvas) {
    // Most of a 4000 x 300 layer lies right of a 200 x 100 canvas; only the
    // visible part (plus margin) is processed, and the draw succeeds.
    gl.makeCanvas(200, 100, kGrey);
    const auto px = columns(400, 30, 0, kRed, kRed);
    EXPECT_EQ(gpu.drawRgbaPremulOverlayBlurred(px.data(), 400, 30, 100, 0, 4000, 300, 200, 100, {}, 1, 10.0, 0.5, 0.5),
              0);
    EXPECT_TRUE(near(gl.pixel(150, 50), kRed, 2)) << show(gl.pixel(150, 50));
    EXPECT_TRUE(near(gl.pixel(50, 50), kGrey, 0));
}

TEST_F(OverlayPasses, CentredCircleMaskKeepsTheCentreAndLeavesTheCorner) {
    jx::MaskModel circle;
    circle.type = 3;
    jx::MaskModel inverted = circle;
    inverted.isForward = true;
    const struct {
        const char *what;
        jx::MaskModel mask;
        Rgba centre, corner;
    } cases[] = {
        {"circle", circle, kRed, kGrey},
        {"inverted circle", inverted, kGrey, kRed},
    };
    for (const auto &c : cases) {
        gl.makeCanvas(320, 180, kGrey);
        const auto frame = jx::test::flatFrame(64, 36, 63, 102, 240); // video-range red
        ASSERT_EQ(gpu.drawYuvOverlayMasked(frame, 2, 0, 0, 320, 180, 320, 180, {}, c.mask), 0) << c.what;
        EXPECT_TRUE(near(gl.pixel(160, 90), c.centre, 3)) << c.what << " centre " << show(gl.pixel(160, 90));
        EXPECT_TRUE(near(gl.pixel(2, 2), c.corner, 3)) << c.what << " corner " << show(gl.pixel(2, 2));
    }
}

TEST_F(OverlayPasses, ShapeMasksCutToTheirPictureAndAMissingShapeFallsBack) {
    jx::test::LogCapture log;
    const auto px = columns(8, 8, 8, kRed, kRed);
    jx::MaskModel heart;
    heart.type = 5; // from the shipped mask-shape folder
    jx::MaskModel custom;
    custom.type = jx::kMaskTypeCustomSvg;
    custom.customSVGContent =
        R"(<svg xmlns="http://www.w3.org/2000/svg" viewBox="0 0 10 10"><rect x="3" y="3" width="4" height="4"/></svg>)";
    jx::MaskModel broken = custom;
    broken.customSVGContent = "not svg";
    const struct {
        const char *what;
        jx::MaskModel mask;
        Rgba centre, corner;
    } cases[] = {
        {"heart", heart, kRed, kGrey},
        {"custom square", custom, kRed, kGrey},
        {"unreadable custom shape draws unmasked", broken, kRed, kRed},
    };
    for (const auto &c : cases) {
        gl.makeCanvas(200, 200, kGrey);
        ASSERT_EQ(gpu.drawRgbaPremulOverlayMasked(px.data(), 8, 8, 0, 0, 200, 200, 200, 200, {}, c.mask), 0) << c.what;
        EXPECT_TRUE(near(gl.pixel(100, 100), c.centre, 3)) << c.what << " " << show(gl.pixel(100, 100));
        EXPECT_TRUE(near(gl.pixel(3, 3), c.corner, 3)) << c.what << " " << show(gl.pixel(3, 3));
    }
    EXPECT_EQ(log.count("drawRgbaPremulOverlayMasked: mask shader not loaded or unsupported type=5001"), 1);
}

TEST_F(OverlayPasses, InPlaceMaskKeepsOnlyTheMaskedPartOfTheRectangle) {
    gl.makeCanvas(200, 100, {0, 0, 0, 0});
    const auto px = columns(8, 8, 8, kRed, kRed);
    ASSERT_EQ(gpu.drawRgbaPremulOverlay(px.data(), 8, 8, 0, 0, 200, 100, 200, 100, {}), 0);
    jx::MaskModel circle;
    circle.type = 3;
    circle.radius = 0.2;
    ASSERT_EQ(gpu.applyMaskToRgbaTexture(gl.canvasTexture(), 200, 100, 100, 0, 100, 100, circle, 0.0f, 0, 0), 0);
    EXPECT_TRUE(near(gl.pixel(50, 50), kRed, 1)) << "outside the rectangle untouched";
    EXPECT_TRUE(near(gl.pixel(150, 50), kRed, 3)) << "inside the circle kept";
    EXPECT_EQ(gl.pixel(102, 2), (Rgba{0, 0, 0, 0})) << "outside the circle cleared";
}

TEST_F(OverlayPasses, UnsupportedMaskTypeDrawsUnmasked) {
    gl.makeCanvas(64, 64, kGrey);
    jx::MaskModel none; // type 0
    const auto px = columns(8, 8, 8, kRed, kRed);
    EXPECT_EQ(gpu.drawRgbaPremulOverlayMasked(px.data(), 8, 8, 0, 0, 64, 64, 64, 64, {}, none), 0);
    EXPECT_TRUE(near(gl.pixel(1, 1), kRed, 1));
}

TEST_F(OverlayPasses, GreenKeyRemovesGreenAndKeepsRed) {
    gl.makeCanvas(128, 64, kGrey);
    const auto px = columns(128, 64, 64, kGreen, kRed);
    gpu.setChromaKey(0.0f, 1.0f, 0.0f, 0.5f, 0.0f);
    ASSERT_EQ(gpu.drawRgbaPremulOverlayChromaKey(px.data(), 128, 64, 0, 0, 128, 64, 128, 64, {}), 0);
    EXPECT_TRUE(near(gl.pixel(20, 30), kGrey, 1)) << show(gl.pixel(20, 30));
    EXPECT_TRUE(near(gl.pixel(100, 30), kRed, 1)) << show(gl.pixel(100, 30));

    // The key served one draw: the next draw of the same picture is unkeyed.
    gl.makeCanvas(128, 64, kGrey);
    ASSERT_EQ(gpu.drawRgbaPremulOverlayChromaKey(px.data(), 128, 64, 0, 0, 128, 64, 128, 64, {}), 0);
    EXPECT_TRUE(near(gl.pixel(20, 30), kGreen, 1)) << show(gl.pixel(20, 30));
}

TEST_F(OverlayPasses, GreenKeyOnAYuvFrame) {
    gl.makeCanvas(64, 64, kGrey);
    const auto green = jx::test::flatFrame(32, 32, 173, 42, 26);
    gpu.setChromaKey(0.0f, 1.0f, 0.0f, 0.5f, 0.0f);
    ASSERT_EQ(gpu.drawYuvOverlayChromaKey(green, 2, 0, 0, 64, 64, 64, 64, {}), 0);
    EXPECT_TRUE(near(gl.pixel(32, 32), kGrey, 1)) << show(gl.pixel(32, 32));
}

// A layer zoomed far past the canvas: the key, mask and cutout passes work on
// what is visible, so none of them refuses the frame for its size.
TEST_F(OverlayPasses, PassesOfALayerLargerThanAnyScratchStillDraw) {
    const int x = -4450, y = -4450, side = 9000; // centred on a 100 x 100 canvas
    const auto red = jx::test::flatFrame(64, 64, 63, 102, 240);
    const auto whiteMatte = jx::test::flatFrame(64, 64, 235, 128, 128);
    jx::MaskModel circle;
    circle.type = 3;
    const struct {
        const char *what;
        std::function<int()> draw;
    } cases[] = {
        {"chroma key",
         [&] {
             gpu.setChromaKey(0.0f, 1.0f, 0.0f, 0.5f, 0.0f);
             return gpu.drawYuvOverlayChromaKey(red, 2, x, y, side, side, 100, 100, {});
         }},
        {"mask", [&] { return gpu.drawYuvOverlayMasked(red, 2, x, y, side, side, 100, 100, {}, circle); }},
        {"cutout",
         [&] {
             gpu.setCutoutMatte(&whiteMatte, 0.2f, 0.0f);
             return gpu.drawYuvOverlayCutoutChromaKeyFilteredBlurred(red, 2, x, y, side, side, 100, 100, {}, 0, 0.0,
                                                                     0.5, 0.5, "");
         }},
    };
    for (const auto &c : cases) {
        gl.makeCanvas(100, 100, kGrey);
        EXPECT_EQ(c.draw(), 0) << c.what;
        EXPECT_TRUE(near(gl.pixel(50, 50), kRed, 3)) << c.what << " " << show(gl.pixel(50, 50));
        EXPECT_TRUE(near(gl.pixel(0, 99), kRed, 3)) << c.what << " " << show(gl.pixel(0, 99));
    }
}

// Opacity is applied once, by the outermost pass of a chain.
TEST_F(OverlayPasses, ChainAppliesTheStagedOpacityOnce) {
    gl.makeCanvas(64, 64, {0, 0, 0, 255});
    const auto px = columns(64, 64, 64, kRed, kRed);
    std::array<float, 12> adjust{};
    adjust[0] = 1e-6f; // a no-op adjustment that still runs the filter pass
    gpu.setOpacity(0.5f);
    gpu.setFilter(-1, 1.0f, adjust.data(), nullptr);
    gpu.setChromaKey(0.0f, 1.0f, 0.0f, 0.3f, 0.0f);
    ASSERT_EQ(gpu.drawRgbaPremulOverlayChromaKeyFilteredBlurred(px.data(), 64, 64, 0, 0, 64, 64, 64, 64, {}, 4, 50.0,
                                                                0.5, 0.5, ""),
              0);
    EXPECT_TRUE(near(gl.pixel(32, 32), {128, 0, 0, 255}, 3)) << show(gl.pixel(32, 32));
    // Nothing stays staged for the next draw.
    gl.makeCanvas(64, 64, {0, 0, 0, 255});
    ASSERT_EQ(gpu.drawRgbaPremulOverlay(px.data(), 64, 64, 0, 0, 64, 64, 64, 64, {}), 0);
    EXPECT_TRUE(near(gl.pixel(32, 32), kRed, 1)) << show(gl.pixel(32, 32));
}

class LutFile : public OverlayPasses {
protected:
    // A .cube table of edge 2 whose outputs equal their inputs.
    std::string writeIdentityCube() {
        const std::string path = dir.filePath("identity.cube").toStdString();
        std::ofstream out(path);
        out << "TITLE \"identity\"\nLUT_3D_SIZE 2\n";
        for (int b = 0; b < 2; ++b)
            for (int g = 0; g < 2; ++g)
                for (int r = 0; r < 2; ++r) out << r << ".0 " << g << ".0 " << b << ".0\n";
        return path;
    }
    QTemporaryDir dir;
};

TEST_F(LutFile, IdentityCubeChangesNoPixelByMoreThanOne) {
    const int w = 64, h = 48;
    const auto px = ramp(w, h);
    const std::string cube = writeIdentityCube();
    gl.makeCanvas(w, h, {0, 0, 0, 255});
    gpu.setFilter(0, 1.0f, nullptr, nullptr);
    ASSERT_EQ(gpu.drawRgbaPremulOverlayFiltered(px.data(), w, h, 0, 0, w, h, w, h, {}, cube), 0);
    int worst = 0;
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            const Rgba p = gl.pixel(x, y);
            const uint8_t *e = &px[(std::size_t(y) * w + x) * 4];
            for (int c = 0; c < 3; ++c) worst = std::max(worst, std::abs(int(p[c]) - int(e[c])));
        }
    EXPECT_LE(worst, 1);
}

TEST_F(LutFile, InPlaceFilterReadsACopyOfThePlate) {
    const int w = 64, h = 48;
    const auto px = ramp(w, h);
    gl.makeCanvas(w, h, {0, 0, 0, 0});
    ASSERT_EQ(gpu.drawRgbaPremulOverlay(px.data(), w, h, 0, 0, w, h, w, h, {}), 0);
    const Rgba before = gl.pixel(40, 10);

    const std::string cube = writeIdentityCube();
    gpu.setFilter(0, 1.0f, nullptr, nullptr);
    ASSERT_EQ(gpu.applyFilterToRgbaTexture(gl.canvasTexture(), w, h, cube), 0);
    EXPECT_TRUE(near(gl.pixel(40, 10), before, 1)) << show(gl.pixel(40, 10));

    // Brightness up: every pixel gets brighter, none is left behind.
    std::array<float, 12> adjust{};
    adjust[2] = 60.0f;
    gpu.setFilter(-1, 1.0f, adjust.data(), nullptr);
    ASSERT_EQ(gpu.applyFilterToRgbaTexture(gl.canvasTexture(), w, h, ""), 0);
    EXPECT_GT(gl.pixel(40, 10)[1], before[1] + 20);

    // Nothing staged: nothing to do, texture untouched.
    const Rgba now = gl.pixel(40, 10);
    EXPECT_EQ(gpu.applyFilterToRgbaTexture(gl.canvasTexture(), w, h, ""), -7);
    EXPECT_EQ(gl.pixel(40, 10), now);
}

TEST_F(LutFile, TablesAreCachedByIdOrPathFailuresIncluded) {
    jx::test::LogCapture log;
    jx::FilterLut lut;
    const std::string cube = writeIdentityCube();
    const uint32_t byId = lut.textureFor(7, cube);
    EXPECT_NE(byId, 0u);
    EXPECT_EQ(lut.textureFor(7, "/nowhere/else.cube"), byId) << "an id keeps its first table";
    const std::string missing = dir.filePath("missing.cube").toStdString();
    EXPECT_EQ(lut.textureFor(0, missing), 0u);
    EXPECT_EQ(lut.textureFor(0, missing), 0u);
    EXPECT_EQ(log.count("FilterLut: cannot open .cube"), 1);
    EXPECT_NE(lut.textureFor(0, cube), 0u);
    lut.clear();
}

TEST_F(LutFile, BrokenTableDrawsThePictureUnfiltered) {
    const std::string path = dir.filePath("broken.cube").toStdString();
    std::ofstream(path) << "LUT_3D_SIZE 2\n0 0 0\n";
    gl.makeCanvas(16, 16, kGrey);
    const auto px = columns(16, 16, 16, kRed, kRed);
    gpu.setFilter(0, 1.0f, nullptr, nullptr);
    EXPECT_EQ(gpu.drawRgbaPremulOverlayFiltered(px.data(), 16, 16, 0, 0, 16, 16, 16, 16, {}, path), 0);
    EXPECT_TRUE(near(gl.pixel(8, 8), kRed, 1));
}

} // namespace

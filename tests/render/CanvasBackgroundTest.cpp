// The canvas background without GL: gradient ramps, the blurred copies and
// their sizes, the resolver's choices and reuse, and the cover placement.

#include <gtest/gtest.h>

#include <QImage>
#include <QTemporaryDir>

#include "render/CanvasBackground.h"
#include "support/LogCapture.h"

namespace {

using Bytes = std::vector<uint8_t>;

std::array<int, 4> pixelAt(const Bytes &px, int width, int x, int y) {
    const std::size_t i = (std::size_t(y) * std::size_t(width) + std::size_t(x)) * 4u;
    return {px[i], px[i + 1], px[i + 2], px[i + 3]};
}

jx::VideoFrameYuv420 flatFrame(int w, int h, uint8_t y, uint8_t u, uint8_t v, bool nv12) {
    jx::VideoFrameYuv420 f;
    f.width = w;
    f.height = h;
    f.isNv12 = nv12;
    f.planes[0].assign(std::size_t(w * h), y);
    f.strides[0] = w;
    if (nv12) {
        for (int i = 0; i < (w / 2) * (h / 2); ++i) f.planes[1].insert(f.planes[1].end(), {u, v});
        f.strides[1] = w;
    } else {
        f.planes[1].assign(std::size_t((w / 2) * (h / 2)), u);
        f.planes[2].assign(std::size_t((w / 2) * (h / 2)), v);
        f.strides[1] = f.strides[2] = w / 2;
    }
    return f;
}

TEST(GradientRamp, RowsRunFromTheTopColourToTheBottomColour) {
    const struct {
        const char *id;
        int row;
        std::array<int, 4> expected;
    } cases[] = {
        {"g01", 0, {0, 0, 0, 255}},
        {"g01", 63, {0x43, 0x43, 0x43, 255}},
        {"g01", 32, {34, 34, 34, 255}},
        {"g28", 0, {0xEA, 0x65, 0x65, 255}},
        {"g28", 63, {0xEB, 0xD5, 0x88, 255}},
        {"g15", 21, {0, 0xEC - (0xEC - 0x7A) / 3, 0xBC + (0xDF - 0xBC) / 3, 255}},
    };
    for (const auto &c : cases) {
        Bytes ramp;
        int w = 0, h = 0;
        ASSERT_TRUE(jx::rasterizeGradientPreset(c.id, ramp, w, h)) << c.id;
        EXPECT_EQ(w, 1);
        EXPECT_EQ(h, 64);
        EXPECT_EQ(pixelAt(ramp, 1, 0, c.row), c.expected) << c.id << " row " << c.row;
    }
    Bytes ramp;
    int w = 0, h = 0;
    EXPECT_FALSE(jx::rasterizeGradientPreset("G01", ramp, w, h)) << "ids are case-sensitive";
    EXPECT_FALSE(jx::rasterizeGradientPreset("g29", ramp, w, h));
}

TEST(BackgroundBlur, BoxRadiusFollowsTheBlurSetting) {
    const struct {
        int blur, radius;
    } cases[] = {{0, 0}, {20, 0}, {21, 1}, {50, 2}, {100, 4}, {150, 4}, {-3, 0}};
    for (const auto &c : cases) EXPECT_EQ(jx::backgroundBoxRadius(192, c.blur), c.radius) << c.blur;
}

TEST(BackgroundBlur, CopySizesNeverEnlargeAPictureButDoAFrame) {
    const struct {
        int w, h, blur, outW, outH;
    } cases[] = {
        {4000, 3000, 50, 192, 144},
        {1920, 1080, 0, 960, 540},
        {100, 50, 50, 100, 50},     // smaller than the cap: kept
        {1080, 1920, 40, 108, 192}, // portrait
        {1000, 1, 10, 192, 2},      // at least 2
    };
    for (const auto &c : cases) {
        const Bytes px(std::size_t(c.w) * std::size_t(c.h) * 4u, 200);
        Bytes out, scratch;
        int ow = 0, oh = 0;
        ASSERT_TRUE(jx::downscaleBlurRgba(px.data(), c.w, c.h, c.blur, out, ow, oh, scratch));
        EXPECT_EQ(ow, c.outW) << c.w << "x" << c.h;
        EXPECT_EQ(oh, c.outH) << c.w << "x" << c.h;
        EXPECT_EQ(out.size(), std::size_t(ow) * std::size_t(oh) * 4u);
    }
    // A live frame smaller than the cap is enlarged to it.
    const auto frame = flatFrame(64, 36, 235, 128, 128, false);
    Bytes out, scratch;
    int ow = 0, oh = 0;
    ASSERT_TRUE(jx::yuvFrameToBlurredRgba(frame, 40, out, ow, oh, scratch));
    EXPECT_EQ(ow, 192);
    EXPECT_EQ(oh, 108);
    Bytes none;
    EXPECT_FALSE(jx::downscaleBlurRgba(nullptr, 10, 10, 0, none, ow, oh, scratch));
}

TEST(BackgroundBlur, LiveFramesDecodeWithTheVideoMatrix) {
    // BT.709 video-range red (63, 102, 240) comes back as pure red, planar or
    // NV12; with the BT.601 matrix green would be lifted to about 40.
    for (bool nv12 : {false, true}) {
        const auto frame = flatFrame(32, 18, 63, 102, 240, nv12);
        Bytes out, scratch;
        int ow = 0, oh = 0;
        ASSERT_TRUE(jx::yuvFrameToBlurredRgba(frame, 100, out, ow, oh, scratch));
        const auto p = pixelAt(out, ow, ow / 2, oh / 2);
        EXPECT_NEAR(p[0], 255, 1) << "nv12=" << nv12;
        EXPECT_NEAR(p[1], 0, 1) << "nv12=" << nv12;
        EXPECT_NEAR(p[2], 0, 1) << "nv12=" << nv12;
        EXPECT_EQ(p[3], 255);
    }
    jx::VideoFrameYuv420 shortPlanes = flatFrame(32, 18, 63, 102, 240, false);
    shortPlanes.planes[2].resize(3);
    Bytes out, scratch;
    int ow = 0, oh = 0;
    EXPECT_FALSE(jx::yuvFrameToBlurredRgba(shortPlanes, 10, out, ow, oh, scratch)) << "chroma too short to read";
}

TEST(BackgroundBlur, BoxBlurSmoothsColourAndLeavesAlpha) {
    // A white column on black spreads into its neighbours; alpha stays put.
    Bytes px(9 * 1 * 4, 0);
    for (int x = 0; x < 9; ++x) px[std::size_t(x) * 4 + 3] = uint8_t(10 * x);
    px[4 * 4] = px[4 * 4 + 1] = px[4 * 4 + 2] = 255;
    Bytes scratch;
    jx::boxBlurRgb(px, 9, 1, 1, scratch);
    EXPECT_GT(px[3 * 4], 0);
    EXPECT_LT(px[4 * 4], 255);
    EXPECT_EQ(px[0], 0) << "three passes of radius 1 reach 3 pixels";
    for (int x = 0; x < 9; ++x) EXPECT_EQ(px[std::size_t(x) * 4 + 3], 10 * x);
    // Flat pictures stay flat (window averages at the clipped edges too).
    Bytes flat(5 * 4 * 4, 77);
    jx::boxBlurRgb(flat, 5, 4, 3, scratch);
    EXPECT_EQ(flat, Bytes(5 * 4 * 4, 77));
}

TEST(BackgroundResolve, TypesPointAtTheRightPictures) {
    jx::CanvasBackgroundCache cache;
    jx::CanvasBackgroundDesc desc;
    const std::string none;

    jx::resolveCanvasBackground(cache, desc, 0, 0xAB123456u, 0, none, none, nullptr, nullptr, 0, 0, -1, nullptr);
    EXPECT_EQ(desc.type, 0);
    EXPECT_EQ(desc.color, 0xAB123456u);
    EXPECT_EQ(desc.rgba, nullptr);

    jx::resolveCanvasBackground(cache, desc, 1, 0, 0, none, "g01", nullptr, nullptr, 0, 0, -1, nullptr);
    ASSERT_NE(desc.rgba, nullptr);
    EXPECT_EQ(desc.rgbaWidth, 1);
    EXPECT_EQ(desc.rgbaHeight, 64);
    const uint8_t *ramp = desc.rgba;
    jx::resolveCanvasBackground(cache, desc, 1, 0, 0, none, "g01", nullptr, nullptr, 0, 0, -1, nullptr);
    EXPECT_EQ(desc.rgba, ramp) << "ramps are built once per id";
    jx::resolveCanvasBackground(cache, desc, 1, 0, 0, none, "nope", nullptr, nullptr, 0, 0, -1, nullptr);
    EXPECT_EQ(desc.rgba, nullptr);

    // Blur (2) is drawn as the live frame (4); without blur the frame itself is drawn.
    const auto frame = flatFrame(64, 36, 100, 128, 128, false);
    jx::resolveCanvasBackground(cache, desc, 2, 0, 0, none, none, &frame, nullptr, 0, 0, 5, nullptr);
    EXPECT_EQ(desc.type, 4);
    EXPECT_EQ(desc.frame, &frame);
    EXPECT_EQ(desc.rgba, nullptr);
    EXPECT_EQ(desc.fitMode, 1);

    // A photo clip's picture stands in for the live frame.
    const Bytes photo(40 * 20 * 4, 90);
    jx::resolveCanvasBackground(cache, desc, 4, 0, 30, none, none, nullptr, photo.data(), 40, 20, -1, nullptr);
    EXPECT_EQ(desc.frame, nullptr);
    ASSERT_NE(desc.rgba, nullptr);
    EXPECT_EQ(desc.rgbaWidth, 40);
    EXPECT_EQ(desc.rgbaHeight, 20);
}

TEST(BackgroundResolve, SameFrameKeyAndRadiusReuseTheBlur) {
    jx::CanvasBackgroundCache cache;
    jx::CanvasBackgroundDesc desc;
    const std::string none;
    const std::string clip = "clip-1";
    const std::string other = "clip-2";
    auto frame = flatFrame(64, 36, 100, 128, 128, false);
    jx::resolveCanvasBackground(cache, desc, 4, 0, 40, none, none, &frame, nullptr, 0, 0, 7, &clip);
    ASSERT_NE(desc.rgba, nullptr);
    const int before = desc.rgba[0];

    // Each case changes the frame's pixels: only a rebuilt blur shows it.
    const struct {
        const char *what;
        int blur;
        int64_t key;
        const std::string *source;
        bool rebuilt;
    } cases[] = {
        {"same frame", 40, 7, &clip, false},
        {"other radius", 41, 7, &clip, true},
        {"other frame key", 41, 8, &clip, true},
        {"other clip", 41, 8, &other, true},
        {"export passes no key", 41, -1, nullptr, true},
        {"no key twice", 41, -1, nullptr, true},
    };
    int last = before;
    int luma = 100;
    for (const auto &c : cases) {
        luma += 20;
        frame.planes[0].assign(frame.planes[0].size(), uint8_t(luma));
        jx::resolveCanvasBackground(cache, desc, 4, 0, c.blur, none, none, &frame, nullptr, 0, 0, c.key, c.source);
        ASSERT_NE(desc.rgba, nullptr);
        EXPECT_EQ(desc.rgba[0] != last, c.rebuilt) << c.what;
        last = desc.rgba[0];
    }
}

TEST(BackgroundResolve, ImagesLoadOnceCappedAndFailedLoadsAreRetried) {
    QTemporaryDir dir;
    const std::string big = dir.filePath("big.png").toStdString();
    QImage img(4000, 3000, QImage::Format_RGB32);
    img.fill(Qt::red);
    ASSERT_TRUE(img.save(QString::fromStdString(big)));
    jx::CanvasBackgroundCache cache;
    jx::CanvasBackgroundDesc desc;
    const std::string none;
    jx::resolveCanvasBackground(cache, desc, 3, 0, 0, big, none, nullptr, nullptr, 0, 0, -1, nullptr);
    EXPECT_EQ(desc.rgbaWidth, 1920);
    EXPECT_EQ(desc.rgbaHeight, 1440);
    jx::resolveCanvasBackground(cache, desc, 3, 0, 50, big, none, nullptr, nullptr, 0, 0, -1, nullptr);
    EXPECT_EQ(desc.rgbaWidth, 192);
    EXPECT_EQ(desc.rgbaHeight, 144);
    EXPECT_EQ(cache.images.size(), 1u);

    const std::string missing = dir.filePath("missing.png").toStdString();
    jx::test::LogCapture log;
    for (int i = 0; i < 2; ++i) {
        jx::resolveCanvasBackground(cache, desc, 3, 0, 0, missing, none, nullptr, nullptr, 0, 0, -1, nullptr);
        EXPECT_EQ(desc.rgba, nullptr);
    }
    EXPECT_EQ(log.count("loadBackgroundImage: load failed for"), 2);
}

TEST(BackgroundCover, PicturesCoverTheCanvasCentredAndTurned) {
    const struct {
        const char *what;
        int canvasW, canvasH, picW, picH;
        float rotation;
        jx::PixelRect expected;
        int unrotW, unrotH;
    } cases[] = {
        {"wide picture on portrait", 1080, 1920, 1920, 1440, 0, {-740, 0, 2560, 1920}, 0, 0},
        {"quarter turn", 1920, 1080, 192, 108, 90, {0, -1166, 1920, 3413}, 3413, 1920},
        {"half turn is no swap", 1920, 1080, 192, 108, 180, {0, 0, 1920, 1080}, 0, 0},
        {"minus quarter turn", 1920, 1080, 192, 108, -90, {0, -1166, 1920, 3413}, 3413, 1920},
    };
    for (const auto &c : cases) {
        jx::DrawTransform t;
        t.rotationDeg = c.rotation;
        EXPECT_EQ(jx::backgroundCoverRect(c.canvasW, c.canvasH, c.picW, c.picH, t), c.expected) << c.what;
        EXPECT_EQ(t.unrotatedWidth, c.unrotW) << c.what;
        EXPECT_EQ(t.unrotatedHeight, c.unrotH) << c.what;
    }
}

} // namespace

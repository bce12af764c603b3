// The export's offscreen renderer under a real X server: its own context,
// composed frames read back as RGBA and NV12, the error codes of the
// read-back, and the order in which streamed frames come back.

#include <gtest/gtest.h>

#include <cstdlib>
#include <thread>
#include <vector>

#include "render/ClipPlate.h"
#include "render/Compositor.h"
#include "render/OffscreenRenderer.h"
#include "render/gl/GlTestContext.h"
#include "support/LogCapture.h"

#include <QOpenGLContext>  // after the GL header

namespace {

using jx::test::Rgba;
using jx::test::near;

// Limited-range BT.709 red.
const jx::VideoFrameYuv420 kRed = jx::test::flatFrame(16, 16, 63, 102, 240);

Rgba pixelAt(const std::vector<uint8_t> &rgba, int w, int x, int y) {
    const std::size_t i = (std::size_t(y) * std::size_t(w) + std::size_t(x)) * 4;
    return {rgba[i], rgba[i + 1], rgba[i + 2], rgba[i + 3]};
}

// Sets JX_EXPORT_PBO_SYNC for one scope.
class PboSyncEnv {
public:
    explicit PboSyncEnv(const char *value) { setenv("JX_EXPORT_PBO_SYNC", value, 1); }
    ~PboSyncEnv() { unsetenv("JX_EXPORT_PBO_SYNC"); }
};

// Clears the canvas to an opaque grey that encodes the frame number.
void drawNumberedFrame(jx::OffscreenRenderer &r, int n) {
    jx::CanvasBackgroundDesc bg;
    bg.type = 0;
    bg.color = 0xFF000000u | uint32_t(20 + 30 * n) * 0x010101u;
    r.setCanvasBackground(bg);
    ASSERT_EQ(r.renderClear(), 0);
}

TEST(OffscreenRenderer, RedFrameUnderHalfOpacityBlueOverlayReadsBackBlended) {
    jx::OffscreenRenderer r;
    ASSERT_EQ(r.init(32, 32, JX_SHADER_SOURCE_DIR), 0);
    jx::LayerStack stack;
    jx::VideoLayer base;
    base.yuv = &kRed;
    base.scaleMode = jx::kScaleStretch;
    stack.videos.push_back(base);
    std::vector<uint8_t> blue(16 * 16 * 4);
    for (std::size_t i = 0; i < blue.size(); i += 4) blue[i + 2] = blue[i + 3] = 255;
    jx::PhotoLayer photo;
    photo.pixels = blue.data();
    photo.imgW = photo.imgH = 16;
    photo.width = photo.height = 32;
    photo.opacity = 0.5f;
    stack.photos.push_back(photo);
    ASSERT_EQ(jx::compose(r, stack), 0);
    std::vector<uint8_t> out;
    ASSERT_EQ(r.readRgba(&out), 0);
    ASSERT_EQ(out.size(), 32u * 32u * 4u);
    EXPECT_TRUE(near(pixelAt(out, 32, 16, 16), {128, 0, 127, 255}, 2))
        << int(pixelAt(out, 32, 16, 16)[0]) << "," << int(pixelAt(out, 32, 16, 16)[2]);
    EXPECT_FALSE(QOpenGLContext::currentContext());  // nothing left current
}

TEST(OffscreenRenderer, ReadBackRowsComeTopFirstInRgbaAndNv12) {
    jx::OffscreenRenderer r;
    ASSERT_EQ(r.init(4, 4, JX_SHADER_SOURCE_DIR), 0);
    jx::CanvasBackgroundDesc black;
    black.type = 0;
    r.setCanvasBackground(black);
    ASSERT_EQ(r.renderClear(), 0);
    const uint8_t white[4] = {255, 255, 255, 255};
    ASSERT_EQ(r.renderImageOverlay(white, 1, 1, 0, 0, 4, 2, jx::DrawTransform{}), 0);  // top half
    std::vector<uint8_t> rgba;
    ASSERT_EQ(r.readRgba(&rgba), 0);
    EXPECT_EQ(pixelAt(rgba, 4, 0, 0)[0], 255);
    EXPECT_EQ(pixelAt(rgba, 4, 0, 3)[0], 0);
    std::vector<uint8_t> nv12;
    ASSERT_EQ(r.readNv12(&nv12), 0);
    ASSERT_EQ(nv12.size(), 24u);
    EXPECT_EQ(nv12[0], 235);   // luma row 0: white
    EXPECT_EQ(nv12[12], 16);   // luma row 3: black
    EXPECT_EQ(nv12[16], 128);  // chroma of grey levels is neutral
    EXPECT_EQ(nv12[17], 128);
}

TEST(OffscreenRenderer, Nv12OfATwoByTwoCanvasIsSixBytes) {
    jx::OffscreenRenderer r;
    ASSERT_EQ(r.init(2, 2, JX_SHADER_SOURCE_DIR), 0);
    jx::CanvasBackgroundDesc red;
    red.type = 0;
    red.color = 0xFFFF0000u;
    r.setCanvasBackground(red);
    ASSERT_EQ(r.renderClear(), 0);
    std::vector<uint8_t> nv12;
    ASSERT_EQ(r.readNv12(&nv12), 0);
    // Four luma bytes, then one Cb and one Cr (limited-range BT.709 red).
    const std::vector<uint8_t> expected{63, 63, 63, 63, 102, 240};
    ASSERT_EQ(nv12.size(), 6u);
    for (std::size_t i = 0; i < 6; ++i) EXPECT_NEAR(nv12[i], expected[i], 1) << "byte " << i;
}

TEST(OffscreenRenderer, ReadBackErrorCodes) {
    jx::test::LogCapture log;
    std::vector<uint8_t> out{1, 2, 3};
    jx::OffscreenRenderer idle;
    EXPECT_EQ(idle.readRgba(&out), -1);
    EXPECT_EQ(idle.readNv12(&out), -1);
    EXPECT_EQ(idle.renderClear(), -1);
    EXPECT_TRUE(log.contains("OffscreenRenderer::renderClear: not initialized"));

    jx::OffscreenRenderer odd;
    ASSERT_EQ(odd.init(33, 32, JX_SHADER_SOURCE_DIR), 0);
    ASSERT_EQ(odd.renderClear(), 0);
    EXPECT_EQ(odd.readNv12(&out), -3);
    EXPECT_EQ(odd.readNv12(&out), -3);
    EXPECT_EQ(log.count("OffscreenRenderer::readNv12: canvas 33x32 must be even"), 1);
    EXPECT_EQ(odd.readRgba(&out), 0);  // RGBA keeps working
    EXPECT_EQ(out.size(), 33u * 32u * 4u);
    EXPECT_EQ(odd.readRgba(nullptr), -1);

    jx::OffscreenRenderer r;
    ASSERT_EQ(r.init(8, 8, JX_SHADER_SOURCE_DIR), 0);
    out.assign(3, 7);
    EXPECT_EQ(r.readPlateRgba(nullptr, &out), -2);  // no plate to read
    jx::ClipPlate unallocated;
    EXPECT_EQ(r.readPlateRgba(&unallocated, &out), -2);
    ASSERT_TRUE(r.makeCurrent());
    jx::ClipPlate small;
    ASSERT_EQ(jx::allocPlateGL(small, 4, 4), 0);
    small.allocated = true;
    r.doneCurrent();
    EXPECT_EQ(r.readPlateRgba(&small, &out), -3);
    EXPECT_EQ(out, std::vector<uint8_t>(3, 7));  // untouched
    ASSERT_TRUE(r.makeCurrent());
    glDeleteFramebuffers(1, &small.fbo);
    glDeleteTextures(1, &small.texture);
    r.doneCurrent();
}

TEST(OffscreenRenderer, InitRefusesBadSizesAndStartsOverWhenRepeated) {
    jx::test::LogCapture log;
    jx::OffscreenRenderer r;
    EXPECT_EQ(r.init(0, 720, JX_SHADER_SOURCE_DIR), -1);
    EXPECT_TRUE(log.contains("OffscreenRenderer::init bad size 0x720"));
    ASSERT_EQ(r.init(8, 8, JX_SHADER_SOURCE_DIR), 0);
    ASSERT_EQ(r.init(16, 8, JX_SHADER_SOURCE_DIR), 0);
    EXPECT_TRUE(log.contains("OffscreenRenderer::init called twice; shutting down first"));
    EXPECT_EQ(r.width(), 16);
    EXPECT_TRUE(r.platesReady());
    r.shutdown();
    EXPECT_EQ(r.renderClear(), -1);
    EXPECT_EQ(r.width(), 0);
}

// Streams n numbered frames through the indexed read-back and returns the
// frame numbers delivered, checking each delivered picture is that frame's.
template <typename Read, typename Drain>
std::vector<int64_t> streamFrames(jx::OffscreenRenderer &r, int n, Read read, Drain drain, bool nv12) {
    std::vector<int64_t> order;
    std::vector<uint8_t> out;
    const auto check = [&](int64_t got) {
        order.push_back(got);
        const int level = 20 + 30 * int(got);
        const int expected = nv12 ? int(16 + level * 219.0 / 255.0 + 0.5) : level;
        EXPECT_NEAR(out[0], expected, 1) << "frame " << got;
    };
    for (int i = 0; i < n; ++i) {
        drawNumberedFrame(r, i);
        int64_t got = -2;
        EXPECT_EQ(read(out, i, &got), 0);
        if (got >= 0) check(got);
    }
    int64_t got = -2;
    EXPECT_EQ(drain(out, &got), 0);
    if (got >= 0) check(got);
    got = -2;
    EXPECT_EQ(drain(out, &got), 0);  // nothing is left
    EXPECT_EQ(got, -1);
    return order;
}

TEST(OffscreenRenderer, SoftwareRasteriserReadsSynchronouslyUnlessTold) {
    jx::OffscreenRenderer r;
    ASSERT_EQ(r.init(8, 8, JX_SHADER_SOURCE_DIR), 0);
    ASSERT_TRUE(r.makeCurrent());
    const std::string renderer = reinterpret_cast<const char *>(glGetString(GL_RENDERER));
    r.doneCurrent();
    if (renderer.find("llvmpipe") == std::string::npos) GTEST_SKIP() << "not a software rasteriser: " << renderer;
    EXPECT_FALSE(r.rgbaRingEngaged());
    PboSyncEnv env("0");
    ASSERT_EQ(r.init(8, 8, JX_SHADER_SOURCE_DIR), 0);
    EXPECT_TRUE(r.rgbaRingEngaged());
}

TEST(OffscreenRenderer, StreamedFramesComeBackExactlyOnceInOrder) {
    const std::vector<int64_t> all{0, 1, 2, 3, 4};
    for (const char *sync : {"0", "1"}) {
        PboSyncEnv env(sync);
        jx::OffscreenRenderer r;
        ASSERT_EQ(r.init(8, 8, JX_SHADER_SOURCE_DIR), 0);
        EXPECT_EQ(r.rgbaRingEngaged(), sync[0] == '0');
        const auto rgba = streamFrames(
            r, 5, [&](auto &out, int64_t i, int64_t *got) { return r.readRgba(&out, i, got); },
            [&](auto &out, int64_t *got) { return r.drainRgba(&out, got); }, false);
        EXPECT_EQ(rgba, all) << "JX_EXPORT_PBO_SYNC=" << sync;
        const auto nv12 = streamFrames(
            r, 5, [&](auto &out, int64_t i, int64_t *got) { return r.readNv12(&out, i, got); },
            [&](auto &out, int64_t *got) { return r.drainNv12(&out, got); }, true);
        EXPECT_EQ(nv12, all) << "JX_EXPORT_PBO_SYNC=" << sync;
    }
}

TEST(OffscreenRenderer, SingleFrameStreamIsDeliveredByTheDrain) {
    PboSyncEnv env("0");
    jx::OffscreenRenderer r;
    ASSERT_EQ(r.init(8, 8, JX_SHADER_SOURCE_DIR), 0);
    const auto order = streamFrames(
        r, 1, [&](auto &out, int64_t i, int64_t *got) { return r.readRgba(&out, i, got); },
        [&](auto &out, int64_t *got) { return r.drainRgba(&out, got); }, false);
    EXPECT_EQ(order, std::vector<int64_t>{0});
}

TEST(OffscreenRenderer, RendersOnAWorkerWhileTheApplicationThreadWaits) {
    jx::OffscreenRenderer r;
    ASSERT_EQ(r.prepareContext(), 0);
    int initRc = -100, clearRc = -100, readRc = -100;
    std::vector<uint8_t> out;
    // The application thread blocks in join: nothing on the worker may wait for it.
    std::thread worker([&] {
        initRc = r.init(8, 8, JX_SHADER_SOURCE_DIR);
        drawNumberedFrame(r, 2);
        clearRc = 0;
        readRc = r.readRgba(&out);
        r.shutdown();
    });
    worker.join();
    EXPECT_EQ(initRc, 0);
    EXPECT_EQ(clearRc, 0);
    EXPECT_EQ(readRc, 0);
    ASSERT_FALSE(out.empty());
    EXPECT_EQ(out[0], 80);
}

TEST(OffscreenRenderer, InitOnAWorkerWithoutAPreparedContextFailsAtOnce) {
    jx::test::LogCapture log;
    jx::OffscreenRenderer r;
    int rc = 0;
    std::thread worker([&] { rc = r.init(8, 8, JX_SHADER_SOURCE_DIR); });
    worker.join();
    EXPECT_EQ(rc, -2);
    EXPECT_TRUE(log.contains("no context prepared on the application thread"));
}

} // namespace

namespace {

TEST(OffscreenRenderer, RedFrameUnderHalfOpacityBluePhotoPlateReadsBackBlended) {
    jx::OffscreenRenderer r;
    ASSERT_EQ(r.init(32, 32, JX_SHADER_SOURCE_DIR), 0);
    std::vector<uint8_t> blue(16 * 16 * 4);
    for (std::size_t i = 0; i < blue.size(); i += 4) blue[i + 2] = blue[i + 3] = 255;
    jx::PlateLook look;
    look.plateRect = {0, 0, 32, 32};
    look.opacity = 0.5f;
    const jx::ClipPlate *plate = r.paintClipPlateRgba(blue.data(), 16, 16, look);
    ASSERT_NE(plate, nullptr);
    std::vector<uint8_t> platePixels;
    ASSERT_EQ(r.readPlateRgba(plate, &platePixels), 0);
    EXPECT_TRUE(near(pixelAt(platePixels, 32, 5, 5), {0, 0, 128, 128}, 1));  // premultiplied half blue

    jx::LayerStack stack;
    jx::VideoLayer base;
    base.yuv = &kRed;
    base.scaleMode = jx::kScaleStretch;
    stack.videos.push_back(base);
    jx::PhotoLayer photo;
    photo.pixels = blue.data();
    photo.imgW = photo.imgH = 16;
    photo.width = photo.height = 32;
    photo.plate = plate;
    stack.photos.push_back(photo);
    ASSERT_EQ(jx::compose(r, stack), 0);
    std::vector<uint8_t> out;
    ASSERT_EQ(r.readRgba(&out), 0);
    EXPECT_TRUE(near(pixelAt(out, 32, 16, 16), {128, 0, 127, 255}, 2))
        << int(pixelAt(out, 32, 16, 16)[0]) << "," << int(pixelAt(out, 32, 16, 16)[2]);
    r.releaseFramePlates();
}

TEST(OffscreenRenderer, PlatesRunOutAfterEightUntilTheFrameReleasesThem) {
    jx::test::LogCapture log;
    jx::OffscreenRenderer r;
    ASSERT_EQ(r.init(8, 8, JX_SHADER_SOURCE_DIR), 0);
    const uint8_t px[4] = {255, 255, 255, 255};
    jx::PlateLook look;
    look.plateRect = {0, 0, 8, 8};
    for (int i = 0; i < 8; ++i) ASSERT_NE(r.paintClipPlateRgba(px, 1, 1, look), nullptr) << i;
    EXPECT_EQ(r.paintClipPlateRgba(px, 1, 1, look), nullptr);
    EXPECT_TRUE(log.contains("OffscreenRenderer::paintClipPlateRgba: pool exhausted"));
    EXPECT_EQ(r.paintClipPlate(jx::VideoFrameYuv420{}, 0, look, nullptr, nullptr), nullptr);  // invalid source
    r.releaseFramePlates();
    EXPECT_NE(r.paintClipPlate(kRed, 0, look, nullptr, nullptr), nullptr);
}

} // namespace

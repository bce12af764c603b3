// The cover's GPU effect bake with the real offscreen renderer under X.

#include <gtest/gtest.h>

#include <QCoreApplication>

#include <future>

#include "session/CoverFxGpu.h"
#include "session/EditorSession.h"

namespace {

// A frame of one colour: (Y, U, V) = (81, 90, 240) is red in limited-range BT.601/709.
jx::VideoFrameYuv420 solidFrame(int w, int h, uint8_t y, uint8_t u, uint8_t v) {
    jx::VideoFrameYuv420 f;
    f.width = w;
    f.height = h;
    f.planes[0].assign(size_t(w) * h, y);
    f.planes[1].assign(size_t(w / 2) * (h / 2), u);
    f.planes[2].assign(size_t(w / 2) * (h / 2), v);
    f.strides = {w, w / 2, w / 2};
    return f;
}

} // namespace

TEST(CoverFxGpuBake, PaintsTheLayerIntoACanvasSizedPictureAndReinitialisesOnlyOnResize) {
    jx::EditorSession session(nullptr);
    jx::CoverFxGpu &gpu = *session.coverFxGpu();
    const jx::VideoFrameYuv420 frame = solidFrame(32, 32, 81, 90, 240);
    jx::ClipFxParams fx;
    fx.frame = &frame;  // no effect: the plain picture
    jx::CoverFxGpu::BakeRequest r;
    r.frame = &frame;
    r.fx = &fx;
    r.destRect = {16, 16, 32, 32};
    const auto bake = [&](int w, int h) {
        return std::async(std::launch::async, [&, w, h] { return gpu.bakeFx(w, h, r); }).get();
    };
    const QImage a = bake(64, 64);
    ASSERT_FALSE(a.isNull());
    EXPECT_EQ(a.size(), QSize(64, 64));
    const QColor inside(a.pixel(32, 32));
    EXPECT_GT(inside.red(), 200);
    EXPECT_LT(inside.green(), 60);
    EXPECT_EQ(qAlpha(a.pixel(2, 2)), 0) << "outside the layer the plate is clear";
    ASSERT_FALSE(bake(64, 64).isNull());
    EXPECT_EQ(gpu.rendererInitCount(), 1);
    ASSERT_FALSE(bake(48, 32).isNull());
    EXPECT_EQ(gpu.rendererInitCount(), 2);
}

TEST(CoverFxGpuBake, FillCoversTheRectangleAndFitLetterboxesAWidePicture) {
    jx::EditorSession session(nullptr);
    jx::CoverFxGpu &gpu = *session.coverFxGpu();
    const jx::VideoFrameYuv420 wide = solidFrame(64, 16, 81, 90, 240); // 4:1 into a square
    jx::ClipFxParams fx;
    fx.frame = &wide;
    for (const int fill : {0, 1}) {
        SCOPED_TRACE(fill ? "fill" : "fit");
        jx::CoverFxGpu::BakeRequest r;
        r.frame = &wide;
        r.fx = &fx;
        r.fill = fill;
        r.destRect = {16, 16, 32, 32};
        const QImage a = std::async(std::launch::async, [&] { return gpu.bakeFx(64, 64, r); }).get();
        ASSERT_FALSE(a.isNull());
        EXPECT_GT(QColor(a.pixel(32, 32)).red(), 200) << "the middle of the rectangle shows the picture";
        // Near the rectangle's top edge: covered when filling, the bar when fitting.
        EXPECT_EQ(qAlpha(a.pixel(32, 19)) > 0, fill == 1);
    }
}

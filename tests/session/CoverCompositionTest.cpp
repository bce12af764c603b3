// One-off cover frames and the CPU cover composition, on generated media.

#include <gtest/gtest.h>

#include "project/CompositionLayer.h"
#include "session/CoverComposition.h"
#include "session/CoverFrames.h"
#include "session/SessionTestUtil.h"
#include "support/MediaFixtures.h"

namespace jx::test {
namespace {

std::filesystem::path solidVideo(const std::string &name, const std::string &color) {
    const auto path = privateHome() / name;
    if (!std::filesystem::exists(path))
        runFfmpeg({"-f", "lavfi", "-i", "color=c=" + color + ":s=320x240:r=30:d=1", "-c:v", "libx264", "-pix_fmt",
                   "yuv420p", path.string()});
    return path;
}

std::filesystem::path solidPng(const std::string &name, const std::string &color) {
    const auto path = privateHome() / name;
    if (!std::filesystem::exists(path))
        runFfmpeg({"-f", "lavfi", "-i", "color=c=" + color + ":s=64x64", "-frames:v", "1", path.string()});
    return path;
}

bool near(QColor a, QColor b, int tolerance = 12) {
    return std::abs(a.red() - b.red()) <= tolerance && std::abs(a.green() - b.green()) <= tolerance &&
           std::abs(a.blue() - b.blue()) <= tolerance;
}

TEST(CoverFrames, DecodeSizeFitsTheSourceAspectOnEvenSides) {
    struct Case {
        int srcW, srcH, targetW, targetH, w, h;
    };
    for (const Case c : {Case{1920, 1080, 1080, 1920, 1080, 608}, Case{1920, 1080, 1000, 563, 1000, 562},
                         Case{1920, 1080, 672, 320, 568, 320}, Case{0, 0, 3, 1, 2, 2}}) {
        int w = 0, h = 0;
        cover::fittedDecodeSize(c.srcW, c.srcH, c.targetW, c.targetH, &w, &h);
        EXPECT_EQ(w, c.w) << c.srcW << "x" << c.srcH << " into " << c.targetW << "x" << c.targetH;
        EXPECT_EQ(h, c.h);
    }
}

TEST(CoverFrames, CropCutsTheFractionsAndIgnoresNearWholeCrops) {
    QImage image(100, 100, QImage::Format_RGB888);
    image.fill(Qt::white);
    CropRectF almost;
    almost.left = 0.0002;
    almost.bottom = 0.9999;
    almost.angle = 0.0001;
    EXPECT_EQ(cover::applyCropToRaw(image, almost).size(), QSize(100, 100));
    CropRectF centre;
    centre.left = centre.top = 0.25;
    centre.right = centre.bottom = 0.75;
    EXPECT_EQ(cover::applyCropToRaw(image, centre).size(), QSize(50, 50));
}

TEST(CoverFrames, ClipFramesDecodeAtTheStartForNegativeTimesAndFailCleanly) {
    const auto red = solidVideo("cover_red.mp4", "red");
    cover::RawClipFrameRequest request;
    request.path = red.string();
    request.sourceUs = -500'000;
    request.width = 160;
    request.height = 120;
    const QImage image = cover::decodeRawClipFrameSync(request);
    ASSERT_EQ(image.size(), QSize(160, 120));
    EXPECT_TRUE(near(image.pixelColor(80, 60), QColor(255, 0, 0)));
    request.path = (privateHome() / "missing.mp4").string();
    EXPECT_TRUE(cover::decodeRawClipFrameSync(request).isNull());
}

TEST(CoverComposition, BlendModesMapToPainterModes) {
    EXPECT_EQ(cover::coverCompositionMode(0), QPainter::CompositionMode_SourceOver);
    EXPECT_EQ(cover::coverCompositionMode(2), QPainter::CompositionMode_Multiply);
    EXPECT_EQ(cover::coverCompositionMode(11), QPainter::CompositionMode_Exclusion);
    EXPECT_EQ(cover::coverCompositionMode(13), QPainter::CompositionMode_SourceOver);
    EXPECT_EQ(cover::coverCompositionMode(16), QPainter::CompositionMode_SourceOver);
    QImage image(8, 8, QImage::Format_RGB888);
    EXPECT_EQ(cover::blurByDownscale(image, 1.0).cacheKey(), image.cacheKey()) << "factor 1 is no blur";
}

TEST(CoverComposition, BaseClipFillsTheCanvasAndAnOverlayDrawsOverIt) {
    const auto red = solidVideo("cover_red.mp4", "red");
    const auto blue = solidPng("cover_blue.png", "blue");
    CompositionFrame frame;
    frame.timeUs = 100'000;
    CompositionLayer base;
    base.kind = kLayerKindVideo;
    base.sourcePath = red.string();
    base.startUs = 0;
    base.endUs = 1'000'000;
    base.sourceEndUs = 1'000'000;
    base.zOrder = 0;
    base.scaleMode = 1001;
    frame.layers.push_back(base);

    QImage image = cover::composeCoverFrame(frame, 640, 480, 320, 240);
    ASSERT_EQ(image.size(), QSize(320, 240));
    EXPECT_EQ(image.format(), QImage::Format_ARGB32_Premultiplied);
    EXPECT_TRUE(near(image.pixelColor(160, 120), QColor(255, 0, 0)));
    EXPECT_TRUE(near(image.pixelColor(2, 2), QColor(255, 0, 0))) << "fill covers the corners";

    CompositionLayer overlay = base;
    overlay.kind = kLayerKindPhoto;
    overlay.sourcePath = blue.string();
    overlay.zOrder = 1;
    overlay.isMainTrackPhoto = false;
    overlay.transform.pipBaseRectVersion = 2;
    overlay.scaleMode = 1000;
    frame.layers.push_back(overlay);
    image = cover::composeCoverFrame(frame, 640, 480, 320, 240);
    int blueish = 0;
    for (int y = 0; y < 240; y += 8)
        for (int x = 0; x < 320; x += 8)
            blueish += near(image.pixelColor(x, y), QColor(0, 0, 255)) ? 1 : 0;
    EXPECT_GT(blueish, 10) << "the overlay is drawn";

    // An overlay-lane video alone has no base: drawn over black, no background.
    CompositionFrame lonely;
    lonely.timeUs = 100'000;
    CompositionLayer pip = base;
    pip.zOrder = 2;
    pip.transform.pipBaseRectVersion = 1;
    lonely.layers.push_back(pip);
    image = cover::composeCoverFrame(lonely, 640, 480, 320, 240);
    ASSERT_FALSE(image.isNull());
    int black = 0;
    for (int y = 0; y < 240; y += 8)
        for (int x = 0; x < 320; x += 8)
            black += near(image.pixelColor(x, y), QColor(0, 0, 0)) ? 1 : 0;
    EXPECT_GT(black, 10) << "the corner square leaves black around it";
}

TEST(CoverComposition, SessionComposesOnlyWithAProjectAndAVisualLayer) {
    const auto red = solidVideo("cover_red.mp4", "red");
    TempDir dir;
    EditorSession session(nullptr);
    EXPECT_TRUE(session.composeCoverAtUs(0, 64, 64).isNull()) << "no project";
    session.newProject(QString::fromStdString((dir / "P").string()));
    VideoSlice clip = makeSlice("red", 0, 1'000'000);
    clip.mediaInfo.imagePath = red.string();
    clip.mediaInfo.durationUs = 1'000'000;
    session.project().addVideoSlice(clip);
    session.refreshDurationAndClampPlayhead();
    session.rebuildCompositionSnapshot();
    const QImage image = session.composeCoverAtUs(500'000, 64, 64);
    ASSERT_EQ(image.size(), QSize(64, 64));
    EXPECT_TRUE(near(image.pixelColor(32, 32), QColor(255, 0, 0)));
    EXPECT_TRUE(session.composeCoverAtUs(5'000'000, 64, 64).isNull()) << "nothing visible there";
    EXPECT_TRUE(session.composeCoverAtUs(500'000, 0, 64).isNull());
    EXPECT_EQ(session.decodeSliceFrameSync(clip, 0, 64, 48).size(), QSize(64, 48));
}

} // namespace
} // namespace jx::test

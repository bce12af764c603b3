// The cover composed by the shared frame builder on the cover worker's
// offscreen renderer under X: the base choice, the picture's size and
// format, a null picture where nothing is visible, and one renderer set-up
// per picture size.

#include <gtest/gtest.h>

#include "project/CompositionLayer.h"
#include "session/CoverFxGpu.h"
#include "session/SessionTestUtil.h"
#include "support/MediaFixtures.h"

namespace jx::test {
namespace {

std::filesystem::path solidPng(const std::string &name, const std::string &color) {
    const auto path = privateHome() / name;
    if (!std::filesystem::exists(path))
        runFfmpeg({"-f", "lavfi", "-i", "color=c=" + color + ":s=64x64", "-frames:v", "1", path.string()});
    return path;
}

// The renderer's limited-range conversion reads x264's pure red as (255, 24, 0).
::testing::AssertionResult colourNear(const QImage &image, QPoint at, QColor want, int tolerance = 28) {
    const QColor got = image.pixelColor(at);
    if (std::abs(got.red() - want.red()) <= tolerance && std::abs(got.green() - want.green()) <= tolerance &&
        std::abs(got.blue() - want.blue()) <= tolerance)
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "at (" << at.x() << "," << at.y() << ") got " << got.red() << ","
                                         << got.green() << "," << got.blue() << " want " << want.red() << ","
                                         << want.green() << "," << want.blue();
}

CompositionLayer videoLayer(const std::filesystem::path &path, int zOrder) {
    CompositionLayer layer;
    layer.kind = kLayerKindVideo;
    layer.sourcePath = path.string();
    layer.sliceUuid = "clip-" + std::to_string(zOrder);
    layer.startUs = 0;
    layer.endUs = 1'000'000;
    layer.sourceEndUs = 1'000'000;
    layer.zOrder = zOrder;
    layer.scaleMode = kScaleModeFill;
    layer.transform.pipBaseRectVersion = 2; // overlays fill the canvas like the base
    return layer;
}

CompositionLayer photoLayer(const std::filesystem::path &path, int zOrder) {
    CompositionLayer layer = videoLayer(path, zOrder);
    layer.kind = kLayerKindPhoto;
    return layer;
}

// The layers composed at 320 x 240 at 0.1 s on the session's cover worker.
QImage compose(EditorSession &session, std::vector<CompositionLayer> layers) {
    FrameDescription d;
    d.width = 320;
    d.height = 240;
    d.layers = std::move(layers);
    return session.coverFxGpu()->composeFrame(std::move(d), 100'000);
}

TEST(CoverCompose, TheSessionComposesOnlyWithAProjectAndAVisualLayer) {
    const auto red = makeSolidVideoFixture("cover_red.mp4", "red");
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
    EXPECT_EQ(image.format(), QImage::Format_ARGB32_Premultiplied);
    EXPECT_TRUE(colourNear(image, {32, 32}, Qt::red));
    EXPECT_TRUE(session.composeCoverAtUs(5'000'000, 64, 64).isNull()) << "nothing visible there";
    EXPECT_TRUE(session.composeCoverAtUs(500'000, 0, 64).isNull());
    EXPECT_EQ(session.decodeSliceFrameSync(clip, 0, 64, 48).size(), QSize(64, 48));
}

TEST(CoverCompose, TheBaseIsTheMainTrackClipAndOverlaysDrawInLaneOrder) {
    EditorSession session(nullptr);
    const CompositionLayer base = videoLayer(makeSolidVideoFixture("cover_red.mp4", "red"), 0);
    QImage image = compose(session, {base});
    ASSERT_EQ(image.size(), QSize(320, 240));
    EXPECT_TRUE(colourNear(image, {160, 120}, Qt::red));
    EXPECT_TRUE(colourNear(image, {2, 2}, Qt::red)) << "fill covers the corners";

    // A first video on an overlay lane is no base: it brings no background.
    CompositionLayer pip = base;
    pip.zOrder = 2;
    pip.scaleMode = kScaleModeFit;
    pip.transform.scale = 0.5;
    pip.background.type = int(BackgroundType::SolidColor);
    pip.background.color = 0xFFFFFFFFu;
    image = compose(session, {pip});
    EXPECT_TRUE(colourNear(image, {160, 120}, Qt::red));
    EXPECT_TRUE(colourNear(image, {4, 4}, Qt::black)) << "no canvas background without a base";
    pip.zOrder = 0;
    EXPECT_TRUE(colourNear(compose(session, {pip}), {4, 4}, Qt::white)) << "the base brings its background";

    // Equal lane orders keep videos below photos; a higher lane goes on top.
    const CompositionLayer video = videoLayer(makeSolidVideoFixture("cover_red.mp4", "red"), 1);
    const CompositionLayer photo = photoLayer(solidPng("cover_blue.png", "blue"), 1);
    EXPECT_TRUE(colourNear(compose(session, {photo, video}), {160, 120}, Qt::blue));
    CompositionLayer higher = video;
    higher.zOrder = 2;
    EXPECT_TRUE(colourNear(compose(session, {photo, higher}), {160, 120}, Qt::red));
}

TEST(CoverCompose, TheRendererIsSetUpOncePerPictureSize) {
    EditorSession session(nullptr);
    const CompositionLayer base = videoLayer(makeSolidVideoFixture("cover_red.mp4", "red"), 0);
    CoverFxGpu &gpu = *session.coverFxGpu();
    ASSERT_FALSE(compose(session, {base}).isNull());
    ASSERT_FALSE(compose(session, {base}).isNull());
    EXPECT_EQ(gpu.rendererInitCount(), 1);
    FrameDescription other;
    other.width = 48;
    other.height = 32;
    other.layers = {base};
    EXPECT_EQ(gpu.composeFrame(other, 100'000).size(), QSize(48, 32));
    EXPECT_EQ(gpu.rendererInitCount(), 2);
}

} // namespace
} // namespace jx::test

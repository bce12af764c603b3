#include <gtest/gtest.h>

#include "core/MediaSourceCache.h"
#include "export/ExportFrameBuilder.h"
#include "export/ExportTransitionTypes.h"
#include "support/MediaFixtures.h"
#include "support/TestEnvironment.h"

using namespace jx;

namespace {

constexpr int kW = 320, kH = 180;

ExportSegment video(const std::string &path, const std::string &id, int64_t start, int64_t end, int z = 0)
{
    ExportSegment s;
    s.kind = kLayerKindVideo;
    s.sourcePath = path;
    s.sliceUuid = id;
    s.startUs = start;
    s.endUs = end;
    s.sourceEndUs = end - start;
    s.zOrder = z;
    return s;
}

ExportConfig frameConfig()
{
    ExportConfig c;
    c.width = kW;
    c.height = kH;
    c.fps = 30;
    return c;
}

std::string clipPath()
{
    return test::makeVideoFixture("builder_clip.mp4", {.seconds = 2.0, .width = kW, .height = kH, .withAudio = false})
        .string();
}

} // namespace

TEST(ExportFrameBuilder, CrossTransitionShowsOneSideOfTheJunctionInTheVideoList)
{
    registerExportTransitionShaders();
    ExportConfig c = frameConfig();
    c.segments = {video("a.mp4", "a", 0, 1000000), video("b.mp4", "b", 1000000, 2000000)};
    // The windows overlap both clips, as the junction's transition does.
    c.segments[0].endUs = 1500000;
    c.segments[1].startUs = 500000;
    TransitionWindow w;
    w.startUs = 500000;
    w.endUs = 1500000;
    w.type = 3;
    w.fromSliceUuid = "a";
    w.toSliceUuid = "b";
    c.transitions = {w};
    MediaSourceCache cache;
    ExportFrameBuilder builder(c, &cache);
    FrameLists lists;
    builder.prepare(999999, &lists);
    EXPECT_EQ(lists.videos, (std::vector<int32_t>{0}));
    builder.prepare(1000000, &lists);
    EXPECT_EQ(lists.videos, (std::vector<int32_t>{1}));
    c.transitions[0].type = 987654; // a type the registry does not know
    ExportFrameBuilder unknown(c, &cache);
    unknown.prepare(1000000, &lists);
    EXPECT_EQ(lists.videos, (std::vector<int32_t>{0, 1}));
}

TEST(ExportFrameBuilder, OverlayOnlyTimelineGetsTheBlackBaseAndACornerSquare)
{
    ExportConfig c = frameConfig();
    c.segments = {video(clipPath(), "p", 0, 1000000, 1)};
    c.segments[0].background.color = 0xFF112233u;
    MediaSourceCache cache;
    ExportFrameBuilder builder(c, &cache);
    FrameLists lists;
    LayerStack stack;
    builder.prepare(0, &lists);
    builder.build(0, lists, &stack);
    ASSERT_EQ(stack.videos.size(), 2u);
    EXPECT_EQ(stack.videos[0].yuv, &builder.blackFrame());
    const VideoLayer &pip = stack.videos[1];
    ASSERT_NE(pip.yuv, &builder.blackFrame());
    // The legacy default place: a square in the top right corner, the 16:9
    // picture fitted inside it.
    EXPECT_GT(pip.x, kW / 2);
    EXPECT_LT(pip.y, kH / 4);
    EXPECT_EQ(pip.width, 80);
    EXPECT_EQ(pip.height, 45);
    // The canvas takes the first video's background.
    EXPECT_EQ(stack.background.type, 0);
    EXPECT_EQ(stack.background.color, 0xFF112233u);
}

TEST(ExportFrameBuilder, PlacementFollowsQuarterTurnsAndMainTrackPhotos)
{
    CropRectF crop{0.1, 0.2, 0.9, 1.0, 0.0};
    const std::pair<int, std::array<float, 4>> turns[] = {{1, {0.2f, 0.1f, 1.0f, 0.9f}},
                                                          {3, {0.0f, 0.1f, 0.8f, 0.9f}},
                                                          {2, {0.1f, 0.2f, 0.9f, 1.0f}}};
    for (const auto &[step, want] : turns) {
        const auto got = detail::cropForQuarterTurns(crop, step);
        for (int i = 0; i < 4; ++i) EXPECT_NEAR(got[i], want[i], 1e-6) << step << " " << i;
    }
    EXPECT_EQ(detail::rotatedBoundingBox({0, 0, 100, 50}, 90.0), (PixelRect{25, -25, 50, 100}));

    // A main-track photo under a video: the video becomes an overlay over a
    // black placeholder and the photo is the canvas base.
    const auto photoPath = test::makeImageFixture("builder_photo.png", 64, 36);
    ExportConfig c = frameConfig();
    ExportSegment photo;
    photo.kind = kLayerKindPhoto;
    photo.sourcePath = photoPath.string();
    photo.isMainTrackPhoto = true;
    photo.endUs = 1000000;
    c.segments = {photo, video(clipPath(), "v", 0, 1000000, 0)};
    MediaSourceCache cache;
    ExportFrameBuilder builder(c, &cache);
    FrameLists lists;
    LayerStack stack;
    builder.prepare(0, &lists);
    builder.build(0, lists, &stack);
    ASSERT_EQ(stack.videos.size(), 2u);
    EXPECT_EQ(stack.videos[0].yuv, &builder.blackFrame());
    EXPECT_EQ(stack.videos[0].width, 0);
    ASSERT_EQ(stack.photos.size(), 1u);
    EXPECT_TRUE(stack.photos[0].isCanvasBase);
}

TEST(ExportFrameBuilder, KeyframesAnimateTheWorkingCopyOnly)
{
    ExportConfig c = frameConfig();
    ExportSegment s = video("a.mp4", "a", 1000000, 3000000);
    Keyframe k0, k1;
    k0.timeOffsetUs = 0;
    k0.alpha = 1.0;
    k1.timeOffsetUs = 2000000;
    k1.alpha = 0.0;
    s.keyframeContext.keyframeArray = {k0, k1};
    c.segments = {s};
    MediaSourceCache cache;
    ExportFrameBuilder builder(c, &cache);
    FrameLists lists;
    builder.prepare(2000000, &lists);
    EXPECT_NEAR(builder.working()[0].opacity, 0.5f, 0.05f);
    EXPECT_EQ(c.segments[0].opacity, 1.0f);
    builder.prepare(1000000, &lists);
    EXPECT_NEAR(builder.working()[0].opacity, 1.0f, 1e-3);
}

TEST(ExportFrameBuilder, TitleDecorationsCoverTheCanvas)
{
    ExportSegment text;
    text.kind = kLayerKindText;
    text.text = "Title";
    text.endUs = 1000000;
    text.backgroundColor = 0xFF00FF00u;
    ExportConfig c = frameConfig();
    auto build = [&](int titleType, bool background) {
        text.titleType = titleType;
        text.backgroundEnabled = background;
        c.segments = {text};
        MediaSourceCache cache;
        ExportFrameBuilder builder(c, &cache);
        FrameLists lists;
        LayerStack stack;
        builder.prepare(0, &lists);
        builder.build(0, lists, &stack);
        std::vector<std::pair<int, std::vector<uint8_t>>> out; // (width, pixels) per layer
        for (const auto &l : stack.texts)
            out.emplace_back(l.width, std::vector<uint8_t>(l.pixels, l.pixels + size_t(l.imgW) * l.imgH * 4));
        return out;
    };
    auto alphaAt = [](const std::vector<uint8_t> &px, int x, int y) { return px[(size_t(y) * kW + x) * 4 + 3]; };
    // Letterbox: bars of (180 - 320 / 2.5) / 2 = 26 rows, drawn below the text.
    auto layers = build(20, false);
    ASSERT_EQ(layers.size(), 2u);
    EXPECT_EQ(layers[0].first, kW);
    EXPECT_EQ(alphaAt(layers[0].second, 10, 25), 255);
    EXPECT_EQ(alphaAt(layers[0].second, 10, 26), 0);
    EXPECT_EQ(alphaAt(layers[0].second, 10, 154), 255);
    // Frame border of 0.12 x 180 = 21.6 pixels.
    layers = build(19, false);
    ASSERT_EQ(layers.size(), 2u);
    EXPECT_EQ(alphaAt(layers[0].second, 20, 90), 255);
    EXPECT_EQ(alphaAt(layers[0].second, 23, 90), 0);
    // Knockout: one canvas layer and no separate text; without a background
    // the text is drawn plainly.
    layers = build(18, true);
    ASSERT_EQ(layers.size(), 1u);
    EXPECT_EQ(layers[0].first, kW);
    EXPECT_EQ(alphaAt(layers[0].second, 0, 0), 255);
    layers = build(18, false);
    ASSERT_EQ(layers.size(), 1u);
    EXPECT_LT(layers[0].first, kW);
}

TEST(ExportFrameBuilder, AnimatedPhotosLoopFromTheirOwnStart)
{
    test::TempDir dir;
    const auto gif = dir / "anim.gif";
    // Five frames of 100 ms, each different.
    ASSERT_TRUE(test::runFfmpeg({"-f", "lavfi", "-i", "testsrc2=size=32x32:rate=10:duration=0.5", gif.string()}));
    ExportSegment photo;
    photo.kind = kLayerKindPhoto;
    photo.sourcePath = gif.string();
    photo.isAnimated = true;
    photo.startUs = 2000000;
    photo.endUs = 4000000;
    photo.zOrder = 1;
    ExportConfig c = frameConfig();
    c.segments = {photo};
    MediaSourceCache cache;
    ExportFrameBuilder builder(c, &cache);
    auto pixelsAt = [&](int64_t t) {
        FrameLists lists;
        LayerStack stack;
        builder.prepare(t, &lists);
        builder.build(t, lists, &stack);
        if (stack.photos.empty()) return std::vector<uint8_t>{};
        const auto &p = stack.photos[0];
        return std::vector<uint8_t>(p.pixels, p.pixels + size_t(p.imgW) * p.imgH * 4);
    };
    const auto first = pixelsAt(2000000);
    ASSERT_FALSE(first.empty());
    EXPECT_NE(pixelsAt(2200000), first);
    EXPECT_EQ(pixelsAt(2500000), first); // looped after the last frame
}

TEST(ExportFrameBuilder, ClipEffectsEngageInsideTheirWindowsAndAskForPlates)
{
    const auto fxEntry = [](const char *key, double start, double length) {
        FxParameters f;
        f.uniqueKey = key;
        f.localStart = start;
        f.length = length;
        return std::vector<FxParameters>{f};
    };
    ExportConfig c = frameConfig();
    ExportSegment base = video(clipPath(), "m", 0, 2000000);
    base.fxParameters = fxEntry("flash_white", 0.5, 0.5); // [0.5 s, 1 s)
    ExportSegment pip = video(clipPath(), "p", 0, 2000000, 1);
    pip.fxParameters = fxEntry("flash_black", 1.0, 0.5); // [1 s, 1.5 s)
    ExportSegment photo;
    photo.kind = kLayerKindPhoto;
    photo.sourcePath = test::makeImageFixture("builder_fx_photo.png", 64, 36).string();
    photo.endUs = 2000000;
    photo.zOrder = 2;
    photo.fxParameters = fxEntry("flash_white", 0.0, 0.5); // [0, 0.5 s)
    c.segments = {base, pip, photo};
    MediaSourceCache cache;
    ExportFrameBuilder builder(c, &cache);
    struct Case {
        int64_t t;
        bool base, pip, photo;
    };
    const Case cases[] = {{250000, false, false, true},
                          {750000, true, false, false},
                          {1250000, false, true, false},
                          {1750000, false, false, false}};
    for (const Case &k : cases) {
        FrameLists lists;
        LayerStack stack;
        builder.prepare(k.t, &lists);
        builder.build(k.t, lists, &stack);
        ASSERT_EQ(stack.videos.size(), 2u) << k.t;
        ASSERT_EQ(stack.photos.size(), 1u) << k.t;
        EXPECT_EQ(hasActiveFx(stack.videos[0].fx), k.base) << k.t;
        EXPECT_EQ(hasActiveFx(stack.videos[1].fx), k.pip) << k.t;
        EXPECT_EQ(hasActiveFx(stack.photos[0].fx), k.photo) << k.t;
        if (k.base) {
            // The unplaced base still gives its effect the picture's place on the canvas.
            EXPECT_EQ(stack.videos[0].fx.contentRect, (std::array<int32_t, 4>{0, 0, kW, kH}));
            EXPECT_EQ(stack.videos[0].fx.basicKind, 237);
        }
        if (k.photo) {
            EXPECT_EQ(stack.photos[0].fx.frame->width, 64) << "the photo's own 4:2:0 picture";
            EXPECT_EQ(stack.photos[0].fx.contentRect[2], stack.photos[0].width);
        }
        // Each engaged layer is painted through a plate of its own, with its effect.
        int fxPlates = 0;
        for (const LayerPlate &plate : builder.plates().layers) {
            if (!hasActiveFx(plate.request.fx)) continue;
            ++fxPlates;
            EXPECT_NE(plate.request.frame, nullptr) << k.t;
            EXPECT_GT(plate.request.look.plateRect.width, 0) << k.t;
        }
        EXPECT_EQ(fxPlates, int(k.base) + int(k.pip) + int(k.photo)) << k.t;
    }
}

TEST(ExportFrameBuilder, StillPhotosAreDecodedOnceAtMostAtTheCanvasLongEdge)
{
    struct Case {
        const char *name;
        int w, h;         // the photo's own size
        int wantW, wantH; // what the builder is handed on a 320x180 canvas
    };
    const Case cases[] = {
        {"big_landscape.jpg", 4000, 3000, 320, 240}, // shrunk to the canvas's long edge
        {"big_portrait.jpg", 3000, 4000, 240, 320},
        {"small.png", 64, 36, 64, 36}, // never enlarged past its own size
    };
    for (const Case &k : cases) {
        const auto path = test::makeImageFixture(k.name, k.w, k.h);
        ExportConfig c = frameConfig();
        // The same photo on two layers at once.
        for (int z = 0; z < 2; ++z) {
            ExportSegment photo;
            photo.kind = kLayerKindPhoto;
            photo.sourcePath = path.string();
            photo.sliceUuid = "p" + std::to_string(z);
            photo.endUs = 1000000;
            photo.zOrder = z + 1;
            c.segments.push_back(photo);
        }
        MediaSourceCache cache;
        ExportFrameBuilder builder(c, &cache);
        FrameLists lists;
        LayerStack stack;
        builder.prepare(0, &lists);
        builder.build(0, lists, &stack);
        ASSERT_EQ(stack.photos.size(), 2u) << k.name;
        for (const PhotoLayer &p : stack.photos) {
            EXPECT_EQ(p.imgW, k.wantW) << k.name;
            EXPECT_EQ(p.imgH, k.wantH) << k.name;
        }
        // One decoded picture serves both layers.
        EXPECT_EQ(stack.photos[0].pixels, stack.photos[1].pixels) << k.name;
    }
}

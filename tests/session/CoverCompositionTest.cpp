// One-off cover frames and the CPU cover composition, on generated media.

#include <gtest/gtest.h>

#include <future>

#include "project/CompositionLayer.h"
#include "session/CoverComposition.h"
#include "session/CoverFrames.h"
#include "project/EffectStates.h"
#include "render/TitleTemplateRegistry.h"
#include "session/CutoutMatteService.h"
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

std::filesystem::path solidPng(const std::string &name, const std::string &color, const std::string &size = "64x64") {
    const auto path = privateHome() / name;
    if (!std::filesystem::exists(path))
        runFfmpeg({"-f", "lavfi", "-i", "color=c=" + color + ":s=" + size, "-frames:v", "1", path.string()});
    return path;
}

bool near(QColor a, QColor b, int tolerance = 12) {
    return std::abs(a.red() - b.red()) <= tolerance && std::abs(a.green() - b.green()) <= tolerance &&
           std::abs(a.blue() - b.blue()) <= tolerance;
}

// A matte whose left half is the subject (white), named as the matte store
// names its files: key, window start and window end in microseconds.
std::filesystem::path leftHalfMatte() {
    const auto path = privateHome() / "clipkey_full_0_1000000.mp4";
    if (!std::filesystem::exists(path))
        runFfmpeg({"-f", "lavfi", "-i", "color=c=black:s=320x240:r=30:d=1,drawbox=x=0:y=0:w=160:h=240:color=white:t=fill",
                   "-c:v", "libx264", "-pix_fmt", "yuvj420p", path.string()});
    return path;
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

CompositionFrame frameOf(std::vector<CompositionLayer> layers) {
    CompositionFrame frame;
    frame.timeUs = 100'000;
    frame.layers = std::move(layers);
    return frame;
}

// Canvas 640 x 480 composed at 320 x 240.
QImage compose(const CompositionFrame &frame, const cover::CoverServices &services = {}) {
    return cover::composeCoverFrame(frame, 640, 480, 320, 240, services);
}

::testing::AssertionResult colourNear(const QImage &image, QPoint at, QColor want, int tolerance = 14) {
    const QColor got = image.pixelColor(at);
    if (near(got, want, tolerance))
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "at (" << at.x() << "," << at.y() << ") got " << got.red() << ","
                                         << got.green() << "," << got.blue() << " want " << want.red() << ","
                                         << want.green() << "," << want.blue();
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

// A big photo on a cover is decoded at the size the cover needs, not whole.
TEST(CoverFrames, PhotoLayersDecodeAtTheCoverSize) {
    const auto big = solidPng("cover_big_photo.jpg", "0x3070C0", "4000x3000");
    CompositionLayer layer;
    layer.kind = kLayerKindPhoto;
    layer.sourcePath = big.string();
    const QImage image = cover::decodeLayerRawFrame(layer, 0, 640, 360);
    ASSERT_FALSE(image.isNull());
    EXPECT_EQ(image.size(), QSize(640, 480));
    EXPECT_TRUE(near(image.pixelColor(320, 240), QColor(0x30, 0x70, 0xC0)));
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

TEST(CoverComposition, NothingVisibleGivesANullPicture) {
    CompositionLayer music;
    music.kind = kLayerKindAudio;
    music.sourcePath = "/music.m4a";
    music.endUs = 1'000'000;
    const CompositionLayer red = videoLayer(solidVideo("cover_red.mp4", "red"), 0);
    struct Case {
        const char *what;
        CompositionFrame frame;
        int width;
    };
    for (const Case &c : {Case{"no layer", frameOf({}), 320}, Case{"music only", frameOf({music}), 320},
                          Case{"no width", frameOf({red}), 0}})
        EXPECT_TRUE(cover::composeCoverFrame(c.frame, 640, 480, c.width, 240).isNull()) << c.what;
}

TEST(CoverComposition, AFirstVideoOnAnOverlayLaneLeavesNoBaseAndNoBackground) {
    CompositionLayer pip = videoLayer(solidVideo("cover_red.mp4", "red"), 2);
    pip.scaleMode = kScaleModeFit;
    pip.transform.scale = 0.5;
    pip.background.type = int(BackgroundType::SolidColor);
    pip.background.color = 0xFFFFFFFFu;
    const QImage image = compose(frameOf({pip}));
    EXPECT_TRUE(colourNear(image, {160, 120}, Qt::red));
    EXPECT_TRUE(colourNear(image, {4, 4}, Qt::black)) << "no canvas background without a base";

    // The same clip on the main track is the base and brings its background.
    pip.zOrder = 0;
    const QImage based = compose(frameOf({pip}));
    EXPECT_TRUE(colourNear(based, {4, 4}, Qt::white));
}

TEST(CoverComposition, EqualLaneOrdersDrawVideosBeforePhotos) {
    const CompositionLayer video = videoLayer(solidVideo("cover_red.mp4", "red"), 1);
    const CompositionLayer photo = photoLayer(solidPng("cover_blue.png", "blue"), 1);
    // Photo first in the frame: the photo still lands on top.
    EXPECT_TRUE(colourNear(compose(frameOf({photo, video})), {160, 120}, Qt::blue));
    CompositionLayer higher = video;
    higher.zOrder = 2;
    EXPECT_TRUE(colourNear(compose(frameOf({photo, higher})), {160, 120}, Qt::red));
}

TEST(CoverComposition, ComponentBlendModesGoThroughTheCpuAndUnknownModesDrawNormally) {
    const CompositionLayer base = videoLayer(solidVideo("cover_red.mp4", "red"), 0);
    CompositionLayer grey = photoLayer(solidPng("cover_grey.png", "0x808080"), 1);
    struct Case {
        int blendMode;
        QColor want;
    };
    // Saturation keeps red's hue and luminosity (0.3) with grey's zero saturation.
    for (const Case &c : {Case{13, QColor(77, 77, 77)}, Case{16, QColor(128, 128, 128)}, Case{0, QColor(128, 128, 128)},
                          Case{2, QColor(128, 0, 0)}}) {
        grey.blendMode = c.blendMode;
        EXPECT_TRUE(colourNear(compose(frameOf({base, grey})), {160, 120}, c.want)) << "blend " << c.blendMode;
    }
}

TEST(CoverComposition, QuarterTurnsExchangeSidesAndFreeRotationDrawsAtTheBoundingSize) {
    // A wide photo turned a quarter: placed by its exchanged aspect (1:2,
    // 240 x 480 canvas px in the middle), drawn turned into that rectangle.
    CompositionLayer wide = photoLayer(solidPng("cover_wide_blue.png", "blue", "64x32"), 1);
    wide.scaleMode = kScaleModeFit;
    wide.rotation = 1;
    QImage image = compose(frameOf({wide}));
    EXPECT_TRUE(colourNear(image, {160, 10}, Qt::blue)) << "the full height is covered";
    EXPECT_TRUE(colourNear(image, {160, 230}, Qt::blue));
    EXPECT_TRUE(colourNear(image, {80, 120}, Qt::black)) << "no wider than the turned picture";

    // A square turned 30 degrees: its 240 px box grows to the 328 px bounding
    // box, and the picture is drawn at that size, turned.
    CompositionLayer square = photoLayer(solidPng("cover_blue.png", "blue"), 1);
    square.scaleMode = kScaleModeFit;
    square.transform.scale = 0.5;
    square.transform.rotationDeg = 30.0;
    image = compose(frameOf({square}));
    EXPECT_TRUE(colourNear(image, {160 + 80, 120}, Qt::blue)) << "beyond the unrotated half side of 120 canvas px";
    EXPECT_TRUE(colourNear(image, {160 + 75, 120 + 75}, Qt::black)) << "a corner of the box outside the turned square";
}

TEST(CoverComposition, TextsBlendOverTheClipsWithTheirOpacity) {
    const CompositionLayer base = videoLayer(solidVideo("cover_red.mp4", "red"), 0);
    CompositionLayer text;
    text.kind = kLayerKindText;
    text.text = "MMMM";
    text.endUs = 1'000'000;
    text.posXNorm = 0.5;
    text.posYNorm = 0.5;
    text.fontPointSize = 60;
    text.fillColor = 0xFFFFFFFFu;
    text.backgroundEnabled = true; // a white box around the glyphs: a solid area to sample
    text.backgroundColor = 0xFFFFFFFFu;
    struct Case {
        int blendMode;
        float opacity;
        QColor want;
    };
    // Hue over red: white takes red's zero... luminosity 0.3; halved, it mixes with red.
    for (const Case &c : {Case{12, 0.5f, QColor(166, 38, 38)}, Case{12, 1.0f, QColor(77, 77, 77)},
                          Case{0, 0.5f, QColor(255, 128, 128)}}) {
        text.blendMode = c.blendMode;
        text.opacity = c.opacity;
        EXPECT_TRUE(colourNear(compose(frameOf({base, text})), {160, 120}, c.want))
            << "blend " << c.blendMode << " opacity " << c.opacity;
    }
}

TEST(CoverComposition, TitleTemplateIsDrawnAtItsNormalisedCentre) {
    TempDir payloads;
    std::filesystem::create_directories(payloads / "covertpl");
    writeFile(payloads / "covertpl" / "meta.json", R"({"titles":[{"text":"MMMM","fontPointSize":40}]})");
    tpl::setBuiltinTitleTemplateDir(payloads.path());
    const CompositionLayer base = videoLayer(solidVideo("cover_red.mp4", "red"), 0);
    CompositionLayer title;
    title.kind = kLayerKindText;
    title.endUs = 1'000'000;
    title.posXNorm = 0.5;
    title.posYNorm = 0.5;
    title.titleTemplateMd5 = "covertpl";
    // White letters on a white box: a solid area to sample.
    title.titleTemplateJSON = R"({"titles":[{"backgroundEnabled":true,"backgroundColorHex":"FFFFFF"}]})";
    const QImage image = compose(frameOf({base, title}));
    EXPECT_TRUE(colourNear(image, {160, 120}, Qt::white));
    EXPECT_TRUE(colourNear(image, {160, 10}, Qt::red));
    tpl::setBuiltinTitleTemplateDir({});
}

TEST(CoverComposition, CutoutNeedsItsMatteAndDrawsOnlyTheOutlinesTheCoverKnows) {
    const CompositionLayer base = photoLayer(solidPng("cover_blue.png", "blue"), 0);
    CompositionLayer clip = videoLayer(solidVideo("cover_red.mp4", "red"), 1);
    clip.cutoutEnabled = true;
    clip.cutoutStrokeSize = 30.0f;
    clip.cutoutStrokeColor = {0.0f, 1.0f, 0.0f, 1.0f};
    const std::filesystem::path matte = leftHalfMatte();
    std::string askedFor;
    cover::CoverServices services;
    services.mattePath = [&](const std::string &uuid) -> std::optional<std::filesystem::path> {
        askedFor = uuid;
        return matte;
    };
    cover::CoverServices noMatte;
    noMatte.mattePath = [](const std::string &) { return std::optional<std::filesystem::path>(); };
    cover::CoverServices unnamedMatte;
    unnamedMatte.mattePath = [](const std::string &) {
        return std::optional<std::filesystem::path>(solidVideo("cover_red.mp4", "red"));
    };

    clip.cutoutStrokeType = 0;
    const QImage cut = compose(frameOf({base, clip}), services);
    EXPECT_EQ(askedFor, clip.sliceUuid);
    // The reader gives the matte's luma in video range (white 235, black 16).
    EXPECT_TRUE(colourNear(cut, {40, 120}, Qt::red, 24)) << "the subject stays";
    EXPECT_TRUE(colourNear(cut, {280, 120}, Qt::blue, 24)) << "the rest is cut away";

    // A matte that cannot be had: drawn whole, and no outline either.
    clip.cutoutStrokeType = 1;
    cover::CoverServices none;
    for (const cover::CoverServices *failing : {&noMatte, &unnamedMatte, &none}) {
        const QImage whole = compose(frameOf({base, clip}), *failing);
        for (const QPoint at : {QPoint(40, 120), QPoint(160, 120), QPoint(280, 120)})
            EXPECT_TRUE(colourNear(whole, at, Qt::red));
    }

    // Outline styles 2 and 4 (and unknown codes) draw nothing; style 1 does.
    struct Case {
        int type;
        bool drawn;
    };
    for (const Case &c : {Case{2, false}, Case{4, false}, Case{12, false}, Case{1, true}}) {
        clip.cutoutStrokeType = c.type;
        EXPECT_EQ(compose(frameOf({base, clip}), services) != cut, c.drawn) << "outline type " << c.type;
    }
}

// Every clip's matte is the one file.
class OneMatteStore : public CutoutMatteService {
public:
    explicit OneMatteStore(std::filesystem::path matte) : matte_(std::move(matte)) {}
    std::optional<std::filesystem::path> findCoveringMatte(const std::string &, int64_t, int64_t) const override {
        return matte_;
    }
    CutoutMatteJob *makeJob(const std::string &, int64_t, int64_t, const std::filesystem::path &, QObject *) override {
        return nullptr;
    }

private:
    std::filesystem::path matte_;
};

TEST(CoverComposition, TheSessionCutsOutWithTheClipsMatteOnItsThreadAndOnAWorker) {
    TempDir dir;
    EditorSession session(nullptr);
    session.newProject(QString::fromStdString((dir / "P").string()));
    ASSERT_TRUE(session.setProjectCanvasSize(640, 480));
    VideoSlice clip = makeSlice("person", 0, 1'000'000);
    clip.mediaInfo.imagePath = solidVideo("cover_red.mp4", "red").string();
    clip.mediaInfo.durationUs = 1'000'000;
    clip.endUs = 1'000'000;
    clip.videoCutoutInfo = CutoutState{};
    session.project().addVideoSlice(clip);
    session.rebuildUuidIndex();
    session.refreshDurationAndClampPlayhead();
    session.rebuildCompositionSnapshot();
    session.setCutoutMatteService(std::make_shared<OneMatteStore>(leftHalfMatte()));

    const QImage here = session.composeCoverAtUs(100'000, 320, 240);
    const QImage worker =
        std::async(std::launch::async, [&session] { return session.composeCoverAtUs(100'000, 320, 240); }).get();
    for (const auto &[where, image] : {std::pair{"GUI thread", here}, std::pair{"worker", worker}}) {
        ASSERT_FALSE(image.isNull()) << where;
        EXPECT_TRUE(colourNear(image, {40, 120}, Qt::red, 24)) << where;
        EXPECT_TRUE(colourNear(image, {280, 120}, Qt::black, 24)) << where << ": cut away down to the background";
    }
}

TEST(CoverComposition, TheRenderersEffectResolutionDecidesTheBakeByDefault) {
    // A layer starting at 0.05 s with a white flash over [0.1 s, 0.3 s) of the timeline.
    CompositionLayer clip = videoLayer(solidVideo("cover_red.mp4", "red"), 0);
    clip.startUs = 50'000;
    clip.endUs = 1'050'000;
    FxParameters fx;
    fx.uniqueKey = "flash_white";
    fx.localStart = 0.05;
    fx.length = 0.2;
    clip.fxParameters = {fx};
    std::vector<ClipFxParams> requests;
    cover::CoverServices services;  // no resolveFx: the renderer's own resolution
    services.bakeFx = [&](int cw, int ch, const CoverFxGpu::BakeRequest &request) {
        requests.push_back(*request.fx);
        QImage green(cw, ch, QImage::Format_ARGB32_Premultiplied);
        green.fill(Qt::green);
        return green;
    };
    for (const auto &[timeUs, baked] : {std::pair{99'999, false}, std::pair{100'000, true},
                                        std::pair{200'000, true}, std::pair{300'000, false}}) {
        requests.clear();
        CompositionFrame frame = frameOf({clip});
        frame.timeUs = timeUs;
        EXPECT_TRUE(colourNear(compose(frame, services), {160, 120}, baked ? Qt::green : Qt::red)) << timeUs;
        ASSERT_EQ(requests.size(), baked ? 1u : 0u) << timeUs;
        if (!baked) continue;
        EXPECT_EQ(requests[0].basicKind, 237);
        EXPECT_NEAR(requests[0].progress, double(timeUs - 100'000) / 200'000, 1e-6);
        EXPECT_EQ(requests[0].contentRect, (std::array<int32_t, 4>{0, 0, 640, 480})) << "the layer's canvas rect";
    }
}

TEST(CoverComposition, EffectsAreBakedOnlyForUnturnedVideosWithAnActiveEffect) {
    CompositionLayer clip = videoLayer(solidVideo("cover_red.mp4", "red"), 0);
    FxParameters fx;
    fx.uniqueKey = "glow";
    fx.length = 1.0;
    clip.fxParameters = {fx};
    int bakes = 0;
    bool active = true;
    cover::CoverServices services;
    services.resolveFx = [&](const CompositionLayer &, int64_t, const VideoFrameYuv420 *frame, ClipFxParams *) {
        return active && frame && frame->usable();
    };
    services.bakeFx = [&](int cw, int ch, const CoverFxGpu::BakeRequest &request) {
        ++bakes;
        EXPECT_EQ(QSize(cw, ch), QSize(640, 480));
        EXPECT_EQ(request.fill, 1);
        QImage green(cw, ch, QImage::Format_ARGB32_Premultiplied);
        green.fill(Qt::green);
        return green;
    };
    EXPECT_TRUE(colourNear(compose(frameOf({clip}), services), {160, 120}, Qt::green)) << "baked";
    EXPECT_EQ(bakes, 1);

    struct Case {
        const char *what;
        int rotation;
        bool cutout, active;
    };
    for (const Case &c : {Case{"a quarter turn", 1, false, true}, Case{"with a cutout", 0, true, true},
                          Case{"effect outside its time", 0, false, false}}) {
        CompositionLayer variant = clip;
        variant.rotation = c.rotation;
        variant.cutoutEnabled = c.cutout;
        active = c.active;
        bakes = 0;
        EXPECT_TRUE(colourNear(compose(frameOf({variant}), services), {160, 120}, Qt::red)) << c.what;
        EXPECT_EQ(bakes, 0) << c.what;
    }
    // A bake that fails falls back to the CPU path.
    active = true;
    services.bakeFx = [](int, int, const CoverFxGpu::BakeRequest &) { return QImage(); };
    EXPECT_TRUE(colourNear(compose(frameOf({clip}), services), {160, 120}, Qt::red));
}

TEST(CoverComposition, TheBaseBackgroundFillsWhatTheClipLeavesFree) {
    // A 4:3 clip fitted into a 2:1 canvas leaves bars at the sides.
    CompositionLayer base = videoLayer(solidVideo("cover_red.mp4", "red"), 0);
    base.scaleMode = kScaleModeFit;
    struct Case {
        const char *what;
        int type;
        std::string gradient;
        QColor bar;
    };
    // g02 runs from F5F7FA at the top to C3CFE2 at the bottom.
    for (const Case &c : {Case{"gradient g02", int(BackgroundType::Gradient), "g02", QColor(0xDC, 0xE3, 0xEE)},
                          Case{"unknown gradient", int(BackgroundType::Gradient), "g99", Qt::black},
                          Case{"blurred frame", int(BackgroundType::Blur), "", Qt::red}}) {
        base.background.type = c.type;
        base.background.gradientId = c.gradient;
        const QImage image = cover::composeCoverFrame(frameOf({base}), 800, 400, 400, 200);
        EXPECT_TRUE(colourNear(image, {10, 100}, c.bar, 20)) << c.what;
        EXPECT_TRUE(colourNear(image, {200, 100}, Qt::red)) << c.what;
    }
}

TEST(CoverComposition, AMaskHidesTheLayerOutsideItsShape) {
    const CompositionLayer base = photoLayer(solidPng("cover_blue.png", "blue"), 0);
    CompositionLayer clip = videoLayer(solidVideo("cover_red.mp4", "red"), 1);
    clip.mask.type = 3; // circle
    clip.mask.radius = 0.25;
    const QImage image = compose(frameOf({base, clip}));
    EXPECT_TRUE(colourNear(image, {160, 120}, Qt::red));
    EXPECT_TRUE(colourNear(image, {6, 6}, Qt::blue));
}

} // namespace
} // namespace jx::test

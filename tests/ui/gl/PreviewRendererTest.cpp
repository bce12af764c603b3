// The preview item under a real X server: a 1080p main-track video shows
// letterboxed in a 1000 x 1000 item (bars in the letterbox colour, the centre
// as decoded, the picture the right way up), and a seek changes the picture.

#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <functional>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QProcess>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickWindow>
#include <QTest>
#include <QtQml/qqml.h>

#include "core/ColorMatrix.h"
#include "core/MediaSourceCache.h"
#include "core/PreviewFrameProvider.h"
#include "export/ExportFrameBuilder.h"
#include "export/ExportRenderTarget.h"
#include "export/ExportTransitionTypes.h"
#include "project/LayerBuilder.h"
#include "session/ExportSegmentBuilder.h"
#include "render/PhotoPreviewCache.h"
#include "render/fx/FxScriptRegistry.h"
#include "render/TitleTemplateRegistry.h"
#include "session/SessionTestUtil.h"
#include "support/LogCapture.h"
#include "support/MediaFixtures.h"
#include "ui/editor/preview/PreviewRenderer.h"
#include "ui/editor/preview/PreviewFboItem.h"
#include "ui/editor/preview/viewmodel/PreviewViewModel.h"

namespace jx::test {
namespace {

constexpr const char *kWindowQml = R"(
import QtQuick
import JXPreviewTest
Window {
    id: win
    required property var vm
    width: 1000; height: 1000; visible: true; color: "black"
    PreviewFboItem { objectName: "fbo"; anchors.fill: parent; vm: win.vm }
}
)";

// One second of orange then one of blue, 1920 x 1080, each with a white band
// over its top quarter so an upside-down picture shows.
std::string twoColourClip() {
    const auto out = privateHome() / "fixtures" / "preview_two_colours_1080p.mp4";
    if (std::filesystem::exists(out)) return out.string();
    std::filesystem::create_directories(out.parent_path());
    const std::string band = "drawbox=x=0:y=0:w=1920:h=270:color=white:t=fill";
    const bool ok = runFfmpeg({"-f", "lavfi", "-i", "color=c=0xD07020:s=1920x1080:r=30:d=1," + band, "-f", "lavfi",
                               "-i", "color=c=0x2050C0:s=1920x1080:r=30:d=1," + band, "-filter_complex",
                               "[0:v][1:v]concat=n=2:v=1:a=0,format=yuv420p", "-c:v", "libx264", "-preset",
                               "ultrafast", "-g", "15", out.string()});
    return ok ? out.string() : std::string();
}

QColor toColor(const colour::Rgb8 &c) { return QColor(c.r, c.g, c.b); }

bool near(const QColor &a, const QColor &b, int tolerance) {
    return std::abs(a.red() - b.red()) <= tolerance && std::abs(a.green() - b.green()) <= tolerance &&
           std::abs(a.blue() - b.blue()) <= tolerance;
}

// The centre sample of the picture decoded at timeUs, as the draw programs turn it into RGB.
QColor decodedCentre(MediaSourceCache &cache, const std::string &path, int64_t timeUs) {
    VideoFrameYuv420 f;
    if (cache.readVideoFrameAtNativeSize(path, timeUs, &f) != 0 || !normaliseFrameToYuv420P(f, &f)) return {};
    const int x = f.width / 2, y = f.height / 2;
    const int yv = f.planes[0][size_t(y) * f.strides[0] + x];
    const int u = f.planes[1][size_t(y / 2) * f.strides[1] + x / 2];
    const int v = f.planes[2][size_t(y / 2) * f.strides[2] + x / 2];
    return toColor(colour::yuvToRgb8(yv, u, v));
}

struct PreviewHarness {
    TempDir dir;
    MediaSourceCache cache;
    PreviewFrameProvider provider{&cache, nullptr, 0, 0, 30};
    EditorSession session{nullptr};
    PreviewViewModel vm{&session};
    QQmlEngine engine;
    std::unique_ptr<QObject> root;
    QQuickWindow *window = nullptr;

    std::shared_ptr<PhotoPreviewCache> photos = std::make_shared<PhotoPreviewCache>();

    explicit PreviewHarness(const std::string &clip) {
        registerExportTransitionShaders();  // the composition root's start-up step
        session.setPreviewServices({&cache, &provider, photos.get()});
        session.newProject(QString::fromStdString((dir / "P").string()));
        session.project().setCanvasSize(1920, 1080);
        VideoSlice slice = makeSlice("main", 0, 2'000'000);
        slice.mediaInfo.imagePath = clip;
        slice.mediaInfo.imageWidth = 1920;
        slice.mediaInfo.imageHeight = 1080;
        slice.mediaInfo.durationUs = 2'000'000;
        session.project().page().videoTracks.front().items = {slice};
        session.rebuildCompositionSnapshot();
    }
    ~PreviewHarness() {
        root.reset();  // the renderer goes with the window, before the provider stops
        provider.shutdown();
    }
    bool show() {
        qmlRegisterType<PreviewFboItem>("JXPreviewTest", 1, 0, "PreviewFboItem");
        QQmlComponent component(&engine);
        component.setData(kWindowQml, QUrl::fromLocalFile(QStringLiteral("/harness/PreviewWindow.qml")));
        if (!component.isReady()) {
            ADD_FAILURE() << component.errorString().toStdString();
            return false;
        }
        root.reset(component.createWithInitialProperties({{"vm", QVariant::fromValue<QObject *>(&vm)}}));
        window = qobject_cast<QQuickWindow *>(root.get());
        return window && QTest::qWaitForWindowExposed(window, 5000);
    }
    // Waits until the item's centre shows `want`; returns the last grab.
    QImage waitForCentre(const QColor &want, int tolerance) {
        return grabUntil([&](const QImage &f) { return near(f.pixelColor(500, 500), want, tolerance); });
    }
    // Grabs the window until `shows` accepts the picture (15 s at most);
    // returns the last grab.
    QImage grabUntil(const std::function<bool(const QImage &)> &shows) {
        QImage frame;
        QTest::qWaitFor(
            [&] {
                frame = window->grabWindow();
                return shows(frame);
            },
            15000);
        return frame;
    }
};

// A 640 x 360 clip of one colour.
std::string flatClip(const std::string &name, const std::string &colour, int seconds = 2) {
    const auto out = privateHome() / "fixtures" / name;
    if (std::filesystem::exists(out)) return out.string();
    std::filesystem::create_directories(out.parent_path());
    const std::string source = "color=c=" + colour + ":s=640x360:r=30:d=" + std::to_string(seconds);
    const bool ok = runFfmpeg({"-f", "lavfi", "-i", source, "-vf",
                               "format=yuv420p", "-c:v", "libx264", "-preset", "ultrafast", out.string()});
    return ok ? out.string() : std::string();
}

// A square photo slice of side px placed by its own rect on [0, end).
VideoSlice photoSlice(const std::string &path, int side, int64_t end) {
    VideoSlice photo = makeSlice("photo", 0, end);
    photo.mediaInfo.type = kMediaTypePhoto;
    photo.mediaInfo.imagePath = path;
    photo.mediaInfo.imageWidth = side;
    photo.mediaInfo.imageHeight = side;
    photo.transform.pipBaseRectVersion = 2;
    return photo;
}

// The photo on a track of its own above the main track.
void addPhotoTrack(PreviewHarness &h, const VideoSlice &photo) {
    VideoTrack photos;
    photos.uuid = "photos";
    photos.zOrder = 1;
    photos.items = {photo};
    h.session.project().page().videoTracks.push_back(photos);
}

TEST(PreviewRendererGl, OverlayVideoAndPhotoAreDrawnWhereTheyArePlaced) {
    const std::string clip = twoColourClip();
    const std::string green = flatClip("preview_overlay_green.mp4", "0x30C040");
    ASSERT_FALSE(clip.empty() || green.empty());
    const auto photoPath = privateHome() / "fixtures" / "preview_magenta.png";
    QImage magenta(400, 400, QImage::Format_RGBA8888);
    magenta.fill(QColor(255, 0, 255));
    ASSERT_TRUE(magenta.save(QString::fromStdString(photoPath.string())));

    PreviewHarness h(clip);
    auto &tracks = h.session.project().page().videoTracks;
    VideoTrack overlayTrack;
    overlayTrack.uuid = "overlays";
    overlayTrack.zOrder = 1;
    // Fitted to the whole canvas, then a third of it around (0.25, 0.25).
    VideoSlice pip = makeSlice("pip", 0, 2'000'000);
    pip.mediaInfo.imagePath = green;
    pip.mediaInfo.imageWidth = 640;
    pip.mediaInfo.imageHeight = 360;
    pip.mediaInfo.durationUs = 2'000'000;
    pip.transform.pipBaseRectVersion = 2;
    pip.transform.scale = 1.0 / 3.0;
    pip.transform.posXNorm = 0.25;
    pip.transform.posYNorm = 0.25;
    overlayTrack.items = {pip};
    VideoTrack photoTrack;
    photoTrack.uuid = "photos";
    photoTrack.zOrder = 2;
    VideoSlice photo = photoSlice(photoPath.string(), 400, 2'000'000);
    photo.transform.scale = 0.25;
    photo.transform.posXNorm = 0.75;
    photo.transform.posYNorm = 0.75;
    photoTrack.items = {photo};
    tracks.push_back(overlayTrack);
    tracks.push_back(photoTrack);
    h.session.rebuildCompositionSnapshot();
    ASSERT_TRUE(h.show());

    const QColor first = decodedCentre(h.cache, clip, 0);
    const QColor overlay = decodedCentre(h.cache, green, 0);
    // Canvas (480, 270) and (1440, 810) in the item: x / 1.92, 218 + y / 1.92.
    const QPoint pipCentre(250, 359), photoCentre(750, 640);
    QImage frame = h.grabUntil([&](const QImage &f) {
        return near(f.pixelColor(pipCentre), overlay, 3) && near(f.pixelColor(photoCentre), Qt::magenta, 3);
    });
    EXPECT_TRUE(near(frame.pixelColor(pipCentre), overlay, 3)) << frame.pixelColor(pipCentre).name().toStdString();
    EXPECT_TRUE(near(frame.pixelColor(photoCentre), Qt::magenta, 3))
        << frame.pixelColor(photoCentre).name().toStdString();
    EXPECT_TRUE(near(frame.pixelColor(500, 500), first, 3));
    // Just left of the overlay (canvas x 144 of its 160) the main picture shows.
    EXPECT_TRUE(near(frame.pixelColor(75, 420), first, 3)) << frame.pixelColor(75, 420).name().toStdString();
}

// Shows the middle of the transition into the second main clip (cut at 4 s)
// and expects the centre to mix the two sides' colours by its progress.
void expectMixHalfway(PreviewHarness &h, const QColor &a, const QColor &b, int tolerance) {
    const TransitionState t = h.session.compositionFrameAtUs(4'000'000).transition;
    ASSERT_TRUE(t.active);
    const int64_t mid = (t.startUs + t.endUs) / 2;
    h.session.setPlayheadUs(mid);
    ASSERT_TRUE(h.show());
    const double p = h.session.compositionFrameAtUs(mid).transition.progress;
    const QColor want(int(std::lround(a.red() + (b.red() - a.red()) * p)),
                      int(std::lround(a.green() + (b.green() - a.green()) * p)),
                      int(std::lround(a.blue() + (b.blue() - a.blue()) * p)));
    const QImage frame = h.waitForCentre(want, tolerance);
    EXPECT_TRUE(near(frame.pixelColor(500, 500), want, tolerance))
        << frame.pixelColor(500, 500).name().toStdString() << " vs " << want.name().toStdString() << " p=" << p;
}

// The harness's main clip as four seconds of a 640 x 360 file of five.
std::vector<VideoSlice> &fourSecondMainClip(PreviewHarness &h) {
    auto &items = h.session.project().page().videoTracks.front().items;
    items[0].displayDurationUs = items[0].durationUsWithSpeed = items[0].endUs = 4'000'000;
    items[0].mediaInfo.durationUs = 5'000'000;
    items[0].mediaInfo.imageWidth = 640;
    items[0].mediaInfo.imageHeight = 360;
    return items;
}

TEST(PreviewRendererGl, CrossDissolveHalfwayMixesBothClips) {
    const std::string orange = flatClip("preview_orange_5s.mp4", "0xD07020", 5);
    const std::string blue = flatClip("preview_blue_5s.mp4", "0x2050C0", 5);
    ASSERT_FALSE(orange.empty() || blue.empty());
    PreviewHarness h(orange);
    auto &items = fourSecondMainClip(h);
    VideoSlice second = items[0];
    second.uuid = "second";
    second.startTimeUs = 4'000'000;
    second.mediaInfo.imagePath = blue;
    second.transition.type = 3;  // dissolve
    second.transition.intervalUs = 1'000'000;
    items.push_back(second);
    h.session.rebuildCompositionSnapshot();
    expectMixHalfway(h, decodedCentre(h.cache, orange, 0), decodedCentre(h.cache, blue, 0), 4);
}

TEST(PreviewRendererGl, CrossDissolveBetweenTwoPhotos) {
    const auto dir = privateHome() / "fixtures";
    std::filesystem::create_directories(dir);
    const QColor a(208, 112, 32), b(32, 80, 192);
    std::string paths[2];
    for (int i = 0; i < 2; ++i) {
        QImage img(640, 360, QImage::Format_RGBA8888);
        img.fill(i == 0 ? a : b);
        paths[i] = (dir / ("preview_photo_side_" + std::to_string(i) + ".png")).string();
        ASSERT_TRUE(img.save(QString::fromStdString(paths[i])));
    }
    PreviewHarness h(paths[0]);
    auto &items = h.session.project().page().videoTracks.front().items;
    for (int i = 0; i < 2; ++i) {
        VideoSlice s = makeSlice(i == 0 ? "first" : "second", i * 4'000'000, 4'000'000);
        s.mediaInfo.type = kMediaTypePhoto;
        s.mediaInfo.imagePath = paths[i];
        s.mediaInfo.imageWidth = 640;
        s.mediaInfo.imageHeight = 360;
        if (i == 1) {
            s.transition.type = 3;  // dissolve
            s.transition.intervalUs = 1'000'000;
        }
        if (i == 0) items = {s};
        else items.push_back(s);
    }
    h.session.rebuildCompositionSnapshot();
    expectMixHalfway(h, a, b, 6);
}

TEST(PreviewRendererGl, CaptionIsDrawnAtItsAnchorAndFollowsItsText) {
    const std::string clip = twoColourClip();
    ASSERT_FALSE(clip.empty());
    PreviewHarness h(clip);
    auto &captions = h.session.project().page().subtitleTracks.front().items;
    SubtitleItem caption = makeText("caption", 0, 2'000'000);
    caption.content = "Hello";
    caption.fillColor = 0xFFFF0000u;  // red on a red box: the whole box reads red
    caption.backgroundEnabled = true;
    caption.backgroundColor = 0xFFFF0000u;
    caption.posXNorm = 0.5;
    caption.posYNorm = 0.85;
    captions = {caption};
    h.session.rebuildCompositionSnapshot();
    ASSERT_TRUE(h.show());
    // Canvas (960, 918): item (500, 218 + 918 / 1.92).
    const QPoint at(500, 696);
    QImage frame = h.grabUntil([&](const QImage &f) { return near(f.pixelColor(at), Qt::red, 3); });
    EXPECT_TRUE(near(frame.pixelColor(at), Qt::red, 3)) << frame.pixelColor(at).name().toStdString();
    const int width = [&] {
        int n = 0;
        for (int x = 0; x < 1000; ++x) n += near(frame.pixelColor(x, 696), Qt::red, 3) ? 1 : 0;
        return n;
    }();

    // A longer caption is a wider box at once: the old raster is never reused.
    captions.front().content = "Hello, world and more";
    h.session.rebuildCompositionSnapshot();
    Q_EMIT h.session.previewFrameSourceChanged();
    int wider = 0;
    frame = h.grabUntil([&](const QImage &f) {
        wider = 0;
        for (int x = 0; x < 1000; ++x) wider += near(f.pixelColor(x, 696), Qt::red, 3) ? 1 : 0;
        return wider > width;
    });
    EXPECT_GT(wider, width + 50);
}

TEST(PreviewRendererGl, TitleTemplateIsComposedAtItsNormalisedCentre) {
    const std::string clip = twoColourClip();
    ASSERT_FALSE(clip.empty());
    jx::test::TempDir payloads;
    std::filesystem::create_directories(payloads / "tplred");
    jx::test::writeFile(payloads / "tplred" / "meta.json", R"({"titles":[{"id":"t","text":"MMMM","fontPointSize":40}]})");
    jx::tpl::setBuiltinTitleTemplateDir(payloads.path());
    PreviewHarness h(clip);
    SubtitleItem title = makeText("title", 0, 2'000'000);
    title.titleTemplateMd5 = "tplred";
    // Red letters on a red box: the whole field reads red.
    title.titleTemplateJSON = R"({"titles":[{"textColorHex":"FF0000","backgroundEnabled":true,"backgroundColorHex":"FF0000"}]})";
    title.posXNorm = 0.5;
    title.posYNorm = 0.5;
    h.session.project().page().subtitleTracks.front().items = {title};
    h.session.rebuildCompositionSnapshot();
    ASSERT_TRUE(h.show());
    const QPoint centre(500, 500);
    QImage frame = h.grabUntil([&](const QImage &f) { return near(f.pixelColor(centre), Qt::red, 3); });
    EXPECT_TRUE(near(frame.pixelColor(centre), Qt::red, 3)) << frame.pixelColor(centre).name().toStdString();
    EXPECT_FALSE(near(frame.pixelColor(QPoint(500, 300)), Qt::red, 40));
    jx::tpl::setBuiltinTitleTemplateDir({});
}

TEST(PreviewRendererGl, TitleDecorationsCoverTheCanvasInTheBackgroundColour) {
    const std::string clip = twoColourClip();
    ASSERT_FALSE(clip.empty());
    // Canvas 1920 x 1080 shown at y 218.75..781.25 of the 1000 x 1000 item.
    const struct {
        int titleType;
        QPoint covered;    // green: the decoration
        QPoint clear;      // the picture shows through
    } cases[] = {
        {20, {500, 240}, {500, 500}},  // bars 156 canvas px (81 item px) high, top and bottom
        {19, {20, 500}, {500, 500}},   // a frame 130 canvas px (67 item px) wide
        {18, {500, 500}, {500, 696}},  // a screen with the caption cut out of it
    };
    for (const auto &c : cases) {
        PreviewHarness h(clip);
        SubtitleItem caption = makeText("caption", 0, 2'000'000);
        caption.content = "MMMM";
        caption.titleType = c.titleType;
        caption.backgroundEnabled = true;
        caption.backgroundColor = 0xFF00FF00u;
        caption.posYNorm = 0.85;
        h.session.project().page().subtitleTracks.front().items = {caption};
        h.session.rebuildCompositionSnapshot();
        ASSERT_TRUE(h.show());
        QImage frame = h.grabUntil([&](const QImage &f) { return near(f.pixelColor(c.covered), Qt::green, 3); });
        EXPECT_TRUE(near(frame.pixelColor(c.covered), Qt::green, 3))
            << c.titleType << " " << frame.pixelColor(c.covered).name().toStdString();
        EXPECT_FALSE(near(frame.pixelColor(c.clear), Qt::green, 40))
            << c.titleType << " " << frame.pixelColor(c.clear).name().toStdString();
    }
}

TEST(PreviewRendererGl, MainVideoShowsLetterboxedAndASeekChangesIt) {
    const std::string clip = twoColourClip();
    ASSERT_FALSE(clip.empty());
    PreviewHarness h(clip);
    ASSERT_TRUE(h.show());

    const QColor first = decodedCentre(h.cache, clip, 0);
    const QColor second = decodedCentre(h.cache, clip, 1'500'000);
    ASSERT_TRUE(first.isValid() && second.isValid());
    ASSERT_FALSE(near(first, second, 30)) << "the fixture's two halves must differ";

    QImage frame = h.waitForCentre(first, 3);
    const QColor centre = frame.pixelColor(500, 500);
    EXPECT_TRUE(near(centre, first, 3)) << centre.name().toStdString() << " vs " << first.name().toStdString();
    // 1920 x 1080 in 1000 x 1000: the picture covers rows 218..780, bars above and below.
    const QColor bar(28, 30, 33);
    for (const QPoint p : {QPoint(500, 100), QPoint(20, 210), QPoint(500, 900), QPoint(980, 790)})
        EXPECT_TRUE(near(frame.pixelColor(p), bar, 1)) << p.x() << "," << p.y() << " "
                                                      << frame.pixelColor(p).name().toStdString();
    // The white band is the top of the picture.
    EXPECT_TRUE(near(frame.pixelColor(500, 240), QColor(235, 235, 235), 24))
        << frame.pixelColor(500, 240).name().toStdString();
    EXPECT_TRUE(near(frame.pixelColor(500, 760), first, 3)) << frame.pixelColor(500, 760).name().toStdString();

    h.session.setPlayheadUs(1'500'000);
    frame = h.waitForCentre(second, 3);
    EXPECT_TRUE(near(frame.pixelColor(500, 500), second, 3))
        << frame.pixelColor(500, 500).name().toStdString() << " vs " << second.name().toStdString();
    EXPECT_TRUE(near(frame.pixelColor(500, 100), bar, 1));
}

// A broken install (no shader programs): the preview stays black and the
// backend set-up is retried after a growing pause, not on every frame.
// A square picture fitted into the 16:9 canvas leaves bands at its sides,
// which show the clip's canvas background, not black.
TEST(PreviewRendererGl, CanvasBackgroundFillsAroundAFittedPicture) {
    const auto square = privateHome() / "fixtures" / "preview_square_green.mp4";
    if (!std::filesystem::exists(square)) {
        std::filesystem::create_directories(square.parent_path());
        ASSERT_TRUE(runFfmpeg({"-f", "lavfi", "-i", "color=c=0x20C040:s=360x360:r=30:d=2", "-vf", "format=yuv420p",
                               "-c:v", "libx264", "-preset", "ultrafast", square.string()}));
    }
    PreviewHarness h(square.string());
    VideoSlice &slice = h.session.project().page().videoTracks.front().items.front();
    slice.mediaInfo.imageWidth = 360;
    slice.mediaInfo.imageHeight = 360;
    slice.scaleMode = kScaleModeFit;
    slice.backgroundModel.type = 0;
    slice.backgroundModel.color = 0xFFC02030u;
    h.session.rebuildCompositionSnapshot();
    ASSERT_TRUE(h.show());
    // The canvas spans y 219..781 of the 1000 x 1000 item; the picture x 219..781.
    const QImage frame = h.waitForCentre(QColor(0x20, 0xC0, 0x40), 24);
    EXPECT_TRUE(near(frame.pixelColor(500, 500), QColor(0x20, 0xC0, 0x40), 24)) << "centre shows the picture";
    EXPECT_TRUE(near(frame.pixelColor(100, 500), QColor(0xC0, 0x20, 0x30), 6)) << "left band shows the background";
    EXPECT_TRUE(near(frame.pixelColor(900, 500), QColor(0xC0, 0x20, 0x30), 6)) << "right band shows the background";
}

TEST(PreviewRendererGl, FailedBackendSetUpBacksOff) {
    const std::string clip = twoColourClip();
    ASSERT_FALSE(clip.empty());
    PreviewRenderer::setShaderDirOverride((privateHome() / "no-shaders-here").string());
    LogCapture log;
    {
        PreviewHarness h(clip);
        ASSERT_TRUE(h.show());
        auto *item = h.window->findChild<PreviewFboItem *>(QStringLiteral("fbo"));
        ASSERT_NE(item, nullptr);
        int frames = 0;
        QObject::connect(h.window, &QQuickWindow::frameSwapped, h.window, [&] { ++frames; });
        QElapsedTimer t;
        t.start();
        while (frames < 20 && t.elapsed() < 5000) {
            item->update();
            QTest::qWait(5);
        }
        // Attempts at 0, 250, 750, 1750 ms...: a handful over the run, never one per frame.
        const int failures = log.count("QuickCompositorBackend::init failed");
        const int bound = 2 + int(std::log2(1.0 + double(t.elapsed()) / 250.0));
        EXPECT_GE(frames, 20);
        EXPECT_GE(failures, 1);
        EXPECT_LE(failures, bound) << "frames=" << frames << " elapsedMs=" << t.elapsed();
        EXPECT_EQ(log.count("backend not initialized -- clearing to black"), 1);
        EXPECT_TRUE(near(h.window->grabWindow().pixelColor(500, 500), Qt::black, 0));
    }
    PreviewRenderer::setShaderDirOverride({});
}

// The preview and the export draw one frame from one description: the same
// project time through the preview item and through the export's composer
// agrees at a grid of canvas points within one tolerance, for the cases the
// preview used to get wrong (head and tail fades, the overlay family after
// its middle, crosses of placed clips of another size, blend modes).
namespace golden {

constexpr int kTolerance = 12; // per channel, 0..255: render-size sampling of flat colours

// The export's composed frame of the harness's project at t, RGBA rows.
QImage exportFrameAt(PreviewHarness &h, int64_t t) {
    const PageState &page = h.session.project().page();
    ExportConfig c;
    c.segments = buildExportSegments(page);
    c.transitions = buildTransitionWindows(page);
    c.width = page.renderRatioWidth;
    c.height = page.renderRatioHeight;
    // The shader folder beside the executable, as the preview reads it.
    c.shaderDir = (QCoreApplication::applicationDirPath() + QStringLiteral("/shaders")).toStdString();
    MediaSourceCache cache;
    ExportFrameBuilder builder(c, &cache);
    ExportRenderTarget target;
    if (target.init(c.width, c.height, c.shaderDir) != 0) return {};
    FrameLists lists;
    LayerStack stack;
    builder.prepare(t, &lists);
    builder.build(t, lists, &stack);
    std::vector<uint8_t> rgba;
    if (target.compose(stack, builder.plates()) != 0 || target.readRgba(&rgba) != 0) return {};
    target.shutdown();
    return QImage(rgba.data(), c.width, c.height, c.width * 4, QImage::Format_RGBA8888).copy();
}

// The largest channel difference between the export's frame and the preview
// item (the canvas fitted into 1000 x 1000) over a 5 x 5 grid.
int worstDifference(const QImage &exported, const QImage &preview) {
    if (exported.isNull() || preview.isNull()) return 999;
    const double s = std::min(1000.0 / exported.width(), 1000.0 / exported.height());
    const double itemW = exported.width() * s, itemH = exported.height() * s;
    int worst = 0;
    for (int gy = 1; gy <= 5; ++gy)
        for (int gx = 1; gx <= 5; ++gx) {
            const double u = gx / 6.0, v = gy / 6.0;
            const QColor e = exported.pixelColor(int(u * exported.width()), int(v * exported.height()));
            const QColor p = preview.pixelColor(int((1000 - itemW) / 2 + u * itemW), int((1000 - itemH) / 2 + v * itemH));
            worst = std::max({worst, std::abs(e.red() - p.red()), std::abs(e.green() - p.green()),
                              std::abs(e.blue() - p.blue())});
        }
    return worst;
}

// The largest channel difference between two pictures of one canvas over
// the same 5 x 5 grid.
int worstDifferenceOnCanvas(const QImage &a, const QImage &b) {
    if (a.isNull() || b.isNull()) return 999;
    int worst = 0;
    for (int gy = 1; gy <= 5; ++gy)
        for (int gx = 1; gx <= 5; ++gx) {
            const double u = gx / 6.0, v = gy / 6.0;
            const QColor p = a.pixelColor(int(u * a.width()), int(v * a.height()));
            const QColor q = b.pixelColor(int(u * b.width()), int(v * b.height()));
            worst = std::max({worst, std::abs(p.red() - q.red()), std::abs(p.green() - q.green()),
                              std::abs(p.blue() - q.blue())});
        }
    return worst;
}

std::string sizedClip(const std::string &name, const std::string &colour, const std::string &size) {
    const auto out = privateHome() / "fixtures" / name;
    if (std::filesystem::exists(out)) return out.string();
    std::filesystem::create_directories(out.parent_path());
    const bool ok = runFfmpeg({"-f", "lavfi", "-i", "color=c=" + colour + ":s=" + size + ":r=30:d=5", "-vf",
                               "format=yuv420p", "-c:v", "libx264", "-preset", "ultrafast", out.string()});
    return ok ? out.string() : std::string();
}

struct Case {
    const char *name;
    std::function<void(PreviewHarness &, const std::string &blue, const std::string &white)> setUp;
    int64_t t;
};

} // namespace golden

TEST(PreviewRendererGl, PreviewAndExportDrawTheSameFrame) {
    using namespace golden;
    const std::string orange = flatClip("preview_orange_5s.mp4", "0xD07020", 5);
    const std::string blue = sizedClip("preview_blue_320x240.mp4", "0x2050C0", "320x240");
    const auto whitePath = privateHome() / "fixtures" / "preview_white.png";
    QImage whiteImage(200, 200, QImage::Format_RGBA8888);
    whiteImage.fill(Qt::white);
    ASSERT_TRUE(whiteImage.save(QString::fromStdString(whitePath.string())));
    ASSERT_FALSE(orange.empty() || blue.empty());

    const auto head = [](int type) {
        return [type](PreviewHarness &h, const std::string &, const std::string &) {
            h.session.project().page().headTransition = {};
            h.session.project().page().headTransition.type = type;
            h.session.project().page().headTransition.intervalUs = 1'000'000;
        };
    };
    const auto tail = [](PreviewHarness &h, const std::string &, const std::string &) {
        h.session.project().page().tailTransition.type = 1;
        h.session.project().page().tailTransition.intervalUs = 1'000'000;
    };
    // Orange on [0, 4 s), blue of another size on [4 s, 8 s), a transition of
    // one second across the junction; placed sides when asked.
    const auto cross = [](int type, bool placed) {
        return [type, placed](PreviewHarness &h, const std::string &blue, const std::string &) {
            auto &items = h.session.project().page().videoTracks.front().items;
            VideoSlice second = items[0];
            second.uuid = "second";
            second.startTimeUs = 4'000'000;
            second.mediaInfo.imagePath = blue;
            second.mediaInfo.imageWidth = 320;
            second.mediaInfo.imageHeight = 240;
            second.transition.type = type;
            second.transition.intervalUs = 1'000'000;
            if (placed) {
                VideoSlice &first = items[0];
                first.transform.rotationDeg = 30.0;
                first.transform.scale = 0.7;
                first.mCropRectF = {0.1, 0.1, 0.9, 0.9, 0.0};
                first.borderWidth = 8;
            }
            items.push_back(second);
        };
    };
    const auto blend = [](int mode) {
        return [mode](PreviewHarness &h, const std::string &, const std::string &white) {
            VideoSlice photo = photoSlice(white, 200, 4'000'000);
            photo.blendMode = mode;
            addPhotoTrack(h, photo);
        };
    };
    // A caption of a point size on a canvas; red on a red box, so the box reads flat.
    const auto caption = [](double pointSize, int canvasW, int canvasH) {
        return [=](PreviewHarness &h, const std::string &, const std::string &) {
            h.session.project().setCanvasSize(canvasW, canvasH);
            SubtitleItem text = makeText("caption", 0, 4'000'000);
            text.content = "Caption";
            text.fontPointSize = pointSize;
            text.fillColor = 0xFFFF0000u;
            text.backgroundEnabled = true;
            text.backgroundColor = 0xFFFF0000u;
            text.posXNorm = 0.5;
            text.posYNorm = 0.5;
            h.session.project().page().subtitleTracks.front().items = {text};
        };
    };
    // Outline and shadow widen the raster around the box: it must land in one place.
    const auto decoratedCaption = [](PreviewHarness &h, const std::string &, const std::string &) {
        h.session.project().setCanvasSize(1920, 1080);
        SubtitleItem text = makeText("caption", 0, 4'000'000);
        text.content = "Caption";
        text.fontPointSize = 36;
        text.fillColor = text.backgroundColor = text.strokeColor = 0xFFFF0000u;
        text.backgroundEnabled = text.borderEnabled = text.shadowEnabled = true;
        text.strokeWidth = 12;
        text.shadowColor = 0xFF0000FFu;
        text.posXNorm = 0.5;
        text.posYNorm = 0.5;
        h.session.project().page().subtitleTracks.front().items = {text};
    };
    const auto halfTransparentPhoto = [](PreviewHarness &h, const std::string &, const std::string &) {
        const auto path = privateHome() / "fixtures" / "preview_half_alpha.png";
        QImage png(200, 200, QImage::Format_RGBA8888);
        png.fill(Qt::transparent);
        for (int y = 0; y < 200; ++y)
            for (int x = 0; x < 100; ++x) png.setPixelColor(x, y, QColor(255, 255, 255, 128));
        png.save(QString::fromStdString(path.string()));
        addPhotoTrack(h, photoSlice(path.string(), 200, 4'000'000));
    };
    // The main clip's one effect, from 0.5 s on for length seconds.
    const auto effect = [](const char *key, double length) {
        return [key, length](PreviewHarness &h, const std::string &, const std::string &) {
            FxParameters fx;
            fx.uniqueKey = key;
            fx.localStart = 0.5;
            fx.length = length;
            h.session.project().page().videoTracks.front().items[0].fxParametersArray = {fx};
        };
    };
    // A scripted effect from a bundle written here: its one layer dims the clip.
    const auto scriptRoot = privateHome() / "fixtures" / "Fx";
    std::filesystem::create_directories(scriptRoot / "fxdraw_dim");
    {
        std::ofstream(scriptRoot / "fxdraw_dim" / "data.json") << R"({"layers": [{"localStart": 0, "length": 1,
            "effectAdjusts": [{"id": "dim", "name": "transform",
                               "valueMap": {"opacity": [{"time": 0, "value": 0.4}]}}]}]})";
    }
    struct BundleOverride {
        explicit BundleOverride(const std::string &root) { FxScriptRegistry::setBundleRootOverride(root); }
        ~BundleOverride() { FxScriptRegistry::setBundleRootOverride(""); }
    } bundle(scriptRoot.string());
    const auto keyframedMotion = [](PreviewHarness &h, const std::string &, const std::string &) {
        VideoSlice &clip = h.session.project().page().videoTracks.front().items[0];
        Keyframe from, to;
        from.positionX = 0.25;
        from.scale = to.scale = 0.5;
        to.positionX = 0.75;
        to.positionY = 0.3;
        to.timeOffsetUs = 2'000'000;
        clip.keyframeContext.keyframeArray = {from, to};
    };
    const auto speedRamp = [](PreviewHarness &h, const std::string &, const std::string &) {
        // Orange for a second of source, then blue: the ramp decides which shows.
        VideoSlice &clip = h.session.project().page().videoTracks.front().items[0];
        clip.mediaInfo.imagePath = twoColourClip();
        clip.mediaInfo.imageWidth = 1920;
        clip.mediaInfo.imageHeight = 1080;
        clip.mediaInfo.durationUs = 2'000'000;
        clip.speedPoints = {{0.0, 2.0}, {0.5, -0.5}, {1.0, 1.0}};
    };
    const Case cases[] = {
        {"caption 36 pt on 1920 x 1080", caption(36, 1920, 1080), 1'000'000},
        {"caption 18 pt on 1920 x 1080", caption(18, 1920, 1080), 1'000'000},
        {"caption 36 pt on 1080 x 1920", caption(36, 1080, 1920), 1'000'000},
        {"caption 18 pt on 1080 x 1920", caption(18, 1080, 1920), 1'000'000},
        {"caption with outline, shadow and box", decoratedCaption, 1'000'000},
        {"photo with alpha", halfTransparentPhoto, 1'000'000},
        {"basic effect", effect("flash_white", 1.0), 1'000'000},
        {"scripted effect", effect("fxdraw_dim", 2.0), 1'000'000},
        {"keyframed motion", keyframedMotion, 1'000'000},
        {"speed ramp", speedRamp, 1'200'000},
        {"head fade from black 25%", head(1), 250'000},
        {"head fade from black 75%", head(1), 750'000},
        {"head dissolve 50%", head(3), 500'000},
        {"tail fade to black 50%", tail, 3'500'000},
        {"overlay black 75% shows the incoming clip", cross(1, false), 4'250'000},
        {"overlay white 50%", cross(2, false), 4'000'000},
        {"dissolve across sizes 50%", cross(3, false), 4'000'000},
        {"dissolve of a placed clip 25%", cross(3, true), 3'750'000},
        {"multiply", blend(2), 1'000'000},
        {"screen", blend(5), 1'000'000},
    };
    for (const Case &k : cases) {
        SCOPED_TRACE(k.name);
        PreviewHarness h(orange);
        fourSecondMainClip(h);
        k.setUp(h, blue, whitePath.string());
        h.session.rebuildCompositionSnapshot();
        h.session.setPlayheadUs(k.t);
        const QImage exported = exportFrameAt(h, k.t);
        ASSERT_FALSE(exported.isNull());
        if (std::string(k.name) == "scripted effect")
            EXPECT_LT(exported.pixelColor(exported.width() / 2, exported.height() / 2).red(), 150)
                << "the script's layer dims the clip";
        // The cover composes the same time from the session's snapshot on its own worker.
        const QImage cover = h.session.composeCoverAtUs(k.t, exported.width(), exported.height());
        EXPECT_LE(worstDifferenceOnCanvas(exported, cover), kTolerance) << "cover";
        ASSERT_TRUE(h.show());
        const QImage shown = h.grabUntil([&](const QImage &f) { return worstDifference(exported, f) <= kTolerance; });
        EXPECT_LE(worstDifference(exported, shown), kTolerance);
    }
}

} // namespace
} // namespace jx::test

namespace jx::test {
namespace {

using namespace golden;

// The mean colour of a region (fractions of the canvas) of a canvas-sized
// picture, or of the preview item showing that canvas fitted into 1000 x 1000.
QColor meanColour(const QImage &image, QRectF region, QSizeF canvas = {}) {
    QRectF px;
    if (canvas.isEmpty()) {
        px = QRectF(region.x() * image.width(), region.y() * image.height(), region.width() * image.width(),
                    region.height() * image.height());
    } else {
        const double s = std::min(1000.0 / canvas.width(), 1000.0 / canvas.height());
        const double w = canvas.width() * s, h = canvas.height() * s;
        px = QRectF((1000 - w) / 2 + region.x() * w, (1000 - h) / 2 + region.y() * h, region.width() * w,
                    region.height() * h);
    }
    double r = 0, g = 0, b = 0;
    int n = 0;
    for (int y = int(px.top()); y < int(px.bottom()); ++y)
        for (int x = int(px.left()); x < int(px.right()); ++x) {
            const QColor c = image.pixelColor(x, y);
            r += c.red();
            g += c.green();
            b += c.blue();
            ++n;
        }
    if (n == 0) return {};
    return QColor(int(r / n), int(g / n), int(b / n));
}

int colourDistance(const QColor &a, const QColor &b) {
    return std::max({std::abs(a.red() - b.red()), std::abs(a.green() - b.green()), std::abs(a.blue() - b.blue())});
}

// A caption that appears word by word: the preview shows the words the export
// shows at the same time, measured as the mean colour over each word's half.
TEST(PreviewRendererGl, CaptionWordAnimationMatchesTheExport) {
    const std::string orange = flatClip("preview_orange_5s.mp4", "0xD07020", 5);
    ASSERT_FALSE(orange.empty());
    const QRectF left(0.2, 0.42, 0.3, 0.16), right(0.5, 0.42, 0.3, 0.16);
    std::vector<QColor> rightShown;
    for (int64_t t : {int64_t(200'000), int64_t(1'100'000), int64_t(3'500'000)}) {
        SCOPED_TRACE(t);
        PreviewHarness h(orange);
        fourSecondMainClip(h);
        h.session.project().setCanvasSize(1920, 1080);
        SubtitleItem text = makeText("caption", 0, 4'000'000);
        text.content = "HHHH HHHH";
        text.fontPointSize = 30;
        text.bold = true;
        text.fillColor = 0xFF2040FFu;
        text.posXNorm = 0.5;
        text.posYNorm = 0.5;
        text.subtitleAnimation.type = 2; // word by word
        h.session.project().page().subtitleTracks.front().items = {text};
        h.session.rebuildCompositionSnapshot();
        h.session.setPlayheadUs(t);
        const QImage exported = exportFrameAt(h, t);
        ASSERT_FALSE(exported.isNull());
        const QSizeF canvas(exported.width(), exported.height());
        ASSERT_TRUE(h.show());
        const auto matches = [&](const QImage &f) {
            return colourDistance(meanColour(exported, left), meanColour(f, left, canvas)) <= 8 &&
                   colourDistance(meanColour(exported, right), meanColour(f, right, canvas)) <= 8;
        };
        const QImage shown = h.grabUntil(matches);
        EXPECT_LE(colourDistance(meanColour(exported, left), meanColour(shown, left, canvas)), 8);
        EXPECT_LE(colourDistance(meanColour(exported, right), meanColour(shown, right, canvas)), 8);
        rightShown.push_back(meanColour(exported, right));
    }
    // The second word is hidden at first and shown at the end.
    EXPECT_GT(colourDistance(rightShown.front(), rightShown.back()), 20);
}

// An animated GIF photo: three frames of 200 ms in three colours. The frame
// shown at a time is the one ffprobe times, in the export and the preview.
TEST(PreviewRendererGl, AnimatedPhotoFramesFollowTheFileInPreviewAndExport) {
    const std::string orange = flatClip("preview_orange_5s.mp4", "0xD07020", 5);
    ASSERT_FALSE(orange.empty());
    const auto gif = privateHome() / "fixtures" / "preview_three_colours.gif";
    std::filesystem::create_directories(gif.parent_path());
    // Frame n is red, green, then blue.
    ASSERT_TRUE(runFfmpeg({"-f", "lavfi", "-i", "nullsrc=s=200x200:r=5:d=0.6", "-vf",
                           "geq=r='255*lt(N,1)':g='255*eq(N,1)':b='255*gt(N,1)'", "-f", "gif", gif.string()}));
    QProcess probe;
    probe.start("ffprobe", {"-v", "error", "-select_streams", "v:0", "-show_entries",
                            "frame=best_effort_timestamp_time", "-of", "csv=p=0", QString::fromStdString(gif.string())});
    ASSERT_TRUE(probe.waitForFinished(60000));
    std::vector<int64_t> starts;
    for (const QString &line : QString::fromUtf8(probe.readAllStandardOutput()).split('\n', Qt::SkipEmptyParts))
        starts.push_back(std::llround(line.trimmed().toDouble() * 1e6));
    ASSERT_EQ(starts.size(), 3u);
    const QColor colours[] = {QColor(255, 0, 0), QColor(0, 255, 0), QColor(0, 0, 255)};
    // Times into the clip, the last one after a loop of 600 ms; the flash
    // effect draws the photo from its 4:2:0 frame, which animates too.
    struct Row {
        int64_t t;
        bool flash;
    };
    for (const Row row : {Row{100'000, false}, Row{300'000, false}, Row{1'100'000, false}, Row{300'000, true}}) {
        const int64_t t = row.t;
        SCOPED_TRACE(::testing::Message() << t << (row.flash ? " flash" : ""));
        size_t frame = 0;
        for (size_t i = 0; i < starts.size(); ++i)
            if (starts[i] <= t % 600'000) frame = i;
        PreviewHarness h(orange);
        fourSecondMainClip(h);
        VideoSlice photo = photoSlice(gif.string(), 200, 4'000'000);
        photo.mediaInfo.isAnimated = true;
        if (row.flash) {
            FxParameters flash;
            flash.uniqueKey = "flash_white";
            flash.localStart = 0.0;
            flash.length = 1.0;
            photo.fxParametersArray = {flash};
        }
        addPhotoTrack(h, photo);
        h.session.rebuildCompositionSnapshot();
        h.session.setPlayheadUs(t);
        const QImage exported = exportFrameAt(h, t);
        ASSERT_FALSE(exported.isNull());
        const QPoint centre(exported.width() / 2, exported.height() / 2);
        if (!row.flash)
            EXPECT_LE(colourDistance(exported.pixelColor(centre), colours[frame]), 12) << "frame " << frame;
        ASSERT_TRUE(h.show());
        const QImage shown = h.grabUntil([&](const QImage &f) { return worstDifference(exported, f) <= kTolerance; });
        EXPECT_LE(worstDifference(exported, shown), kTolerance);
    }
}

} // namespace
} // namespace jx::test

// The interactive preview under a real X server, over a generated project (a
// portrait main video, an overlay photo and a text) with the real session,
// view model and renderer: the canvas rectangle and its size publication,
// click selection into and out of edit mode, a move drag as one undo entry,
// snapping with its guide, the cursor and macro hand-back of drags that end
// unusually, and a screenshot of a rotated clip's frame over the composed
// picture; and file drags from the system onto the canvas.

#include <gtest/gtest.h>

#include <cmath>

#include <QDir>
#include <QDropEvent>
#include <QMimeData>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QSignalSpy>
#include <QTest>
#include <QtQml/qqml.h>
#include <QtQml/qqmlextensionplugin.h>

#include "core/MediaSourceCache.h"
#include "core/PreviewFrameProvider.h"
#include "project/ProjectModelFixtures.h"
#include "render/PhotoPreviewCache.h"
#include "session/EffectsController.h"
#include "session/SessionTestUtil.h"
#include "support/MediaFixtures.h"
#include "ui/editor/preview/HoverFramePreviewProvider.h"
#include "ui/editor/preview/viewmodel/PreviewViewModel.h"

Q_IMPORT_QML_PLUGIN(JXPlugin)

namespace jx::test {
namespace {

constexpr const char *kWindowQml = R"(
import QtQuick
import JX
Window {
    id: win
    required property var vm
    width: 1024; height: 556; visible: true; color: "black"
    PreviewView { objectName: "view"; anchors.fill: parent; previewVM: win.vm }
}
)";

// The view's fbo sits 12 px in from the left and top of the view.
constexpr double kFboX = 12, kFboY = 12;

std::string portraitClip() {
    const auto out = privateHome() / "fixtures" / "preview_view_portrait.mp4";
    if (std::filesystem::exists(out)) return out.string();
    std::filesystem::create_directories(out.parent_path());
    const bool ok = runFfmpeg({"-f", "lavfi", "-i", "testsrc=s=540x960:r=30:d=2", "-vf", "format=yuv420p", "-c:v",
                               "libx264", "-preset", "ultrafast", out.string()});
    return ok ? out.string() : std::string();
}

// A PNG of one colour in the fixtures folder, made once.
std::string solidPng(const char *name, int w, int h, QColor colour) {
    const auto out = privateHome() / "fixtures" / name;
    if (std::filesystem::exists(out)) return out.string();
    std::filesystem::create_directories(out.parent_path());
    QImage img(w, h, QImage::Format_RGBA8888);
    img.fill(colour);
    return img.save(QString::fromStdString(out.string())) ? out.string() : std::string();
}

// A dark blue portrait clip of one colour, so a flash over it cannot be mistaken for its picture.
std::string darkPortraitClip() {
    const auto out = privateHome() / "fixtures" / "preview_view_dark_portrait.mp4";
    if (std::filesystem::exists(out)) return out.string();
    std::filesystem::create_directories(out.parent_path());
    const bool ok = runFfmpeg({"-f", "lavfi", "-i", "color=c=0x203060:s=540x960:r=30:d=2", "-vf", "format=yuv420p",
                               "-c:v", "libx264", "-preset", "ultrafast", out.string()});
    return ok ? out.string() : std::string();
}

std::string magentaPhoto() { return solidPng("preview_view_magenta.png", 400, 400, QColor(255, 0, 255)); }
std::string greenLandscape() { return solidPng("preview_view_green_16x9.png", 1600, 900, QColor(0, 255, 0)); }

// One session for the whole program: the QML singleton is registered once.
struct Harness {
    TempDir dir;
    MediaSourceCache cache;
    PreviewFrameProvider provider{&cache, nullptr, 0, 0, 30};
    std::shared_ptr<PhotoPreviewCache> photos = std::make_shared<PhotoPreviewCache>();
    EditorSession session{nullptr};
    PreviewViewModel vm{&session};
    // One engine: a registered singleton instance serves a single engine.
    QQmlEngine *engine = nullptr;

    Harness() {
        session.setPreviewServices({&cache, &provider, photos.get()});
        qmlRegisterSingletonInstance("JX", 1, 0, "EditorSession", &session);
        engine = new QQmlEngine;
        engine->addImportPath("qrc:/qt/qml");
        // The engine owns the provider, as in the application.
        auto *hoverFrames = new HoverFramePreviewProvider;
        engine->addImageProvider(QStringLiteral("jxmediahover"), hoverFrames);
        vm.setHoverFrameProvider(hoverFrames);
    }
    // A fresh project: portrait main video, a 0.25-scale photo at (0.5, 0.3)
    // on an overlay track, and a text near the bottom.
    void resetProject(double photoRotationDeg = 0.0) {
        if (session.isMacroOpen()) session.cancelMacro();
        session.newProject(QString::fromStdString((dir / ("P" + std::to_string(++projects))).string()));
        session.project().setCanvasSize(1080, 1920);
        auto &tracks = session.project().page().videoTracks;
        VideoSlice main = makeSlice("main", 0, 2'000'000);
        main.mediaInfo.imagePath = portraitClip();
        main.mediaInfo.imageWidth = 540;
        main.mediaInfo.imageHeight = 960;
        main.mediaInfo.durationUs = 2'000'000;
        tracks.front().items = {main};
        VideoTrack photoTrack;
        photoTrack.uuid = "photos";
        photoTrack.zOrder = 1;
        VideoSlice photo = makeSlice("photo", 0, 2'000'000);
        photo.mediaInfo.type = kMediaTypePhoto;
        photo.mediaInfo.imagePath = magentaPhoto();
        photo.mediaInfo.imageWidth = 400;
        photo.mediaInfo.imageHeight = 400;
        photo.transform.pipBaseRectVersion = 2;
        photo.transform.scale = 0.25;
        photo.transform.posXNorm = 0.5;
        photo.transform.posYNorm = 0.3;
        photo.transform.rotationDeg = photoRotationDeg;
        photoTrack.items = {photo};
        tracks.push_back(photoTrack);
        SubtitleTrack texts;
        texts.uuid = "texts";
        SubtitleItem text = makeText("title", 0, 2'000'000);
        text.posYNorm = 0.85;
        texts.items = {text};
        session.project().page().subtitleTracks = {texts};
        session.project().recalculateDuration();
        session.rebuildUuidIndex();
        session.rebuildCompositionSnapshot();
    }
    int projects = 0;
};

Harness &harness() {
    static Harness *h = new Harness;  // lives to the end: the engine's singleton points at it
    return *h;
}

struct View {
    std::unique_ptr<QObject> root;
    QQuickWindow *window = nullptr;
    QQuickItem *view = nullptr;

    bool show(PreviewViewModel &vm) {
        QQmlComponent component(harness().engine);
        component.setData(kWindowQml, QUrl());
        root.reset(component.createWithInitialProperties({{"vm", QVariant::fromValue<QObject *>(&vm)}}));
        if (!root) {
            ADD_FAILURE() << component.errorString().toStdString();
            return false;
        }
        window = qobject_cast<QQuickWindow *>(root.get());
        view = root->findChild<QQuickItem *>("view");
        return window && view && QTest::qWaitForWindowExposed(window, 5000) &&
               QTest::qWaitFor([&] { return vm.previewItemSize() == QSize(1000, 500); }, 5000);
    }
    // Any item of the view by name, delegates of repeaters included.
    QQuickItem *item(const char *name) const {
        if (auto *found = root->findChild<QQuickItem *>(name)) return found;
        return findVisual(window ? window->contentItem() : nullptr, QString::fromLatin1(name));
    }
    static QQuickItem *findVisual(QQuickItem *from, const QString &name) {
        if (!from) return nullptr;
        if (from->objectName() == name) return from;
        for (QQuickItem *child : from->childItems())
            if (QQuickItem *found = findVisual(child, name)) return found;
        return nullptr;
    }
    // A point of the fbo (preview pixels) in window coordinates.
    static QPoint at(QPointF previewPx) { return QPoint(int(std::lround(previewPx.x() + kFboX)),
                                                       int(std::lround(previewPx.y() + kFboY))); }
    void click(QPointF previewPx) { QTest::mouseClick(window, Qt::LeftButton, {}, at(previewPx)); }
};

QPointF centreOf(const QRectF &r) { return r.center(); }

double photoPosX(EditorSession &s) {
    return s.effects()->sliceTransform("photo").value("posXNorm").toDouble();
}

TEST(PreviewViewGl, CanvasRectangleAndOnePublishPerSettledLayout) {
    Harness &h = harness();
    h.resetProject();
    View v;
    ASSERT_TRUE(v.show(h.vm));
    QObject *geom = v.view->property("canvasGeom").value<QObject *>();
    ASSERT_TRUE(geom);
    EXPECT_DOUBLE_EQ(geom->property("x").toDouble(), 359.375);
    EXPECT_DOUBLE_EQ(geom->property("y").toDouble(), 0.0);
    EXPECT_DOUBLE_EQ(geom->property("width").toDouble(), 281.25);
    EXPECT_DOUBLE_EQ(geom->property("height").toDouble(), 500.0);
    EXPECT_TRUE(geom->property("valid").toBool());
    EXPECT_DOUBLE_EQ(v.view->property("_canvasToPreviewScale").toDouble(), 500.0 / 1920.0);

    // Three size changes within one pass of the event loop: one publish, of the last size.
    QSignalSpy published(&h.vm, &PreviewViewModel::previewItemSizeChanged);
    v.window->setWidth(900);
    v.window->setWidth(950);
    v.window->setWidth(1124);
    ASSERT_TRUE(QTest::qWaitFor([&] { return h.vm.previewItemSize() == QSize(1100, 500); }, 3000));
    QTest::qWait(50);
    EXPECT_EQ(published.count(), 1);
    // A 0.4-pixel change rounds to the same size and publishes nothing new.
    published.clear();
    v.view->setWidth(v.view->width() + 0.4);
    QTest::qWait(50);
    EXPECT_EQ(h.vm.previewItemSize(), QSize(1100, 500));
}

TEST(PreviewViewGl, ClickEntersEditModeAndEmptyClickLeavesIt) {
    Harness &h = harness();
    h.resetProject();
    View v;
    ASSERT_TRUE(v.show(h.vm));
    QQuickItem *sel = v.item("previewSelectionFrame");
    ASSERT_TRUE(sel);
    EXPECT_FALSE(sel->isVisible());

    const QPointF photo = centreOf(h.vm.sliceRectPxForUuid("photo"));
    v.click(photo);
    EXPECT_EQ(h.session.selectedClipId(), "photo");
    EXPECT_EQ(h.session.trimClipId(), "photo");
    ASSERT_TRUE(QTest::qWaitFor([&] { return sel->isVisible(); }, 2000));
    // Overlay chrome: a white border around the photo's rectangle.
    QQuickItem *border = v.item("selectionBorder");
    ASSERT_TRUE(border);
    EXPECT_EQ(border->property("border").value<QObject *>()->property("color").value<QColor>(), QColor("white"));
    const QRectF r = h.vm.selectedOverlayRectPx();
    EXPECT_EQ(sel->x(), std::round(r.x()));
    EXPECT_EQ(sel->width(), std::round(r.width()));

    // The main video: main-lane chrome in the timeline's yellow.
    v.click(QPointF(500, 480));
    EXPECT_EQ(h.session.trimClipId(), "main");
    ASSERT_TRUE(QTest::qWaitFor([&] { return sel->isVisible(); }, 2000));
    EXPECT_EQ(border->property("border").value<QObject *>()->property("color").value<QColor>(), QColor("#FFCC01"));

    // The letterbox bar left of the canvas is an empty spot: edit mode is left.
    v.click(QPointF(100, 250));
    EXPECT_TRUE(h.session.trimClipId().isEmpty());
    ASSERT_TRUE(QTest::qWaitFor([&] { return !sel->isVisible(); }, 2000));
}

TEST(PreviewViewGl, TwoHundredMovesAreOneUndoEntryAndSnapToTheCentreLine) {
    Harness &h = harness();
    h.resetProject();
    View v;
    ASSERT_TRUE(v.show(h.vm));
    const QPointF start = centreOf(h.vm.sliceRectPxForUuid("photo"));
    v.click(start);
    ASSERT_EQ(h.session.trimClipId(), "photo");
    ASSERT_TRUE(QTest::qWaitFor([&] { return v.item("previewSelectionFrame")->isVisible(); }, 2000));
    const double before = photoPosX(h.session);
    ASSERT_FALSE(h.session.canUndo());

    QTest::mousePress(v.window, Qt::LeftButton, {}, View::at(start));
    EXPECT_EQ(h.vm.overrideCursorDepth(), 1);
    EXPECT_TRUE(h.session.isMacroOpen());
    for (int i = 1; i <= 200; ++i)
        QTest::mouseMove(v.window, View::at(start + QPointF(i * 0.4, 0)));
    // The last raw centre lies 80 preview px (about 307 canvas px) right of the middle: free.
    QObject *snap = v.view->property("dragSnapState").value<QObject *>();
    EXPECT_TRUE(snap->property("dragging").toBool());
    EXPECT_FALSE(snap->property("snappedX").toBool());
    QTest::mouseRelease(v.window, Qt::LeftButton, {}, View::at(start + QPointF(80, 0)));
    EXPECT_EQ(h.vm.overrideCursorDepth(), 0);
    EXPECT_FALSE(h.session.isMacroOpen());
    EXPECT_FALSE(snap->property("dragging").toBool());
    EXPECT_NEAR(photoPosX(h.session), before + 80 / 281.25, 2e-3);
    EXPECT_EQ(h.session.undoText(), "Move overlay");
    h.session.undo();
    EXPECT_NEAR(photoPosX(h.session), before, 1e-9);
    EXPECT_FALSE(h.session.canUndo()) << "the 200 moves were one entry";

    // A drag whose centre comes within 6 canvas px of the vertical centre
    // line lands on it and shows the guide there; release hides it.
    QCoreApplication::processEvents();
    const QPointF c = centreOf(h.vm.sliceRectPxForUuid("photo"));
    QTest::mousePress(v.window, Qt::LeftButton, {}, View::at(c));
    QTest::mouseMove(v.window, View::at(c + QPointF(10, 0)));
    QTest::mouseMove(v.window, View::at(c + QPointF(1, 0)));  // 1 preview px is about 3.8 canvas px
    EXPECT_TRUE(snap->property("snappedX").toBool());
    EXPECT_DOUBLE_EQ(snap->property("snapXCanvasPx").toDouble(), 540.0);
    QQuickItem *guide = v.item("snapGuideX");
    EXPECT_TRUE(guide->isVisible());
    EXPECT_NEAR(guide->x(), 359.375 + 281.25 / 2, 1e-6);
    EXPECT_NEAR(photoPosX(h.session), 0.5, 1e-9);
    QTest::mouseRelease(v.window, Qt::LeftButton, {}, View::at(c + QPointF(1, 0)));
    EXPECT_FALSE(guide->isVisible());
}

TEST(PreviewViewGl, DragsEndingUnusuallyGiveBackCursorAndOnlyTheirOwnMacro) {
    Harness &h = harness();
    h.resetProject();
    View v;
    ASSERT_TRUE(v.show(h.vm));
    const auto selectPhoto = [&] {
        v.click(centreOf(h.vm.sliceRectPxForUuid("photo")));
        return QTest::qWaitFor([&] { return v.item("previewSelectionFrame")->isVisible(); }, 2000);
    };
    ASSERT_TRUE(selectPhoto());
    QPointF c = centreOf(h.vm.sliceRectPxForUuid("photo"));

    // A stolen grab cancels the drag: the moves stay as one entry, cursor back to 0.
    QTest::mousePress(v.window, Qt::LeftButton, {}, View::at(c));
    QTest::mouseMove(v.window, View::at(c + QPointF(20, 20)));
    QQuickItem *grabber = v.window->mouseGrabberItem();
    ASSERT_TRUE(grabber);
    grabber->ungrabMouse();
    EXPECT_EQ(h.vm.overrideCursorDepth(), 0);
    EXPECT_FALSE(h.session.isMacroOpen());
    EXPECT_EQ(h.session.undoText(), "Move overlay");
    QTest::mouseRelease(v.window, Qt::LeftButton, {}, View::at(c + QPointF(20, 20)));
    EXPECT_EQ(h.vm.overrideCursorDepth(), 0);

    // Hiding the frame mid-drag (edit mode left) ends it the same way.
    QCoreApplication::processEvents();
    c = centreOf(h.vm.sliceRectPxForUuid("photo"));
    QTest::mousePress(v.window, Qt::LeftButton, {}, View::at(c));
    EXPECT_EQ(h.vm.overrideCursorDepth(), 1);
    h.session.setTrimClipId(QString());
    EXPECT_EQ(h.vm.overrideCursorDepth(), 0);
    EXPECT_FALSE(h.session.isMacroOpen());
    QTest::mouseRelease(v.window, Qt::LeftButton, {}, View::at(c));
    EXPECT_EQ(h.vm.overrideCursorDepth(), 0);

    // The dragged clip goes away under the drag (another clip is selected):
    // the drag ends, nothing moves and no entry is left.
    h.resetProject();
    QCoreApplication::processEvents();
    ASSERT_TRUE(selectPhoto());
    c = centreOf(h.vm.sliceRectPxForUuid("photo"));
    const double mainX = h.session.effects()->sliceTransform("main").value("posXNorm").toDouble();
    QTest::mousePress(v.window, Qt::LeftButton, {}, View::at(c));
    h.session.setSelectedClipId("main");
    QTest::mouseMove(v.window, View::at(c + QPointF(30, 0)));
    QTest::mouseMove(v.window, View::at(c + QPointF(60, 0)));
    QTest::mouseRelease(v.window, Qt::LeftButton, {}, View::at(c + QPointF(60, 0)));
    EXPECT_DOUBLE_EQ(h.session.effects()->sliceTransform("main").value("posXNorm").toDouble(), mainX);
    EXPECT_FALSE(h.session.canUndo());
    EXPECT_FALSE(h.session.isMacroOpen());
    EXPECT_EQ(h.vm.overrideCursorDepth(), 0);

    // A macro that someone else holds open stays open after a drag.
    h.resetProject();
    QCoreApplication::processEvents();
    ASSERT_TRUE(selectPhoto());
    c = centreOf(h.vm.sliceRectPxForUuid("photo"));
    h.session.beginMacro("Add Mosaic");
    QTest::mousePress(v.window, Qt::LeftButton, {}, View::at(c));
    QTest::mouseMove(v.window, View::at(c + QPointF(15, 0)));
    QTest::mouseRelease(v.window, Qt::LeftButton, {}, View::at(c + QPointF(15, 0)));
    EXPECT_TRUE(h.session.isMacroOpen());
    EXPECT_EQ(h.vm.overrideCursorDepth(), 0);
    h.session.cancelMacro();
}

TEST(PreviewViewGl, RotatedClipFrameOverTheComposedPicture) {
    Harness &h = harness();
    h.resetProject(30.0);
    View v;
    ASSERT_TRUE(v.show(h.vm));
    const QRectF r = h.vm.sliceRectPxForUuid("photo");
    v.click(r.center());
    QQuickItem *sel = v.item("previewSelectionFrame");
    ASSERT_TRUE(QTest::qWaitFor([&] { return sel->isVisible(); }, 2000));
    EXPECT_DOUBLE_EQ(sel->rotation(), 30.0);

    // The frame's top edge, turned 30 degrees about its centre, is drawn in
    // white over the magenta photo and the main picture.
    const QRectF f(sel->x(), sel->y(), sel->width(), sel->height());
    const double a = 30.0 * M_PI / 180.0;
    const QPointF edgeMid = f.center() + QPointF(std::sin(a) * f.height() / 2, -std::cos(a) * f.height() / 2);
    const auto whiteNear = [](const QImage &img, QPoint p) {
        for (int dy = -2; dy <= 2; ++dy)
            for (int dx = -2; dx <= 2; ++dx) {
                const QColor c = img.pixelColor(p + QPoint(dx, dy));
                if (c.red() > 180 && c.green() > 180 && c.blue() > 180) return true;
            }
        return false;
    };
    QImage shot;
    for (int i = 0; i < 100; ++i) {
        shot = v.window->grabWindow();
        // The photo's magenta shows at its centre once the composed frame is up.
        const QColor mid = shot.pixelColor(View::at(f.center()));
        if (mid.red() > 200 && mid.green() < 60 && mid.blue() > 200 && whiteNear(shot, View::at(edgeMid))) break;
        QTest::qWait(50);
    }
    QDir().mkpath(JX_TEST_SCREENSHOT_DIR);
    shot.save(QDir(JX_TEST_SCREENSHOT_DIR).filePath("preview_rotated_selection.png"));
    const QColor mid = shot.pixelColor(View::at(f.center()));
    EXPECT_TRUE(mid.red() > 200 && mid.green() < 60 && mid.blue() > 200) << mid.name().toStdString();
    EXPECT_TRUE(whiteNear(shot, View::at(edgeMid)));
    // The unrotated top edge's middle is not where the border is drawn.
    EXPECT_FALSE(whiteNear(shot, View::at(QPointF(f.center().x(), f.top()))));
    // The frame is the photo's own square turned, not its larger axis-aligned
    // bounds: each turned corner sits on the photo's corner, magenta just inside.
    EXPECT_NEAR(f.width(), f.height(), 1.0);
    EXPECT_LT(f.width(), r.width() - 20);
    for (const QPointF corner : {QPointF(-1, -1), QPointF(1, -1), QPointF(1, 1), QPointF(-1, 1)}) {
        const QPointF d(corner.x() * (f.width() / 2 - 5), corner.y() * (f.height() / 2 - 5));
        const QPointF inside = f.center() + QPointF(d.x() * std::cos(a) - d.y() * std::sin(a),
                                                    d.x() * std::sin(a) + d.y() * std::cos(a));
        const QColor c = shot.pixelColor(View::at(inside));
        EXPECT_TRUE(c.red() > 200 && c.green() < 60 && c.blue() > 200)
            << corner.x() << "," << corner.y() << " " << c.name().toStdString();
    }
}

// Mean of red + green + blue over a 9 x 9 patch around p.
double patchBrightness(const QImage &img, QPoint p) {
    double sum = 0;
    for (int dy = -4; dy <= 4; ++dy)
        for (int dx = -4; dx <= 4; ++dx) {
            const QColor c = img.pixelColor(p + QPoint(dx, dy));
            sum += c.red() + c.green() + c.blue();
        }
    return sum / 81.0;
}

TEST(PreviewViewGl, ClipEffectPickedForTheMainClipShowsInThePicture) {
    Harness &h = harness();
    h.resetProject();
    const std::string dark = darkPortraitClip();
    ASSERT_FALSE(dark.empty());
    h.session.findVideoSlice("main")->mediaInfo.imagePath = dark;
    h.session.rebuildCompositionSnapshot();
    View v;
    ASSERT_TRUE(v.show(h.vm));
    // Below the photo and above the text, on the main video (canvas 0.5, 0.6).
    const QPoint sample = View::at(QPointF(359.375 + 281.25 / 2, 0.6 * 500));
    const auto brightness = [&] { return patchBrightness(v.window->grabWindow(), sample); };

    // The white flash peaks in the middle of each of its loops (or of its window).
    ASSERT_TRUE(h.session.effects()->setSliceFxByKey("main", "flash_white", 1600, 200));
    const VideoSlice *main = h.session.findVideoSlice("main");
    ASSERT_TRUE(main && !main->fxParametersArray.empty());
    const FxParameters fx = main->fxParametersArray.front();
    const double peak = fx.localStart + (fx.loopLength > 0.0 ? fx.loopLength : fx.length) / 2.0;
    h.session.setPlayheadUs(int64_t(std::llround(peak * 1e6)));
    const bool white = QTest::qWaitFor([&] { return brightness() > 3 * 235; }, 5000);
    QDir().mkpath(JX_TEST_SCREENSHOT_DIR);
    v.window->grabWindow().save(QDir(JX_TEST_SCREENSHOT_DIR).filePath("preview_fx_flash_white.png"));
    EXPECT_TRUE(white) << "flash at its peak: " << brightness();

    // Without the effect the same frame shows the clip's own picture.
    h.session.undo();
    ASSERT_TRUE(h.session.findVideoSlice("main")->fxParametersArray.empty());
    const bool plain = QTest::qWaitFor([&] { return brightness() < 3 * 120; }, 5000);
    EXPECT_TRUE(plain) << "plain picture: " << brightness();
}

// The centre of an item of the view, in window coordinates.
QPointF sceneCentre(QQuickItem *item) { return item->mapToScene(QPointF(item->width() / 2, item->height() / 2)); }

// Presses at from, moves in steps to to and releases there.
void dragInSteps(QQuickWindow *w, QPointF from, QPointF to, int steps) {
    QTest::mousePress(w, Qt::LeftButton, {}, from.toPoint());
    for (int i = 1; i <= steps; ++i) QTest::mouseMove(w, (from + (to - from) * (double(i) / steps)).toPoint());
    QTest::mouseRelease(w, Qt::LeftButton, {}, to.toPoint());
}

TEST(PreviewViewGl, MainLaneScaleHandleScalesAboutTheCentreAsOneEntry) {
    Harness &h = harness();
    h.resetProject();
    View v;
    ASSERT_TRUE(v.show(h.vm));
    v.click(QPointF(500, 480));
    ASSERT_EQ(h.session.trimClipId(), "main");
    QQuickItem *handle = v.item("scaleHandle");
    ASSERT_TRUE(QTest::qWaitFor([&] { return handle->isVisible(); }, 2000));
    ASSERT_TRUE(v.item("cornerDot_left_top"));
    EXPECT_FALSE(v.item("cornerDot_left_top")->isVisible()) << "main-lane chrome has icons, not dots";
    const QRectF before = h.vm.selectedOverlayRectPx();
    const QPointF from = sceneCentre(handle);
    const QPointF centre = View::at(before.center());
    // Halfway towards the centre: half the size about the same centre.
    dragInSteps(v.window, from, centre + (from - centre) * 0.5, 20);
    EXPECT_EQ(h.vm.overrideCursorDepth(), 0);
    EXPECT_FALSE(h.session.isMacroOpen());
    QCoreApplication::processEvents();
    const QRectF after = h.vm.selectedOverlayRectPx();
    EXPECT_NEAR(after.width(), before.width() / 2, 2.0);
    EXPECT_NEAR(after.height(), before.height() / 2, 2.0);
    EXPECT_NEAR(after.center().x(), before.center().x(), 1.5);
    EXPECT_NEAR(after.center().y(), before.center().y(), 1.5);
    EXPECT_EQ(h.session.undoText(), "Scale overlay");
    h.session.undo();
    EXPECT_FALSE(h.session.canUndo()) << "the whole drag was one entry";
}

TEST(PreviewViewGl, CornerDotOfATurnedClipKeepsTheOppositeDrawnCorner) {
    Harness &h = harness();
    h.resetProject(30.0);
    View v;
    ASSERT_TRUE(v.show(h.vm));
    v.click(h.vm.sliceRectPxForUuid("photo").center());
    QQuickItem *dragged = v.item("cornerDot_right_bottom");
    QQuickItem *fixed = v.item("cornerDot_left_top");
    ASSERT_TRUE(dragged && fixed);
    ASSERT_TRUE(QTest::qWaitFor([&] { return dragged->isVisible(); }, 2000));
    EXPECT_FALSE(v.item("scaleHandle")->isVisible());
    const QPointF fixedBefore = sceneCentre(fixed);
    const double sizeBefore = h.vm.selectedOverlayRectPx().width();
    const QPointF from = sceneCentre(dragged);
    dragInSteps(v.window, from, from + (from - fixedBefore) * 0.25, 10);
    QCoreApplication::processEvents();
    ASSERT_TRUE(QTest::qWaitFor([&] { return h.vm.selectedOverlayRectPx().width() > sizeBefore + 10; }, 2000));
    EXPECT_NEAR(h.vm.selectedOverlayRectPx().width(), sizeBefore * 1.25, 2.0);
    const QPointF fixedAfter = sceneCentre(fixed);
    EXPECT_NEAR(fixedAfter.x(), fixedBefore.x(), 1.5);
    EXPECT_NEAR(fixedAfter.y(), fixedBefore.y(), 1.5);
    EXPECT_EQ(h.session.undoText(), "Scale overlay");
    EXPECT_EQ(h.vm.overrideCursorDepth(), 0);
    h.session.undo();
    EXPECT_FALSE(h.session.canUndo());
}

TEST(PreviewViewGl, BottomRotateHandleTurnsThroughTheSeamAsOneEntry) {
    Harness &h = harness();
    h.resetProject();
    View v;
    ASSERT_TRUE(v.show(h.vm));
    v.click(h.vm.sliceRectPxForUuid("photo").center());
    QQuickItem *handle = v.item("bottomRotateHandle");
    ASSERT_TRUE(QTest::qWaitFor([&] { return handle->isVisible(); }, 2000));
    QQuickItem *badge = v.item("rotationBadge");
    ASSERT_TRUE(badge);
    const QPointF centre = View::at(h.vm.selectedOverlayRectPx().center());
    const QPointF start = sceneCentre(handle);
    const double r = std::hypot(start.x() - centre.x(), start.y() - centre.y());
    const auto onCircle = [&](double deg) {
        const double a = deg * M_PI / 180.0;
        return (centre + QPointF(r * std::cos(a), r * std::sin(a))).toPoint();
    };
    QTest::mouseMove(v.window, start.toPoint());
    QTest::mousePress(v.window, Qt::LeftButton, {}, start.toPoint());
    EXPECT_TRUE(h.session.isMacroOpen());
    // From straight below the centre, clockwise on screen by a turn and a quarter,
    // crossing atan2's seam on the left twice.
    for (int deg = 95; deg <= 540; deg += 5) QTest::mouseMove(v.window, onCircle(deg));
    EXPECT_TRUE(badge->isVisible());
    EXPECT_EQ(badge->property("_rotAngleText").toString(), QStringLiteral("90\u00B0"));
    EXPECT_DOUBLE_EQ(h.session.effects()->sliceTransform("photo").value("rotationDeg").toDouble(), 450.0);
    QTest::mouseRelease(v.window, Qt::LeftButton, {}, onCircle(540));
    EXPECT_FALSE(badge->isVisible());
    EXPECT_FALSE(h.session.isMacroOpen());
    // The handle turned with the clip and lies under the pointer again: its
    // hover cursor stays until the pointer leaves it.
    EXPECT_EQ(h.vm.overrideCursorDepth(), 1);
    QTest::mouseMove(v.window, View::at(QPointF(100, 250)));
    EXPECT_EQ(h.vm.overrideCursorDepth(), 0);
    EXPECT_EQ(h.session.undoText(), "Rotate overlay");
    h.session.undo();
    EXPECT_DOUBLE_EQ(h.session.effects()->sliceTransform("photo").value("rotationDeg").toDouble(), 0.0);
    EXPECT_FALSE(h.session.canUndo());
}

TEST(PreviewViewGl, LibraryHoverShowsBlackThenTheTileFrameOverEverything) {
    Harness &h = harness();
    h.resetProject();
    View v;
    ASSERT_TRUE(v.show(h.vm));
    QQuickItem *backdrop = v.item("hoverPreviewBackdrop");
    QQuickItem *overlay = v.item("hoverPreviewOverlay");
    ASSERT_TRUE(backdrop && overlay);
    EXPECT_FALSE(backdrop->isVisible());
    const QString path = QString::fromStdString(greenLandscape());

    h.session.startMediaHoverPreview(path, 0, 0);
    // Black at once, before any frame has arrived.
    EXPECT_TRUE(backdrop->isVisible());
    EXPECT_TRUE(overlay->isVisible());
    EXPECT_TRUE(overlay->property("source").toUrl().isEmpty());
    ASSERT_TRUE(QTest::qWaitFor([&] { return !overlay->property("source").toUrl().isEmpty(); }, 5000));
    // A 16:9 frame in the 9:16 canvas: green across the canvas's middle,
    // black above it and in the letterbox.
    QImage shot;
    const auto green = [](QColor c) { return c.green() > 200 && c.red() < 60 && c.blue() < 60; };
    const auto black = [](QColor c) { return c.red() < 20 && c.green() < 20 && c.blue() < 20; };
    ASSERT_TRUE(QTest::qWaitFor([&] {
        shot = v.window->grabWindow();
        return green(shot.pixelColor(View::at(QPointF(500, 250))));
    }, 3000));
    EXPECT_TRUE(black(shot.pixelColor(View::at(QPointF(500, 60))))) << "canvas above the fitted frame";
    EXPECT_TRUE(black(shot.pixelColor(View::at(QPointF(100, 250))))) << "letterbox";

    // Leaving the panel: the composition is back at once and a late frame never shows.
    h.session.clearMediaHoverPreview();
    EXPECT_FALSE(backdrop->isVisible());
    EXPECT_TRUE(overlay->property("source").toUrl().isEmpty());
    h.session.startMediaHoverPreview(path, 0, 1);
    h.session.clearMediaHoverPreview();
    QSignalSpy delivered(&h.vm, &PreviewViewModel::foreignAssetFrameReady);
    delivered.wait(1000);
    EXPECT_TRUE(overlay->property("source").toUrl().isEmpty());
}

TEST(PreviewViewGl, EyedropperPicksUnderThePointerAsOneEntry) {
    Harness &h = harness();
    h.resetProject();
    View v;
    ASSERT_TRUE(v.show(h.vm));
    QQuickItem *layer = v.item("chromaPickerLayer");
    ASSERT_TRUE(layer);
    EXPECT_FALSE(layer->isVisible());
    v.view->setProperty("chromaPickerTargetUuid", QStringLiteral("photo"));
    v.view->setProperty("chromaPickerActive", true);
    ASSERT_TRUE(layer->isVisible());
    QQuickItem *disc = v.item("pickerDisc");
    ASSERT_TRUE(disc);
    const QRectF photo = h.vm.sliceRectPxForUuid("photo");
    const QPointF centre = sceneCentre(disc);
    EXPECT_NEAR(centre.x(), View::at(photo.center()).x(), 1.0) << "the stored spot (0.5, 0.5) is the photo's centre";

    QSignalSpy picks(v.view, SIGNAL(chromaPickCommitRequested(double, double)));
    // A click 20 px left of the centre: one pick there, one macro, one cursor push and pop.
    const QPointF at = centre - QPointF(20, 0);
    QTest::mousePress(v.window, Qt::LeftButton, {}, at.toPoint());
    EXPECT_EQ(h.vm.overrideCursorDepth(), 1);
    EXPECT_TRUE(h.session.isMacroOpen());
    QTest::mouseRelease(v.window, Qt::LeftButton, {}, at.toPoint());
    ASSERT_EQ(picks.count(), 1);
    EXPECT_NEAR(picks[0][0].toDouble(), 0.5 - 20 / photo.width(), 0.01);
    EXPECT_NEAR(picks[0][1].toDouble(), 0.5, 0.01);
    EXPECT_EQ(h.vm.overrideCursorDepth(), 0);
    EXPECT_FALSE(h.session.isMacroOpen());

    // A drag picks once per press and move; the panel closing mid-drag ends it cleanly.
    picks.clear();
    QTest::mousePress(v.window, Qt::LeftButton, {}, centre.toPoint());
    QTest::mouseMove(v.window, (centre + QPointF(15, 0)).toPoint());
    QTest::mouseMove(v.window, (centre + QPointF(25, 0)).toPoint());
    v.view->setProperty("chromaPickerActive", false);  // the panel closes mid-drag
    EXPECT_EQ(h.vm.overrideCursorDepth(), 0);
    EXPECT_FALSE(h.session.isMacroOpen());
    QTest::mouseRelease(v.window, Qt::LeftButton, {}, (centre + QPointF(25, 0)).toPoint());
    EXPECT_EQ(picks.count(), 3);
}

TEST(PreviewViewGl, BlurAimDotPutsTheCentreUnderThePointerAsOneEntry) {
    Harness &h = harness();
    h.resetProject();
    View v;
    ASSERT_TRUE(v.show(h.vm));
    QQuickItem *layer = v.item("blurCenterLayer");
    ASSERT_TRUE(layer);
    v.view->setProperty("blurCenterTargetUuid", QStringLiteral("photo"));
    v.view->setProperty("blurCenterEditingActive", true);
    ASSERT_TRUE(layer->isVisible());
    QQuickItem *dot = v.item("aimDot");
    const QRectF photo = h.vm.sliceRectPxForUuid("photo");
    const QPointF centre = sceneCentre(dot);
    EXPECT_NEAR(centre.x(), View::at(photo.center()).x(), 1.0);
    EXPECT_NEAR(centre.y(), View::at(photo.center()).y(), 1.0);

    QSignalSpy commits(v.view, SIGNAL(blurCenterCommitRequested(double, double)));
    // Pressed 10 px right of the centre and moved one further: the centre is the pointer, 11 px right.
    QTest::mousePress(v.window, Qt::LeftButton, {}, (centre + QPointF(10, 0)).toPoint());
    EXPECT_EQ(h.vm.overrideCursorDepth(), 1);
    EXPECT_TRUE(commits.isEmpty()) << "a press alone commits nothing";
    QTest::mouseMove(v.window, (centre + QPointF(11, 0)).toPoint());
    ASSERT_EQ(commits.count(), 1);
    EXPECT_NEAR(commits[0][0].toDouble(), 0.5 + 11 / photo.width(), 0.01);
    // Far outside the clip: pinned to its edge.
    QTest::mouseMove(v.window, (centre + QPointF(400, -400)).toPoint());
    EXPECT_DOUBLE_EQ(commits.last()[0].toDouble(), 1.0);
    EXPECT_DOUBLE_EQ(commits.last()[1].toDouble(), 0.0);
    QTest::mouseRelease(v.window, Qt::LeftButton, {}, (centre + QPointF(400, -400)).toPoint());
    EXPECT_EQ(h.vm.overrideCursorDepth(), 0);
    EXPECT_FALSE(h.session.isMacroOpen());
    v.view->setProperty("blurCenterEditingActive", false);
    EXPECT_FALSE(layer->isVisible());
}

// Stands in for the editor and replace-and-trim view models of a canvas
// drop, recording each call with its arguments.
class RecordingDropTarget : public QObject {
    Q_OBJECT

public:
    QStringList calls;
    QList<bool> flags = QList<bool>(6, true);

    Q_INVOKABLE QString resolveDropTargetClipUuid() {
        calls << QStringLiteral("resolve");
        return QStringLiteral("main");
    }
    Q_INVOKABLE QList<bool> dropDestinationAvailability(const QString &clip, const QStringList &paths) {
        calls << QStringLiteral("availability %1 %2").arg(clip, paths.join('|'));
        return flags;
    }
    Q_INVOKABLE bool dispatchCanvasDropBatch(const QString &clip, const QStringList &paths, int dest) {
        calls << QStringLiteral("dispatch %1 %2 %3").arg(clip, paths.join('|')).arg(dest);
        return true;
    }
    Q_INVOKABLE bool requestReplace(const QString &clip, const QString &path) {
        calls << QStringLiteral("requestReplace %1 %2").arg(clip, path);
        return true;
    }
    Q_INVOKABLE bool notifyReplaceRejectedIfTooShort(const QString &clip, const QString &path) {
        calls << QStringLiteral("tooShort %1 %2").arg(clip, path);
        return true;
    }
};

// A drag from the file manager: the files ride as the URL list of the
// event, not as drag keys. Names with a space, '#' and '%' come back as
// the same local paths; a text file and a web link are left out.
TEST(PreviewViewGl, SystemFileDragPicksACellAndDropsTheLocalPaths) {
    Harness &h = harness();
    h.resetProject();
    View v;
    ASSERT_TRUE(v.show(h.vm));
    RecordingDropTarget target;
    for (const char *name : {"editorVM", "clipListModel", "replaceTrimVM"})
        v.view->setProperty(name, QVariant::fromValue<QObject *>(&target));
    QQuickItem *panel = v.item("dropDestPanel");
    ASSERT_TRUE(panel);

    QMimeData mime;
    mime.setUrls({QUrl::fromLocalFile("/tmp/drops/my clip #1.mp4"), QUrl::fromLocalFile("/tmp/drops/50%.png"),
                  QUrl::fromLocalFile("/tmp/drops/readme.txt"), QUrl("https://example.com/c.mp4")});
    const QString files = QStringLiteral("/tmp/drops/my clip #1.mp4|/tmp/drops/50%.png");
    const auto send = [&](QEvent &e) { QCoreApplication::sendEvent(v.window, &e); };

    // Enters over the Overlay cell, moves to Before, drops there.
    QDragEnterEvent enter(View::at({500, 70}), Qt::CopyAction | Qt::MoveAction, &mime, Qt::LeftButton, {});
    send(enter);
    EXPECT_TRUE(enter.isAccepted());
    EXPECT_EQ(enter.dropAction(), Qt::CopyAction);
    EXPECT_TRUE(panel->isVisible());
    EXPECT_EQ(panel->property("destination").toInt(), 4);
    QDragMoveEvent move(View::at({100, 250}), Qt::CopyAction | Qt::MoveAction, &mime, Qt::LeftButton, {});
    send(move);
    EXPECT_TRUE(move.isAccepted());
    EXPECT_EQ(panel->property("destination").toInt(), 1);
    QDropEvent drop(View::at({100, 250}), Qt::CopyAction | Qt::MoveAction, &mime, Qt::LeftButton, {});
    send(drop);
    EXPECT_TRUE(drop.isAccepted());
    EXPECT_EQ(target.calls, QStringList({"resolve", "availability main " + files,
                                         // Reversed: each insert pushes the earlier ones on.
                                         "dispatch main /tmp/drops/50%.png|/tmp/drops/my clip #1.mp4 1"}));
    EXPECT_FALSE(panel->isVisible());

    // One file on Replace while the view model withdrew it: the cell shows
    // red and the drop only asks whether the file was too short.
    target.calls.clear();
    target.flags = {true, true, true, true, false, true};
    QMimeData one;
    one.setUrls({QUrl::fromLocalFile("/tmp/drops/short.mp4")});
    QDragEnterEvent enterReplace(View::at({350, 420}), Qt::CopyAction, &one, Qt::LeftButton, {});
    send(enterReplace);
    EXPECT_EQ(panel->property("destination").toInt(), 5);
    QDropEvent dropReplace(View::at({350, 420}), Qt::CopyAction, &one, Qt::LeftButton, {});
    send(dropReplace);
    EXPECT_FALSE(dropReplace.isAccepted());
    EXPECT_EQ(target.calls, QStringList({"resolve", "availability main /tmp/drops/short.mp4",
                                         "tooShort main /tmp/drops/short.mp4"}));
}

} // namespace
} // namespace jx::test

#include "PreviewViewTest.moc"

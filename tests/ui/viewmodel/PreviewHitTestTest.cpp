// Hit testing and the selection frame of the preview view model: the clip
// under a point and the frame around the selected clip come from the same
// placement the renderer draws with.

#include <gtest/gtest.h>

#include <cmath>

#include <QSignalSpy>

#include "editor/CommandStack.h"
#include "project/ProjectModelFixtures.h"
#include "render/TitleTemplateRegistry.h"
#include "session/EffectsController.h"
#include "session/SessionTestUtil.h"
#include "ui/editor/preview/viewmodel/PreviewViewModel.h"

namespace jx::test {
namespace {

// Main clip 1920 x 1080; a 640 x 360 overlay a third of the canvas around
// (0.25, 0.25); a 400 x 400 photo a quarter of it around (0.75, 0.75).
struct PlacedProject {
    TempDir dir;
    EditorSession session{nullptr};
    PreviewViewModel vm{&session};

    PlacedProject() {
        session.newProject(QString::fromStdString((dir / "P").string()));
        session.project().setCanvasSize(1920, 1080);
        auto &tracks = session.project().page().videoTracks;
        VideoSlice main = makeSlice("main", 0, 2'000'000);
        main.mediaInfo.imagePath = "/m/main.mp4";
        main.mediaInfo.imageWidth = 1920;
        main.mediaInfo.imageHeight = 1080;
        tracks.front().items = {main};
        VideoTrack overlays;
        overlays.uuid = "overlays";
        overlays.zOrder = 1;
        VideoSlice pip = makeSlice("pip", 0, 2'000'000);
        pip.mediaInfo.imagePath = "/m/pip.mp4";
        pip.mediaInfo.imageWidth = 640;
        pip.mediaInfo.imageHeight = 360;
        pip.transform.pipBaseRectVersion = 2;
        pip.transform.scale = 1.0 / 3.0;
        pip.transform.posXNorm = 0.25;
        pip.transform.posYNorm = 0.25;
        overlays.items = {pip};
        VideoTrack photos;
        photos.uuid = "photos";
        photos.zOrder = 2;
        VideoSlice photo = makeSlice("photo", 0, 2'000'000);
        photo.mediaInfo.type = kMediaTypePhoto;
        photo.mediaInfo.imagePath = "/m/photo.png";
        photo.mediaInfo.imageWidth = 400;
        photo.mediaInfo.imageHeight = 400;
        photo.transform.pipBaseRectVersion = 2;
        photo.transform.scale = 0.25;
        photo.transform.posXNorm = 0.75;
        photo.transform.posYNorm = 0.75;
        photos.items = {photo};
        tracks.push_back(overlays);
        tracks.push_back(photos);
        session.rebuildUuidIndex();
        session.rebuildCompositionSnapshot();
        vm.setPreviewItemSize(QSize(1000, 1000));
    }
    // Puts text on a text track of its own and selects it.
    void addSelectedText(const SubtitleItem &text) {
        SubtitleTrack texts;
        texts.uuid = "texts";
        texts.items = {text};
        session.project().page().subtitleTracks = {texts};
        session.rebuildUuidIndex();
        session.rebuildCompositionSnapshot();
        session.setSelectedClipId(QString::fromStdString(text.uuid));
    }
};

TEST(PreviewHitTest, TopmostClipUnderThePoint) {
    PlacedProject p;
    const struct {
        QPointF at;
        const char *uuid;
    } cases[] = {
        {{250, 359}, "pip"},    // canvas (480, 270): the overlay's centre
        {{750, 640}, "photo"},  // canvas (1440, 810)
        {{500, 500}, "main"},   // only the main clip there
        {{84, 266}, "pip"},     // canvas (161, 92): just inside the overlay's corner
        {{82, 266}, "main"},    // just outside it
        {{500, 100}, ""},       // the letterbox bar
    };
    for (const auto &c : cases)
        EXPECT_EQ(p.vm.clipIdAtPreviewPx(c.at).toStdString(), c.uuid) << c.at.x() << "," << c.at.y();
}

TEST(PreviewHitTest, SelectionFrameSitsOnThePlacedClip) {
    PlacedProject p;
    EXPECT_TRUE(p.vm.selectedOverlayRectCanvasPx().isNull());
    EXPECT_EQ(p.vm.selectedSliceKindInt(), -1);
    QSignalSpy changed(&p.vm, &PreviewViewModel::selectedOverlayRectPxChanged);
    ASSERT_TRUE(p.vm.selectClipAtPreviewPx(QPointF(250, 359)));
    EXPECT_EQ(p.session.selectedClipId(), QStringLiteral("pip"));
    EXPECT_GE(changed.count(), 1);
    EXPECT_EQ(p.vm.selectedOverlayRectCanvasPx(), QRectF(160, 90, 640, 360));
    const QRectF px = p.vm.selectedOverlayRectPx();
    EXPECT_NEAR(px.x(), 160 / 1.92, 1e-9);
    EXPECT_NEAR(px.y(), 218.75 + 90 / 1.92, 1e-9);
    EXPECT_EQ(p.vm.selectedSliceKindInt(), 0);
    EXPECT_TRUE(p.vm.selectionIsTransformable());
    EXPECT_EQ(p.vm.sliceRectPxForUuid(QStringLiteral("photo")),
              p.vm.canvasRectPxToPreviewPx(QRectF(1200, 570, 480, 480)));

    // The other overlays, for snapping: the photo only (not the main clip, not the selection).
    const QVariantList others = p.vm.activeOverlayRectsCanvasPx();
    ASSERT_EQ(others.size(), 1);
    EXPECT_EQ(others[0].toMap().value(QStringLiteral("x")).toInt(), 1200);

    EXPECT_FALSE(p.vm.selectClipAtPreviewPx(QPointF(500, 100)));
    // A click on empty preview area leaves the overlay; the main clip under the playhead takes over.
    p.vm.clearSelectionFromPreview();
    EXPECT_TRUE(p.session.trimClipId().isEmpty());
    EXPECT_EQ(p.session.selectedClipId(), QStringLiteral("main"));
}

TEST(PreviewHitTest, TheDrawnBorderCountsAsPartOfTheClip) {
    PlacedProject p;
    auto &pip = p.session.project().page().videoTracks[1].items[0];
    pip.borderWidth = 50;
    p.session.rebuildCompositionSnapshot();
    // 50 is 80 pixels at a 540-pixel short side: 53 around a 360-pixel one.
    p.session.setSelectedClipId(QStringLiteral("pip"));
    EXPECT_EQ(p.vm.selectedOverlayRectCanvasPx(), QRectF(160 - 53, 90 - 53, 640 + 106, 360 + 106));
    EXPECT_EQ(p.vm.clipIdAtPreviewPx(QPointF(82, 266)), QStringLiteral("pip"));
}

// Canvas pixels of the 1920 x 1080 canvas to item pixels of the 1000 x 1000 item.
QPointF itemAt(double cx, double cy) { return {cx / 1.92, 218.75 + cy / 1.92}; }

TEST(PreviewHitTest, TurnedClipIsFramedAndHitByItsOwnBox) {
    PlacedProject p;
    p.session.project().page().videoTracks[1].items[0].transform.rotationDeg = 30.0;
    p.session.rebuildCompositionSnapshot();
    p.session.setSelectedClipId(QStringLiteral("pip"));
    // The frame is the overlay's own 640 x 360 box, turned by the view; the
    // axis-aligned bounds (734 x 632) are only what it is drawn into.
    EXPECT_EQ(p.vm.selectedOverlayRectCanvasPx(), QRectF(160, 90, 640, 360));
    EXPECT_DOUBLE_EQ(p.vm.selectedSliceRotationDeg(), 30.0);
    EXPECT_EQ(p.vm.sliceRectPxForUuid(QStringLiteral("pip")),
              p.vm.canvasRectPxToPreviewPx(QRectF(113, -46, 734, 632)));
    const struct {
        QPointF canvas;
        const char *uuid;
    } cases[] = {
        {{480, 270}, "pip"},
        {{480 + 300 * 0.8660254, 270 + 300 * 0.5}, "pip"},  // along the turned long axis
        {{780, 270}, "pip"},                               // near the unturned right edge, still inside
        {{480, 50}, "main"},   // inside the bounds, outside the turned box
        {{165, 95}, "main"},   // the unturned box's corner, left bare by the turn
    };
    for (const auto &c : cases)
        EXPECT_EQ(p.vm.clipIdAtPreviewPx(itemAt(c.canvas.x(), c.canvas.y())).toStdString(), c.uuid)
            << c.canvas.x() << "," << c.canvas.y();
}

TEST(PreviewHitTest, PlainTextsAreFramedHitAndTurned) {
    PlacedProject p;
    SubtitleItem text = makeText("title", 0, 2'000'000);
    text.posYNorm = 0.5;
    p.addSelectedText(text);
    const QRectF r = p.vm.selectedOverlayRectCanvasPx();
    ASSERT_FALSE(r.isEmpty());
    EXPECT_NEAR(r.center().x(), 960, 1);
    EXPECT_NEAR(r.center().y(), 540, 1);
    EXPECT_GT(r.width(), r.height()) << "one line of text is wider than high";
    EXPECT_EQ(p.vm.selectedSliceKindInt(), 3);
    // Texts lie above the main clip: its centre picks the text, a point just below its frame the main clip.
    EXPECT_EQ(p.vm.clipIdAtPreviewPx(itemAt(960, 540)), QStringLiteral("title"));
    EXPECT_EQ(p.vm.clipIdAtPreviewPx(itemAt(960, r.bottom() + 3)), QStringLiteral("main"));

    // Turned a quarter by its transform, the same box stands upright in the hit test.
    p.session.project().page().subtitleTracks[0].items[0].transform.rotationDeg = 90.0;
    p.session.rebuildCompositionSnapshot();
    EXPECT_EQ(p.vm.selectedOverlayRectCanvasPx(), r);
    EXPECT_DOUBLE_EQ(p.vm.selectedSliceRotationDeg(), 90.0);
    EXPECT_EQ(p.vm.clipIdAtPreviewPx(itemAt(960, 540 - r.width() / 2 + 3)), QStringLiteral("title"));
    EXPECT_EQ(p.vm.clipIdAtPreviewPx(itemAt(r.right() - 3, 540)), QStringLiteral("main"));
}

TEST(PreviewHitTest, TitleTemplateIsFramedAndOffersItsFieldBoxes) {
    TempDir payloads;
    std::filesystem::create_directories(payloads / "tpl2");
    writeFile(payloads / "tpl2" / "meta.json",
              R"({"titles":[{"id":"s","text":"sub line","fontPointSize":14},{"id":"h","text":"HEAD","fontPointSize":30}],
                  "layout":[{"titleId":"h"},{"titleId":"s"}]})");
    tpl::setBuiltinTitleTemplateDir(payloads.path());
    PlacedProject p;
    SubtitleItem text = makeText("tpl", 0, 2'000'000);
    text.titleTemplateMd5 = "tpl2";
    text.posXNorm = 0.5;
    text.posYNorm = 0.5;
    p.addSelectedText(text);
    const QRectF r = p.vm.selectedOverlayRectCanvasPx();
    ASSERT_FALSE(r.isEmpty());
    EXPECT_NEAR(r.center().x(), 960, 1);
    EXPECT_NEAR(r.center().y(), 540, 1);
    EXPECT_EQ(p.vm.clipIdAtPreviewPx(itemAt(960, 540)), QStringLiteral("tpl"));

    const QVariantList fields = p.vm.titleFieldRectsNorm();
    ASSERT_EQ(fields.size(), 2);
    EXPECT_EQ(fields[0].toMap().value("index").toInt(), 1); // the layout's order first
    EXPECT_EQ(fields[1].toMap().value("index").toInt(), 0);
    for (const QVariant &f : fields) {
        const QVariantMap m = f.toMap();
        EXPECT_GE(m.value("nx").toDouble(), 0.0);
        EXPECT_LE(m.value("nx").toDouble() + m.value("nw").toDouble(), 1.0 + 1e-9);
        EXPECT_LE(m.value("ny").toDouble() + m.value("nh").toDouble(), 1.0 + 1e-9);
    }
    tpl::setBuiltinTitleTemplateDir({});
}

TEST(PreviewDirectManipulation, OneDragIsOneUndoEntry) {
    PlacedProject p;
    ASSERT_TRUE(p.vm.selectClipAtPreviewPx(QPointF(250, 359)));
    const size_t before = p.session.commandStack().undoCount();
    const bool opened = p.vm.openGestureMacro(QStringLiteral("Move overlay"));
    for (const QPointF at : {QPointF(300, 380), QPointF(400, 420), QPointF(500, 500)})
        p.vm.commitMoveByPreviewPxCenter(at);
    p.vm.closeGestureMacro(opened);
    drainEvents();  // the snapshot is rebuilt on the next turn of the event loop
    EXPECT_EQ(p.session.commandStack().undoCount(), before + 1);
    // The overlay now sits centred where the drag ended: the canvas centre.
    EXPECT_EQ(p.vm.selectedOverlayRectCanvasPx(), QRectF(640, 360, 640, 360));
    EXPECT_EQ(p.vm.clipIdAtPreviewPx(QPointF(500, 500)), QStringLiteral("pip"));
    p.session.undo();
    drainEvents();
    EXPECT_EQ(p.vm.selectedOverlayRectCanvasPx(), QRectF(160, 90, 640, 360));
}

TEST(PreviewDirectManipulation, DraggedTextCentreLandsUnderThePointer) {
    // By its style's anchor (top edge, anchor point, bottom edge), and by its
    // transform once that is engaged; scaled texts too.
    const struct {
        int anchorBox;
        double transformPosX;  // 0.5: the transform is at rest
        double scale;
    } cases[] = {{1, 0.5, 1.0}, {0, 0.5, 1.0}, {2, 0.5, 1.5}, {1, 0.3, 1.0}, {0, 0.7, 0.8}};
    for (const auto &c : cases) {
        PlacedProject p;
        SubtitleItem text = makeText("title", 0, 2'000'000);
        text.anchorBox = c.anchorBox;
        text.posYNorm = 0.8;
        text.transform.posXNorm = c.transformPosX;
        text.transform.scale = c.scale;
        p.addSelectedText(text);
        const QRectF before = p.vm.selectedOverlayRectCanvasPx();
        ASSERT_FALSE(before.isEmpty());
        const size_t entries = p.session.commandStack().undoCount();
        const bool opened = p.vm.openGestureMacro(QStringLiteral("Move overlay"));
        for (const QPointF to : {QPointF(700, 400), QPointF(1300, 300)})
            p.vm.commitMoveByPreviewPxCenter(itemAt(to.x(), to.y()));
        p.vm.closeGestureMacro(opened);
        drainEvents();
        const QRectF after = p.vm.selectedOverlayRectCanvasPx();
        const std::string name = "anchorBox " + std::to_string(c.anchorBox) + " transform x " +
                                 std::to_string(c.transformPosX) + " scale " + std::to_string(c.scale);
        EXPECT_NEAR(after.center().x(), 1300, 1.5) << name;
        EXPECT_NEAR(after.center().y(), 300, 1.5) << name;
        EXPECT_EQ(after.size(), before.size()) << name;
        EXPECT_EQ(p.session.commandStack().undoCount(), entries + 1) << name;
        p.session.undo();
        drainEvents();
        EXPECT_EQ(p.vm.selectedOverlayRectCanvasPx(), before) << name;
    }
}

TEST(PreviewDirectManipulation, CornerDragScalesBothAxes) {
    PlacedProject p;
    ASSERT_TRUE(p.vm.selectClipAtPreviewPx(QPointF(250, 359)));
    // Twice the size around the same centre.
    const QRectF now = p.vm.selectedOverlayRectPx();
    const QRectF twice(now.center().x() - now.width(), now.center().y() - now.height(), now.width() * 2,
                       now.height() * 2);
    p.session.beginMacro(QStringLiteral("Scale overlay"));
    p.vm.commitResizeToPreviewPxRect(twice, true);
    p.session.endMacro();
    drainEvents();
    const QRectF r = p.vm.selectedOverlayRectCanvasPx();
    EXPECT_NEAR(r.width(), 1280, 2);
    EXPECT_NEAR(r.height(), 720, 2);
    EXPECT_NEAR(r.center().x(), 480, 2);
    const QVariantMap t = p.session.effects()->sliceTransform(QStringLiteral("pip"));
    EXPECT_NEAR(t.value(QStringLiteral("scaleX")).toDouble(), 2.0, 0.01);
}

TEST(PreviewDirectManipulation, CornerScaleIsMeasuredFromThePressNotFromTheLastWrite) {
    PlacedProject p;
    ASSERT_TRUE(p.vm.selectClipAtPreviewPx(QPointF(250, 359)));
    const QRectF start = p.vm.selectedOverlayRectPx();
    const auto scaled = [&](double k) {
        return QRectF(start.center().x() - start.width() * k / 2, start.center().y() - start.height() * k / 2,
                      start.width() * k, start.height() * k);
    };
    p.vm.beginTextResize();
    p.session.beginMacro(QStringLiteral("Scale overlay"));
    // Two moves before the picture is rebuilt: the second must not compound on the first.
    p.vm.commitResizeToPreviewPxRect(scaled(2.0), true);
    p.vm.commitResizeToPreviewPxRect(scaled(1.5), true);
    p.session.endMacro();
    p.vm.endTextResize();
    drainEvents();
    const QVariantMap t = p.session.effects()->sliceTransform(QStringLiteral("pip"));
    EXPECT_NEAR(t.value(QStringLiteral("scaleX")).toDouble(), 1.5, 0.01);
    EXPECT_NEAR(t.value(QStringLiteral("scaleY")).toDouble(), 1.5, 0.01);
    EXPECT_NEAR(p.vm.selectedOverlayRectCanvasPx().width(), 960, 2);
}

TEST(PreviewDirectManipulation, TextCornerScaleKeepsTheCentreAndSideDragSetsTheWrapWidth) {
    PlacedProject p;
    SubtitleItem text = makeText("title", 0, 2'000'000);
    text.posYNorm = 0.7;
    p.addSelectedText(text);
    const QRectF start = p.vm.selectedOverlayRectCanvasPx();
    const QRectF startPx = p.vm.selectedOverlayRectPx();
    p.vm.beginTextResize();
    p.session.beginMacro(QStringLiteral("Scale overlay"));
    const QPointF c = startPx.center();
    p.vm.commitResizeToPreviewPxRect(QRectF(c.x() - startPx.width(), c.y() - startPx.height(),
                                            2 * startPx.width(), 2 * startPx.height()), true);
    p.session.endMacro();
    p.vm.endTextResize();
    drainEvents();
    EXPECT_NEAR(p.session.effects()->sliceTransform("title").value("scale").toDouble(), 2.0, 0.01);
    const QRectF big = p.vm.selectedOverlayRectCanvasPx();
    EXPECT_NEAR(big.width(), 2 * start.width(), 2);
    EXPECT_NEAR(big.center().x(), start.center().x(), 1.5);
    EXPECT_NEAR(big.center().y(), start.center().y(), 1.5);
    EXPECT_EQ(p.session.undoText(), "Scale overlay");
    p.session.undo();
    drainEvents();

    // Side pills: the wrapping width, a fraction of the canvas clamped to 0.01..1.
    const struct {
        double widthPx;  // canvas pixels asked for
        double widthNorm;
    } cases[] = {{2.0, 0.01}, {5000.0, 1.0}};
    for (const auto &w : cases) {
        const QPointF tl = p.vm.canvasNormToPreviewPx(QPointF(0.5 - w.widthPx / 1920 / 2, 0.6));
        const QPointF br = p.vm.canvasNormToPreviewPx(QPointF(0.5 + w.widthPx / 1920 / 2, 0.7));
        p.vm.commitResizeToPreviewPxRect(QRectF(tl, br), false);
        const SubtitleTextStyle style = p.session.effects()->subtitleTextStyle("title");
        EXPECT_EQ(style.widthBehavior, 1);
        EXPECT_NEAR(style.widthNorm, w.widthNorm, 1e-9) << w.widthPx;
    }
    // A half-canvas box less the background's share on each side.
    const QPointF tl = p.vm.canvasNormToPreviewPx(QPointF(0.3, 0.6)), br = p.vm.canvasNormToPreviewPx(QPointF(0.8, 0.7));
    p.vm.commitResizeToPreviewPxRect(QRectF(tl, br), false);
    drainEvents();
    const SubtitleTextStyle style = p.session.effects()->subtitleTextStyle("title");
    const double u = 1920 / 375.0;
    EXPECT_NEAR(style.widthNorm, (960 - 2 * u * style.backgroundPaddingX * style.fontPointSize / 20) / 1920, 1e-6);
    EXPECT_NEAR(p.vm.selectedOverlayRectCanvasPx().center().x(), 0.55 * 1920, 1.5);
}

TEST(PreviewDirectManipulation, GridCellPullsAnEngagedTransformAlong) {
    PlacedProject p;
    SubtitleItem text = makeText("title", 0, 2'000'000);
    text.posXNorm = 0.2;
    text.posYNorm = 0.2;
    p.addSelectedText(text);
    const QRectF cell = p.vm.selectedOverlayRectCanvasPx();
    // Untouched transform: nothing to follow, nothing written.
    const size_t entries = p.session.commandStack().undoCount();
    p.vm.syncGridTransform();
    EXPECT_EQ(p.session.commandStack().undoCount(), entries);

    // A transform moved elsewhere places the text until it follows the cell.
    p.session.project().page().subtitleTracks[0].items[0].transform.posXNorm = 0.8;
    p.session.project().page().subtitleTracks[0].items[0].transform.offsetYBase375 = 20;
    p.session.rebuildCompositionSnapshot();
    EXPECT_GT(std::abs(p.vm.selectedOverlayRectCanvasPx().center().x() - cell.center().x()), 100);
    p.vm.syncGridTransform();
    drainEvents();
    EXPECT_NEAR(p.vm.selectedOverlayRectCanvasPx().center().x(), cell.center().x(), 1.5);
    EXPECT_NEAR(p.vm.selectedOverlayRectCanvasPx().center().y(), cell.center().y(), 1.5);
}

TEST(PreviewMaskGeometry, MaskLivesInThePictureBoxOfATurnedClip) {
    PlacedProject p;
    auto &pip = p.session.project().page().videoTracks[1].items[0];
    pip.transform.rotationDeg = 30.0;
    pip.borderWidth = 50;  // drawn around the picture, not part of the mask's box
    p.session.rebuildCompositionSnapshot();
    const QString id = QStringLiteral("pip");
    const QRectF s = p.vm.maskSliceRectPxForUuid(id);
    EXPECT_EQ(s, p.vm.canvasRectPxToPreviewPx(QRectF(160, 90, 640, 360)));
    EXPECT_EQ(p.vm.maskCenterUvToPreviewPx(id, QPointF(0.5, 0.5)), s.center());

    // 10 px along the picture's own turned x axis is 10 / S.w across in UV.
    const double a = 30.0 * M_PI / 180.0;
    const QPointF along = s.center() + QPointF(10 * std::cos(a), 10 * std::sin(a));
    const QPointF uv = p.vm.previewPxToMaskCenterUv(id, along);
    EXPECT_NEAR(uv.x(), 0.5 + 10 / s.width(), 1e-9);
    EXPECT_NEAR(uv.y(), 0.5, 1e-9);
    // Forward, turned by the view, and back again: the same point.
    for (const QPointF point : {QPointF(0.2, 0.3), QPointF(0.7, 0.65), QPointF(-0.2, 1.1)}) {
        const QPointF flat = p.vm.maskCenterUvToPreviewPx(id, point) - s.center();
        const QPointF drawn = s.center() + QPointF(flat.x() * std::cos(a) - flat.y() * std::sin(a),
                                                   flat.x() * std::sin(a) + flat.y() * std::cos(a));
        const QPointF back = p.vm.previewPxToMaskCenterUv(id, drawn);
        EXPECT_NEAR(back.x(), point.x(), 1e-9);
        EXPECT_NEAR(back.y(), point.y(), 1e-9);
    }
    EXPECT_EQ(p.vm.previewPxToMaskCenterUv(id, QPointF(-5000, 5000)), QPointF(-0.5, 1.5));

    // Radius: a fraction of half the picture's diagonal.
    EXPECT_NEAR(p.vm.maskRadiusPx(id, 0.5), 0.5 * 0.5 * std::hypot(640.0, 360.0) / 1.92, 1e-9);
    EXPECT_EQ(p.vm.maskRadiusPx(id, 0.0), 0.0);
    // Shapes: a rectangle takes its area; other shapes a square of r x the box's height.
    EXPECT_EQ(p.vm.maskShapeHalfExtentPx(id, 0.4, 4, 1.0, 0.5), QPointF(s.width() / 2, s.height() / 4));
    const QPointF round = p.vm.maskShapeHalfExtentPx(id, 0.25);
    EXPECT_NEAR(round.x(), 0.25 * s.height(), 1e-4);
    EXPECT_NEAR(round.y(), 0.25 * s.height(), 1e-4);
    EXPECT_TRUE(p.vm.maskShapePathData(3).isEmpty());
    EXPECT_TRUE(p.vm.maskShapePathData(25).isEmpty());

    // A clip that is not shown has no box.
    EXPECT_TRUE(p.vm.maskSliceRectPxForUuid(QStringLiteral("nope")).isNull());
    EXPECT_EQ(p.vm.previewPxToMaskCenterUv(QStringLiteral("nope"), QPointF(1, 1)), QPointF(0.5, 0.5));
    EXPECT_EQ(p.vm.maskShapeHalfExtentPx(QStringLiteral("nope"), 0.4), QPointF(0, 0));
}

} // namespace
} // namespace jx::test

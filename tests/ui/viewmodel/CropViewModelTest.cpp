// The crop window's model: the worked figures of the straighten fit, aspect
// presets and normalising, the canvas-aspect default, and what apply, reset
// and cancel leave in the project and on the undo stack.

#include <gtest/gtest.h>

#include <QSignalSpy>

#include "editor/CommandStack.h"
#include "session/EffectsController.h"
#include "session/SessionqFixture.h"
#include "ui/editor/crop/CropViewModel.h"

namespace jx::test {
namespace {

void expectRect(const QRectF &r, double x, double y, double w, double h, const char *what, double tol = 1e-5) {
    EXPECT_NEAR(r.x(), x, tol) << what;
    EXPECT_NEAR(r.y(), y, tol) << what;
    EXPECT_NEAR(r.width(), w, tol) << what;
    EXPECT_NEAR(r.height(), h, tol) << what;
}

TEST(CropGeometry, WorkedFigures) {
    expectRect(fitCropToStraighten(QRectF(0, 0, 1, 1), 10, 1920, 1080), 0.11346, 0.11346, 0.77309, 0.77309,
               "whole frame at 10 degrees");
    expectRect(fitCropToStraighten(QRectF(-0.1, 0.2, 0.4, 0.4), 0, 1000, 1000), 0, 0.2, 0.4, 0.4, "moved inside");
    expectRect(centeredAspectRect(1080, 1920, 1920, 1080), 0.341796875, 0, 0.31640625, 1, "portrait on landscape");
    expectRect(centeredAspectRect(1, 1, 1920, 1080), 0.21875, 0, 0.5625, 1, "square on landscape");
    expectRect(mirrorFlipRect(QRectF(0.1, 0.2, 0.4, 0.4), true, false), 0.5, 0.2, 0.4, 0.4, "mirror");
    expectRect(mirrorFlipRect(QRectF(0.1, 0.2, 0.4, 0.3), false, true), 0.1, 0.5, 0.4, 0.3, "flip");
}

class CropTest : public ::testing::Test, public OpenSessionFixture {
protected:
    void SetUp() override {
        VideoSlice v = makeSlice("v1", 0, 2 * kSec);
        v.mediaInfo.type = kMediaTypeVideo;
        v.mediaInfo.imagePath = "/media/clip.mp4";
        v.mediaInfo.imageWidth = 1920;
        v.mediaInfo.imageHeight = 1080;
        videoTrack(0).items.push_back(v);
        reindex();
    }
    VideoSlice &slice() { return *session.findVideoSlice("v1"); }
    size_t undoCount() { return session.commandStack().undoCount(); }
    CropViewModel vm{&session};
};

TEST_F(CropTest, OpeningDefaultsAnUncroppedClipToTheCanvasAspect) {
    struct Case {
        int canvasW, canvasH;
        QSize lock;
        QRectF rect;
    };
    const std::vector<Case> cases = {
        {1920, 1080, {1920, 1080}, {0, 0, 1, 1}},
        {1080, 1920, {1080, 1920}, {0.341796875, 0, 0.31640625, 1}},
    };
    for (const Case &c : cases) {
        ASSERT_TRUE(session.setProjectCanvasSize(c.canvasW, c.canvasH));
        vm.openForUuid("v1");
        ASSERT_TRUE(vm.isOpen());
        EXPECT_EQ(vm.lockedAspect(), c.lock) << c.canvasW;
        expectRect(vm.cropRectNorm(), c.rect.x(), c.rect.y(), c.rect.width(), c.rect.height(), "canvas default");
        EXPECT_FALSE(vm.aspectFree());
        vm.cancel();
    }
}

TEST_F(CropTest, StoredCropOnAMirroredSliceRoundTripsAsOneUndoEntry) {
    ASSERT_TRUE(session.setProjectCanvasSize(1920, 1080));
    slice().isMirror = true;
    slice().mCropRectF = CropRectF{0.1, 0.2, 0.5, 0.6, 0};
    const size_t before = undoCount();
    vm.openForUuid("v1");
    expectRect(vm.cropRectNorm(), 0.5, 0.2, 0.4, 0.4, "native");
    vm.rotateNative90();
    vm.toggleFlipLocal();
    vm.apply();
    EXPECT_FALSE(vm.isOpen());
    EXPECT_NEAR(slice().mCropRectF.left, 0.1, 1e-9);
    EXPECT_NEAR(slice().mCropRectF.right, 0.5, 1e-9);
    EXPECT_TRUE(slice().isFlip);
    EXPECT_NEAR(slice().transform.rotationDeg, 270.0, 1e-9);
    // Crop, quarter turn and flip are one entry: one undo restores all three.
    EXPECT_EQ(undoCount(), before + 1);
    session.undo();
    EXPECT_FALSE(slice().isFlip);
    EXPECT_NEAR(slice().transform.rotationDeg, 0.0, 1e-9);
    EXPECT_NEAR(slice().mCropRectF.left, 0.1, 1e-9);
    EXPECT_TRUE(slice().isMirror);
}

TEST_F(CropTest, LockedClipIsRefusedAndNothingIsWritten) {
    slice().lockedInEditor = true;
    QSignalSpy open(&vm, &CropViewModel::isOpenChanged);
    vm.openForUuid("v1");
    EXPECT_FALSE(vm.isOpen());
    EXPECT_EQ(open.count(), 0);
    vm.apply();
    EXPECT_EQ(undoCount(), 0u);
}

TEST_F(CropTest, ResetAndCancelLeaveNoStrayEntries) {
    ASSERT_TRUE(session.setProjectCanvasSize(1920, 1080));
    slice().transform.rotationDeg = 30;
    const size_t before = undoCount();
    // Restore, then cancel: the slice keeps its rotation and nothing is recorded.
    vm.openForUuid("v1");
    vm.reset();
    EXPECT_DOUBLE_EQ(vm.savedRotationDeg(), 0.0);
    EXPECT_NEAR(slice().transform.rotationDeg, 30.0, 1e-9);
    vm.cancel();
    EXPECT_NEAR(slice().transform.rotationDeg, 30.0, 1e-9);
    EXPECT_EQ(undoCount(), before);
    // Restore, then apply: the rotation goes with the crop, as one entry.
    vm.openForUuid("v1");
    vm.reset();
    vm.apply();
    EXPECT_NEAR(slice().transform.rotationDeg, 0.0, 1e-9);
    EXPECT_EQ(undoCount(), before + 1);
    // Toggling mirror twice writes no mirror change.
    vm.openForUuid("v1");
    vm.toggleMirrorLocal();
    vm.toggleMirrorLocal();
    vm.apply();
    EXPECT_FALSE(slice().isMirror);
}

TEST_F(CropTest, StraightenAspectAndPresetTables) {
    vm.openForUuid("v1");
    const std::vector<std::tuple<double, double, double>> angles = {
        {60, 45, 0.50912}, {-90, -45, 0.50912}, {10, 10, 0.77309}, {0, 0, 1.0}};
    for (const auto &[in, stored, scale] : angles) {
        vm.setStraightenAngle(in);
        EXPECT_DOUBLE_EQ(vm.straightenAngle(), stored) << in;
        EXPECT_NEAR(vm.straightenFitScale(), scale, 1e-5) << in;
    }
    vm.setLockedAspect(1, 1);
    expectRect(vm.cropRectNorm(), 0.21875, 0, 0.5625, 1, "1:1 preset");
    EXPECT_EQ(vm.lockedAspect(), QSize(1, 1));
    EXPECT_TRUE(vm.isPresetActive(1, 1, false));
    EXPECT_FALSE(vm.isPresetActive(0, 0, true));
    vm.setLockedAspect(1000, 563);
    EXPECT_TRUE(vm.isPresetActive(16, 9, false));
    vm.setLockedAspect(1920, 1080); // the source-size preset
    EXPECT_FALSE(vm.isPresetActive(16, 9, false));
    EXPECT_TRUE(vm.isPresetActive(0, 0, true));
    QSignalSpy state(&vm, &CropViewModel::stateChanged);
    vm.markAspectFree();
    vm.markAspectFree();
    EXPECT_EQ(state.count(), 1);
    for (int i = 0; i < 4; ++i)
        vm.rotateNative90();
    EXPECT_EQ(vm.rotate90Steps(), 0);
}

TEST(CropWithoutSource, NormalisingOnlyClamps) {
    CropViewModel vm;
    vm.setCropRectNorm(QRectF(-0.2, 0.5, 0.02, 0.8));
    expectRect(vm.cropRectNorm(), 0, 0.2, 0.05, 0.8, "clamped");
    vm.openForUuid("anything");
    EXPECT_FALSE(vm.isOpen());
}

TEST_F(CropTest, ProjectChangeClosesWithoutWriting) {
    vm.openForUuid("v1");
    vm.setLockedAspect(1, 1);
    session.closeProject();
    EXPECT_FALSE(vm.isOpen());
    EXPECT_EQ(vm.targetUuid(), QString());
}

} // namespace
} // namespace jx::test

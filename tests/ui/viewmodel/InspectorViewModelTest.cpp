// The inspector view model against a real session on a small page: one video
// slice, one mosaic slice, one audio item and two text items.

#include <gtest/gtest.h>

#include <QSignalSpy>

#include "editor/CommandStack.h"
#include "session/EffectsController.h"
#include "session/SessionqFixture.h"
#include "ui/editor/inspector/viewmodel/InspectorViewModel.h"

namespace jx::test {
namespace {

class InspectorTest : public ::testing::Test, public OpenSessionFixture {
protected:
    void SetUp() override {
        videoTrack(0).items.push_back(makeSlice("v1", 0, 2 * kSec));
        VideoSlice mosaic = makeSlice("m1", 2 * kSec, 2 * kSec);
        mosaic.mediaInfo.type = kMediaTypeMosaic;
        videoTrack(0).items.push_back(mosaic);
        audioTrack(0).items.push_back(makeMusic("a1", 0, 3 * kSec));
        subtitleTrack(0).items.push_back(makeText("t1", 0, 2 * kSec));
        subtitleTrack(0).items.push_back(makeText("t2", 2 * kSec, 4 * kSec));
        reindex();
        vm = std::make_unique<InspectorViewModel>(&session);
    }
    void select(const char *uuid) { session.setSelectedClipId(QString::fromLatin1(uuid)); }
    VideoSlice &slice(const char *uuid) { return *session.findVideoSlice(uuid); }
    SubtitleItem &text(const char *uuid) { return *session.findSubtitleItem(uuid); }
    size_t undoCount() { return session.commandStack().undoCount(); }

    std::unique_ptr<InspectorViewModel> vm;
};

TEST_F(InspectorTest, KindFollowsTheSelection) {
    const std::vector<std::pair<const char *, int>> cases = {
        {"v1", 1}, {"m1", 5}, {"a1", 3}, {"t1", 4}, {"", 0}, {"nothing-here", 0}};
    for (const auto &[uuid, kind] : cases) {
        select(uuid);
        EXPECT_EQ(vm->kind(), kind) << uuid;
    }
}

TEST_F(InspectorTest, SelectionChangeEmitsEveryGroupInOrder) {
    std::vector<std::string> order;
    const auto watch = [&](auto signal, const char *name) {
        QObject::connect(vm.get(), signal, [&order, name] { order.push_back(name); });
    };
    watch(&InspectorViewModel::selectionChanged, "selection");
    watch(&InspectorViewModel::subtitleChanged, "subtitle");
    watch(&InspectorViewModel::clipTransformChanged, "transform");
    watch(&InspectorViewModel::clipAudioChanged, "audio");
    watch(&InspectorViewModel::clipSpeedChanged, "speed");
    watch(&InspectorViewModel::clipBorderChanged, "border");
    watch(&InspectorViewModel::clipBlurChanged, "blur");
    watch(&InspectorViewModel::clipBackgroundChanged, "background");
    select("v1");
    const std::vector<std::string> expected = {"selection", "subtitle", "transform", "audio",
                                               "speed",     "border",   "blur",      "background"};
    EXPECT_EQ(order, expected);

    // A clip change while a text item is selected refreshes only the text.
    select("t1");
    order.clear();
    Q_EMIT session.clipChanged(session.currentPageId(), 0, -1, "video-0");
    EXPECT_EQ(order, std::vector<std::string>{"subtitle"});
    // A mosaic slice is served by its own panels: no clip group fires.
    select("m1");
    order.clear();
    Q_EMIT session.clipChanged(session.currentPageId(), 1, -1, "video-0");
    EXPECT_TRUE(order.empty());
}

TEST_F(InspectorTest, OneOpacityDragIsOneUndoEntry) {
    select("t1");
    const size_t before = undoCount();
    vm->beginOpacityDrag();
    vm->beginOpacityDrag(); // a second begin joins the first
    for (double v : {0.9, 0.7, 0.4, 0.25}) vm->setOpacity(v);
    vm->endOpacityDrag();
    vm->endOpacityDrag(); // a second end does nothing
    EXPECT_EQ(undoCount(), before + 1);
    EXPECT_EQ(session.undoText(), "Set Subtitle Opacity");
    EXPECT_DOUBLE_EQ(vm->opacity(), 0.25);
    session.undo();
    EXPECT_DOUBLE_EQ(vm->opacity(), 1.0);
    session.redo();
    EXPECT_DOUBLE_EQ(vm->opacity(), 0.25);
}

// A drag cut short (its slider gone before the release) must not leave the
// macro open to swallow the next, unrelated edits.
TEST_F(InspectorTest, OpacityDragEndsWhenTheContextChanges) {
    const std::vector<std::pair<std::string, std::function<void()>>> cases = {
        {"selection", [&] { select("v1"); }},
        {"project page", [&] { Q_EMIT session.currentPageChanged(); }},
        {"view model destroyed", [&] { vm.reset(); }},
    };
    for (const auto &[name, change] : cases) {
        if (!vm) vm = std::make_unique<InspectorViewModel>(&session);
        select("t2");
        const size_t before = undoCount();
        vm->beginOpacityDrag();
        vm->setOpacity(0.5);
        change();
        EXPECT_FALSE(session.isMacroOpen()) << name;
        EXPECT_EQ(undoCount(), before + 1) << name;
        EXPECT_EQ(session.undoText(), "Set Subtitle Opacity") << name;
        // The next edit is an entry of its own.
        session.effects()->setSliceVolume("v1", 2.0 + double(before));
        EXPECT_EQ(undoCount(), before + 2) << name;
        text("t2").opacity = 1.0;
    }
}

TEST_F(InspectorTest, OpacityDragInsideAForeignMacroWritesIntoIt) {
    select("t1");
    session.beginMacro("Outer");
    vm->beginOpacityDrag();
    vm->setOpacity(0.5);
    vm->endOpacityDrag();
    EXPECT_TRUE(session.isMacroOpen()) << "the drag never closes a macro it did not open";
    session.endMacro();
    EXPECT_EQ(session.undoText(), "Outer");
}

TEST_F(InspectorTest, ClipTransformWritesKeepRotationAndStretch) {
    slice("v1").transform.scaleX = 1.5;
    slice("v1").transform.scaleY = 0.8;
    slice("v1").transform.rotationDeg = 30.0;
    slice("v1").transform.scale = 1.2;
    select("v1");
    const std::vector<std::pair<const char *, std::function<void()>>> writes = {
        {"posX", [&] { vm->setClipPosXNorm(0.3); }},
        {"posY", [&] { vm->setClipPosYNorm(0.7); }},
        {"scale", [&] { vm->setClipScale(2.0); }},
    };
    for (const auto &[name, write] : writes) {
        write();
        const TransformModel &t = slice("v1").transform;
        EXPECT_DOUBLE_EQ(t.scaleX, 1.5) << name;
        EXPECT_DOUBLE_EQ(t.scaleY, 0.8) << name;
        EXPECT_DOUBLE_EQ(t.rotationDeg, 30.0) << name;
    }
    EXPECT_DOUBLE_EQ(vm->clipPosXNorm(), 0.3);
    EXPECT_DOUBLE_EQ(vm->clipPosYNorm(), 0.7);
    EXPECT_DOUBLE_EQ(vm->clipScale(), 2.0);
}

TEST_F(InspectorTest, TextPositionMovesAScaledTransformAlong) {
    select("t1");
    vm->setPosXNorm(0.2);
    EXPECT_DOUBLE_EQ(text("t1").posXNorm, 0.2);
    EXPECT_EQ(text("t1").transform, TransformModel{}) << "an identity transform stays untouched";

    text("t1").transform.scale = 1.2;
    text("t1").transform.scaleX = 1.4;
    vm->setPosYNorm(0.6);
    const TransformModel &t = text("t1").transform;
    EXPECT_DOUBLE_EQ(t.posXNorm, 0.2);
    EXPECT_DOUBLE_EQ(t.posYNorm, 0.6);
    EXPECT_DOUBLE_EQ(t.scale, 1.2);
    EXPECT_DOUBLE_EQ(t.scaleX, 1.4) << "the stretch is kept";
}

TEST_F(InspectorTest, GridPositionReadsOnlyExactCells) {
    struct Case {
        const char *name;
        double px, py, ax, ay, ox;
        int cell;
    };
    const std::vector<Case> cases = {
        {"centre", 0.5, 0.5, 0.5, 0.5, 0.0, 4},     {"bottom right", 1.0, 1.0, 1.0, 1.0, 0.0, 8},
        {"middle left", 0.0, 0.5, 0.0, 0.5, 0.0, 3}, {"default spot", 0.5, 0.85, 0.5, 0.85, 0.0, -1},
        {"offset", 0.5, 0.5, 0.5, 0.5, 0.00002, -1}, {"anchor apart", 1.0, 1.0, 0.5, 0.5, 0.0, -1},
    };
    select("t1");
    for (const Case &c : cases) {
        SubtitleItem &t = text("t1");
        t.posXNorm = c.px;
        t.posYNorm = c.py;
        t.anchorPointX01 = c.ax;
        t.anchorPointY01 = c.ay;
        t.offsetXBase375 = c.ox;
        EXPECT_EQ(vm->gridPosition(), c.cell) << c.name;
    }
}

TEST_F(InspectorTest, GridSnapAndFreeMoveAreOneEntryEach) {
    select("t1");
    const size_t before = undoCount();
    vm->setGridPosition(8);
    EXPECT_EQ(vm->gridPosition(), 8);
    EXPECT_EQ(undoCount(), before + 1);
    vm->setPosXNorm(0.3);
    EXPECT_EQ(undoCount(), before + 2) << "the move and the return to free placement undo together";
    EXPECT_EQ(text("t1").gridPosition, -1);
    session.undo();
    EXPECT_EQ(vm->gridPosition(), 8);
}

TEST_F(InspectorTest, NudgeClampsTheAbsoluteCoordinate) {
    select("t1");
    vm->nudgePosX(2.0);
    EXPECT_DOUBLE_EQ(text("t1").posXNorm, 1.1);
    vm->nudgePosY(-5.0);
    EXPECT_DOUBLE_EQ(text("t1").posYNorm, -0.1);
    EXPECT_DOUBLE_EQ(text("t1").posXNorm, 1.1);
}

TEST_F(InspectorTest, WritesForAnotherKindDoNothing) {
    select("a1");
    EXPECT_TRUE(vm->clipCanFade());
    EXPECT_TRUE(vm->clipCanVoiceEffect());
    const size_t before = undoCount();
    vm->setClipVolume(3.0);
    vm->setPosXNorm(0.1);
    vm->setOpacity(0.2);
    select("m1");
    vm->setClipScale(3.0);
    vm->setClipBlurRadius(10.0);
    EXPECT_EQ(undoCount(), before);
    EXPECT_DOUBLE_EQ(vm->clipScale(), 1.0);
    EXPECT_DOUBLE_EQ(vm->clipBlurRadius(), 30.0);
}

TEST_F(InspectorTest, BlurAndBorderWritesKeepTheirOtherHalf) {
    select("v1");
    vm->setClipBlurRadius(12.0);
    vm->setClipBlurType(2);
    EXPECT_EQ(vm->clipBlurType(), 2);
    EXPECT_DOUBLE_EQ(vm->clipBlurRadius(), 12.0);
    vm->setClipBorderColor(QColor(255, 0, 0));
    vm->setClipBorderWidth(7);
    EXPECT_EQ(vm->clipBorderWidth(), 7);
    EXPECT_EQ(vm->clipBorderColor(), QColor(255, 0, 0));
}

TEST_F(InspectorTest, LockSignalFiresOnceForTheSelectedClip) {
    select("v1");
    QSignalSpy locked(vm.get(), &InspectorViewModel::lockedChanged);
    slice("v1").lockedInEditor = true;
    Q_EMIT session.clipLockChanged("m1");
    EXPECT_EQ(locked.count(), 0) << "another clip's lock is not ours";
    Q_EMIT session.clipLockChanged("v1");
    Q_EMIT session.clipLockChanged("v1");
    EXPECT_EQ(locked.count(), 1);
    EXPECT_TRUE(vm->locked());
    const size_t before = undoCount();
    vm->setClipVolume(4.0);
    EXPECT_EQ(undoCount(), before) << "a locked clip refuses the write";
}

TEST_F(InspectorTest, AViewModelThatOutlivesItsSessionAnswersDefaults) {
    auto session2 = std::make_unique<EditorSession>(nullptr);
    InspectorViewModel orphan(session2.get());
    session2.reset();
    EXPECT_EQ(orphan.selectedClipId(), QString());
    EXPECT_DOUBLE_EQ(orphan.posYNorm(), 0.85);
    orphan.setClipVolume(2.0);
    orphan.beginOpacityDrag();
    orphan.onSelectedClipIdChanged();
    EXPECT_EQ(orphan.kind(), 0);

    InspectorViewModel none(nullptr);
    EXPECT_EQ(none.kind(), 0);
    EXPECT_EQ(none.gridPosition(), -1);
    EXPECT_EQ(none.clipBorderColor(), QColor(Qt::white));
}

} // namespace
} // namespace jx::test

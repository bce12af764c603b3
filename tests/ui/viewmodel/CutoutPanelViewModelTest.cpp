// The cutout sheet against a real session and stack: clamps and equality
// tests of the matte values, outline styles with their bounds, confirm as one
// entry and cancel that leaves no entry, and a matting job followed after the
// sheet closed.

#include <gtest/gtest.h>

#include <QSignalSpy>

#include "editor/CommandStack.h"
#include "session/EffectsController.h"
#include "session/SessionqFixture.h"
#include "ui/editor/inspector/viewmodel/CutoutPanelViewModel.h"

namespace jx::test {
namespace {

class CutoutPanelTest : public ::testing::Test, public OpenSessionFixture {
protected:
    void SetUp() override {
        videoTrack(0).items.push_back(makeSlice("v1", 0, 3 * kSec));
        videoTrack(0).items.push_back(makeSlice("v2", 3 * kSec, 3 * kSec));
        session.project().recalculateDuration();
        reindex();
    }
    VideoSlice &slice(const char *uuid) { return *session.findVideoSlice(uuid); }
    size_t undoCount() { return session.commandStack().undoCount(); }

    CutoutPanelViewModel vm{&session};
};

TEST_F(CutoutPanelTest, MatteValuesAreClampedAndWrittenOnChange) {
    vm.openForUuid("v1");
    vm.setFeather(50); // off: nothing to feather
    EXPECT_FALSE(slice("v1").videoCutoutInfo.has_value());
    vm.setEnabled(true);
    ASSERT_TRUE(slice("v1").videoCutoutInfo.has_value());
    struct Case {
        int feather, expand;
        double storedFeather, storedExpand;
    };
    for (const Case &c : std::vector<Case>{{150, -35, 100, -20}, {-5, 40, 0, 20}, {30, 7, 30, 7}}) {
        vm.setFeather(c.feather);
        vm.setExpand(c.expand);
        EXPECT_DOUBLE_EQ(slice("v1").videoCutoutInfo->feather, c.storedFeather) << c.feather;
        EXPECT_DOUBLE_EQ(slice("v1").videoCutoutInfo->expand, c.storedExpand) << c.expand;
    }
    vm.confirm();
}

TEST_F(CutoutPanelTest, OutlineStylesBringTheirBoundsAndDefaults) {
    vm.openForUuid("v1");
    vm.setEnabled(true);
    vm.setStrokeSize(10); // no style yet: refused
    EXPECT_FALSE(slice("v1").stroke.has_value());
    vm.setStrokeType(5);
    EXPECT_EQ(vm.strokeType(), 5);
    EXPECT_EQ(vm.strokeSizeMin(), -50);
    EXPECT_EQ(vm.strokeDistanceMax(), 50);
    vm.setStrokeSize(-80);
    EXPECT_EQ(vm.strokeSize(), -50);
    vm.setStrokeColor("ff8800");
    vm.setStrokeOpacity(50);
    EXPECT_EQ(vm.strokeColor(), QStringLiteral("FF8800"));
    EXPECT_EQ(vm.strokeOpacity(), 50);
    vm.setStrokeColor("not a colour");
    EXPECT_EQ(vm.strokeColor(), QStringLiteral("FF8800"));
    vm.setStrokeType(9);
    EXPECT_FALSE(vm.strokeSizeAdjustable());
    EXPECT_FALSE(vm.strokeDistanceAdjustable());
    vm.setStrokeType(2); // not offered
    EXPECT_EQ(vm.strokeType(), 9);
    vm.cancel();
}

TEST_F(CutoutPanelTest, ConfirmIsOneEntryAndCancelLeavesNone) {
    const size_t before = undoCount();
    vm.openForUuid("v1");
    vm.setEnabled(true);
    vm.setFeather(40);
    vm.setStrokeType(1);
    for (const char *c : {"110000", "220000", "330000"}) // picker drag ticks
        vm.setStrokeColor(c);
    vm.cancel();
    EXPECT_FALSE(slice("v1").videoCutoutInfo.has_value());
    EXPECT_FALSE(slice("v1").stroke.has_value());
    EXPECT_EQ(undoCount(), before);

    vm.openForUuid("v1");
    vm.setEnabled(true);
    vm.setFeather(40);
    vm.setStrokeType(1);
    for (const char *c : {"110000", "220000"})
        vm.setStrokeColor(c);
    vm.confirm();
    EXPECT_EQ(undoCount(), before + 1);
    session.undo();
    EXPECT_FALSE(slice("v1").videoCutoutInfo.has_value());
    session.redo();
    EXPECT_DOUBLE_EQ(slice("v1").videoCutoutInfo->feather, 40);
    EXPECT_EQ(slice("v1").stroke->hexColor.substr(0, 6), "220000");

    // Cancel on a slice that had a cutout brings back what it had.
    vm.openForUuid("v1");
    vm.setFeather(90);
    vm.setEnabled(false);
    vm.cancel();
    ASSERT_TRUE(slice("v1").videoCutoutInfo.has_value());
    EXPECT_DOUBLE_EQ(slice("v1").videoCutoutInfo->feather, 40);
    EXPECT_EQ(undoCount(), before + 1);
    EXPECT_FALSE(session.isMacroOpen());
}

TEST_F(CutoutPanelTest, AMattingJobIsFollowedAfterTheSheetCloses) {
    QSignalSpy finished(&vm, &CutoutPanelViewModel::mattingFinished);
    vm.openForUuid("v2");
    vm.setEnabled(true);
    Q_EMIT session.cutoutJobStarted("v2");
    Q_EMIT session.cutoutJobProgress("v2", 30);
    Q_EMIT session.cutoutJobProgress("v1", 80); // another clip
    EXPECT_EQ(vm.progress(), 30);
    vm.confirm();
    EXPECT_FALSE(vm.isOpen());
    EXPECT_TRUE(vm.matting());
    Q_EMIT session.cutoutJobProgress("v2", 60);
    EXPECT_EQ(vm.progress(), 60);
    Q_EMIT session.cutoutJobFinished("v2", false);
    EXPECT_FALSE(vm.matting());
    ASSERT_EQ(finished.count(), 1);
    EXPECT_FALSE(finished.at(0).at(0).toBool());

    // Switching off ends the shown matting state at once.
    vm.openForUuid("v2");
    Q_EMIT session.cutoutJobStarted("v2");
    vm.setEnabled(false);
    EXPECT_FALSE(vm.matting());
    EXPECT_EQ(vm.progress(), 0);
    vm.confirm();
}

} // namespace
} // namespace jx::test

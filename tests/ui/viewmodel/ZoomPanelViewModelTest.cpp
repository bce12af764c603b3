// The zoom panel against a real session and stack: presets and intensities
// written at once, a slider drag as one entry, None leaving the intensity
// alone, apply-to-all as one entry over the unlocked main-track clips, and
// what opens, refreshes and closes the panel.

#include <gtest/gtest.h>

#include <QSignalSpy>

#include "editor/CommandStack.h"
#include "session/EffectsController.h"
#include "session/SessionqFixture.h"
#include "ui/editor/inspector/viewmodel/ZoomPanelViewModel.h"

namespace jx::test {
namespace {

constexpr int kNone = 1000;
constexpr int kZoomIn = 1002;
constexpr int kPanLeft = 1003;

class ZoomPanelTest : public ::testing::Test, public OpenSessionFixture {
protected:
    void SetUp() override {
        for (int i = 0; i < 3; ++i)
            videoTrack(0).items.push_back(makeSlice("v" + std::to_string(i + 1), i * 2 * kSec, 2 * kSec));
        videoTrack(1).items.push_back(makeSlice("pip", 0, 2 * kSec, 1, true));
        session.project().recalculateDuration();
        reindex();
    }
    VideoSlice &slice(const char *uuid) { return *session.findVideoSlice(uuid); }
    size_t undoCount() { return session.commandStack().undoCount(); }

    ZoomPanelViewModel vm{&session};
};

TEST_F(ZoomPanelTest, PresetAndIntensityAreWrittenAtOnce) {
    vm.openForUuid("v1");
    const size_t before = undoCount();
    vm.setIntensity(2.0); // None: the intensity stays
    vm.previewIntensity(2.0);
    vm.commitIntensityDrag(1.0, 2.0);
    EXPECT_FLOAT_EQ(slice("v1").zoomIntensity, 1.0f);
    EXPECT_EQ(undoCount(), before);

    vm.setSelected(kZoomIn);
    EXPECT_EQ(slice("v1").mZoomType, kZoomIn);
    EXPECT_EQ(vm.selectedType(), kZoomIn);
    EXPECT_EQ(undoCount(), before + 1);

    struct Case {
        double request;
        double stored;
    };
    for (const Case &c : std::vector<Case>{{2.5, 2.5}, {9.0, 3.0}, {0.0, 0.1}}) {
        vm.setIntensity(c.request);
        EXPECT_NEAR(vm.intensity(), c.stored, 1e-6) << c.request;
    }
    // Successive writes of one preset merge into the entry that chose it.
    EXPECT_EQ(undoCount(), before + 1);
    vm.setIntensity(0.05); // clamps to the stored 0.1: nothing new
    EXPECT_EQ(undoCount(), before + 1);
    session.undo();
    EXPECT_EQ(slice("v1").mZoomType, kNone);
    EXPECT_FLOAT_EQ(slice("v1").zoomIntensity, 1.0f);

    vm.setSelected(4242); // no such preset
    EXPECT_EQ(vm.selectedType(), kNone);
}

TEST_F(ZoomPanelTest, ADragPreviewsLiveAndRecordsOneEntry) {
    slice("v2").mZoomType = kPanLeft;
    vm.openForUuid("v2");
    const size_t before = undoCount();
    for (double v = 1.1; v < 2.0; v += 0.1)
        vm.previewIntensity(v);
    EXPECT_NEAR(vm.intensity(), 1.9, 1e-5);
    EXPECT_EQ(undoCount(), before);
    vm.commitIntensityDrag(1.0, 1.9);
    EXPECT_EQ(undoCount(), before + 1);
    session.undo();
    EXPECT_FLOAT_EQ(slice("v2").zoomIntensity, 1.0f);
    EXPECT_NEAR(vm.intensity(), 1.0, 1e-6);
    session.redo();
    EXPECT_NEAR(vm.intensity(), 1.9, 1e-5);

    // A drag that ends where it began records nothing and shows the start.
    vm.previewIntensity(2.5);
    vm.commitIntensityDrag(1.9, 1.9);
    EXPECT_EQ(undoCount(), before + 1);
    EXPECT_NEAR(vm.intensity(), 1.9, 1e-5);
}

TEST_F(ZoomPanelTest, ApplyToAllIsOneEntryOverUnlockedMainTrackClips) {
    slice("v3").lockedInEditor = true;
    vm.openForUuid("v1");
    vm.setSelected(kZoomIn);
    const size_t before = undoCount();
    vm.applyToAll();
    EXPECT_TRUE(vm.isOpen());
    EXPECT_EQ(vm.clipUuid(), QStringLiteral("v1"));
    EXPECT_EQ(undoCount(), before + 1);
    EXPECT_EQ(slice("v2").mZoomType, kZoomIn);
    EXPECT_EQ(slice("v3").mZoomType, kNone);
    EXPECT_EQ(slice("pip").mZoomType, kNone);
    session.undo();
    EXPECT_EQ(slice("v2").mZoomType, kNone);

    // An overlay clip is no reference and takes no zoom.
    EXPECT_FALSE(session.effects()->applyZoomToAllVideoSlices("pip", kZoomIn));
    EXPECT_FALSE(session.effects()->setSliceZoom("pip", kZoomIn));
}

TEST_F(ZoomPanelTest, OpeningRefreshingAndClosing) {
    QSignalSpy state(&vm, &ZoomPanelViewModel::stateChanged);
    QSignalSpy closed(&vm, &ZoomPanelViewModel::closeRequested);
    vm.openForUuid("");
    EXPECT_FALSE(vm.isOpen());
    vm.openForUuid("v1");
    vm.openForUuid("v1"); // again, unchanged: still announced
    EXPECT_EQ(state.count(), 2);
    Q_EMIT session.clipChanged(session.currentPageId(), 0, -1, QStringLiteral("video-0"));
    EXPECT_EQ(state.count(), 2) << "a change that changes nothing emits nothing";

    Q_EMIT session.clipLockChanged(QStringLiteral("v2"));
    EXPECT_TRUE(vm.isOpen());
    Q_EMIT session.clipLockChanged(QStringLiteral("v1"));
    EXPECT_FALSE(vm.isOpen());
    EXPECT_EQ(closed.count(), 1);
    vm.close();
    EXPECT_EQ(closed.count(), 1);

    // Nothing selected: the main-track clip under the playhead.
    session.setPlayheadUs(3 * kSec);
    vm.openForSelection();
    EXPECT_EQ(vm.clipUuid(), QStringLiteral("v2"));
    session.setSelectedClipId(QStringLiteral("v3"));
    vm.openForSelection();
    EXPECT_EQ(vm.clipUuid(), QStringLiteral("v3"));
}

} // namespace
} // namespace jx::test

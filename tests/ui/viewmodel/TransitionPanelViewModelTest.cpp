// The transition sheet against a real session, effects controller and stack:
// family cycling and defaults, interval caps and clamps, the head/tail
// whitelist, one undo entry per confirmed sheet and none for cancel or an
// untouched sheet, apply-to-all, a lost junction, a macro the sheet does not
// own, and the once-played preview driven by a test clock.

#include <gtest/gtest.h>

#include <QSignalSpy>

#include "editor/CommandStack.h"
#include "project/TransitionCatalog.h"
#include "session/EffectsController.h"
#include "session/SessionqFixture.h"
#include "ui/editor/inspector/viewmodel/TransitionPanelViewModel.h"
#include "ui/viewmodel/PanelTestSupport.h"

namespace jx::test {
namespace {

class TransitionPanelTest : public ::testing::Test, public OpenSessionFixture {
protected:
    void SetUp() override { setMainTrack({3 * kSec, 3 * kSec, 4 * kSec}); }
    // Main-track slices v1, v2, ... of the given lengths, end to end.
    void setMainTrack(const std::vector<int64_t> &lengths) {
        videoTrack(0).items.clear();
        int64_t start = 0;
        for (size_t i = 0; i < lengths.size(); ++i) {
            videoTrack(0).items.push_back(makeSlice("v" + std::to_string(i + 1), start, lengths[i]));
            start += lengths[i];
        }
        session.project().recalculateDuration();
        reindex();
    }
    VideoSlice &slice(const char *uuid) { return *session.findVideoSlice(uuid); }
    int typeOf(const char *uuid) { return slice(uuid).transition.type; }
    int64_t intervalOf(const char *uuid) { return slice(uuid).transition.intervalUs; }
    size_t undoCount() { return session.commandStack().undoCount(); }
    size_t redoCount() { return session.commandStack().redoCount(); }
    EffectsController &effects() { return *session.effects(); }

    PanelTestClock clock;
    TransitionPanelViewModel vm{&session, nullptr, clock.factory(), [this] { return clock.nowMs(); }};
};

TEST_F(TransitionPanelTest, FamilyClicksPickDefaultsAndCycleVariants) {
    vm.openForRightSliceUuid("v2");
    ASSERT_TRUE(vm.isOpen());
    EXPECT_EQ(vm.selectedType(), kTransitionTypeNone);

    struct Step {
        int family;
        int type;
        int64_t intervalUs;
    };
    // Zoom 1, then Shake 1 four times round, then Push and None.
    const std::vector<Step> steps = {
        {TransitionFamily::Zoom1, 20, 800'000},  {TransitionFamily::Shake1, 43, 800'000},
        {TransitionFamily::Shake1, 41, 800'000}, {TransitionFamily::Shake1, 42, 800'000},
        {TransitionFamily::Shake1, 40, 800'000}, {TransitionFamily::Shake1, 43, 800'000},
        {TransitionFamily::Push, 73, 600'000},   {TransitionFamily::Black, 1, 800'000},
        {TransitionFamily::Black, 1, 800'000},   {TransitionFamily::None, kTransitionTypeNone, 0},
    };
    for (const Step &s : steps) {
        EXPECT_TRUE(vm.selectFamily(s.family)) << s.family;
        EXPECT_EQ(typeOf("v2"), s.type) << s.family;
        EXPECT_EQ(intervalOf("v2"), s.intervalUs) << s.family;
        EXPECT_EQ(vm.selectedType(), s.type);
    }
    EXPECT_FALSE(vm.selectFamily(21));
    EXPECT_FALSE(vm.selectFamily(-1));

    // The interval survives a cycle once the slider moved it.
    vm.selectFamily(TransitionFamily::Shake1);
    vm.setIntervalSeconds(1.3);
    vm.selectFamily(TransitionFamily::Shake1);
    EXPECT_EQ(typeOf("v2"), 41);
    EXPECT_EQ(intervalOf("v2"), 1'300'000);
    EXPECT_EQ(vm.selectedVariantIndex(), 1);
    EXPECT_EQ(vm.selectedVariantCount(), 4);
    vm.cancel();
}

TEST_F(TransitionPanelTest, IntervalBoundFollowsTheNeighboursAndTheFamily) {
    struct Case {
        int64_t prevUs, nextUs;
        int family;
        double maxSeconds;
        double request;
        int64_t storedUs;
    };
    const std::vector<Case> cases = {
        {3'000'000, 1'300'000, TransitionFamily::Slide, 0.6, 5.0, 600'000}, // halved: 650 ms, floored
        {300'000, 300'000, TransitionFamily::Dissolve1, 0.2, 1.0, 200'000}, // never below 0.2 s
        {8 * kSec, 8 * kSec, TransitionFamily::Black, 5.0, 9.0, 5'000'000},
        {8 * kSec, 8 * kSec, TransitionFamily::Black, 5.0, 0.05, 200'000},
        {8 * kSec, 8 * kSec, TransitionFamily::Black, 5.0, 1.26, 1'300'000},
    };
    for (const Case &c : cases) {
        setMainTrack({c.prevUs, c.nextUs});
        vm.openForRightSliceUuid("v2");
        vm.selectFamily(c.family);
        EXPECT_DOUBLE_EQ(vm.maxIntervalSeconds(), c.maxSeconds) << c.prevUs << "/" << c.nextUs;
        vm.setIntervalSeconds(c.request);
        EXPECT_EQ(intervalOf("v2"), c.storedUs) << c.request;
        EXPECT_DOUBLE_EQ(vm.intervalSeconds(), c.storedUs / 1e6);
        vm.cancel();
        EXPECT_EQ(typeOf("v2"), kTransitionTypeNone);
    }
}

TEST_F(TransitionPanelTest, HeadAndTailTakeOnlyTheEdgeFamilies) {
    vm.openForHead();
    EXPECT_EQ(vm.mode(), TransitionPanelViewModel::Head);
    EXPECT_DOUBLE_EQ(vm.maxIntervalSeconds(), 2.5);
    EXPECT_FALSE(vm.selectFamily(TransitionFamily::Zoom1));
    EXPECT_EQ(session.headTransitionType(), kTransitionTypeNone);
    EXPECT_TRUE(vm.selectFamily(TransitionFamily::Vertical));
    EXPECT_EQ(session.headTransitionType(), 9);
    vm.setIntervalSeconds(9.0);
    EXPECT_EQ(session.headTransitionIntervalUs(), 2'500'000);
    vm.setIntervalSeconds(0.05);
    EXPECT_EQ(session.headTransitionIntervalUs(), 200'000);
    vm.applyToAll(); // cross mode only: the sheet stays open
    EXPECT_TRUE(vm.isOpen());
    vm.confirm();
    EXPECT_EQ(vm.mode(), TransitionPanelViewModel::Cross);
    EXPECT_EQ(session.headTransitionType(), 9);

    vm.openForTail();
    vm.selectFamily(TransitionFamily::White);
    vm.cancel();
    EXPECT_EQ(session.tailTransitionType(), kTransitionTypeNone);

    // While the type is None the slider does nothing.
    vm.openForTail();
    vm.setIntervalSeconds(1.0);
    EXPECT_EQ(session.tailTransitionIntervalUs(), 0);
    vm.cancel();
}

TEST_F(TransitionPanelTest, ConfirmIsOneEntryCancelAndAnUntouchedSheetNone) {
    // A redo entry waiting: an untouched sheet must keep it.
    ASSERT_TRUE(effects().setSliceTransition("v3", 1, 800'000));
    session.undo();
    const size_t undoBefore = undoCount();
    ASSERT_EQ(redoCount(), 1u);
    vm.openForRightSliceUuid("v2");
    vm.confirm();
    EXPECT_EQ(undoCount(), undoBefore);
    EXPECT_EQ(redoCount(), 1u);

    vm.openForRightSliceUuid("v2");
    vm.selectFamily(TransitionFamily::Zoom1);
    vm.selectFamily(TransitionFamily::Push);
    vm.setIntervalSeconds(1.0);
    vm.cancel();
    EXPECT_EQ(typeOf("v2"), kTransitionTypeNone);
    EXPECT_EQ(intervalOf("v2"), 0);
    EXPECT_EQ(undoCount(), undoBefore);

    vm.openForRightSliceUuid("v2");
    vm.selectFamily(TransitionFamily::Zoom1);
    vm.selectFamily(TransitionFamily::Push);
    vm.setIntervalSeconds(1.0);
    vm.confirm();
    EXPECT_EQ(undoCount(), undoBefore + 1);
    EXPECT_EQ(typeOf("v2"), 73);
    session.undo();
    EXPECT_EQ(typeOf("v2"), kTransitionTypeNone);
    session.redo();
    EXPECT_EQ(typeOf("v2"), 73);
    EXPECT_EQ(intervalOf("v2"), 1'000'000);

    // Opening another junction while open rolls the first one back.
    vm.openForRightSliceUuid("v2");
    vm.selectFamily(TransitionFamily::Black);
    vm.openForRightSliceUuid("v3");
    EXPECT_EQ(typeOf("v2"), 73);
    EXPECT_EQ(vm.rightSliceUuid(), QStringLiteral("v3"));
    vm.openForRightSliceUuid("v1"); // the first slice hosts no junction: closed
    EXPECT_FALSE(vm.isOpen());
    EXPECT_FALSE(session.isMacroOpen());
}

TEST_F(TransitionPanelTest, ApplyToAllSpreadsAsOneEntry) {
    setMainTrack({3 * kSec, 3 * kSec, 3 * kSec, 3 * kSec});
    slice("v4").lockedInEditor = true;
    const size_t before = undoCount();
    vm.openForRightSliceUuid("v2");
    vm.selectFamily(TransitionFamily::Black);
    vm.applyToAll();
    EXPECT_FALSE(vm.isOpen());
    EXPECT_EQ(undoCount(), before + 1);
    EXPECT_EQ(typeOf("v2"), 1);
    EXPECT_EQ(typeOf("v3"), 1);
    EXPECT_EQ(typeOf("v4"), kTransitionTypeNone); // its junction holds a locked clip
    EXPECT_EQ(session.headTransitionType(), 1);
    EXPECT_EQ(session.tailTransitionType(), 1);
    session.undo();
    EXPECT_EQ(typeOf("v3"), kTransitionTypeNone);
    EXPECT_EQ(session.headTransitionType(), kTransitionTypeNone);

    vm.openForRightSliceUuid("v3");
    vm.selectFamily(TransitionFamily::Wipe);
    vm.applyToAll();
    EXPECT_EQ(typeOf("v2"), 113);
    EXPECT_EQ(typeOf("v3"), 113);
    EXPECT_EQ(session.headTransitionType(), kTransitionTypeNone);
}

TEST_F(TransitionPanelTest, LostJunctionClosesTheSheetAndRollsBack) {
    QSignalSpy closed(&vm, &TransitionPanelViewModel::closeRequested);
    vm.openForRightSliceUuid("v2");
    vm.selectFamily(TransitionFamily::Black);
    ASSERT_EQ(typeOf("v2"), 1);
    // v1 goes away behind the sheet's back: v2 is now the first slice.
    videoTrack(0).items.erase(videoTrack(0).items.begin());
    reindex();
    Q_EMIT session.clipChanged(session.currentPageId(), 0, -1, QStringLiteral("video-0"));
    EXPECT_FALSE(vm.isOpen());
    EXPECT_EQ(closed.count(), 1);
    EXPECT_EQ(typeOf("v2"), kTransitionTypeNone);
    EXPECT_FALSE(session.isMacroOpen());
}

TEST_F(TransitionPanelTest, AMacroOpenedElsewhereIsNeitherJoinedNorClosed) {
    session.beginMacro(QStringLiteral("Other"));
    vm.openForRightSliceUuid("v2");
    EXPECT_TRUE(vm.isOpen());
    EXPECT_FALSE(vm.pickerMacroOpen());
    vm.selectFamily(TransitionFamily::Black); // refused: nothing written
    EXPECT_EQ(typeOf("v2"), kTransitionTypeNone);
    vm.cancel();
    EXPECT_TRUE(session.isMacroOpen()) << "the sheet closed a macro it did not open";
    session.endMacro();
}

TEST_F(TransitionPanelTest, PreviewPlaysOnceHoldsItsLastFrameAndLeavesWithTheSheet) {
    vm.openForRightSliceUuid("v2"); // junction at 3 s
    ASSERT_TRUE(vm.selectFamily(TransitionFamily::Black));
    ASSERT_TRUE(vm.previewActive());
    const int64_t start = vm.previewStartMs();
    const int64_t end = vm.previewEndMs();
    EXPECT_LT(start, 3000);
    EXPECT_GT(end, 3000);
    EXPECT_EQ(session.previewOverrideUs(), start * 1000);

    clock.advance(160);
    EXPECT_EQ(session.previewOverrideUs(), (start + 160) * 1000);
    clock.advance(end - start);
    EXPECT_FALSE(vm.previewActive());
    EXPECT_EQ(session.previewOverrideUs(), (end - 1) * 1000);
    vm.stopPreview(); // a finished preview keeps its frame while the sheet is open
    EXPECT_EQ(session.previewOverrideUs(), (end - 1) * 1000);
    vm.confirm();
    EXPECT_EQ(session.previewOverrideUs(), -1);

    // None previews nothing; playback stops a running preview.
    vm.openForRightSliceUuid("v3");
    EXPECT_FALSE(vm.requestPreview(TransitionFamily::None));
    vm.selectFamily(TransitionFamily::White);
    ASSERT_TRUE(vm.previewActive());
    session.setPlaying(true);
    clock.advance(16);
    EXPECT_FALSE(vm.previewActive());
    EXPECT_EQ(session.previewOverrideUs(), -1);
    EXPECT_FALSE(vm.requestPreview(TransitionFamily::White));
    session.setPlaying(false);
    vm.cancel();
}

TEST_F(TransitionPanelTest, ApplyTransitionAtIsOneConfirmedSheet) {
    const size_t before = undoCount();
    EXPECT_TRUE(vm.applyTransitionAt("v3", TransitionFamily::Black));
    EXPECT_FALSE(vm.isOpen());
    EXPECT_EQ(undoCount(), before + 1);
    EXPECT_EQ(typeOf("v3"), 1);
    EXPECT_FALSE(vm.applyTransitionAt("v1", TransitionFamily::Black));
    EXPECT_FALSE(vm.applyTransitionAt("v3", 99));
    EXPECT_EQ(undoCount(), before + 1);
    EXPECT_EQ(session.previewOverrideUs(), -1);
}

TEST_F(TransitionPanelTest, ControllerRefusesWhatNoJunctionCanHold) {
    videoTrack(1).items.push_back(makeSlice("pip", 0, 2 * kSec, 1, true));
    reindex();
    struct Case {
        const char *uuid;
        int type;
        int64_t requestUs;
        bool ok;
        int storedType;
        int64_t storedUs;
    };
    const std::vector<Case> cases = {
        {"v1", 1, 800'000, false, kTransitionTypeNone, 0}, // the first slice
        {"pip", 1, 800'000, false, kTransitionTypeNone, 0}, // not on the main track
        {"v2", 12345, 800'000, true, kTransitionTypeNone, 0}, // unknown type: None
        {"v2", 1, 1'240'000, true, 1, 1'200'000},
        {"v2", 1, 1'250'000, true, 1, 1'300'000},
        {"v2", 1, 50'000, true, 1, 200'000},
    };
    for (const Case &c : cases) {
        EXPECT_EQ(effects().setSliceTransition(c.uuid, c.type, c.requestUs), c.ok) << c.uuid << " " << c.requestUs;
        EXPECT_EQ(typeOf(c.uuid), c.storedType) << c.uuid;
        EXPECT_EQ(intervalOf(c.uuid), c.storedUs) << c.uuid << " " << c.requestUs;
    }
    slice("v2").lockedInEditor = true;
    EXPECT_FALSE(effects().setSliceTransition("v3", 1, 800'000));
    EXPECT_TRUE(effects().setHeadTransition(20, 800'000)); // Zoom is no edge transition: None
    EXPECT_EQ(session.headTransitionType(), kTransitionTypeNone);
    EXPECT_EQ(effects().sliceTransitionPrevDurationUs("v3"), 3 * kSec);
    EXPECT_EQ(effects().sliceTransitionNextDurationUs("v3"), 4 * kSec);
    EXPECT_EQ(effects().sliceTransitionPrevDurationUs("v1"), 0);

    // A cap off the 0.1 s grid: the nearest step would pass it, so it floors.
    setMainTrack({3'000'000, 1'300'000});
    EXPECT_TRUE(effects().setSliceTransition("v2", 103, 650'000));
    EXPECT_EQ(intervalOf("v2"), 600'000);
}

} // namespace
} // namespace jx::test

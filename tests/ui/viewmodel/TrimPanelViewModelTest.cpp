// The trim sheet against a real session and stack: the preset and drag
// tables, the overlay room, speed conversion of presets and of the stored
// custom duration, the one-entry confirm and the cancel that leaves the
// history as it was, a reopen that fails, and the looping audition driven by
// a test clock.

#include <gtest/gtest.h>

#include <QObject>

#include "editor/CommandStack.h"
#include "editor/LambdaCommand.h"
#include "session/SessionqFixture.h"
#include "ui/editor/inspector/viewmodel/TrimPanelViewModel.h"
#include "ui/editor/viewmodel/ControlBarViewModel.h"
#include "ui/viewmodel/PanelTestSupport.h"

namespace jx::test {
namespace {

class TrimPanelTest : public ::testing::Test, public OpenSessionFixture {
protected:
    void SetUp() override {
        // Three main-track slices of a 10 s source, each showing [2 s, 5 s].
        for (int i = 0; i < 3; ++i) {
            VideoSlice s = makeSlice("v" + std::to_string(i + 1), i * 3 * kSec, 3 * kSec);
            s.mediaInfo.durationUs = 10 * kSec;
            s.mediaInfo.imagePath = "/media/clip.mp4";
            s.beginUs = 2 * kSec;
            s.endUs = 5 * kSec;
            videoTrack(0).items.push_back(s);
        }
        session.project().recalculateDuration();
        reindex();
        preferences.trimCustomSec = 0.0;
    }
    VideoSlice &slice(const char *uuid) { return *session.findVideoSlice(uuid); }
    size_t undoCount() { return session.commandStack().undoCount(); }
    void setSpeed(const char *uuid, double speed) {
        VideoSlice &s = slice(uuid);
        s.mSpeed = speed;
        s.displayDurationUs = static_cast<int64_t>((s.endUs - s.beginUs) / speed);
    }

    PanelTestClock clock;
    MemoryUiPreferences preferences;
    TrimPanelViewModel vm{&session, nullptr, &preferences, nullptr, clock.factory()};
};

TEST_F(TrimPanelTest, PresetsSetTheDisplayLengthWithinTheSource) {
    struct Case {
        double speed;
        double preset; // -1: Original
        int64_t begin, end;
        double display;
    };
    const std::vector<Case> cases = {
        {1.0, 2.5, 2 * kSec, 4'500'000, 2.5},
        {1.0, 10.0, 0, 10 * kSec, 10.0}, // pushed back to fit the source
        {1.0, 0.01, 2 * kSec, 2'050'000, 0.05},
        {1.0, -1, 0, 10 * kSec, 10.0},
        {2.0, 1.0, 2 * kSec, 4 * kSec, 1.0},
        {2.0, 10.0, 0, 10 * kSec, 5.0},
        {0.5, 1.0, 2 * kSec, 2'500'000, 1.0},
    };
    for (const Case &c : cases) {
        setSpeed("v1", c.speed);
        vm.openForUuid("v1");
        ASSERT_TRUE(vm.isOpen());
        if (c.preset < 0)
            vm.applyOriginal();
        else
            vm.applyPreset(c.preset);
        EXPECT_EQ(vm.workingBeginUs(), c.begin) << c.speed << " " << c.preset;
        EXPECT_EQ(vm.workingEndUs(), c.end) << c.speed << " " << c.preset;
        EXPECT_NEAR(vm.workingDisplayDurationSeconds(), c.display, 1e-6) << c.speed << " " << c.preset;
        vm.cancel();
    }
}

TEST_F(TrimPanelTest, EdgesAndScrollStayInsideTheSourceAndKeepTheMinimum) {
    vm.openForUuid("v1");
    vm.dragLeftBy(-5.0, 2.0); // below 0
    EXPECT_EQ(vm.workingBeginUs(), 0);
    vm.dragLeftBy(4.99, 0.0); // too close to the end (5 s)
    EXPECT_EQ(vm.workingBeginUs(), 5 * kSec - TrimPanelViewModel::kMinSpanUs);
    vm.dragLeftBy(0, 1.0);
    vm.dragRightBy(20.0, 5.0); // past the source
    EXPECT_EQ(vm.workingEndUs(), 10 * kSec);
    vm.dragRightBy(-9.5, 10.0); // before the begin
    EXPECT_EQ(vm.workingEndUs(), kSec + TrimPanelViewModel::kMinSpanUs);

    vm.dragRightBy(0, 4.0); // window [1 s, 4 s]
    vm.scrollToStart(-1.0);
    EXPECT_EQ(vm.workingBeginUs(), 0);
    EXPECT_EQ(vm.workingEndUs(), 3 * kSec);
    vm.scrollToStart(99.0);
    EXPECT_EQ(vm.workingBeginUs(), 7 * kSec);
    EXPECT_EQ(vm.workingEndUs(), 10 * kSec);
    vm.cancel();
}

// A photo's source is an hour, or its own length when it stands longer, so
// no drag cuts a long still; its thumbnail is given as a file URL, also for
// names that a glued "file://" prefix would break.
TEST_F(TrimPanelTest, PhotoSourceCoversItsLengthAndItsThumbnailIsAFileUrl) {
    struct Case {
        const char *uuid;
        int64_t displayUs;
        int64_t sourceUs;
    };
    const Case cases[] = {{"p-short", 3 * kSec, TrimPanelViewModel::kPhotoSourceUs},
                          {"p-hour", 3600 * kSec, TrimPanelViewModel::kPhotoSourceUs},
                          {"p-long", 5400 * kSec, 5400 * kSec}};
    int64_t start = 9 * kSec;
    for (const Case &c : cases) {
        VideoSlice p = makeSlice(c.uuid, start, c.displayUs);
        p.mediaInfo.type = kMediaTypePhoto;
        p.mediaInfo.imagePath = "/media/still #1.png";
        p.mediaInfo.imagePreviewPath = "/media/thumbs/still #1?.png";
        videoTrack(0).items.push_back(p);
        start += c.displayUs;
    }
    session.project().recalculateDuration();
    reindex();
    for (const Case &c : cases) {
        SCOPED_TRACE(c.uuid);
        vm.openForUuid(c.uuid);
        ASSERT_TRUE(vm.isOpen());
        EXPECT_EQ(static_cast<int64_t>(vm.mediaSourceDurationSeconds() * 1e6 + 0.5), c.sourceUs);
        EXPECT_EQ(vm.workingEndUs(), c.displayUs);
        vm.dragRightBy(1.0, c.displayUs / 1e6); // one second longer, where the source allows
        EXPECT_EQ(vm.workingEndUs(), std::min(c.displayUs + kSec, c.sourceUs));
        EXPECT_EQ(vm.thumbUrl().toLocalFile(), QStringLiteral("/media/thumbs/still #1?.png"));
        vm.cancel();
    }
}

// A head trim previewed on the first main-track clip (it starts at 0) goes
// back exactly on cancel, and on confirm is recorded as one undo entry whose
// undo restores the saved window.
TEST_F(TrimPanelTest, PreviewedHeadTrimOfTheFirstClipRevertsAndCommits) {
    // As an import stores it: an end of 0 reads "to the source's end".
    slice("v1").beginUs = 7 * kSec;
    slice("v1").endUs = 0;
    for (const bool confirm : {false, true}) {
        SCOPED_TRACE(confirm ? "confirm" : "cancel");
        const size_t undo0 = undoCount();
        vm.openForUuid("v1");
        clock.advance(0); // the deferred audition applies the live preview
        vm.beginGesture();
        vm.dragLeftBy(0.5, 7.0);
        vm.endGesture();
        ASSERT_TRUE(vm.previewApplied());
        EXPECT_EQ(slice("v1").beginUs, 7'500'000) << "the drag is previewed on the slice";
        if (confirm)
            vm.confirm();
        else
            vm.cancel();
        EXPECT_EQ(undoCount(), undo0 + (confirm ? 1 : 0));
        EXPECT_EQ(slice("v1").beginUs, confirm ? 7'500'000 : 7 * kSec);
        if (!confirm)
            EXPECT_EQ(slice("v1").endUs, 0) << "cancel leaves the stored fields as they were";
        EXPECT_EQ(slice("v1").startTimeUs, 0);
        EXPECT_EQ(slice("v2").startTimeUs, confirm ? 2'500'000 : 3 * kSec);
    }
    session.undo();
    EXPECT_EQ(slice("v1").beginUs, 7 * kSec);
    EXPECT_EQ(slice("v1").endUs, 0);
    EXPECT_EQ(slice("v1").displayDurationUs, 3 * kSec);
    EXPECT_EQ(slice("v2").startTimeUs, 3 * kSec);
}

TEST_F(TrimPanelTest, OverlayRoomCapsTheDisplayLengthAtAnySpeed) {
    // The main track ends at 9 s; an overlay at 7.8 s has 1.2 s of room.
    for (double speed : {1.0, 0.5, 2.0}) {
        VideoSlice pip = makeSlice("pip", 7'800'000, 800'000, 0, true);
        pip.mediaInfo.durationUs = 10 * kSec;
        pip.mSpeed = speed;
        pip.endUs = static_cast<int64_t>(800'000 * speed);
        videoTrack(1).items = {pip};
        reindex();
        vm.openForUuid("pip");
        ASSERT_DOUBLE_EQ(vm.pipMaxDurationSeconds(), 1.2);
        EXPECT_EQ(vm.totalCount(), 1);
        vm.applyPreset(2.5);
        EXPECT_NEAR(vm.workingDisplayDurationSeconds(), 1.2, 1e-6) << speed;
        vm.applyOriginal();
        EXPECT_NEAR(vm.workingDisplayDurationSeconds(), 1.2, 1e-6) << speed;
        // The handles respect the same room on the timeline.
        vm.dragLeftBy(0, 0.1);
        vm.dragRightBy(9.0, 0.0);
        EXPECT_LE(vm.workingDisplayDurationSeconds(), 1.2 + 1e-6) << speed;
        vm.dragLeftBy(-9.0, 9.0);
        EXPECT_LE(vm.workingDisplayDurationSeconds(), 1.2 + 1e-6) << speed;
        vm.cancel();
    }
}

TEST_F(TrimPanelTest, ManyPreviewsThenConfirmRecordOneEntry) {
    const size_t before = undoCount();
    vm.openForUuid("v1");
    clock.advance(0); // the deferred audition applies the live preview
    ASSERT_TRUE(vm.previewApplied());
    for (int i = 1; i <= 20; ++i) {
        vm.beginGesture();
        vm.dragRightBy(i * 0.1, 5.0);
        vm.endGesture();
    }
    // The live preview reaches the slice without any undo entry.
    EXPECT_EQ(slice("v1").endUs, 7 * kSec);
    EXPECT_EQ(undoCount(), before);
    vm.confirm();
    EXPECT_FALSE(vm.isOpen());
    EXPECT_FALSE(session.isMacroOpen());
    EXPECT_FALSE(session.previewTransitionsSuppressed());
    EXPECT_EQ(undoCount(), before + 1);
    EXPECT_EQ(slice("v1").endUs, 7 * kSec);
    session.undo();
    EXPECT_EQ(slice("v1").endUs, 5 * kSec);
}

TEST_F(TrimPanelTest, UnchangedConfirmRecordsNothing) {
    const size_t before = undoCount();
    vm.openForUuid("v2");
    clock.advance(0);
    vm.confirm();
    EXPECT_EQ(undoCount(), before);
    EXPECT_EQ(slice("v2").endUs, 5 * kSec);
}

TEST_F(TrimPanelTest, CancelAfterWalkingRestoresBothSlicesAndKeepsRedo) {
    // An earlier edit, undone, leaves a redo entry the sheet must not lose.
    vm.openForUuid("v3");
    vm.applyPreset(1.0);
    vm.confirm();
    session.undo();
    ASSERT_TRUE(session.canRedo());
    const size_t before = undoCount();

    vm.openForUuid("v3");
    EXPECT_EQ(vm.currentIndex(), 2);
    EXPECT_EQ(vm.totalCount(), 3);
    vm.applyPreset(1.0);
    vm.next(); // wraps to the first slice, committing v3
    EXPECT_EQ(vm.clipUuid(), QStringLiteral("v1"));
    EXPECT_EQ(slice("v3").endUs, 3 * kSec);
    vm.applyPreset(0.3);
    vm.prev(); // back to v3, committing v1
    EXPECT_EQ(slice("v1").endUs, 2'300'000);
    vm.cancel();

    EXPECT_EQ(slice("v1").endUs, 5 * kSec);
    EXPECT_EQ(slice("v3").endUs, 5 * kSec);
    EXPECT_EQ(undoCount(), before);
    EXPECT_TRUE(session.canRedo());
    EXPECT_FALSE(session.isMacroOpen());
}

TEST_F(TrimPanelTest, BackgroundPushWhileOpenSurvivesCancelAsItsOwnEntry) {
    vm.openForUuid("v1");
    vm.applyPreset(1.0);
    vm.next();
    // A background result (an import patch, a caption commit) arrives while
    // the sheet's macro is open: it waits behind the macro, not inside it.
    int applied = 0;
    const size_t before = undoCount();
    session.commandStack().pushNoMerge(std::make_unique<LambdaCommand>(
        "Background", [&applied] { ++applied; return true; }, [&applied] { --applied; }));
    vm.cancel();
    EXPECT_EQ(slice("v1").endUs, 5 * kSec);
    EXPECT_EQ(applied, 1);
    EXPECT_EQ(undoCount(), before + 1);
    session.undo();
    EXPECT_EQ(applied, 0);
}

TEST_F(TrimPanelTest, FailedReopenLeavesNoMacroOrSuppressionBehind) {
    vm.openForUuid("v1");
    vm.applyPreset(1.0);
    vm.next();
    ASSERT_TRUE(session.isMacroOpen());
    ASSERT_TRUE(session.previewTransitionsSuppressed());
    vm.openForUuid("gone");
    EXPECT_FALSE(vm.isOpen());
    EXPECT_FALSE(session.isMacroOpen());
    EXPECT_FALSE(session.previewTransitionsSuppressed());
    EXPECT_EQ(slice("v1").endUs, 5 * kSec);
    // Undo works again and later edits are entries of their own.
    const size_t before = undoCount();
    vm.openForUuid("v2");
    vm.applyPreset(1.0);
    vm.confirm();
    EXPECT_EQ(undoCount(), before + 1);
}

TEST_F(TrimPanelTest, CustomDurationIsStoredAndReplayedAsDisplayTime) {
    setSpeed("v1", 2.0);
    vm.openForUuid("v1");
    vm.beginGesture();
    vm.dragRightBy(-1.0, 5.0); // source [2 s, 4 s] = 1 s on the timeline
    vm.endGesture();
    EXPECT_DOUBLE_EQ(vm.customDurationSeconds(), 1.0);
    vm.beginGesture();
    vm.scrollToStart(3.0); // a scroll keeps the span and the custom duration
    vm.endGesture();
    EXPECT_DOUBLE_EQ(vm.customDurationSeconds(), 1.0);
    vm.applyPreset(2.5);
    vm.applyCustom();
    EXPECT_NEAR(vm.workingDisplayDurationSeconds(), 1.0, 1e-6);
    EXPECT_NEAR(vm.sourceSecondsForElapsedDisplaySeconds(0.5), 1.0, 1e-9);
    vm.cancel();

    TrimPanelViewModel noPrefs(&session, nullptr, nullptr, nullptr, clock.factory());
    noPrefs.setCustomDurationSeconds(7.0);
    EXPECT_DOUBLE_EQ(noPrefs.customDurationSeconds(), 3.0);
}

TEST_F(TrimPanelTest, AuditionLoopsOnTheTestClockAndStopsOnToggle) {
    ControlBarViewModel controlBar(&session);
    FlagPlaybackPort port(&session);
    controlBar.setPlaybackPort(&port);
    TrimPanelViewModel audition(&session, &controlBar, &preferences, nullptr, clock.factory());
    // Timers 0 and 1 are the fixture's sheet; 2 is this one's stop timer.
    PanelTestClock::Timer *stopTimer = clock.timer(2);

    audition.openForUuid("v2"); // slice on the timeline at [3 s, 6 s]
    EXPECT_FALSE(session.playing()); // the audition waits for the event loop
    clock.advance(0);
    EXPECT_TRUE(session.playing());
    EXPECT_TRUE(audition.auditionLooping());
    EXPECT_TRUE(stopTimer->isActive());
    EXPECT_EQ(stopTimer->lastIntervalMs(), 3000);

    // A shorter window: the pass restarts with the new length.
    audition.applyPreset(1.0);
    EXPECT_TRUE(session.playing());
    EXPECT_EQ(stopTimer->lastIntervalMs(), 1000);
    clock.advance(1000); // end of the pass: the next one starts at once
    EXPECT_TRUE(session.playing());
    EXPECT_EQ(stopTimer->lastIntervalMs(), 1000);

    audition.togglePlay();
    EXPECT_FALSE(session.playing());
    EXPECT_FALSE(audition.auditionLooping());
    EXPECT_FALSE(stopTimer->isActive());
    audition.cancel();
    EXPECT_EQ(slice("v2").endUs, 5 * kSec);
}

} // namespace
} // namespace jx::test

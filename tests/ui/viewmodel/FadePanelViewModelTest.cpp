// The fade sheet against a real session and stack: the longest fade per clip
// length, many live previews then confirm as one entry, cancel and reopening
// another clip leaving the opening lengths, and the audition stops.

#include <gtest/gtest.h>

#include "editor/CommandStack.h"
#include "session/EffectsController.h"
#include "session/SessionqFixture.h"
#include "ui/editor/inspector/viewmodel/FadePanelViewModel.h"
#include "ui/editor/viewmodel/ControlBarViewModel.h"
#include "ui/viewmodel/PanelTestSupport.h"

namespace jx::test {
namespace {

class FadePanelTest : public ::testing::Test, public OpenSessionFixture {
protected:
    void SetUp() override {
        videoTrack(0).items.push_back(makeSlice("v1", 0, 10 * kSec));
        videoTrack(0).items.push_back(makeSlice("v2", 10 * kSec, 30 * kSec));
        videoTrack(0).items.push_back(makeSlice("tiny", 40 * kSec, 10'000));
        session.project().recalculateDuration();
        reindex();
        controlBar.setPlaybackPort(&port);
    }
    VideoSlice &slice(const char *uuid) { return *session.findVideoSlice(uuid); }
    size_t undoCount() { return session.commandStack().undoCount(); }

    ControlBarViewModel controlBar{&session};
    FlagPlaybackPort port{&session};
    FadePanelViewModel vm{&session, &controlBar};
};

TEST_F(FadePanelTest, LengthsAreFlooredAndCappedPerClip) {
    struct Case {
        const char *uuid;
        double request;
        double maxFade, stored;
    };
    const std::vector<Case> cases = {
        {"v1", 1.25, 4.9, 1.2},
        {"v1", 9.0, 4.9, 4.9},
        {"v2", 20.0, 10.0, 10.0},
        {"tiny", 1.0, 0.0, 0.0},
        {"v1", -3.0, 4.9, 0.0},
    };
    for (const Case &c : cases) {
        vm.openForUuid(c.uuid);
        ASSERT_TRUE(vm.isOpen()) << c.uuid;
        EXPECT_DOUBLE_EQ(vm.maxFadeSeconds(), c.maxFade) << c.uuid;
        vm.setFadeIn(c.request);
        EXPECT_DOUBLE_EQ(vm.fadeInSeconds(), c.stored) << c.uuid << " " << c.request;
        vm.cancel();
    }
}

TEST_F(FadePanelTest, ManyPreviewsThenConfirmRecordOneEntry) {
    const size_t before = undoCount();
    vm.openForUuid("v1");
    for (int i = 1; i <= 30; ++i) {
        vm.setFadeIn(i * 0.1);
        vm.setFadeOut(i * 0.05);
    }
    EXPECT_EQ(slice("v1").fadeInIntervalUs, 3 * kSec); // live, without an entry
    EXPECT_EQ(undoCount(), before);
    vm.confirm();
    EXPECT_FALSE(vm.isOpen());
    EXPECT_EQ(undoCount(), before + 1);
    EXPECT_EQ(slice("v1").fadeInIntervalUs, 3 * kSec);
    EXPECT_EQ(slice("v1").fadeOutIntervalUs, 1'500'000);
    session.undo();
    EXPECT_EQ(slice("v1").fadeInIntervalUs, 0);
    EXPECT_EQ(slice("v1").fadeOutIntervalUs, 0);

    vm.openForUuid("v1");
    vm.confirm(); // unchanged: nothing recorded
    EXPECT_EQ(undoCount(), before);
}

TEST_F(FadePanelTest, CancelOrOpeningAnotherClipRestoresTheOpeningLengths) {
    slice("v1").fadeOutIntervalUs = 500'000;
    const size_t before = undoCount();
    vm.openForUuid("v1");
    vm.setFadeOut(2.0);
    vm.setFadeOut(3.0);
    vm.cancel();
    EXPECT_EQ(slice("v1").fadeOutIntervalUs, 500'000);

    vm.openForUuid("v1");
    vm.setFadeIn(2.0);
    vm.openForUuid("v2"); // the sheet moves on: v1 keeps what it had
    EXPECT_EQ(slice("v1").fadeInIntervalUs, 0);
    EXPECT_EQ(vm.clipUuid(), QStringLiteral("v2"));
    vm.setFadeIn(1.0);
    vm.openForUuid(""); // closes and reverts without closeRequested
    EXPECT_EQ(slice("v2").fadeInIntervalUs, 0);
    EXPECT_EQ(undoCount(), before);

    vm.openForUuid("nope");
    EXPECT_FALSE(vm.isOpen());
}

TEST_F(FadePanelTest, AuditionsStopInsideTheClip) {
    vm.openForUuid("v2"); // [10 s, 40 s]
    vm.auditionFadeIn(); // no fade: the first 500 ms
    EXPECT_EQ(vm.auditionStopMs(), 10'500);
    EXPECT_TRUE(session.playing());
    session.setPlayheadUs(10'400'000);
    EXPECT_TRUE(session.playing());
    session.setPlayheadUs(10'500'000);
    EXPECT_FALSE(session.playing());

    vm.setFadeOut(50.0); // capped at 10 s
    vm.auditionFadeOut();
    EXPECT_EQ(vm.auditionStopMs(), 40'000);
    vm.cancel();
    EXPECT_FALSE(session.playing());
}

// A scrub that paused playback resumes toward the clip's end, not toward the
// stop point an earlier audition left; resuming while playing does nothing.
TEST_F(FadePanelTest, ResumeAfterAScrubRunsToTheClipEnd) {
    vm.openForUuid("v2"); // [10 s, 40 s]
    vm.auditionFadeIn();
    ASSERT_EQ(vm.auditionStopMs(), 10'500);
    controlBar.togglePlay(); // the strip's drag pauses
    ASSERT_FALSE(session.playing());
    session.setPlayheadUs(20'000'000); // scrubbed past the old stop
    vm.resumeToClipEnd();
    EXPECT_TRUE(session.playing());
    EXPECT_EQ(vm.auditionStopMs(), 40'000);
    session.setPlayheadUs(20'100'000);
    EXPECT_TRUE(session.playing()) << "halted at the audition's old stop";
    vm.resumeToClipEnd();
    EXPECT_TRUE(session.playing());
    session.setPlayheadUs(40'000'000);
    EXPECT_FALSE(session.playing());
    vm.cancel();
    vm.resumeToClipEnd(); // closed: nothing
    EXPECT_FALSE(session.playing());
}

TEST_F(FadePanelTest, MusicItemsFadeAndUndoAsOneEntry) {
    audioTrack(0).items.push_back(makeMusic("m1", 0, 20 * kSec));
    reindex();
    MusicItem &m = *session.findMusicItem("m1");
    const size_t before = undoCount();
    vm.openForUuid("m1");
    ASSERT_EQ(vm.kind(), FadePanelViewModel::kKindMusic);
    EXPECT_DOUBLE_EQ(vm.maxFadeSeconds(), 9.9);
    for (int i = 1; i <= 20; ++i)
        vm.setFadeIn(i * 0.1);
    EXPECT_TRUE(m.hasFadeIn);
    EXPECT_EQ(m.fadeInDurationUs, 2 * kSec);
    EXPECT_EQ(undoCount(), before);
    vm.cancel();
    EXPECT_FALSE(m.hasFadeIn);

    vm.openForUuid("m1");
    vm.setFadeIn(1.0);
    vm.setFadeOut(2.55);
    vm.confirm();
    EXPECT_EQ(undoCount(), before + 1);
    EXPECT_EQ(m.fadeOutDurationUs, 2'500'000);
    session.undo();
    EXPECT_FALSE(m.hasFadeIn);
    EXPECT_FALSE(m.hasFadeOut);
}

TEST_F(FadePanelTest, ApplyToAllIsOneEntryOverTheUnlockedClipsOfTheKind) {
    VideoSlice photo = makeSlice("photo", 40 * kSec + 10'000, 5 * kSec);
    photo.mediaInfo.type = kMediaTypePhoto;
    videoTrack(0).items.push_back(photo);
    slice("v2").lockedInEditor = true;
    audioTrack(0).items.push_back(makeMusic("m1", 0, 10 * kSec));
    audioTrack(0).items.push_back(makeMusic("m2", 10 * kSec, 10 * kSec));
    audioTrack(0).items.back().locked = true;
    reindex();
    const size_t before = undoCount();

    vm.openForUuid("v1");
    vm.setFadeIn(1.0);
    vm.applyToAll();
    EXPECT_FALSE(vm.isOpen());
    EXPECT_EQ(undoCount(), before + 1);
    EXPECT_EQ(slice("v1").fadeInIntervalUs, kSec);
    EXPECT_EQ(slice("v2").fadeInIntervalUs, 0);    // locked
    EXPECT_EQ(slice("photo").fadeInIntervalUs, 0); // photos have no sound to fade
    session.undo();
    EXPECT_EQ(slice("v1").fadeInIntervalUs, 0);

    vm.openForUuid("m1");
    vm.setFadeOut(0.5);
    vm.applyToAll();
    EXPECT_EQ(undoCount(), before + 1);
    EXPECT_EQ(session.findMusicItem("m1")->fadeOutDurationUs, 500'000);
    EXPECT_FALSE(session.findMusicItem("m2")->hasFadeOut);

    vm.applyToAll(); // closed: nothing
    EXPECT_EQ(undoCount(), before + 1);
}

} // namespace
} // namespace jx::test

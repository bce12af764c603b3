// The voice-over sheet's model against a real session: the readout format,
// the takes it lists (voice items of the first audio track only, with their
// lock), the main track's thumbnail entries per kind of slice, the revision
// counters, the viewport setters and the defaults without a session.

#include <gtest/gtest.h>

#include <QSignalSpy>

#include "session/ClipEditController.h"
#include "session/SessionqFixture.h"
#include "ui/editor/inspector/viewmodel/RecordPanelViewModel.h"

namespace jx::test {
namespace {

constexpr int kVoice = static_cast<int>(AudioType::Voice);

class RecordPanelTest : public ::testing::Test, public OpenSessionFixture {
protected:
    void SetUp() override {
        videoTrack(0).items = {makeSlice("video", 0, 4 * kSec), makeSlice("photo", 4 * kSec, 2 * kSec),
                               makeSlice("blank", 6 * kSec, 1 * kSec)};
        videoTrack(0).items[0].mediaInfo.imagePath = "/media/abc123.mp4";
        videoTrack(0).items[0].beginUs = 5 * kSec; // an unset range: begin not below end
        videoTrack(0).items[0].endUs = 5 * kSec;
        videoTrack(0).items[1].mediaInfo.type = kMediaTypePhoto;
        videoTrack(0).items[1].mediaInfo.imagePreviewPath = "/thumbs/photo.png";
        videoTrack(0).items[2].mediaInfo.type = kMediaTypeBlank;
        audioTrack(0).items = {makeMusic("take-1", 1 * kSec, 500'000), makeMusic("song", 2 * kSec, 3 * kSec),
                               makeMusic("take-2", 5 * kSec, 1 * kSec)};
        audioTrack(0).items[0].mType = kVoice;
        audioTrack(0).items[2].mType = kVoice;
        audioTrack(1).items = {makeMusic("take-other-track", 0, 1 * kSec)};
        audioTrack(1).items[0].mType = kVoice;
        session.project().recalculateDuration();
        reindex();
    }
    RecordPanelViewModel vm{&session};
};

TEST(RecordPanelTimecode, FormatsMinutesSecondsAndHundredths) {
    const std::vector<std::pair<qint64, const char *>> cases = {
        {0, "0:00.00"}, {1235, "0:01.24"}, {59996, "1:00.00"}, {61234, "1:01.23"}, {-20, "0:00.00"},
        {65440, "1:05.44"}, {130000, "2:10.00"}};
    for (const auto &[ms, text] : cases)
        EXPECT_EQ(RecordPanelViewModel::formatTimecode(ms).toStdString(), text) << ms;
}

TEST_F(RecordPanelTest, ListsTheTakesOfTheFirstAudioTrackWithTheirLock) {
    QVariantList takes = vm.voiceClips();
    ASSERT_EQ(takes.size(), 2) << "only voice items of the first audio track";
    EXPECT_EQ(takes[0].toMap().value("uuid").toString(), "take-1");
    EXPECT_EQ(takes[1].toMap().value("startUs").toLongLong(), 5 * kSec);
    EXPECT_EQ(takes[1].toMap().value("durationUs").toLongLong(), 1 * kSec);
    EXPECT_FALSE(takes[0].toMap().value("locked").toBool());
    EXPECT_EQ(vm.voiceTrackEndUs(), 6 * kSec);

    QSignalSpy revision(&vm, &RecordPanelViewModel::voiceClipsRevisionChanged);
    ASSERT_TRUE(session.clipEdit()->setClipLocked("take-1", true));
    EXPECT_GE(revision.count(), 1) << "a lock change raises the takes' revision";
    EXPECT_TRUE(vm.voiceClips()[0].toMap().value("locked").toBool());

    page().audioTracks.clear();
    reindex();
    EXPECT_TRUE(vm.voiceClips().isEmpty());
    EXPECT_EQ(vm.voiceTrackEndUs(), 0);
}

TEST_F(RecordPanelTest, MainTrackEntriesPerKindOfSlice) {
    const QVariantList clips = vm.mainTrackThumbClips();
    ASSERT_EQ(clips.size(), 3);
    const QVariantMap video = clips[0].toMap(), photo = clips[1].toMap(), blank = clips[2].toMap();
    EXPECT_FALSE(video.value("isPhoto").toBool());
    EXPECT_EQ(video.value("assetHash").toString(), "abc123");
    EXPECT_EQ(video.value("mediaEndUs").toLongLong(), 60 * kSec) << "an unset range spans the media";
    EXPECT_FALSE(video.contains("isBlank"));
    EXPECT_TRUE(photo.value("isPhoto").toBool());
    EXPECT_EQ(photo.value("assetHash").toString(), "");
    EXPECT_EQ(photo.value("thumbPath").toString(), "/thumbs/photo.png");
    EXPECT_TRUE(blank.value("isBlank").toBool());
    EXPECT_FALSE(blank.value("isMosaic").toBool());
    EXPECT_EQ(blank.value("mediaEndUs").toLongLong(), 0);
    EXPECT_EQ(vm.mainTrackEndUs(), 7 * kSec);
    EXPECT_EQ(vm.allTracksEndUs(), 7 * kSec);
}

TEST_F(RecordPanelTest, ViewportAndReadoutFollowTheSession) {
    QSignalSpy viewport(&vm, &RecordPanelViewModel::viewportChanged);
    vm.setViewportStartUs(-5);
    vm.setViewportStartUs(-5);
    vm.setViewportDurationUs(20 * kSec);
    EXPECT_EQ(viewport.count(), 2) << "a repeated value emits nothing";
    EXPECT_EQ(vm.viewportStartUs(), -5) << "stored as given";

    QSignalSpy state(&vm, &RecordPanelViewModel::stateChanged);
    session.setPlayheadUs(1'235'000);
    EXPECT_GE(state.count(), 1);
    EXPECT_EQ(vm.timecodeText().toStdString(), "0:01.24 / 0:07.00");
    EXPECT_FALSE(vm.isOpen());
    EXPECT_EQ(vm.state(), 0);
}

TEST(RecordPanelWithoutSession, EveryReadIsEmptyAndEveryCommandDoesNothing) {
    RecordPanelViewModel vm(nullptr);
    EXPECT_FALSE(vm.isOpen());
    EXPECT_FALSE(vm.canStartRecord());
    EXPECT_EQ(vm.timecodeText(), QString());
    EXPECT_TRUE(vm.voiceClips().isEmpty());
    EXPECT_TRUE(vm.mainTrackThumbClips().isEmpty());
    EXPECT_EQ(vm.recordStartUs(), 0);
    EXPECT_EQ(vm.currentRecordLevel(), 0.0f);
    vm.togglePanel();
    vm.requestStart();
    vm.deleteEditClip("x");
    vm.endTrim(false, true);
}

} // namespace
} // namespace jx::test

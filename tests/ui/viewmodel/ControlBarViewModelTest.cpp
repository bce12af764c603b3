// The control bar view model: zoom bounds, the saved zoom's restore and its
// persistence, the clock texts, and seeking from displayed times, against a
// real session on a fixture project and a stand-in of the timeline's scale.

#include <gtest/gtest.h>

#include <QSignalSpy>
#include <QTest>

#include "session/PlaybackController.h"
#include "session/SessionqFixture.h"
#include "support/MediaFixtures.h"
#include "ui/editor/viewmodel/ControlBarViewModel.h"
#include "ui/editor/viewmodel/EditorPorts.h"
#include "ui/editor/viewmodel/SessionPlaybackPort.h"

namespace jx::test {

class FakeTimeline : public TimelineScale {
public:
    double pxPerMs_ = 0.041;
    double viewportWidthPx_ = 1200;
    qlonglong offsetMs_ = 0;
    std::vector<double> animations;

    double pxPerMs() const override { return pxPerMs_; }
    double viewportWidthPx() const override { return viewportWidthPx_; }
    qlonglong mainTrackLeadingOffsetMs() const override { return offsetMs_; }
    void setPxPerMs(double v) override {
        pxPerMs_ = v;
        Q_EMIT scaleChanged();
    }
    void animateToPxPerMs(double target, int) override { animations.push_back(target); }
    void zoom(double, double factor) override { setPxPerMs(pxPerMs_ * factor); }
    void setViewport(double w) {
        viewportWidthPx_ = w;
        Q_EMIT viewportChanged();
    }
};

namespace {

class RecordingPlayback : public PlaybackPort {
public:
    std::vector<std::string> calls;
    void play() override { calls.push_back("play"); }
    void pause() override { calls.push_back("pause"); }
    void seek(qlonglong ms) override { calls.push_back("seek " + std::to_string(ms)); }
};

// A session that opens a fixture project with one main-track slice of the
// given length and frame rate.
class ControlBarTest : public ::testing::Test {
protected:
    void openProject(int64_t durationUs, double fps = 30.0, double savedZoom = 0.0) {
        const auto folder = makeProjectFolder(dir.path(), {{0, durationUs}});
        session.openProject(QString::fromStdString(folder.string()));
        auto &slice = session.project().page().videoTracks.front().items.front();
        slice.mediaInfo.type = kMediaTypeVideo;
        slice.mediaInfo.fps = fps;
        session.project().page().timelineZoomPxPerMs = savedZoom;
        Q_EMIT session.projectChanged();
    }
    TempDir dir;
    EditorSession session{nullptr};
    FakeTimeline timeline;
};

TEST(ControlBarBare, NeutralWithoutCollaborators) {
    ControlBarViewModel vm;
    EXPECT_DOUBLE_EQ(vm.minScale(), 0.041);
    EXPECT_DOUBLE_EQ(vm.maxScale(), 0.82);
    EXPECT_FALSE(vm.playing());
    EXPECT_EQ(vm.durationMs(), 0);
    EXPECT_TRUE(vm.linkEnabled());
    vm.togglePlay();
    vm.seekToDisplayedMs(100);
    vm.zoomIn();
    vm.fitScreen();
    vm.recordVoiceover();
}

TEST_F(ControlBarTest, BoundsTable) {
    struct Case {
        int64_t durationUs;
        double viewport;
        double fps;
        double minScale;
        double maxScale;
    };
    const std::vector<Case> cases = {
        {60 * kSec, 1200, 30, 0.01, 0.82},     // half the viewport
        {1200 * kSec, 1200, 30, 0.002, 0.82},  // long project spans two viewports
        {2 * kSec, 1000, 30, 0.041, 0.82},     // factor capped at 1
        {60 * kSec, 1200, 15, 0.01, 0.615},    // 15 fps: one frame is 41 px
        {2 * kSec, 1000, 0.5, 0.041, 0.041},   // zoom locked
    };
    for (const Case &c : cases) {
        session.closeProject();
        timeline.viewportWidthPx_ = c.viewport;
        ControlBarViewModel vm(&session, &timeline);
        openProject(c.durationUs, c.fps);
        vm.recomputeScaleBounds();
        EXPECT_NEAR(vm.minScale(), c.minScale, 1e-12) << c.durationUs;
        EXPECT_NEAR(vm.maxScale(), c.maxScale, 1e-12) << c.durationUs;
    }
}

TEST_F(ControlBarTest, OpeningRestoresASavedZoomWithinBoundsAndIgnoresTheFallback) {
    {
        ControlBarViewModel vm(&session, &timeline);
        openProject(60 * kSec, 30, 0.3);
        EXPECT_TRUE(vm.zoomRestored());
        EXPECT_DOUBLE_EQ(timeline.pxPerMs_, 0.3);
        // A later length change does not re-fit a restored zoom.
        timeline.setViewport(600);
        EXPECT_DOUBLE_EQ(timeline.pxPerMs_, 0.3);
    }
    session.closeProject();
    ControlBarViewModel vm(&session, &timeline);
    openProject(60 * kSec, 30, 0.041);
    EXPECT_FALSE(vm.zoomRestored());
    EXPECT_NEAR(timeline.pxPerMs_, vm.minScale(), 1e-12);
    // Opening a project applies its zoom without touching the project.
    EXPECT_FALSE(session.project().isModified());
}

TEST_F(ControlBarTest, AnimatedZoomIsWrittenOnceWhenItSettles) {
    ControlBarViewModel vm(&session, &timeline);
    openProject(60 * kSec);
    ASSERT_FALSE(session.project().isModified());
    QSignalSpy zoomLevel(&vm, &ControlBarViewModel::zoomLevelChanged);
    // Nineteen animation frames, as a 300 ms zoom produces.
    for (int i = 1; i <= 19; ++i)
        timeline.setPxPerMs(0.01 + i * 0.01);
    EXPECT_EQ(zoomLevel.count(), 19);
    EXPECT_FALSE(session.project().isModified()) << "no write before the zoom settles";
    // A recompute meanwhile keeps the user's zoom (the pending value counts as saved).
    vm.recomputeScaleBounds();
    EXPECT_NEAR(timeline.pxPerMs_, 0.2, 1e-12);
    QTest::qWait(ControlBarViewModel::kZoomSettleMs + 200);
    EXPECT_NEAR(session.timelineZoomPxPerMs(), 0.2, 1e-12);
    EXPECT_TRUE(session.project().isModified());
}

TEST_F(ControlBarTest, ZoomCommands) {
    ControlBarViewModel vm(&session, &timeline);
    openProject(60 * kSec);
    timeline.setPxPerMs(0.80);
    vm.zoomIn();
    ASSERT_EQ(timeline.animations.size(), 1u);
    EXPECT_DOUBLE_EQ(timeline.animations.back(), 0.82);
    timeline.setPxPerMs(0.011);
    vm.zoomOut();
    EXPECT_DOUBLE_EQ(timeline.animations.back(), vm.minScale());
    timeline.setPxPerMs(0.5);
    vm.fitScreen();
    EXPECT_DOUBLE_EQ(timeline.animations.back(), vm.minScale());
    timeline.setPxPerMs(vm.minScale());
    const size_t n = timeline.animations.size();
    vm.fitScreen(); // already fitted
    EXPECT_EQ(timeline.animations.size(), n);
}

TEST(ControlBarClock, FormatTimeAndClockTables) {
    ControlBarViewModel vm;
    const std::vector<std::pair<qlonglong, const char *>> times = {
        {0, "0:00.00"},      {65437, "1:05.44"},   {59994, "0:59.99"},
        {59996, "1:00.00"},  {3725004, "62:05.00"}, {-20, "0:00.00"}};
    for (const auto &[ms, text] : times)
        EXPECT_EQ(vm.formatTime(ms), QString::fromLatin1(text)) << ms;
    const std::vector<std::pair<qlonglong, const char *>> clocks = {
        {59999, "0:59"}, {600000, "10:00"}, {3600000, "60:00"}, {-5, "0:00"}, {9000, "0:09"}};
    for (const auto &[ms, text] : clocks)
        EXPECT_EQ(vm.formatClock(ms), QString::fromLatin1(text)) << ms;
}

TEST_F(ControlBarTest, SeekAddsTheLeadingOffsetAndPauseIfPlayingIsQuietWhenPaused) {
    ControlBarViewModel vm(&session, &timeline);
    RecordingPlayback playback;
    vm.setPlaybackPort(&playback);
    openProject(60 * kSec);
    timeline.offsetMs_ = 500;
    vm.seekToDisplayedMs(1000);
    vm.pauseIfPlaying();
    vm.togglePlay();
    EXPECT_EQ(playback.calls, (std::vector<std::string>{"seek 1500", "play"}));
    EXPECT_EQ(vm.mainTrackLeadingOffsetMs(), 500);
}

TEST_F(ControlBarTest, PlayFromTheBarAdvancesTheClockUntilPaused) {
    ControlBarViewModel vm(&session, &timeline);
    SessionPlaybackPort port(&session);
    vm.setPlaybackPort(&port);
    openProject(60 * kSec);
    QSignalSpy moved(&vm, &ControlBarViewModel::playheadMsChanged);
    vm.seekToDisplayedMs(1000);
    vm.togglePlay();
    EXPECT_TRUE(vm.playing());
    EXPECT_TRUE(QTest::qWaitFor([&] { return vm.playheadMs() >= 1300; }, 5000)) << "the clock drives the playhead";
    vm.togglePlay();
    EXPECT_FALSE(vm.playing());
    const qlonglong parked = vm.playheadMs();
    QTest::qWait(100);
    EXPECT_EQ(vm.playheadMs(), parked) << "paused: the playhead stands";
    EXPECT_GT(moved.count(), 5);
}

TEST_F(ControlBarTest, DuringAForeignPreviewTheBarDrivesTheAssetPlayer) {
    const auto asset = makeVideoFixture("bar_asset.mp4", {.seconds = 2.0});
    ControlBarViewModel vm(&session, &timeline);
    SessionPlaybackPort port(&session);
    vm.setPlaybackPort(&port);
    QSignalSpy duration(&vm, &ControlBarViewModel::durationMsChanged);
    ASSERT_TRUE(session.playback()->startForeignPreview(QString::fromStdString(asset.string()), 1, 2000));
    EXPECT_GE(duration.count(), 1);
    EXPECT_EQ(vm.durationMs(), 2000);
    EXPECT_TRUE(vm.playing());
    EXPECT_TRUE(QTest::qWaitFor([&] { return vm.playheadMs() >= 100; }, 5000));
    vm.togglePlay();
    EXPECT_FALSE(vm.playing());
    vm.seekToDisplayedMs(500);
    EXPECT_EQ(vm.playheadMs(), 500);
    session.playback()->stopForeignPreview();
    EXPECT_EQ(vm.durationMs(), 0) << "back to the (empty) project";
}

TEST(ControlBarSwitches, SettingTheCurrentValueEmitsNothing) {
    ControlBarViewModel vm;
    QSignalSpy rulers(&vm, &ControlBarViewModel::showRulersChanged);
    QSignalSpy rows(&vm, &ControlBarViewModel::visibilityChanged);
    vm.setShowRulers(false);
    vm.setMusicTrackVisible(true);
    EXPECT_EQ(rulers.count() + rows.count(), 0);
    vm.setShowRulers(true);
    vm.setMusicTrackVisible(false);
    EXPECT_EQ(rulers.count(), 1);
    EXPECT_EQ(rows.count(), 1);
}

} // namespace
} // namespace jx::test


#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "project/Project.h"
#include "project/SpeedCurve.h"
#include "support/LogCapture.h"

#include "ProjectModelFixtures.h"

namespace jx {
namespace {

using test::LogCapture;
using test::makeMusic;
using test::makeSlice;
using test::makeText;

constexpr int64_t kS = 1000000;

std::vector<int64_t> startsOf(const std::vector<VideoSlice> &items) {
    std::vector<int64_t> out;
    for (const auto &s : items) out.push_back(s.startTimeUs);
    return out;
}

class Timing : public ::testing::Test {
protected:
    Timing() {
        QObject::connect(&project, &Project::stateChanged, [this] { ++signals; });
        PageState &page = project.page();
        page.ensureDefaultTracks();
        page.videoTracks[0].items = {makeSlice("a", 0, 3 * kS), makeSlice("b", 3 * kS, 3 * kS),
                                     makeSlice("c", 6 * kS, 3 * kS)};
        VideoTrack overlay;
        overlay.uuid = "overlay";
        overlay.zOrder = 1;
        overlay.items = {makeSlice("o1", 0, 4 * kS), makeSlice("o2", 4 * kS, 2 * kS, 1),
                         makeSlice("o3", 3900000, 1 * kS, 2)};
        page.videoTracks.push_back(overlay);
    }
    std::vector<VideoSlice> &main() { return project.page().videoTracks.at(0).items; }
    std::vector<VideoSlice> &overlay() { return project.page().videoTracks.at(1).items; }

    Project project;
    int signals = 0;
};

TEST_F(Timing, TrimValidation) {
    main()[1].mediaInfo.durationUs = 10 * kS;
    struct Case {
        int64_t begin, end, duration;
        bool accepted;
        const char *log;
    };
    const Case cases[] = {
        {0, 3 * kS, 0, false, "rejected non-sane displayDuration"},
        {0, 3 * kS, kPhotoMaxIntervalUs + 1, false, "rejected non-sane displayDuration"},
        {-1, 3 * kS, 3 * kS, false, "rejected negative beginUs"},
        {10 * kS, 12 * kS, 2 * kS, false, "rejected out-of-range source window"},
        {8 * kS, 10 * kS + 1, 2 * kS, false, "rejected out-of-range source window"},
        {8 * kS, 10 * kS, 2 * kS, true, nullptr},
    };
    for (const Case &c : cases) {
        LogCapture log;
        EXPECT_EQ(project.trimVideoSlice("b", c.begin, c.end, c.duration), c.accepted) << c.begin << " " << c.duration;
        if (c.log) {
            EXPECT_TRUE(log.contains(c.log, spdlog::level::err)) << c.log;
        }
    }
    EXPECT_EQ(main()[1].beginUs, 8 * kS);
    EXPECT_EQ(main()[1].displayDurationUs, 2 * kS);
    // A media duration of 0 skips the window test; 24 h is accepted.
    main()[0].mediaInfo.durationUs = 0;
    EXPECT_TRUE(project.trimVideoSlice("a", 50 * kS, 0, kPhotoMaxIntervalUs));
    LogCapture log;
    EXPECT_FALSE(project.trimVideoSlice("a", 0, 1, 1, int64_t{-1}));
    EXPECT_TRUE(log.contains("rejected negative timeline start"));
    EXPECT_FALSE(project.trimVideoSlice("missing", 0, 1, 1));
}

TEST_F(Timing, TrimRipplesTheMainTrackOnly) {
    EXPECT_TRUE(project.trimVideoSlice("a", 0, 2 * kS, 2 * kS));
    EXPECT_EQ(startsOf(main()), (std::vector<int64_t>{0, 2 * kS, 5 * kS}));
    EXPECT_EQ(project.page().mDurationMs, 8000);
    EXPECT_TRUE(project.trimVideoSlice("o1", 0, 3 * kS, 3 * kS));
    EXPECT_EQ(startsOf(overlay()), (std::vector<int64_t>{0, 4 * kS, 3900000}));
    // The same trim again changes nothing: no edit, no signal.
    const int before = signals;
    EXPECT_FALSE(project.trimVideoSlice("o1", 0, 3 * kS, 3 * kS));
    EXPECT_EQ(signals, before);
    EXPECT_TRUE(project.isModified());
}

TEST_F(Timing, LeftEdgeTrimWithRipple) {
    // 1 s later, 1 s shorter: earlier slices follow the shift, later ones stay.
    EXPECT_TRUE(project.trimVideoSlice("b", kS, 3 * kS, 2 * kS, 4 * kS, true));
    EXPECT_EQ(startsOf(main()), (std::vector<int64_t>{kS, 4 * kS, 6 * kS}));
}

TEST_F(Timing, LeftEdgeExtensionStopsAtTimeZero) {
    main()[0].startTimeUs = 1500000;
    main()[1].beginUs = 2 * kS;
    LogCapture log;
    EXPECT_FALSE(project.trimVideoSlice("b", 0, 5 * kS, 5 * kS, 1 * kS, true));
    EXPECT_TRUE(log.contains("rejected upstream ripple past t=0: uuid=b leftShift=-2000000 minUpstreamStart=1500000"));
    main()[0].startTimeUs = 2 * kS;
    EXPECT_TRUE(project.trimVideoSlice("b", 0, 5 * kS, 5 * kS, 1 * kS, true));
    EXPECT_EQ(main()[0].startTimeUs, 0);
}

TEST_F(Timing, FlatSpeedScalesDurationKeyframesAndRipples) {
    main()[1].endUs = 10 * kS;
    main()[1].displayDurationUs = 10 * kS;
    main()[2].startTimeUs = 13 * kS;
    Keyframe k;
    k.timeOffsetUs = 4 * kS;
    main()[1].keyframeContext.keyframeArray = {k};
    main()[1].speedPoints = speedCurvePresetPoints(kSpeedPresetMontage);
    main()[1].curveSpeedPresetType = kSpeedPresetMontage;
    LogCapture log;
    EXPECT_TRUE(project.setSliceSpeed("b", 2.0));
    EXPECT_EQ(main()[1].displayDurationUs, 5 * kS);
    EXPECT_EQ(main()[1].durationUsWithSpeed, 5 * kS);
    EXPECT_EQ(main()[1].keyframeContext.keyframeArray[0].timeOffsetUs, 2 * kS);
    EXPECT_TRUE(main()[1].speedPoints.empty());
    EXPECT_EQ(main()[1].curveSpeedPresetType, 0);
    EXPECT_EQ(main()[2].startTimeUs, 8 * kS);
    EXPECT_TRUE(log.contains("Project::setSliceSpeed: uuid=b main=true speed=2 start=3000000 dur 10000000->5000000 "
                             "delta=-5000000 rippled=1/2"));
    EXPECT_TRUE(project.setSliceSpeed("b", 3.0));
    EXPECT_EQ(main()[1].displayDurationUs, 3333333);
}

TEST_F(Timing, BadSpeedsAreRefusedAndTinyOnesClamped) {
    const VideoSlice before = main()[1];
    for (double bad : {0.0, -1.0, std::nan(""), std::numeric_limits<double>::infinity()})
        EXPECT_FALSE(project.setSliceSpeed("b", bad)) << bad;
    EXPECT_EQ(main()[1], before);
    EXPECT_FALSE(project.setSliceSpeed("", 1.0));
    EXPECT_FALSE(project.setSliceSpeed("missing", 1.0));
    EXPECT_EQ(signals, 0);
    // A denormal speed would overflow the duration: it is kept at the largest one a trim accepts.
    EXPECT_TRUE(project.setSliceSpeed("b", 1e-300));
    EXPECT_EQ(main()[1].displayDurationUs, kPhotoMaxIntervalUs);
    EXPECT_GT(main()[2].startTimeUs, 0);
}

TEST_F(Timing, OverlaySpeedRipplesFromTheOldEnd) {
    EXPECT_TRUE(project.setSliceSpeed("o1", 2.0)); // 4 s -> 2 s, old end 4 s
    EXPECT_EQ(startsOf(overlay()), (std::vector<int64_t>{0, 2 * kS, 3900000}));
}

TEST_F(Timing, CurveSpeed) {
    main()[1].endUs = 3 * kS;
    EXPECT_TRUE(project.setSliceCurveSpeed("b", kSpeedPresetMontage, speedCurvePresetPoints(kSpeedPresetMontage)));
    EXPECT_EQ(main()[1].displayDurationUs, 2091435);
    EXPECT_EQ(main()[1].curveSpeedPresetType, kSpeedPresetMontage);
    EXPECT_EQ(main()[2].startTimeUs, 3 * kS + 2091435);
    EXPECT_FALSE(project.setSliceCurveSpeed("b", 1, {SpeedPoint{0, 0}}));
    main()[0].mediaInfo.type = kMediaTypeMosaic;
    EXPECT_FALSE(project.setSliceCurveSpeed("a", 1, speedCurvePresetPoints(1)));
    // Clearing the curve returns to speed 1 over the window.
    EXPECT_TRUE(project.clearSliceCurveSpeed("b"));
    EXPECT_EQ(main()[1].displayDurationUs, 3 * kS);
    EXPECT_FALSE(project.clearSliceCurveSpeed("missing"));

    SliceFlatSpeedState saved;
    saved.speed = 2.0;
    saved.audioMuted = true;
    saved.volume = 0.3;
    saved.reverseInfo = ReverseInfo{};
    EXPECT_TRUE(project.restoreSliceFlatSpeedState("b", saved));
    EXPECT_EQ(main()[1].displayDurationUs, 1500000);
    EXPECT_TRUE(main()[1].audioMuted);
    EXPECT_DOUBLE_EQ(main()[1].volume, 0.3);
    EXPECT_TRUE(main()[1].reverseInfo.has_value());
    EXPECT_TRUE(project.setSliceSpeedValueOnly("b", 4.0));
    EXPECT_DOUBLE_EQ(main()[1].mSpeed, 4.0);
    EXPECT_EQ(main()[1].displayDurationUs, 1500000);
}

TEST_F(Timing, LanesStartsAndDurations) {
    LogCapture log;
    EXPECT_TRUE(project.setVideoSliceLane("o2", -2));
    EXPECT_EQ(overlay()[1].laneIndex, 0);
    EXPECT_TRUE(overlay()[1].lanePinned);
    const int before = signals;
    EXPECT_TRUE(project.setVideoSliceLane("o2", 0));
    EXPECT_EQ(signals, before);
    EXPECT_FALSE(project.setVideoSliceLane("a", 1));
    EXPECT_TRUE(log.contains("setVideoSliceLane: refusing lane 1 on main-track slice a"));
    EXPECT_TRUE(project.setVideoSliceLane("a", -1));
    EXPECT_FALSE(project.setVideoSliceLane("zz", 1));
    EXPECT_TRUE(log.contains("setVideoSliceLane: uuid 'zz' not found"));

    EXPECT_TRUE(project.setSliceStartTime("o3", -5)); // no clamp
    EXPECT_EQ(overlay()[2].startTimeUs, -5);
    EXPECT_TRUE(project.setSliceDisplayDuration("c", 7 * kS));
    EXPECT_EQ(main()[2].durationUsWithSpeed, 7 * kS);
    EXPECT_EQ(project.page().mDurationMs, 13000);
    EXPECT_FALSE(project.setSliceStartTime("zz", 0));
    EXPECT_TRUE(log.contains("setSliceStartTime: uuid 'zz' not found"));
}

TEST_F(Timing, MusicAndTextTimes) {
    PageState &page = project.page();
    page.audioTracks[0].items = {makeMusic("m", 0, kS)};
    page.subtitleTracks[0].items = {makeText("t", 0, kS)};
    project.setMusicItemTiming("m", 2 * kS, 500000, 20 * kS);
    EXPECT_EQ(page.audioTracks[0].items[0].sliceDurationUs, 20 * kS);
    EXPECT_EQ(page.mDurationMs, 22000);
    // Out-of-range times are refused and leave the item as it was.
    for (const auto &[start, end] : std::vector<std::pair<int64_t, int64_t>>{
             {5 * kS, 4 * kS}, {0, std::numeric_limits<int64_t>::max()}, {std::numeric_limits<int64_t>::min(), kS}}) {
        project.setSubtitleTimeRange("t", start, end);
        EXPECT_EQ(page.subtitleTracks[0].items[0].startTimeUs, 0);
        EXPECT_EQ(page.subtitleTracks[0].items[0].endTimeUs, kS);
    }
    project.setMusicItemTiming("m", 0, -1, kS);
    EXPECT_EQ(page.audioTracks[0].items[0].beginUs, 500000);
    const int before = signals;
    project.setSubtitleTimeRange("missing", 0, 1);
    EXPECT_EQ(signals, before);
}

} // namespace
} // namespace jx

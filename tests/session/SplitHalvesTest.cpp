// The two halves of a cut slice: FX windows, speed curve, fades, transition
// and keyframes, from the pure helpers up to the controller's split.

#include <gtest/gtest.h>

#include "session/TimelineEditFixture.h"
#include "session/detail/SplitHalves.h"

namespace jx::test {
namespace {

FxParameters fx(double start, double length, double loop = 0) {
    FxParameters f;
    f.localStart = start;
    f.length = length;
    f.loopLength = loop;
    return f;
}

TEST(SplitHalves, EveryFxEntryIsReWindowedAndShortLeftoversDropped) {
    struct Case {
        const char *name;
        int64_t offsetUs, lengthUs;
        std::vector<std::pair<double, double>> expected; // (localStart, length)
    };
    // Entries: [0.5, 2.5) s, [3, 3.9) s, [1.9, 4) s with a 3 s loop; the slice is 4 s long, cut at 2 s.
    const std::vector<FxParameters> entries = {fx(0.5, 2.0), fx(3.0, 0.9), fx(1.9, 2.1, 3.0)};
    const std::vector<Case> cases = {
        {"left half", 0, 2'000'000, {{0.5, 1.5}}}, // the third entry's 0.1 s is too short
        {"right half", 2'000'000, 2'000'000, {{0.0, 0.5}, {1.0, 0.9}, {0.0, 2.0}}},
    };
    for (const Case &c : cases) {
        const auto out = detail::windowSliceFx(entries, c.offsetUs, c.lengthUs);
        ASSERT_EQ(out.size(), c.expected.size()) << c.name;
        for (size_t i = 0; i < out.size(); ++i) {
            EXPECT_NEAR(out[i].localStart, c.expected[i].first, 1e-9) << c.name << " " << i;
            EXPECT_NEAR(out[i].length, c.expected[i].second, 1e-9) << c.name << " " << i;
            EXPECT_LE(out[i].loopLength, out[i].length) << c.name << " " << i;
        }
    }
}

TEST(SplitHalves, SpeedCurveHalvesMeetAtTheCut) {
    std::vector<SpeedPoint> left, right;
    detail::splitSpeedPoints({{0.0, 0.0}, {0.5, 0.0}, {1.0, 0.0}}, 0.5, left, right);
    EXPECT_EQ(left, (std::vector<SpeedPoint>{{0.0, 0.0}, {1.0, 0.0}}));
    EXPECT_EQ(right, (std::vector<SpeedPoint>{{0.0, 0.0}, {1.0, 0.0}}));
}

class SplitSliceTest : public ::testing::Test, public TimelineEditFixture {};

TEST_F(SplitSliceTest, HalvesKeepFadesAtTheOuterEdgesAndTheAnimationOnBothSides) {
    VideoSlice &m2 = videoTrack(0).items[1];
    m2.fadeInIntervalUs = 300'000;
    m2.fadeOutIntervalUs = 400'000;
    m2.transition.type = 1;
    m2.transition.intervalUs = 500'000;
    m2.fxParametersArray = {fx(0.0, 4.0), fx(2.0, 1.0)};
    Keyframe a, b;
    a.timeOffsetUs = 0;
    a.alpha = 0.0;
    b.timeOffsetUs = 1 * kSec;
    b.alpha = 1.0;
    m2.keyframeContext.keyframeArray = {a, b};
    reindex();
    // Cut exactly on the last keyframe: both halves keep an animation state.
    session.setPlayheadUs(5 * kSec);
    expectRoundTrip("split", [&] { ASSERT_TRUE(edit().splitSingleSlice("m2")); });
    ASSERT_TRUE(edit().splitSingleSlice("m2"));
    const VideoSlice &left = videoTrack(0).items[1], &right = videoTrack(0).items[2];
    EXPECT_EQ(left.fadeInIntervalUs, 300'000);
    EXPECT_EQ(left.fadeOutIntervalUs, 0);
    EXPECT_EQ(right.fadeInIntervalUs, 0);
    EXPECT_EQ(right.fadeOutIntervalUs, 400'000);
    EXPECT_EQ(right.transition.type, 1) << "the new junction carries the transition into the original";
    EXPECT_EQ(left.fxParametersArray.size(), 1u);
    EXPECT_EQ(right.fxParametersArray.size(), 2u);
    ASSERT_EQ(left.keyframeContext.keyframeArray.size(), 2u);
    EXPECT_DOUBLE_EQ(left.keyframeContext.keyframeArray.back().alpha, 1.0);
    ASSERT_EQ(right.keyframeContext.keyframeArray.size(), 1u);
    EXPECT_DOUBLE_EQ(right.keyframeContext.keyframeArray.front().alpha, 1.0);
    expectConsistent("after split");
}

TEST_F(SplitSliceTest, SplitAtPlayheadPicksTheSelectionOrTheVideoUnderThePlayhead) {
    struct Case {
        const char *name;
        const char *selected;
        int64_t playheadUs;
        bool splits;
        const char *splitUuid; // the item that is gone afterwards
    };
    const std::vector<Case> cases = {
        {"main slice under the playhead", "", 6 * kSec, true, "m2"},
        {"main junction: the overlay under it", "", 4 * kSec, true, "o2"},
        {"selected music", "a1", 1 * kSec, true, "a1"},
        {"selected caption on its edge", "t2", 3 * kSec, false, ""},
        {"selected music outside: no fallback to the video", "a1", 7 * kSec, false, ""},
        {"unknown selection", "ghost", 6 * kSec, false, ""},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        session.setSelectedClipId(c.selected);
        session.setPlayheadUs(c.playheadUs);
        const std::string before = pageJson();
        EXPECT_EQ(edit().splitAtPlayhead(), c.splits);
        if (c.splits) {
            EXPECT_EQ(session.findVideoSlice(c.splitUuid) || session.findMusicItem(c.splitUuid), false);
            EXPECT_FALSE(session.selectedClipId().isEmpty());
            session.undo();
        }
        EXPECT_EQ(pageJson(), before);
    }
    edit().setClipLocked("m2", true);
    session.setSelectedClipId({});
    session.setPlayheadUs(6 * kSec);
    EXPECT_FALSE(edit().splitAtPlayhead());
}

} // namespace
} // namespace jx::test

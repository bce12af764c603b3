#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>

#include "project/PageRepairs.h"
#include "project/Project.h"
#include "project/TimeMath.h"
#include "support/LogCapture.h"

#include "ProjectModelFixtures.h"

namespace jx {
namespace {

using test::LogCapture;
using test::makeMusic;
using test::makeSlice;
using test::makeText;
using test::makeTransition;
using test::pageWithMainTrack;

TEST(PageRepairs, DefaultTracksFillOnlyMissingKinds) {
    PageState page;
    page.videoTracks.push_back(VideoTrack{"v-main", 0, false, false, {makeSlice("a", 0, 1000)}});
    page.videoTracks.push_back(VideoTrack{"v-pip", 1, true, false, {}});
    page.ensureDefaultTracks();
    ASSERT_EQ(page.videoTracks.size(), 2u);
    EXPECT_EQ(page.videoTracks[0].items.size(), 1u);
    ASSERT_EQ(page.audioTracks.size(), 1u);
    ASSERT_EQ(page.subtitleTracks.size(), 1u);
    EXPECT_EQ(page.audioTracks[0], AudioTrack{});
    EXPECT_EQ(page.subtitleTracks[0], SubtitleTrack{});

    page.ensureTrackUuids();
    EXPECT_EQ(page.videoTracks[0].uuid, "v-main");
    EXPECT_EQ(page.audioTracks[0].uuid.size(), 36u);
    EXPECT_NE(page.audioTracks[0].uuid, page.subtitleTracks[0].uuid);
    EXPECT_EQ(page.audioTracks[0].uuid.find('{'), std::string::npos);
}

TEST(PageRepairs, MainTrackQueriesAndShift) {
    PageState page;
    EXPECT_FALSE(page.isMainTrackUuid(""));
    EXPECT_EQ(page.mainTrackEndUs(), 0);
    page.ensureDefaultTracks();
    page.videoTracks[0].uuid = "main";
    page.videoTracks.push_back(VideoTrack{"pip", 1, false, false, {makeSlice("p", 0, 10)}});
    EXPECT_TRUE(page.isMainTrackUuid(""));
    EXPECT_TRUE(page.isMainTrackUuid("main"));
    EXPECT_FALSE(page.isMainTrackUuid("pip"));

    auto &items = page.videoTracks[0].items;
    items = {makeSlice("v", 0, 100), makeSlice("photo", 100, 100), makeSlice("blank", 200, 100),
             makeSlice("mosaic", 300, 100)};
    items[1].mediaInfo.type = kMediaTypePhoto;
    items[2].mediaInfo.type = kMediaTypeBlank;
    items[3].mediaInfo.type = kMediaTypeMosaic;
    EXPECT_EQ(page.mainTrackEndUs(), 400);
    page.shiftSlicesFrom("", 100, 50);
    EXPECT_EQ(items[0].startTimeUs, 0);
    EXPECT_EQ(items[1].startTimeUs, 150);
    EXPECT_EQ(items[2].startTimeUs, 250);
    EXPECT_EQ(items[3].startTimeUs, 300); // effect items stay
    page.shiftSlicesFrom("pip", 0, 7);
    EXPECT_EQ(page.videoTracks[1].items[0].startTimeUs, 7);
    page.shiftSlicesFrom("unknown", 0, 1000);
    EXPECT_EQ(items[0].startTimeUs, 0);
}

TEST(PageRepairs, DurationCoversEveryKindOfContent) {
    Project project;
    EXPECT_EQ((project.recalculateDuration(), project.page().mDurationMs), 0);

    PageState &page = project.page();
    page.ensureDefaultTracks();
    page.subtitleTracks[0].items.push_back(makeText("t", 0, 12'345'678));
    project.recalculateDuration();
    EXPECT_EQ(page.mDurationMs, 12345);

    page.videoTracks[0].items.push_back(makeSlice("a", 0, 13'000'000));
    page.audioTracks[0].items.push_back(makeMusic("m", 10'000'000, 4'500'999));
    project.recalculateDuration();
    EXPECT_EQ(page.mDurationMs, 14500);

    page.videoTracks.push_back(VideoTrack{"pip", 1, false, false, {makeSlice("p", 14'000'000, 2'000'000, 0)}});
    project.recalculateDuration();
    EXPECT_EQ(page.mDurationMs, 16000);
    EXPECT_EQ(page.mainTrackEndUs(), 13'000'000);
}

TEST(PageRepairs, MainTrackLanesClampToZero) {
    PageState page = pageWithMainTrack({{"a", 1000}, {"b", 1000}});
    page.videoTracks[0].items[1].laneIndex = 2;
    page.videoTracks.push_back(VideoTrack{"pip", 1, false, false, {makeSlice("p", 0, 10, 3)}});
    LogCapture log;
    clampMainVideoLanes(page);
    EXPECT_EQ(page.videoTracks[0].items[1].laneIndex, 0);
    EXPECT_EQ(page.videoTracks[1].items[0].laneIndex, 3);
    EXPECT_TRUE(log.contains("clampMainVideoLanes: slice b laneIndex 2 -> 0", spdlog::level::warn));
}

TEST(PageRepairs, ContiguityCheckReportsGapsAndOverlaps) {
    struct Case {
        int64_t secondStart;
        bool contiguous;
        const char *line;
    };
    const Case cases[] = {
        {2'000'000, true, nullptr},
        {2'100'000, false, "checkMainTrackContiguity[save]: gap of 100000 us at junction 1 -- 'a' ends at 2000000 but "
                           "'b' starts at 2100000"},
        {1'900'000, false, "checkMainTrackContiguity[save]: overlap of 100000 us at junction 1 -- 'a' ends at 2000000 "
                           "but 'b' starts at 1900000"},
    };
    for (const Case &c : cases) {
        PageState page;
        page.ensureDefaultTracks();
        // Listed out of start order: the check compares in start order.
        page.videoTracks[0].items = {makeSlice("b", c.secondStart, 3'000'000), makeSlice("a", 0, 2'000'000)};
        LogCapture log;
        EXPECT_EQ(checkMainTrackContiguity(page, "save"), c.contiguous);
        if (c.line) {
            EXPECT_TRUE(log.contains(c.line, spdlog::level::warn)) << c.line;
        } else {
            EXPECT_EQ(log.count("checkMainTrackContiguity"), 0);
        }
    }
    PageState single = pageWithMainTrack({{"a", 5}});
    single.videoTracks[0].items[0].startTimeUs = 77;
    EXPECT_TRUE(checkMainTrackContiguity(single, "x"));

    // Every faulty junction is reported.
    PageState two = pageWithMainTrack({{"a", 10}, {"b", 10}, {"c", 10}});
    two.videoTracks[0].items[1].startTimeUs = 11;
    two.videoTracks[0].items[2].startTimeUs = 25;
    LogCapture log;
    EXPECT_FALSE(checkMainTrackContiguity(two, "t"));
    EXPECT_EQ(log.count("checkMainTrackContiguity[t]"), 2);
}

TEST(PageRepairs, TransitionsMoveBetweenIncomingAndOutgoingSlices) {
    PageState page = pageWithMainTrack({{"a", 2'000'000}, {"b", 2'000'000}, {"c", 2'000'000}});
    auto &s = page.videoTracks[0].items;
    s[1].transition = makeTransition(3, 500'000); // junction a|b, in memory on b
    s[2].transition = makeTransition(9, 300'000); // junction b|c, on c
    s[2].transition.scriptUUID = "script";

    PageState stored = page;
    stored.moveTransitionsToOutgoingSlices();
    const auto &o = stored.videoTracks[0].items;
    EXPECT_EQ(o[0].transition, s[1].transition);
    EXPECT_EQ(o[1].transition, s[2].transition);
    EXPECT_EQ(o[2].transition, TransitionModel{});

    stored.moveTransitionsToIncomingSlices();
    EXPECT_EQ(stored, page);

    PageState one = pageWithMainTrack({{"a", 1000}});
    one.videoTracks[0].items[0].transition = makeTransition(1, 400'000);
    PageState one2 = one;
    one.moveTransitionsToOutgoingSlices();
    one2.moveTransitionsToIncomingSlices();
    EXPECT_EQ(one.videoTracks[0].items[0].transition, TransitionModel{});
    EXPECT_EQ(one2.videoTracks[0].items[0].transition, TransitionModel{});

    PageState empty;
    empty.moveTransitionsToOutgoingSlices();
    empty.moveTransitionsToIncomingSlices();
    EXPECT_EQ(empty, PageState{});
}

TEST(PageRepairs, RepairTransitionsOnLoad) {
    struct Case {
        const char *name;
        int type;
        int64_t interval;
        int expectType;
        int64_t expectInterval;
        const char *line;
    };
    // Neighbours of 1 s and 2 s: halved families cap at 500 000, others at 1 000 000.
    const Case cases[] = {
        {"kept", 3, 400'000, 3, 400'000, nullptr},
        {"unknown type", 999, 400'000, 1000, 0, "Transition repair: slice b had unknown transition.type=999"},
        {"above cap: demoted, not clamped", 3, 600'000, 1000, 0,
         "Transition repair: slice b had transition.type=3 interval=600000us > hi=500000us; demoted to None"},
        {"None with interval", 1000, 300'000, 1000, 0,
         "Transition repair: slice b had None transition interval=300000us; demoted to None"},
        {"known type without interval", 9, 0, 9, 0, nullptr},
        {"non-halved family within its cap", 1, 900'000, 1, 900'000, nullptr},
    };
    for (const Case &c : cases) {
        PageState page = pageWithMainTrack({{"a", 1'000'000}, {"b", 2'000'000}});
        page.videoTracks[0].items[1].transition = makeTransition(c.type, c.interval);
        LogCapture log;
        const bool changed = Project::repairTransitionsOnLoad(page);
        const TransitionModel &t = page.videoTracks[0].items[1].transition;
        EXPECT_EQ(t.type, c.expectType) << c.name;
        EXPECT_EQ(t.intervalUs, c.expectInterval) << c.name;
        EXPECT_EQ(changed, c.line != nullptr) << c.name;
        if (c.line) {
            EXPECT_TRUE(log.contains(c.line, spdlog::level::warn)) << c.name;
        }
    }

    PageState page = pageWithMainTrack({{"a", 1'000'000}, {"b", 2'000'000}});
    page.videoTracks[0].items[0].transition = makeTransition(1, 500'000);
    page.videoTracks[0].items[0].transition.scriptUUID = "kept";
    page.headTransition = makeTransition(1, 1'234'567);
    page.tailTransition = makeTransition(9, 1'200'000);
    LogCapture log;
    EXPECT_TRUE(Project::repairTransitionsOnLoad(page));
    EXPECT_TRUE(log.contains("Transition repair: slice[0] a had transition.type=1 interval=500000us; demoted to None"));
    EXPECT_TRUE(log.contains("Transition repair: headTransition had type=1 interval=1234567us"));
    EXPECT_EQ(page.videoTracks[0].items[0].transition.type, 1000);
    EXPECT_EQ(page.videoTracks[0].items[0].transition.scriptUUID, "kept"); // only type and interval change
    EXPECT_EQ(page.headTransition.type, 1000);
    EXPECT_EQ(page.headTransition.intervalUs, 0);
    EXPECT_EQ(page.tailTransition, makeTransition(9, 1'200'000));

    PageState tailNotAllowed;
    tailNotAllowed.tailTransition = makeTransition(3, 800'000);
    EXPECT_TRUE(Project::repairTransitionsOnLoad(tailNotAllowed));
    EXPECT_EQ(tailNotAllowed.tailTransition.type, 1000);
    PageState clean;
    EXPECT_FALSE(Project::repairTransitionsOnLoad(clean));
}

TEST(PageRepairs, JunctionRevalidationClampsOrRemoves) {
    struct Case {
        int64_t before, after;
        int type;
        int64_t interval;
        int expectType;
        int64_t expectInterval;
    };
    const Case cases[] = {
        {1'000'000, 300'000, 1, 500'000, 1, 300'000},   // clamped to the shorter neighbour
        {1'000'000, 150'000, 1, 500'000, 1000, 0},      // cap below 0.2 s: removed
        {1'000'000, 600'000, 3, 500'000, 3, 300'000},   // halved family
        {1'000'000, 1'000'000, 1, 500'000, 1, 500'000}, // fits
        {1'000'000, 100'000, 999, 500'000, 999, 500'000}, // unknown types are left for the load repair
    };
    for (const Case &c : cases) {
        PageState page = pageWithMainTrack({{"a", c.before}, {"b", c.after}});
        page.videoTracks[0].items[1].transition = makeTransition(c.type, c.interval);
        const bool changed = clampOrZeroCross(page);
        EXPECT_EQ(page.videoTracks[0].items[1].transition.type, c.expectType) << c.after;
        EXPECT_EQ(page.videoTracks[0].items[1].transition.intervalUs, c.expectInterval) << c.after;
        EXPECT_EQ(changed, c.expectInterval != c.interval) << c.after;
    }
}

TEST(PageRepairs, ResetLeadingTransition) {
    PageState none;
    EXPECT_FALSE(none.resetLeadingTransition());
    PageState page = pageWithMainTrack({{"a", 1'000'000}, {"b", 150'000}});
    page.videoTracks[0].items[0].transition = makeTransition(1, 500'000);
    page.videoTracks[0].items[1].transition = makeTransition(1, 500'000);
    EXPECT_TRUE(page.resetLeadingTransition());
    EXPECT_EQ(page.videoTracks[0].items[0].transition.type, 1000);
    EXPECT_EQ(page.videoTracks[0].items[1].transition.type, 1000); // revalidated too
    EXPECT_FALSE(page.resetLeadingTransition());
}

TEST(PageRepairs, PinnedLanesCompact) {
    std::vector<VideoSlice> items = {makeSlice("a", 0, 1, 2, true), makeSlice("b", 0, 1, 2, true),
                                     makeSlice("c", 0, 1, 5, true), makeSlice("d", 0, 1, 7, true),
                                     makeSlice("u", 0, 1, 4, false)};
    EXPECT_TRUE(compactPinnedLanes(items));
    const int expected[] = {0, 0, 1, 2, 4};
    for (size_t i = 0; i < items.size(); ++i)
        EXPECT_EQ(items[i].laneIndex, expected[i]) << items[i].uuid;
    EXPECT_FALSE(compactPinnedLanes(items));
    std::vector<MusicItem> none;
    EXPECT_FALSE(compactPinnedLanes(none));

    // Page-wide: every track but the main video track, main audio and text tracks included.
    PageState page = pageWithMainTrack({{"m", 10}});
    page.videoTracks[0].items[0].laneIndex = 3; // left alone here
    page.videoTracks[0].items[0].lanePinned = true;
    page.videoTracks.push_back(VideoTrack{"pip", 1, false, false, {makeSlice("p", 0, 1, 2, true)}});
    page.audioTracks[0].items = {makeMusic("m1", 0, 1, 3, true)};
    page.subtitleTracks[0].items = {makeText("t1", 0, 1, 1, true), makeText("t2", 0, 1, 4, false)};
    EXPECT_TRUE(page.normalizeNonMainTrackLanes());
    EXPECT_EQ(page.videoTracks[0].items[0].laneIndex, 3);
    EXPECT_EQ(page.videoTracks[1].items[0].laneIndex, 0);
    EXPECT_EQ(page.audioTracks[0].items[0].laneIndex, 0);
    EXPECT_EQ(page.subtitleTracks[0].items[0].laneIndex, 0);
    EXPECT_EQ(page.subtitleTracks[0].items[1].laneIndex, 4);
}

TEST(PageRepairs, LeadingGapReanchorsAtZeroKeepingLengths) {
    Project project;
    PageState &page = project.page();
    page.ensureDefaultTracks();
    page.videoTracks[0].items = {makeSlice("a", 1'500'000, 1'000'000), makeSlice("b", 2'500'000, 2'000'000)};
    page.videoTracks.push_back(VideoTrack{"pip", 1, false, false, {makeSlice("p", 500'000, 3'000'000, 0)}});
    page.audioTracks[0].items = {makeMusic("m", 1'000'000, 4'000'000)};
    page.subtitleTracks[0].items = {makeText("late", 2'000'000, 3'000'000),
                                    makeText("early", 500'000, 2'000'000),
                                    makeText("before", 200'000, 700'000)};
    page.mCursorTimeMs = 1200;
    int signals = 0;
    QObject::connect(&project, &Project::stateChanged, [&] { ++signals; });

    LogCapture log;
    EXPECT_TRUE(project.normalizeMainTrackLeadingGap());
    EXPECT_TRUE(project.isModified());
    EXPECT_EQ(signals, 0);
    EXPECT_EQ(page.videoTracks[0].items[0].startTimeUs, 0);
    EXPECT_EQ(page.videoTracks[0].items[1].startTimeUs, 1'000'000);
    EXPECT_EQ(page.videoTracks[1].items[0].startTimeUs, 0);
    EXPECT_EQ(page.videoTracks[1].items[0].displayDurationUs, 3'000'000);
    EXPECT_EQ(page.audioTracks[0].items[0].startTimeUs, 0);
    EXPECT_EQ(page.mCursorTimeMs, 0);
    const auto &texts = page.subtitleTracks[0].items;
    EXPECT_EQ(texts[0].startTimeUs, 500'000);
    EXPECT_EQ(texts[0].endTimeUs, 1'500'000);
    // Items that began before the origin start at 0 and keep their length:
    // even one wholly before it stays visible.
    EXPECT_EQ(texts[1].startTimeUs, 0);
    EXPECT_EQ(texts[1].endTimeUs, 1'500'000);
    EXPECT_EQ(texts[2].startTimeUs, 0);
    EXPECT_EQ(texts[2].endTimeUs, 500'000);
    EXPECT_TRUE(log.contains("text item before started 1300000 us before the new origin", spdlog::level::warn));
    EXPECT_TRUE(log.contains("Project::normalizeMainTrackLeadingGap: re-anchored main track origin by 1500000 us; "
                             "new mDurationMs=4000",
                             spdlog::level::info));
    EXPECT_FALSE(project.normalizeMainTrackLeadingGap());

    // A main track that starts before 0 is moved forward by the same rule.
    Project negative;
    negative.page().ensureDefaultTracks();
    negative.page().videoTracks[0].items = {makeSlice("a", -500'000, 1'000'000)};
    negative.page().mCursorTimeMs = 100;
    EXPECT_TRUE(negative.normalizeMainTrackLeadingGap());
    EXPECT_EQ(negative.page().videoTracks[0].items[0].startTimeUs, 0);
    EXPECT_EQ(negative.page().mCursorTimeMs, 600);

    Project empty;
    EXPECT_FALSE(empty.normalizeMainTrackLeadingGap());
}

} // namespace
} // namespace jx

namespace jx {

TEST(PageRepairs, TimesAndRatesOutOfRangeAreClampedAndLogged) {
    constexpr int64_t kMax = jx::kMaxTimelineUs;
    constexpr int64_t kHuge = std::numeric_limits<int64_t>::max();
    struct Case {
        const char *name;
        std::function<void(PageState &)> damage;
        std::function<bool(const PageState &)> repaired;
    };
    const auto slice = [](PageState &p) -> VideoSlice & { return p.videoTracks[0].items[0]; };
    const auto cslice = [](const PageState &p) -> const VideoSlice & { return p.videoTracks[0].items[0]; };
    const std::vector<Case> cases = {
        {"zero speed", [&](PageState &p) { slice(p).mSpeed = 0.0; },
         [&](const PageState &p) { return cslice(p).mSpeed == 1.0; }},
        {"negative speed", [&](PageState &p) { slice(p).mSpeed = -2.0; },
         [&](const PageState &p) { return cslice(p).mSpeed == 1.0; }},
        {"NaN speed", [&](PageState &p) { slice(p).mSpeed = std::nan(""); },
         [&](const PageState &p) { return cslice(p).mSpeed == 1.0; }},
        {"tiny speed", [&](PageState &p) { slice(p).mSpeed = 1e-300; },
         [&](const PageState &p) { return cslice(p).mSpeed == 0.001; }},
        {"negative duration", [&](PageState &p) { slice(p).displayDurationUs = -5; },
         [&](const PageState &p) { return cslice(p).displayDurationUs == 0; }},
        {"INT64_MAX fade", [&](PageState &p) { slice(p).fadeInIntervalUs = kHuge; },
         [&](const PageState &p) { return cslice(p).fadeInIntervalUs == kMax; }},
        {"negative transition interval", [&](PageState &p) { slice(p).transition.intervalUs = -1; },
         [&](const PageState &p) { return cslice(p).transition.intervalUs == 0; }},
        {"far start", [&](PageState &p) { slice(p).startTimeUs = -kHuge; },
         [&](const PageState &p) { return cslice(p).startTimeUs == -kMax; }},
        {"music speed", [&](PageState &p) { p.audioTracks[0].items[0].speed = 0.0; },
         [](const PageState &p) { return p.audioTracks[0].items[0].speed == 1.0; }},
        {"music fade", [&](PageState &p) { p.audioTracks[0].items[0].fadeOutDurationUs = -kHuge; },
         [](const PageState &p) { return p.audioTracks[0].items[0].fadeOutDurationUs == 0; }},
        {"text ending before it starts", [&](PageState &p) { p.subtitleTracks[0].items[0].endTimeUs = -kHuge; },
         [](const PageState &p) {
             return p.subtitleTracks[0].items[0].endTimeUs == p.subtitleTracks[0].items[0].startTimeUs + 1;
         }},
        {"negative word interval",
         [&](PageState &p) { p.subtitleTracks[0].items[0].subtitleAnimation.interval = -0.5; },
         [](const PageState &p) { return p.subtitleTracks[0].items[0].subtitleAnimation.interval == 0.0; }},
        {"infinite animator interval",
         [&](PageState &p) {
             slice(p).animatorParameters = AnimatorParameters{};
             slice(p).animatorParameters->inItem.interval = INFINITY;
         },
         [&](const PageState &p) { return cslice(p).animatorParameters->inItem.interval == 0.0; }},
        {"far keyframe",
         [&](PageState &p) {
             slice(p).keyframeContext.keyframeArray.resize(1);
             slice(p).keyframeContext.keyframeArray[0].timeOffsetUs = kHuge;
         },
         [&](const PageState &p) { return cslice(p).keyframeContext.keyframeArray[0].timeOffsetUs == kMax; }},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        PageState page;
        page.ensureDefaultTracks();
        page.videoTracks[0].items.push_back(test::makeSlice("v", 0, 1'000'000));
        page.audioTracks[0].items.push_back(test::makeMusic("m", 0, 1'000'000));
        page.subtitleTracks[0].items.push_back(test::makeText("t", 0, 1'000'000));
        EXPECT_EQ(jx::repairTimesAndRates(page), 0) << "a sound page is left alone";
        c.damage(page);
        LogCapture log;
        EXPECT_EQ(jx::repairTimesAndRates(page), 1);
        EXPECT_TRUE(c.repaired(page));
        EXPECT_TRUE(log.contains("repairTimesAndRates: item", spdlog::level::warn));
        EXPECT_EQ(jx::repairTimesAndRates(page), 0) << "the repair is done in one pass";
    }
}

} // namespace jx

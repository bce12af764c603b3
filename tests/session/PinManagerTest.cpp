// Items above the main track following the main-track slice they start in.

#include <gtest/gtest.h>

#include "project/ProjectModelFixtures.h"
#include "session/PinManager.h"

using namespace jx;
using namespace jx::test;

namespace {

constexpr int64_t kS = 1'000'000;

// Main track A [0, 4 s), B [4 s, 10 s); one overlay track.
PageState twoSectionPage(std::vector<VideoSlice> overlays) {
    PageState page;
    page.videoTracks.resize(2);
    page.videoTracks[0].items = {makeSlice("A", 0, 4 * kS), makeSlice("B", 4 * kS, 6 * kS)};
    page.videoTracks[1].items = std::move(overlays);
    return page;
}

VideoSlice photo(const std::string &uuid, int64_t start, int64_t length) {
    VideoSlice s = makeSlice(uuid, start, length);
    s.mediaInfo.type = kMediaTypePhoto;
    return s;
}

TEST(PinManager, AnchorsOnJunctionsAndPastTheEnd) {
    PageState page = twoSectionPage({photo("junction", 4 * kS, 0), photo("ends-at-junction", 2 * kS, 2 * kS),
                                     photo("after", 11 * kS, 1 * kS), photo("straddle", 8 * kS, 4 * kS)});
    PinManager::rebuildAllPins(page);
    const auto &o = page.videoTracks[1].items;
    EXPECT_EQ(o[0].pin.pinStartSec, 1);
    EXPECT_EQ(o[0].pin.pinStartFt, 0) << "a start on a junction belongs to the later section";
    EXPECT_EQ(o[1].pin.pinEndSec, 0);
    EXPECT_EQ(o[1].pin.pinEndFt, 4 * kS) << "an end on a junction belongs to the earlier section";
    EXPECT_EQ(o[2].pin.pinStartSec, kUnpinnedSection) << "past the main end: not pinned";
    EXPECT_EQ(o[3].pin.pinStartSec, 1);
    EXPECT_EQ(o[3].pin.pinEndSec, kUnpinnedSection) << "a tail past the main end has no end pin";

    page.videoTracks[0].items.clear();
    PinManager::rebuildAllPins(page);
    for (const VideoSlice &s : page.videoTracks[1].items)
        EXPECT_EQ(s.pin.pinStartSec, kUnpinnedSection);
}

TEST(PinManager, RippleMovesAndStretchesOrReportsBelowTheFloor) {
    struct Case {
        const char *name;
        VideoSlice overlay;
        int64_t newLengthA, newLengthB;
        int64_t start, length;
        bool reported;
    };
    VideoSlice video = makeSlice("video", 5 * kS, 2 * kS);
    const std::vector<Case> cases = {
        {"photo follows A's trim", photo("p", 5 * kS, 2 * kS), 3 * kS, 6 * kS, 4 * kS, 2 * kS, false},
        {"photo shrunk below the floor keeps its times", photo("p", 5 * kS, 2 * kS), 4 * kS, 1'050'000, 5 * kS,
         2 * kS, true},
        {"video keeps its length, its start stays inside its section", video, 4 * kS, 800'000, 4'750'000, 2 * kS, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        PageState page = twoSectionPage({c.overlay});
        PinManager::rebuildAllPins(page);
        auto &main = page.videoTracks[0].items;
        main[0].displayDurationUs = c.newLengthA;
        main[1].startTimeUs = c.newLengthA;
        main[1].displayDurationUs = c.newLengthB;
        const PinRippleResult report = PinManager::onMainRipple(page);
        const VideoSlice &o = page.videoTracks[1].items[0];
        EXPECT_EQ(o.startTimeUs, c.start);
        EXPECT_EQ(o.displayDurationUs, c.length);
        EXPECT_EQ(report.deletedSliceUuids.size(), c.reported ? 1u : 0u);
    }
}

TEST(PinManager, ReorderAndSplitCarryThePins) {
    PageState page = twoSectionPage({photo("onB", 5 * kS, 1 * kS)});
    PinManager::rebuildAllPins(page);
    auto &main = page.videoTracks[0].items;
    std::swap(main[0], main[1]);
    main[0].startTimeUs = 0;
    main[1].startTimeUs = 6 * kS;
    PinManager::onMainReorder(page, {1, 0});
    EXPECT_EQ(page.videoTracks[1].items[0].startTimeUs, 1 * kS) << "follows B to the front";

    PageState split = twoSectionPage({photo("late", 7 * kS, 1 * kS), photo("early", 5 * kS, 1 * kS)});
    PinManager::rebuildAllPins(split);
    auto &m = split.videoTracks[0].items;
    m.insert(m.begin() + 2, makeSlice("B2", 6 * kS, 4 * kS));
    m[1].displayDurationUs = 2 * kS;
    PinManager::onMainSplit(split, 1, 2 * kS);
    EXPECT_EQ(split.videoTracks[1].items[0].pin.pinStartSec, 2);
    EXPECT_EQ(split.videoTracks[1].items[0].pin.pinStartFt, 1 * kS);
    EXPECT_EQ(split.videoTracks[1].items[1].pin.pinStartSec, 1);
    EXPECT_EQ(split.videoTracks[1].items[0].startTimeUs, 7 * kS);
}

} // namespace

#include <gtest/gtest.h>

#include "export/ExportInternal.h"
#include "session/ExportSegmentBuilder.h"
#include "support/LogCapture.h"
#include "support/TestEnvironment.h"

using namespace jx;

namespace {

ExportSegment timed(int kind, int64_t start, int64_t end)
{
    ExportSegment s;
    s.kind = kind;
    s.sourcePath = "x";
    s.startUs = start;
    s.endUs = end;
    return s;
}

PageState pageWithReversedSlice(const std::string &bakedPath)
{
    PageState page;
    VideoTrack track;
    VideoSlice slice;
    slice.uuid = "rev";
    slice.beginUs = 2000000;
    slice.endUs = 5000000;
    slice.mediaInfo.durationUs = 10000000;
    slice.mediaInfo.fps = 29.97;
    ReverseInfo info;
    info.mediaInfo.imagePath = bakedPath;
    slice.reverseInfo = info;
    track.items.push_back(slice);
    page.videoTracks.push_back(track);
    return page;
}

} // namespace

TEST(ExportSegmentRebase, MovesDropsAndCutsKeepingTheSegmentInStep)
{
    std::vector<ExportSegment> s = {timed(kLayerKindText, 1000000, 3000000),
                                    timed(kLayerKindAudio, 0, 1500000),
                                    timed(kLayerKindVideo, 1000000, 4000000),
                                    timed(kLayerKindVideo, 2500000, 3000000)};
    s[2].sourceBeginUs = 10000000;
    s[2].sourceEndUs = 13000000;
    s[2].fadeInUs = 500000;
    const ExportSegment before = s[2];
    rebaseSegmentsToMainTrackStart(s, 2000000);
    ASSERT_EQ(s.size(), 3u);
    EXPECT_EQ(s[0].endUs, 1000000);
    EXPECT_EQ(s[2].startUs, 500000);
    // The cut video keeps its length with a negative start: what shows at
    // export time 0 is what showed at 2 s, forward and reversed alike.
    const ExportSegment &cut = s[1];
    EXPECT_EQ(cut.startUs, -1000000);
    EXPECT_EQ(cut.endUs, 2000000);
    EXPECT_EQ(cut.sourceUsAt(0), before.sourceUsAt(2000000));
    EXPECT_EQ(cut.sourceUsAt(0), 11000000);
    ExportSegment reversed = before;
    reversed.isReverse = true;
    std::vector<ExportSegment> r = {reversed};
    rebaseSegmentsToMainTrackStart(r, 2000000);
    EXPECT_EQ(r[0].sourceUsAt(0), reversed.sourceUsAt(2000000));
    EXPECT_EQ(activeLayersAt(s, 0), (std::vector<int32_t>{0, 1}));

    std::vector<TransitionWindow> w(2);
    w[0].startUs = 1000000;
    w[0].endUs = 2000000;
    w[1].startUs = 1500000;
    w[1].endUs = 2500000;
    rebaseTransitionWindows(w, 2000000);
    ASSERT_EQ(w.size(), 1u);
    EXPECT_EQ(w[0].startUs, -500000);
    EXPECT_EQ(w[0].endUs, 500000);
}

TEST(ExportSegmentBuilder, AudioFlagFollowsKindMuteAndSpeed)
{
    CompositionLayer l;
    l.kind = kLayerKindVideo;
    l.speed = 10.0;
    EXPECT_TRUE(convertLayerToSegment(l).withAudio);
    l.speed = 12.0;
    EXPECT_FALSE(convertLayerToSegment(l).withAudio);
    l.speed = 1.0;
    l.muted = true;
    EXPECT_FALSE(convertLayerToSegment(l).withAudio);
    l.kind = kLayerKindAudio;
    EXPECT_TRUE(convertLayerToSegment(l).withAudio);
    l.isBlank = true;
    EXPECT_FALSE(convertLayerToSegment(l).withAudio);
    l.isBlank = false;
    l.kind = kLayerKindPhoto;
    EXPECT_FALSE(convertLayerToSegment(l).withAudio);
}

TEST(ExportSegmentBuilder, ReversedClipsReadTheirBakedFileWhenItExists)
{
    test::TempDir dir;
    const auto baked = dir / "baked.mp4";
    test::writeFile(baked, "x");
    ExportSegment s;
    s.kind = kLayerKindVideo;
    s.sliceUuid = "rev";
    s.isReverse = true;
    s.sourcePath = "orig.mp4";
    std::vector<ExportSegment> list = {s};
    redirectReversedSegmentsToBakedAsset(list, pageWithReversedSlice(baked.string()));
    EXPECT_EQ(list[0].sourcePath, baked.string());
    EXPECT_EQ(list[0].sourceBeginUs, 5000000);
    EXPECT_EQ(list[0].sourceEndUs, 8000000);
    EXPECT_FALSE(list[0].isReverse);
    EXPECT_FALSE(list[0].withAudio);
    EXPECT_EQ(list[0].reverseFrameMap.fps, 30);
    EXPECT_EQ(list[0].reverseFrameMap.frameDurationUs, 33333);
    EXPECT_EQ(list[0].reverseFrameMap.frameCount, 301);

    std::vector<ExportSegment> missing = {s};
    test::LogCapture log;
    redirectReversedSegmentsToBakedAsset(missing, pageWithReversedSlice((dir / "gone.mp4").string()));
    EXPECT_EQ(missing[0].sourcePath, "orig.mp4");
    EXPECT_TRUE(missing[0].isReverse);
    EXPECT_TRUE(log.contains("exporting via backward source seeks (slow)", spdlog::level::warn));
}

TEST(ExportSegmentBuilder, MainTrackStartIsTheEarliestPositiveStart)
{
    PageState page;
    EXPECT_EQ(mainTrackStartUs(page), 0);
    VideoTrack track;
    VideoSlice a, b;
    a.startTimeUs = 3000000;
    b.startTimeUs = 2000000;
    track.items = {a, b};
    page.videoTracks.push_back(track);
    EXPECT_EQ(mainTrackStartUs(page), 2000000);
}

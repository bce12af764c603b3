// The clip predicates the clip toolbar gates its cells on: the only main
// slice, video and photo cutout, and the keyframe cells' state at the playhead.

#include <gtest/gtest.h>

#include "session/ClipEditController.h"
#include "session/CutoutController.h"
#include "session/EffectsController.h"
#include "session/KeyframeController.h"
#include "session/SessionqFixture.h"

using namespace jx;
using namespace jx::test;

namespace {

VideoSlice sliceOf(const std::string &uuid, int64_t start, int type, const std::string &path, int lane = 0) {
    VideoSlice s = makeSlice(uuid, start, 2 * kSec, lane);
    s.mediaInfo.type = type;
    s.mediaInfo.imagePath = path;
    return s;
}

Keyframe keyframeAt(int64_t offsetUs) {
    Keyframe k;
    k.timeOffsetUs = offsetUs;
    return k;
}

class ClipChromeFlagsTest : public ::testing::Test, public OpenSessionFixture {};

TEST_F(ClipChromeFlagsTest, OnlyMainSliceNeedsExactlyOneSliceOnTheMainTrack) {
    ClipEditController &edit = *session.clipEdit();
    videoTrack(0).items = {sliceOf("one", 0, kMediaTypeVideo, "/m/a.mp4")};
    videoTrack(1).items = {sliceOf("pip", 0, kMediaTypeVideo, "/m/b.mp4")};
    reindex();
    EXPECT_TRUE(edit.isOnlyMainSlice("one"));
    EXPECT_FALSE(edit.isOnlyMainSlice("pip")) << "an overlay slice is never the only main slice";
    EXPECT_FALSE(edit.isOnlyMainSlice(""));
    EXPECT_FALSE(edit.isOnlyMainSlice("unknown"));

    videoTrack(0).items.push_back(sliceOf("two", 2 * kSec, kMediaTypeVideo, "/m/c.mp4"));
    reindex();
    EXPECT_FALSE(edit.isOnlyMainSlice("one"));
    videoTrack(0).items.clear();
    reindex();
    EXPECT_FALSE(edit.isOnlyMainSlice("one"));

    session.closeProject();
    EXPECT_FALSE(edit.isOnlyMainSlice("one"));
}

TEST_F(ClipChromeFlagsTest, CutoutGatesByMediaKindSourceAndLock) {
    VideoSlice locked = sliceOf("lockedPhoto", 0, kMediaTypePhoto, "/m/p.png", 1);
    locked.lockedInEditor = true;
    VideoSlice lockedVideo = sliceOf("lockedVideo", 0, kMediaTypeVideo, "/m/v.mp4", 2);
    lockedVideo.lockedInEditor = true;
    VideoSlice gif = sliceOf("gif", 0, kMediaTypePhoto, "/m/a.gif", 3);
    gif.mediaInfo.isAnimated = true;
    videoTrack(0).items = {sliceOf("video", 0, kMediaTypeVideo, "/m/v.mp4"),
                           sliceOf("jpeg", 2 * kSec, kMediaTypePhoto, "/m/Photo.JPEG"),
                           sliceOf("webp", 4 * kSec, kMediaTypePhoto, "/m/s.webp"),
                           sliceOf("svg", 6 * kSec, kMediaTypePhoto, "/m/sticker.svg"),
                           sliceOf("noPath", 8 * kSec, kMediaTypePhoto, ""),
                           sliceOf("dotDir", 10 * kSec, kMediaTypePhoto, "/m/a.png/file"),
                           sliceOf("blank", 12 * kSec, kMediaTypeBlank, "/m/clear.png"),
                           sliceOf("mosaic", 14 * kSec, kMediaTypeMosaic, "/m/clear.png")};
    videoTrack(1).items = {locked};
    videoTrack(2).items = {lockedVideo};
    videoTrack(3).items = {gif};
    audioTrack(0).items = {makeMusic("music", 0, kSec)};
    reindex();

    struct Case {
        const char *uuid;
        bool video;
        bool photo;
    };
    for (const Case c : std::vector<Case>{{"video", true, false},
                                          {"jpeg", false, true},
                                          {"webp", false, true},
                                          {"svg", false, false},
                                          {"noPath", false, false},
                                          {"dotDir", false, false},
                                          {"blank", false, false},
                                          {"mosaic", false, false},
                                          {"lockedPhoto", false, false},
                                          {"lockedVideo", false, false},
                                          {"gif", false, false},
                                          {"music", false, false},
                                          {"", false, false}}) {
        EXPECT_EQ(session.effects()->canCutoutVideo(c.uuid), c.video) << c.uuid;
        EXPECT_EQ(session.cutout()->canCutout(c.uuid), c.photo) << c.uuid;
    }
    // Without a photo matting service every request is refused.
    EXPECT_FALSE(session.cutout()->requestCutout("jpeg"));
    EXPECT_FALSE(session.cutout()->requestCutout("svg"));
}

TEST_F(ClipChromeFlagsTest, KeyframeCellsFollowThePlayheadWithinTheTolerance) {
    VideoSlice clip = sliceOf("clip", 1 * kSec, kMediaTypeVideo, "/m/v.mp4");
    clip.keyframeContext.keyframeArray = {keyframeAt(-100'000), keyframeAt(500'000), keyframeAt(1'500'000)};
    VideoSlice single = sliceOf("single", 3 * kSec, kMediaTypeVideo, "/m/v.mp4");
    single.keyframeContext.keyframeArray = {keyframeAt(0)};
    videoTrack(0).items = {clip, single};
    SubtitleItem text = makeText("text", 0, 4 * kSec);
    text.keyframeContext.keyframeArray = {keyframeAt(2 * kSec)};
    subtitleTrack(0).items = {text};
    reindex();
    KeyframeController &keyframes = *session.keyframes();

    // Zoomed in far: the 40 ms floor holds. Keyframe at 1.5 s on the timeline.
    page().timelineZoomPxPerMs = 1.0;
    struct Case {
        int64_t playheadUs;
        const char *uuid;
        bool atPlayhead;
        bool curve;
    };
    for (const Case c : std::vector<Case>{{1'500'000, "clip", true, false},
                                          {1'540'000, "clip", true, false},
                                          {1'541'000, "clip", false, true},
                                          {1'459'000, "clip", false, false},
                                          {900'000, "clip", false, false}, // the keyframe before the start never plays
                                          {1'000'000, "clip", false, false},
                                          {2'500'000, "clip", true, true},
                                          {3'000'000, "single", true, false},
                                          {4'000'000, "single", false, false},
                                          {2'000'000, "text", true, false},
                                          {2'000'000, "", false, false},
                                          {2'000'000, "unknown", false, false}}) {
        session.setPlayheadUs(c.playheadUs);
        EXPECT_EQ(keyframes.hasKeyframeAtPlayhead(c.uuid), c.atPlayhead) << c.uuid << " @" << c.playheadUs;
        EXPECT_EQ(keyframes.keyframeCurveEnabled(c.uuid), c.curve) << c.uuid << " @" << c.playheadUs;
    }

    // Zoomed out, 8 px span 200 ms: a playhead 150 ms off the keyframe is on it.
    page().timelineZoomPxPerMs = 0.04;
    session.setPlayheadUs(1'650'000);
    EXPECT_TRUE(keyframes.hasKeyframeAtPlayhead("clip"));
    EXPECT_FALSE(keyframes.keyframeCurveEnabled("clip"));
    // Far out, the tolerance stops at half a second.
    page().timelineZoomPxPerMs = 0.0001;
    EXPECT_EQ(keyframes.toleranceUs(), 500'000);

    session.closeProject();
    EXPECT_FALSE(keyframes.hasKeyframeAtPlayhead("clip"));
    EXPECT_FALSE(keyframes.keyframeCurveEnabled("clip"));
}

} // namespace
